/**
 * @file
 * Shared memory: a named System V segment that processes attach, with an owner semaphore (a
 * set of one semaphore under the segment's key, mode 0600) that tells whether a live creator
 * stands behind it.
 *
 * The handle that creates the object holds the owner semaphore, taken so that the kernel gives
 * it back when the holding process ends, however it ends. While a holder lives, a second create
 * of the name is refused and opens attach the segment. When the creator's process has ended,
 * opens are refused and the next create takes the segment over, contents and all. Shared memory
 * is always named: its System V key comes from the key registry (GetUniqueKeyFromStr,
 * pyxcfl/ipc.h), which needs OSSuptAttach and OSSyncInfoAttach. The library does not guard the
 * contents: callers that share them order their access themselves.
 */
#ifndef PYXCFL_SHAREDMEM_H
#define PYXCFL_SHAREDMEM_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** Makes shared memory, attached in this process and holding the object: a new zero-filled
 * segment, or, when the segment's creator has ended, its segment taken over with its contents
 * (the handle is then not the creator). A failed create leaves nothing behind.
 * @param pName the object's name (UTF-8).
 * @param size the segment's size in bytes; a segment taken over must be at least this size.
 * @param rights the access-rights word of a new segment (OSAccessRightsToFileMode).
 * @return a handle of kind OS_OBJ_SHAREDMEM, freed by OSSharedMemFree; null for a null or empty
 *         name, a size the system refuses, no key, a creator that still lives (also in this
 *         process), a segment without an owner semaphore, a segment smaller than size, or any
 *         other failure. */
PYXCFL_API void *OSSharedMemCreate(const astring *pName, u32 size, u32 rights);

/** Attaches the segment of a named object while its holder lives. The handle holds nothing:
 * freeing it only detaches.
 * @param pName the object's name.
 * @return a handle of kind OS_OBJ_SHAREDMEM, freed by OSSharedMemFree; null for a null or empty
 *         name, no key, an object whose creator has freed it or ended, or a segment that cannot
 *         be attached. */
PYXCFL_API void *OSSharedMemOpen(const astring *pName);

/** Where the segment is attached in this process.
 * @param pSharedMem the shared-memory handle.
 * @return the address, valid until the handle is freed; null for a null handle or a handle of
 *         another kind. */
PYXCFL_API void *OSSharedMemGetAddressPtr(void *pSharedMem);

/** Detaches the segment and frees the handle. The creator's handle also removes the segment
 * (processes still attached keep their mapping until they detach) and the owner semaphore; the
 * handle that took a segment over gives up its hold, leaving the segment for the next create to
 * take over.
 * @param pSharedMem the shared-memory handle; null and other kinds are ignored. */
PYXCFL_API void OSSharedMemFree(void *pSharedMem);

PYXCFL_END_DECLS

#endif /* PYXCFL_SHAREDMEM_H */

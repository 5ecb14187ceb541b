/*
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
 * contents.
 */
#ifndef PYXCFL_SHAREDMEM_H
#define PYXCFL_SHAREDMEM_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/*
 * A shared-memory handle (kind OS_OBJ_SHAREDMEM) for the name pName, attached in this process
 * and holding the object. Makes a new segment of size bytes with the mode of the access-rights
 * word rights, zero-filled; or, when the segment's creator has ended, takes its segment over
 * with its contents (the handle is then not the creator; a segment smaller than size is
 * refused). Null for a null or empty name, a size the system refuses, no key, a creator that
 * still lives (also in this process), a segment without an owner semaphore, or any other
 * failure; a failed create leaves nothing behind.
 */
PYXCFL_API void *OSSharedMemCreate(const astring *pName, u32 size, u32 rights);

/* A handle attached to the segment of the named object pName while its holder lives; null for
 * a null or empty name, no key, an object whose creator has freed it or ended, or a segment
 * that cannot be attached. The handle holds nothing: freeing it only detaches. */
PYXCFL_API void *OSSharedMemOpen(const astring *pName);

/* Where the segment is attached in this process; null for a null handle or a handle of another
 * kind. */
PYXCFL_API void *OSSharedMemGetAddressPtr(void *pSharedMem);

/*
 * Detaches the segment and frees the handle. The creator's handle also removes the segment
 * (processes still attached keep their mapping until they detach) and the owner semaphore;
 * the handle that took a segment over gives up its hold, leaving the segment for the next
 * create to take over. Null and other kinds are ignored.
 */
PYXCFL_API void OSSharedMemFree(void *pSharedMem);

PYXCFL_END_DECLS

#endif /* PYXCFL_SHAREDMEM_H */

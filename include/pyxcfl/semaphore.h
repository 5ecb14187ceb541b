/**
 * @file
 * Semaphore sets and counting semaphores on System V IPC.
 *
 * The set layer is a thin wrapper over a System V semaphore set of which only semaphore 0 is
 * ever operated on; events and shared memory are built on it too. A set identifier of 0 is
 * never handed out: 0 means "no set" in every record and result. Timeouts are milliseconds:
 * OS_WAIT_FOREVER waits without limit, 0 tries once; a timeout is always SUPT_STATUS_TIMEOUT
 * (3).
 *
 * A counting semaphore is a set of one semaphore. A named one gets its System V key from the
 * key registry (GetUniqueKeyFromStr, pyxcfl/ipc.h), so every process that names it reaches the
 * same set; it needs OSSuptAttach and OSSyncInfoAttach. Counts are at most 32767. Any thread
 * may use any handle; the library adds no lock of its own.
 */
#ifndef PYXCFL_SEMAPHORE_H
#define PYXCFL_SEMAPHORE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** The largest count of a semaphore. */
#define OS_SEMAPHORE_MAX_COUNT 32767

/* ---- Semaphore sets ------------------------------------------------------------------------ */

/** Opens an existing semaphore set.
 * @param key the set's System V key.
 * @return the set's identifier, or 0 (no such set, key 0). */
PYXCFL_API s32 OpenSemaphore(u32 key);

/** Takes one unit of semaphore 0, waiting up to timeout. A signal does not end the wait early:
 * it goes on for the time left.
 * @param semID the set's identifier.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @param undo TRUE has the kernel give the unit back when the process ends.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_TIMEOUT (3), also at once for timeout 0 on a
 *         semaphore at 0; SUPT_STATUS_FAILURE (-1) for semID 0 or a set that does not exist or
 *         was removed. */
PYXCFL_API s32 WaitForSemaphore(s32 semID, u32 timeout, booln undo);

/** Adds one unit to semaphore 0.
 * @param semID the set's identifier.
 * @return SUPT_STATUS_SUCCESS (0) or SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 ReleaseSemaphore(s32 semID);

/** Sets semaphore 0 to 0.
 * @param semID the set's identifier.
 * @return SUPT_STATUS_SUCCESS (0) or SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 ResetSemaphore(s32 semID);

/** The number of semaphores in a set.
 * @param semID the set's identifier.
 * @return the number, 0 on failure. */
PYXCFL_API u32 GetSemaphoreSetSize(s32 semID);

/** Removes a set.
 * @param semID the set's identifier; 0 is ignored. */
PYXCFL_API void DestroySemaphore(s32 semID);

/* ---- Counting semaphores ------------------------------------------------------------------- */

/** Makes a counting semaphore on a set of one semaphore. A named set that exists is opened
 * instead and keeps its count. The handle counts as the creator either way, so destroying it
 * removes the set.
 * @param pName the semaphore's name (UTF-8); null makes an unnamed one.
 * @param initialCount the count of a new set, 0 to 32767.
 * @param rights the access-rights word of a new set (OSAccessRightsToFileMode).
 * @return a handle of kind OS_OBJ_SEMAPHORE, freed by OSSemaphoreDestroy; null for a count
 *         above 32767 or below 0, no key, or no set. */
PYXCFL_API void *OSSemaphoreCreate(const astring *pName, s32 initialCount, u32 rights);

/** Opens an existing named semaphore; the handle is not the creator.
 * @param pName the semaphore's name.
 * @return a handle of kind OS_OBJ_SEMAPHORE, freed by OSSemaphoreDestroy; null for a null name,
 *         no key or no set. */
PYXCFL_API void *OSSemaphoreOpen(const astring *pName);

/** Takes one unit, waiting up to timeout.
 * @param pSemaphore the semaphore handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_TIMEOUT (3); SUPT_STATUS_FAILURE (-1);
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle; SUPT_STATUS_INVALID_DATA (257)
 *         for a handle of another kind. */
PYXCFL_API s32 OSSemaphoreAcquireWait(void *pSemaphore, u32 timeout);

/** Adds units in one operation that never waits.
 * @param pSemaphore the semaphore handle.
 * @param releaseCount the units to add, -32767 to 32767; a negative count takes them away, 0
 *        changes nothing.
 * @param pPreviousCount gets the count before the change; may be null.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when the count would pass
 *         32767; SUPT_STATUS_FAILURE (-1) when the count cannot be read or would fall below 0;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle or a releaseCount out of range;
 *         SUPT_STATUS_INVALID_DATA (257) for a handle of another kind. */
PYXCFL_API s32 OSSemaphoreRelease(void *pSemaphore, s32 releaseCount, u32 *pPreviousCount);

/** Frees the handle, removing the set when the handle created it.
 * @param pSemaphore the semaphore handle; null and other kinds are ignored. */
PYXCFL_API void OSSemaphoreDestroy(void *pSemaphore);

PYXCFL_END_DECLS

#endif /* PYXCFL_SEMAPHORE_H */

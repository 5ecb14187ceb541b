/*
 * Semaphore sets and counting semaphores on System V IPC.
 *
 * The set layer is a thin wrapper over a System V semaphore set of which only semaphore 0 is
 * ever operated on; events and shared memory are built on it too. A set identifier of 0 is
 * never handed out: 0 means "no set" in every record and result. Timeouts are milliseconds:
 * OS_WAIT_FOREVER waits without limit, 0 tries once; a timeout is always SUPT_STATUS_TIMEOUT.
 *
 * A counting semaphore is a set of one semaphore. A named one gets its System V key from the
 * key registry (GetUniqueKeyFromStr, pyxcfl/ipc.h), so every process that names it reaches the
 * same set; it needs OSSuptAttach and OSSyncInfoAttach. Counts are at most 32767.
 */
#ifndef PYXCFL_SEMAPHORE_H
#define PYXCFL_SEMAPHORE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* The largest count of a semaphore. */
#define OS_SEMAPHORE_MAX_COUNT 32767

/* ---- Semaphore sets ------------------------------------------------------------------------ */

/* The identifier of the existing set with the System V key, or 0 (no such set, key 0). */
PYXCFL_API s32 OpenSemaphore(u32 key);

/*
 * Takes one unit of semaphore 0, waiting up to timeout; with undo TRUE the kernel gives the
 * unit back when the process ends. A signal does not end the wait early: it goes on for the
 * time left. SUPT_STATUS_SUCCESS, SUPT_STATUS_TIMEOUT (also at once for timeout 0 on a
 * semaphore at 0), or SUPT_STATUS_FAILURE (semID 0, a set that does not exist or was removed).
 */
PYXCFL_API s32 WaitForSemaphore(s32 semID, u32 timeout, booln undo);

/* Adds one unit to semaphore 0: SUPT_STATUS_SUCCESS or SUPT_STATUS_FAILURE. */
PYXCFL_API s32 ReleaseSemaphore(s32 semID);

/* Sets semaphore 0 to 0: SUPT_STATUS_SUCCESS or SUPT_STATUS_FAILURE. */
PYXCFL_API s32 ResetSemaphore(s32 semID);

/* The number of semaphores in the set, 0 on failure. */
PYXCFL_API u32 GetSemaphoreSetSize(s32 semID);

/* Removes the set; semID 0 is ignored. */
PYXCFL_API void DestroySemaphore(s32 semID);

/* ---- Counting semaphores ------------------------------------------------------------------- */

/*
 * A semaphore handle (kind OS_OBJ_SEMAPHORE) on a set of one semaphore with initialCount
 * units and the mode of the access-rights word rights; a null pName makes an unnamed one. A
 * named set that exists is opened instead and keeps its count. The handle counts as the
 * creator either way, so destroying it removes the set. Null for a count above 32767 or below
 * 0, no key, or no set.
 */
PYXCFL_API void *OSSemaphoreCreate(const astring *pName, s32 initialCount, u32 rights);

/* A handle of the existing named semaphore pName (not the creator); null for a null name, no
 * key or no set. */
PYXCFL_API void *OSSemaphoreOpen(const astring *pName);

/* Takes one unit, waiting up to timeout: SUPT_STATUS_SUCCESS, SUPT_STATUS_TIMEOUT,
 * SUPT_STATUS_FAILURE, SUPT_STATUS_INVALID_ARGUMENT for a null handle, SUPT_STATUS_INVALID_DATA
 * for a handle of another kind. */
PYXCFL_API s32 OSSemaphoreAcquireWait(void *pSemaphore, u32 timeout);

/*
 * Adds releaseCount units (a negative count takes them away) in one operation that never
 * waits, storing the count before it at pPreviousCount when that is not null. A count of 0
 * changes nothing. SUPT_STATUS_SUCCESS; SUPT_STATUS_BUFFER_TOO_SMALL when the count would pass
 * 32767; SUPT_STATUS_FAILURE when the count cannot be read or would fall below 0;
 * SUPT_STATUS_INVALID_ARGUMENT for a null handle or a releaseCount outside -32767 to 32767;
 * SUPT_STATUS_INVALID_DATA for a handle of another kind.
 */
PYXCFL_API s32 OSSemaphoreRelease(void *pSemaphore, s32 releaseCount, u32 *pPreviousCount);

/* Frees the handle, removing the set when the handle created it; null and other kinds are
 * ignored. */
PYXCFL_API void OSSemaphoreDestroy(void *pSemaphore);

PYXCFL_END_DECLS

#endif /* PYXCFL_SEMAPHORE_H */

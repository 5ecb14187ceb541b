/**
 * @file
 * Mutexes and critical sections.
 *
 * An unnamed mutex orders the threads of one process. A named mutex adds a record lock on a
 * lock file in the IPC directory, so that it also orders processes; it needs OSSuptAttach and
 * OSSyncInfoAttach first. The record lock belongs to the handle's open lock file, not to the
 * process: two handles of one name exclude each other, in one process as in two, and closing
 * one handle never drops the lock another holds. A process that may only read the lock file
 * takes a read lock, which other readers share, so a named mutex excludes every process only
 * when all can open its lock file for writing.
 *
 * Timeouts are milliseconds: OS_WAIT_FOREVER waits without limit, 0 tries once, and every 1 ms
 * pause between attempts counts 4 ms against the timeout; a timeout is always reported as
 * SUPT_STATUS_TIMEOUT (3). Any thread may use any handle. Locks are taken local mutex first,
 * record lock second, and dropped in reverse. Mutexes are not recursive: a thread must not lock
 * a mutex it holds, and only the holder unlocks it.
 */
#ifndef PYXCFL_MUTEX_H
#define PYXCFL_MUTEX_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** The permission mode of an access-rights word: owner, group and others in bits 24-31, 16-23
 * and 8-15 (0x01 all, 0x02 read, 0x04 write, 0x08 execute; the low byte is ignored).
 * @param rights the access-rights word; any word is accepted.
 * @return the mode bits: 0664 for 0xFFFFFFFF, 0600 for 0. */
PYXCFL_API u32 OSAccessRightsToFileMode(u32 rights);

/** Makes a mutex. A named one opens its lock file, creating it with the mode of rights when it
 * is missing; an existing lock file is opened, not refused.
 * @param pName the mutex's name (UTF-8); null makes an unnamed mutex.
 * @param rights the access-rights word of a lock file it creates (OSAccessRightsToFileMode).
 * @return a handle of kind OS_OBJ_MUTEX, freed by OSMutexDestroy; null on any failure. */
PYXCFL_API void *OSMutexCreate(const astring *pName, u32 rights);

/** Opens a named mutex whose lock file exists already.
 * @param pName the mutex's name.
 * @return a handle of kind OS_OBJ_MUTEX, freed by OSMutexDestroy; null for a null name, a
 *         missing lock file or any other failure. */
PYXCFL_API void *OSMutexOpen(const astring *pName);

/** Locks the mutex: a named one waits for its process-local mutex and then for its record lock,
 * each with timeout, so the whole wait may last up to twice the timeout.
 * @param pMutex the mutex handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_TIMEOUT (3); SUPT_STATUS_FAILURE (-1);
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle; SUPT_STATUS_INVALID_DATA (257)
 *         for a handle of another kind. */
PYXCFL_API s32 OSMutexLock(void *pMutex, u32 timeout);

/** Unlocks a mutex the caller holds.
 * @param pMutex the mutex handle.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle;
 *         SUPT_STATUS_INVALID_DATA (257) for a handle of another kind. */
PYXCFL_API s32 OSMutexUnLock(void *pMutex);

/** Closes and frees the handle; the lock file stays.
 * @param pMutex the mutex handle; null and other kinds are ignored. */
PYXCFL_API void OSMutexDestroy(void *pMutex);

/** @name Building blocks of named mutexes
 * Each returns SUPT_STATUS_FAILURE (-1) for a handle that is not a named mutex, except
 * OSMutexFileClose, which then does nothing and returns SUPT_STATUS_SUCCESS (0).
 * @{ */

/** Opens the lock file write-only (lock type 1) or, failing that, read-only (lock type 0). A
 * link under the lock file's name is not followed, and anything but a regular file with no
 * other name is refused.
 * @param pMutex the named mutex's handle.
 * @param create TRUE creates a missing lock file, with the mode of rights whatever the
 *        file-creation mask; anything else only opens.
 * @param rights the access-rights word of a file it creates.
 * @return SUPT_STATUS_SUCCESS (0) or SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 OSMutexFileOpen(void *pMutex, booln create, u32 rights);
/** Takes the record lock with timeout, reopening the lock file when its descriptor was closed.
 * @param pMutex the named mutex's handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return SUPT_STATUS_SUCCESS (0), SUPT_STATUS_TIMEOUT (3) or SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 OSMutexFileLock(void *pMutex, u32 timeout);
/** Drops the record lock.
 * @param pMutex the named mutex's handle.
 * @return SUPT_STATUS_SUCCESS (0) or SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 OSMutexFileUnLock(void *pMutex);
/** Closes the lock file's descriptor.
 * @param pMutex the named mutex's handle.
 * @return SUPT_STATUS_SUCCESS (0). */
PYXCFL_API s32 OSMutexFileClose(void *pMutex);
/** @} */

/** @name Process-local mutexes
 * Heap-allocated thread mutexes with default attributes, for the threads of one process.
 * @{ */

/** Makes a process-local mutex.
 * @return the mutex, freed by DestroyLocalMutex; null when it cannot be made. */
PYXCFL_API void *CreateLocalMutex(void);
/** Locks a process-local mutex.
 * @param pLocalMutex the mutex.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_TIMEOUT (3); SUPT_STATUS_FAILURE (-1) for a null
 *         mutex or an error. */
PYXCFL_API s32 WaitForLocalMutex(void *pLocalMutex, u32 timeout);
/** Unlocks a process-local mutex the caller holds.
 * @param pLocalMutex the mutex.
 * @return SUPT_STATUS_SUCCESS (0), or SUPT_STATUS_FAILURE (-1) for a null mutex or an error. */
PYXCFL_API s32 ReleaseLocalMutex(void *pLocalMutex);
/** Frees an unlocked process-local mutex.
 * @param pLocalMutex the mutex; null is ignored. */
PYXCFL_API void DestroyLocalMutex(void *pLocalMutex);
/** @} */

/** @name Critical sections
 * Bare process-local mutexes without handle checks.
 * @{ */

/** Makes a critical section.
 * @return the critical section, freed by OSDeleteCriticalSection; null when it cannot be made. */
PYXCFL_API void *OSInitCriticalSection(void);
/** Enters a critical section, waiting without limit.
 * @param pCriticalSection the critical section; null is ignored. */
PYXCFL_API void OSEnterCriticalSection(void *pCriticalSection);
/** Leaves a critical section the caller entered.
 * @param pCriticalSection the critical section; null is ignored. */
PYXCFL_API void OSExitCriticalSection(void *pCriticalSection);
/** Frees a critical section nobody is in.
 * @param pCriticalSection the critical section; null is ignored. */
PYXCFL_API void OSDeleteCriticalSection(void *pCriticalSection);
/** @} */

PYXCFL_END_DECLS

#endif /* PYXCFL_MUTEX_H */

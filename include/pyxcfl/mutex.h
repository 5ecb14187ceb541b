/*
 * Mutexes and critical sections.
 *
 * An unnamed mutex orders the threads of one process. A named mutex adds a record lock on a
 * lock file in the IPC directory, so that it also orders processes; it needs OSSuptAttach and
 * OSSyncInfoAttach first. The record lock belongs to the handle's open lock file, not to the
 * process: two handles of one name exclude each other, in one process as in two, and closing
 * one handle never drops the lock another holds. Timeouts are milliseconds: OS_WAIT_FOREVER
 * waits without limit, 0 tries once, and every 1 ms pause between attempts counts 4 ms against
 * the timeout; a timeout is always reported as SUPT_STATUS_TIMEOUT. Mutexes are not recursive:
 * a thread must not lock a mutex it holds, and only the holder unlocks it.
 */
#ifndef PYXCFL_MUTEX_H
#define PYXCFL_MUTEX_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Permission mode of an access-rights word: owner, group and others in bits 24-31, 16-23 and
 * 8-15 (0x01 all, 0x02 read, 0x04 write, 0x08 execute; the low byte is ignored);
 * 0xFFFFFFFF is 0664 and 0 is 0600. Any word is accepted. */
PYXCFL_API u32 OSAccessRightsToFileMode(u32 rights);

/*
 * A mutex handle (kind OS_OBJ_MUTEX), or null on any failure. A null pName makes an unnamed
 * mutex. A named one opens its lock file, creating it with the mode of rights when it is
 * missing; an existing lock file is opened, not refused.
 */
PYXCFL_API void *OSMutexCreate(const astring *pName, u32 rights);

/* A handle of the named mutex pName whose lock file exists already; null for a null name, a
 * missing lock file or any other failure. */
PYXCFL_API void *OSMutexOpen(const astring *pName);

/*
 * Locks the mutex: a named one waits for its process-local mutex and then for its record lock,
 * each with timeout, so the whole wait may last up to twice the timeout.
 * Returns SUPT_STATUS_SUCCESS, SUPT_STATUS_TIMEOUT, SUPT_STATUS_FAILURE,
 * SUPT_STATUS_INVALID_ARGUMENT for a null handle, SUPT_STATUS_INVALID_DATA for a handle of
 * another kind.
 */
PYXCFL_API s32 OSMutexLock(void *pMutex, u32 timeout);

/* Unlocks a mutex the caller holds. SUPT_STATUS_SUCCESS, SUPT_STATUS_INVALID_ARGUMENT for a
 * null handle, SUPT_STATUS_INVALID_DATA for a handle of another kind. */
PYXCFL_API s32 OSMutexUnLock(void *pMutex);

/* Closes and frees the handle; the lock file stays. Null and other kinds are ignored. */
PYXCFL_API void OSMutexDestroy(void *pMutex);

/*
 * Building blocks of named mutexes. Each returns SUPT_STATUS_FAILURE for a handle that is not a
 * named mutex (OSMutexFileClose then does nothing and returns SUPT_STATUS_SUCCESS).
 * OSMutexFileOpen opens the lock file write-only (lockType 1) or, failing that, read-only
 * (lockType 0), creating it only when create is TRUE; a file it creates gets the mode of
 * rights whatever the file-creation mask. A link under the lock file's name is not followed,
 * and anything but a regular file with no other name is refused. 0 or -1.
 * OSMutexFileLock takes the record lock with timeout, reopening the lock file when its
 * descriptor was closed; 0, SUPT_STATUS_TIMEOUT or -1. OSMutexFileUnLock drops it; 0 or -1.
 * OSMutexFileClose closes the descriptor; 0.
 */
PYXCFL_API s32 OSMutexFileOpen(void *pMutex, booln create, u32 rights);
PYXCFL_API s32 OSMutexFileLock(void *pMutex, u32 timeout);
PYXCFL_API s32 OSMutexFileUnLock(void *pMutex);
PYXCFL_API s32 OSMutexFileClose(void *pMutex);

/*
 * Process-local mutexes: heap-allocated thread mutexes with default attributes.
 * CreateLocalMutex returns one or null. WaitForLocalMutex locks with timeout and returns 0,
 * SUPT_STATUS_TIMEOUT, or -1 for a null mutex or an error. ReleaseLocalMutex unlocks a mutex the
 * caller holds and returns 0, or -1 for a null mutex or an error. DestroyLocalMutex frees an
 * unlocked mutex; null is ignored.
 */
PYXCFL_API void *CreateLocalMutex(void);
PYXCFL_API s32 WaitForLocalMutex(void *pLocalMutex, u32 timeout);
PYXCFL_API s32 ReleaseLocalMutex(void *pLocalMutex);
PYXCFL_API void DestroyLocalMutex(void *pLocalMutex);

/* Critical sections: bare process-local mutexes without handle checks; a null argument is
 * ignored. OSInitCriticalSection returns one or null; enter waits without limit; delete frees
 * an unlocked one. */
PYXCFL_API void *OSInitCriticalSection(void);
PYXCFL_API void OSEnterCriticalSection(void *pCriticalSection);
PYXCFL_API void OSExitCriticalSection(void *pCriticalSection);
PYXCFL_API void OSDeleteCriticalSection(void *pCriticalSection);

PYXCFL_END_DECLS

#endif /* PYXCFL_MUTEX_H */

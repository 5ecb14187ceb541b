/*
 * Advisory file locks: a shared lock for readers and an exclusive lock for writers of a file,
 * by path.
 *
 * The lock is taken on a lock file in the IPC directory named after the MD5 key of the path
 * (p_gIPCPathName, "/.pksupflk", key), never on the guarded file itself, so it works the same
 * while the file exists, is being made or is being replaced. A process-local mutex orders the
 * threads of one process, even in shared mode; a record lock on the lock file orders processes,
 * shared among readers and exclusive for a writer. The record lock belongs to the open lock
 * file: other descriptors of the same file that the process opens and closes leave it alone,
 * and a child of fork neither shares nor drops its parent's lock.
 *
 * Each process keeps one lock record per path text for its whole life, in a registry that
 * OSSuptAttach makes and OSSuptDetach frees with every record; the IPC directory comes from
 * OSSyncInfoAttach and must exist. The lock file's read and write bits follow the guarded
 * file's (0644 while it does not exist). Lock order: the registry's mutex (released before
 * anything else is taken), a record's local mutex, its record lock. A thread must not take a
 * path's lock while it holds it, and only the holder releases it.
 */
#ifndef PYXCFL_FILELOCK_H
#define PYXCFL_FILELOCK_H

#include "pyxcfl/rbtree.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Lock modes. */
#define OS_FILELOCK_SHARED 1
#define OS_FILELOCK_EXCLUSIVE 2

/* The registry: an unnamed mutex handle guarding it (null while detached), the tree of lock
 * records keyed by path text, and the record handed out last. */
extern PYXCFL_API void *g_pLXFileLockRBTLock;
extern PYXCFL_API RedBlackTreeNode *g_pLXFileLockRBTRootNode;
extern PYXCFL_API void *g_pLXFLICached;

/* Client-level functions. */

/* The lock record (handle) of pPath, made at the first call for that path text and the same
 * handle ever after; null for a null or empty path, while detached (no OSSuptAttach or no
 * OSSyncInfoAttach), with an IPC directory of more than 213 characters, or when memory runs
 * out. */
PYXCFL_API void *SUPTMiscFileLockCreate(const astring *pPath);

/*
 * Takes the lock in mode OS_FILELOCK_SHARED or OS_FILELOCK_EXCLUSIVE; wait TRUE waits without
 * limit, anything else tries once.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_TIMEOUT when not waiting and the lock is held
 * elsewhere (another thread of this process, or another process in a conflicting mode);
 * SUPT_STATUS_INVALID_ARGUMENT for a null handle, a handle of another kind or another mode;
 * SUPT_STATUS_ACCESS_DENIED when the lock file may not be opened in that mode;
 * SUPT_STATUS_FAILURE otherwise (the IPC directory missing, for one).
 */
PYXCFL_API s32 SUPTMiscFileLock(void *pFileLock, u32 mode, booln wait);

/* Releases the lock the caller holds; null and other kinds are ignored. */
PYXCFL_API void SUPTMiscFileUnLock(void *pFileLock);

/* Does nothing: the record stays in the registry until OSSuptDetach. */
PYXCFL_API void SUPTMiscFileLockDestroy(void *pFileLock);

/* OS layer. */

/* Makes the registry: 0, or -1 when its mutex cannot be made. A registry already made is kept
 * with its records, so that handles given out stay valid. Called by OSSuptAttach. */
PYXCFL_API s32 OSFileLockSuptAttach(void);

/* Frees the registry with every record and its mutex; nothing when there is none. Called by
 * OSSuptDetach, once no thread uses a file lock. */
PYXCFL_API void OSFileLockSuptDetach(void);

/* OSFileLockInfoGet's result; null for a null path. */
PYXCFL_API void *OSFileLockCreate(const astring *pPath);

/*
 * Takes the lock in mode with timeout (milliseconds: OS_WAIT_FOREVER waits without limit, 0
 * tries once, each 1 ms pause counts 4 ms), waiting first for the local mutex and then for the
 * record lock, so the whole wait may last up to twice the timeout. Results as for
 * SUPTMiscFileLock; SUPT_STATUS_INVALID_ARGUMENT also for a null or other-kind handle.
 */
PYXCFL_API s32 OSFileLockAcquire(void *pFileLock, u32 mode, u32 timeout);

/* Releases the lock the caller holds, aligning the lock file's permissions after an exclusive
 * lock. SUPT_STATUS_SUCCESS (also for a record that is not held), or
 * SUPT_STATUS_INVALID_ARGUMENT for a null or other-kind handle. */
PYXCFL_API s32 OSFileLockRelease(void *pFileLock);

/* Does nothing: records live until OSFileLockSuptDetach. */
PYXCFL_API void OSFileLockDestroy(void *pFileLock);

/* Building blocks. */

/* The registry's record of pPath: the cached record, else the tree's, else a new one inserted
 * into the tree (OSFileLockInfoCreate). Null for a null path, while detached, or on failure. */
PYXCFL_API void *OSFileLockInfoGet(const astring *pPath);

/* A new record of pPath outside the registry: the lock file's path, a copy of pPath, a local
 * mutex, free. Creates the lock file (mode 0600, then aligned to the guarded file) when it is
 * missing. Null for a null or empty path, without an IPC directory (OSSyncInfoAttach) or one of
 * more than 213 characters, or when memory runs out. Needs no registry. */
PYXCFL_API void *OSFileLockInfoCreate(const astring *pPath);

/* Frees a record made by OSFileLockInfoCreate, closing its lock file if it is open; the record
 * must not be in the registry nor in use. Null and other kinds are ignored. */
PYXCFL_API void OSFileLockInfoDestroy(void *pFileLockInfo);

/* Gives the lock file the guarded file's read and write bits when they differ (0644 for a file
 * that cannot be examined), through a descriptor of the lock file, never by its name: a link
 * under that name is not followed, and a FIFO or a file with another name keeps its bits. Null
 * and other kinds are ignored. */
PYXCFL_API void OSFileLockCheckFilePerm(void *pFileLockInfo);

/*
 * Opens the lock file (read-only for OS_FILELOCK_SHARED, write-only for OS_FILELOCK_EXCLUSIVE,
 * creating it exclusively with mode 0600 when missing) and takes a read or write lock on all of
 * it with timeout. The open follows no link under the lock file's name and waits for no FIFO.
 * Returns SUPT_STATUS_SUCCESS with the lock file left open, SUPT_STATUS_TIMEOUT,
 * SUPT_STATUS_ACCESS_DENIED, SUPT_STATUS_FAILURE (also for a link under the name), or SUPT_STATUS_INVALID_ARGUMENT for another
 * mode or a null or other-kind record. The lock file is closed on every failure. Does not touch
 * the local mutex.
 */
PYXCFL_API s32 OSFileLockGlobalLockAcquire(void *pFileLockInfo, u32 mode, u32 timeout);

/* Drops the record lock and closes the lock file: SUPT_STATUS_SUCCESS, SUPT_STATUS_FAILURE when
 * the unlock failed (the file is closed all the same), SUPT_STATUS_BAD_PARAMETER when the lock
 * file is not open, SUPT_STATUS_INVALID_ARGUMENT for a null or other-kind record. A descriptor
 * inherited across fork is closed without unlocking, leaving the parent's lock in place. */
PYXCFL_API s32 OSFileLockGlobalLockRelease(void *pFileLockInfo);

/* Tree callbacks. OSFileLockRBTWalk compares the path text pKey with the record's path byte by
 * byte as strcmp does (negative, 0, positive); OSFileLockRBTNotifyDel destroys the record
 * (OSFileLockInfoDestroy) and ignores pKey. Both require a file-lock record; the walk also a
 * path text. */
PYXCFL_API s32 OSFileLockRBTWalk(const void *pKey, void *pFileLockInfo);
PYXCFL_API void OSFileLockRBTNotifyDel(const void *pKey, void *pFileLockInfo);

/* The permission bits of pPathFileName: its mode and 01666 when bit 0 of flags is set, and
 * 0666 when it is clear; defaultMode when the file cannot be examined (or pPathFileName is
 * null). */
PYXCFL_API u32 GetFilePermissions(const astring *pPathFileName, u32 defaultMode, u8 flags);

PYXCFL_END_DECLS

#endif /* PYXCFL_FILELOCK_H */

/**
 * @file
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
 * Each process keeps one lock record per path text for its whole life (a relative and an
 * absolute path of one file are two records and two lock files), in a registry that
 * OSSuptAttach makes and OSSuptDetach frees with every record; the IPC directory comes from
 * OSSyncInfoAttach and must exist. The lock file's read and write bits follow the guarded
 * file's (0644 while it does not exist). Any thread may use any record. Lock order: the
 * registry's mutex (released before anything else is taken), a record's local mutex, its
 * record lock. A thread must not take a path's lock while it holds it, and only the holder
 * releases it.
 */
#ifndef PYXCFL_FILELOCK_H
#define PYXCFL_FILELOCK_H

#include "pyxcfl/rbtree.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** @name Lock modes
 * @{ */
#define OS_FILELOCK_SHARED 1    /**< Shared among readers. */
#define OS_FILELOCK_EXCLUSIVE 2 /**< Exclusive, for a writer. */
/** @} */

/** The registry's guard: an unnamed mutex handle, null while detached. */
extern PYXCFL_API void *g_pLXFileLockRBTLock;
/** The registry's tree of lock records, keyed by path text. */
extern PYXCFL_API RedBlackTreeNode *g_pLXFileLockRBTRootNode;
/** The lock record the registry handed out last. */
extern PYXCFL_API void *g_pLXFLICached;

/* ---- Client-level functions ---------------------------------------------------------------- */

/** The lock record (handle) of a path: made at the first call for that path text, the same
 * handle ever after.
 * @param pPath the guarded file's path.
 * @return the record, owned by the registry until OSSuptDetach; null for a null or empty path,
 *         while detached (no OSSuptAttach or no OSSyncInfoAttach), with an IPC directory of
 *         more than 213 characters, or when memory runs out. */
PYXCFL_API void *SUPTMiscFileLockCreate(const astring *pPath);

/** Takes the lock.
 * @param pFileLock the record SUPTMiscFileLockCreate gave.
 * @param mode OS_FILELOCK_SHARED or OS_FILELOCK_EXCLUSIVE.
 * @param wait TRUE waits without limit; anything else tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_TIMEOUT (3) when not waiting and the lock is held
 *         elsewhere (another thread of this process, or another process in a conflicting mode);
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle, a handle of another kind or
 *         another mode; SUPT_STATUS_ACCESS_DENIED (270) when the lock file may not be opened in
 *         that mode; SUPT_STATUS_FAILURE (-1) otherwise (the IPC directory missing, for one). */
PYXCFL_API s32 SUPTMiscFileLock(void *pFileLock, u32 mode, booln wait);

/** Releases the lock the caller holds.
 * @param pFileLock the record; null and other kinds are ignored. */
PYXCFL_API void SUPTMiscFileUnLock(void *pFileLock);

/** Does nothing: the record stays in the registry until OSSuptDetach.
 * @param pFileLock the record. */
PYXCFL_API void SUPTMiscFileLockDestroy(void *pFileLock);

/* ---- OS layer ------------------------------------------------------------------------------ */

/** Makes the registry; called by OSSuptAttach. A registry already made is kept with its
 * records, so that handles given out stay valid.
 * @return SUPT_STATUS_SUCCESS (0), or SUPT_STATUS_FAILURE (-1) when its mutex cannot be made. */
PYXCFL_API s32 OSFileLockSuptAttach(void);

/** Frees the registry with every record and its mutex; nothing when there is none. Called by
 * OSSuptDetach, once no thread uses a file lock. */
PYXCFL_API void OSFileLockSuptDetach(void);

/** The registry's record of a path (OSFileLockInfoGet).
 * @param pPath the guarded file's path.
 * @return the record, or null for a null path and OSFileLockInfoGet's failures. */
PYXCFL_API void *OSFileLockCreate(const astring *pPath);

/** Takes the lock with timeout, waiting first for the local mutex and then for the record
 * lock, so the whole wait may last up to twice the timeout.
 * @param pFileLock the record.
 * @param mode OS_FILELOCK_SHARED or OS_FILELOCK_EXCLUSIVE.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once, and each
 *        1 ms pause counts 4 ms.
 * @return as SUPTMiscFileLock: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_TIMEOUT (3),
 *         SUPT_STATUS_INVALID_ARGUMENT (271) also for a null or other-kind handle,
 *         SUPT_STATUS_ACCESS_DENIED (270), SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 OSFileLockAcquire(void *pFileLock, u32 mode, u32 timeout);

/** Releases the lock the caller holds, aligning the lock file's permissions after an exclusive
 * lock.
 * @param pFileLock the record.
 * @return SUPT_STATUS_SUCCESS (0), also for a record that is not held;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null or other-kind handle. */
PYXCFL_API s32 OSFileLockRelease(void *pFileLock);

/** Does nothing: records live until OSFileLockSuptDetach.
 * @param pFileLock the record. */
PYXCFL_API void OSFileLockDestroy(void *pFileLock);

/* ---- Building blocks ----------------------------------------------------------------------- */

/** The registry's record of a path: the cached record, else the tree's, else a new one
 * inserted into the tree (OSFileLockInfoCreate).
 * @param pPath the guarded file's path.
 * @return the record, owned by the registry; null for a null path, while detached, or on
 *         failure. */
PYXCFL_API void *OSFileLockInfoGet(const astring *pPath);

/** A new record of a path outside the registry: the lock file's path, a copy of pPath, a
 * local mutex, free. Creates the lock file (mode 0600, then aligned to the guarded file) when
 * it is missing. Needs no registry.
 * @param pPath the guarded file's path.
 * @return the record, freed by OSFileLockInfoDestroy; null for a null or empty path, without
 *         an IPC directory (OSSyncInfoAttach) or with one of more than 213 characters, or when
 *         memory runs out. */
PYXCFL_API void *OSFileLockInfoCreate(const astring *pPath);

/** Frees a record made by OSFileLockInfoCreate, closing its lock file if it is open; the record
 * must not be in the registry nor in use.
 * @param pFileLockInfo the record; null and other kinds are ignored. */
PYXCFL_API void OSFileLockInfoDestroy(void *pFileLockInfo);

/** Gives the lock file the guarded file's read and write bits when they differ (0644 for a
 * file that cannot be examined), through a descriptor of the lock file, never by its name: a
 * link under that name is not followed, and a FIFO or a file with another name keeps its bits.
 * @param pFileLockInfo the record; null and other kinds are ignored. */
PYXCFL_API void OSFileLockCheckFilePerm(void *pFileLockInfo);

/** Opens the lock file (read-only for OS_FILELOCK_SHARED, write-only for OS_FILELOCK_EXCLUSIVE,
 * creating it exclusively with mode 0600 when missing) and takes a read or write lock on all of
 * it with timeout. The open follows no link under the lock file's name and waits for no FIFO.
 * Does not touch the local mutex; the lock file is closed on every failure.
 * @param pFileLockInfo the record.
 * @param mode OS_FILELOCK_SHARED or OS_FILELOCK_EXCLUSIVE.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return SUPT_STATUS_SUCCESS (0), with the lock file left open; SUPT_STATUS_TIMEOUT (3);
 *         SUPT_STATUS_ACCESS_DENIED (270); SUPT_STATUS_FAILURE (-1), also for a link under the name;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for another mode or a null or other-kind record. */
PYXCFL_API s32 OSFileLockGlobalLockAcquire(void *pFileLockInfo, u32 mode, u32 timeout);

/** Drops the record lock and closes the lock file. A descriptor inherited across fork is
 * closed without unlocking, leaving the parent's lock in place.
 * @param pFileLockInfo the record.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the unlock failed (the file is
 *         closed all the same); SUPT_STATUS_BAD_PARAMETER (2) when the lock file is not open;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null or other-kind record. */
PYXCFL_API s32 OSFileLockGlobalLockRelease(void *pFileLockInfo);

/** The registry tree's search callback: compares a path text with a record's path byte by
 * byte, as strcmp does.
 * @param pKey the path text.
 * @param pFileLockInfo a file-lock record.
 * @return negative, 0 or positive. */
PYXCFL_API s32 OSFileLockRBTWalk(const void *pKey, void *pFileLockInfo);
/** The registry tree's delete callback: destroys the record (OSFileLockInfoDestroy).
 * @param pKey ignored.
 * @param pFileLockInfo a file-lock record. */
PYXCFL_API void OSFileLockRBTNotifyDel(const void *pKey, void *pFileLockInfo);

/** The permission bits of a file.
 * @param pPathFileName the file.
 * @param defaultMode the result when the file cannot be examined or pPathFileName is null.
 * @param flags bit 0 set: the file's mode and 01666; clear: its mode and 0666.
 * @return the bits. */
PYXCFL_API u32 GetFilePermissions(const astring *pPathFileName, u32 defaultMode, u8 flags);

PYXCFL_END_DECLS

#endif /* PYXCFL_FILELOCK_H */

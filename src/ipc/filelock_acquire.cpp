// Taking and dropping a file lock: the record's local mutex, then a whole-file record lock on
// its lock file.
//
// The record lock is an open-file-description lock (classic locks where the kernel has none,
// see record_lock.h): it belongs to the descriptor the acquire opened, so no other descriptor
// of the lock file that the process opens and closes can drop it, and it conflicts with the
// classic locks other programs of the suite take on the same file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/no_follow.h"
#include "ipc/filelock_internal.h"
#include "ipc/filelock_record.h"
#include "ipc/fork_generation.h"
#include "ipc/polling_wait.h"
#include "ipc/record_lock.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/mutex.h"

namespace pyxcfl {
namespace {

void CloseLockFile(FileLockRecord* record) {
  if (record->fd >= 0) ::close(record->fd);
  record->fd = -1;
}

bool InheritedAcrossFork(const FileLockRecord* record) {
  return record->fd >= 0 && OpenedBeforeFork(record->fdForkGeneration);
}

bool PermissionRefused(int error) { return error == EACCES || error == EPERM; }

s32 OpenLockFile(FileLockRecord* record, bool exclusive) {
  // A descriptor still open (inherited across fork, or left by a misuse) would keep its
  // description, and any lock on it, alive unseen.
  CloseLockFile(record);
  int access = exclusive ? O_WRONLY : O_RDONLY;
  // The lock file is nearly always there already: opened without O_CREAT, the open does not
  // take the IPC directory's lock, which every process that locks anything would queue on.
  // Nothing is ever read from or written to a lock file, and its bits change only through a
  // descriptor that is looked at first (AlignLockFileBits), so this open, on the path of every
  // lock, looks at nothing: it follows no link and waits for no FIFO planted under the name.
  int fd = OpenNoFollow(record->pName, access);
  if (fd < 0 && errno == ENOENT) {
    bool made = false;
    fd = MakeOrOpenNoFollow(record->pName, access, kLockFileCreateMode, &made);
  }
  if (fd < 0) return PermissionRefused(errno) ? SUPT_STATUS_ACCESS_DENIED : SUPT_STATUS_FAILURE;
  record->fd = fd;
  record->fdForkGeneration = NoteForkGeneration();
  return SUPT_STATUS_SUCCESS;
}

TryResult TryRecordLock(const FileLockRecord* record, bool exclusive, bool wait) {
  switch (LockWholeFile(record->fd, exclusive, wait)) {
    case RecordLockResult::kDone:
      return TryResult::kAcquired;
    case RecordLockResult::kBusy:
      return TryResult::kBusy;
    case RecordLockResult::kBadDescriptor:
    case RecordLockResult::kFailed:
      break;
  }
  return TryResult::kFailed;
}

s32 AcquireRecordLock(FileLockRecord* record, u32 mode, u32 timeout) {
  if (mode != OS_FILELOCK_SHARED && mode != OS_FILELOCK_EXCLUSIVE) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  bool exclusive = mode == OS_FILELOCK_EXCLUSIVE;
  s32 status = OpenLockFile(record, exclusive);
  if (status != SUPT_STATUS_SUCCESS) return status;
  bool wait = timeout == OS_WAIT_FOREVER;
  status = PollUntilTimeout(timeout, [&] { return TryRecordLock(record, exclusive, wait); });
  if (status != SUPT_STATUS_SUCCESS) CloseLockFile(record);
  return status;
}

s32 ReleaseRecordLock(FileLockRecord* record) {
  if (record->fd < 0) return SUPT_STATUS_BAD_PARAMETER;
  // An inherited descriptor carries the parent's lock, not one of this process: closing it
  // leaves the lock to the parent, whose own descriptor keeps the description open.
  bool unlocked =
      InheritedAcrossFork(record) || UnlockWholeFile(record->fd) == RecordLockResult::kDone;
  CloseLockFile(record);
  return unlocked ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 OSFileLockGlobalLockAcquire(void* pFileLockInfo, u32 mode, u32 timeout) {
  pyxcfl::FileLockRecord* record = pyxcfl::AsFileLock(pFileLockInfo);
  if (record == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return pyxcfl::AcquireRecordLock(record, mode, timeout);
}

extern "C" s32 OSFileLockGlobalLockRelease(void* pFileLockInfo) {
  pyxcfl::FileLockRecord* record = pyxcfl::AsFileLock(pFileLockInfo);
  if (record == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return pyxcfl::ReleaseRecordLock(record);
}

extern "C" s32 OSFileLockAcquire(void* pFileLock, u32 mode, u32 timeout) {
  using namespace pyxcfl;
  FileLockRecord* record = AsFileLock(pFileLock);
  if (record == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  // Local mutex first, record lock second: threads of this process queue on the former.
  s32 status = OSMutexLock(record->pLocalMutex, timeout);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = OSFileLockGlobalLockAcquire(record, mode, timeout);
  if (status != SUPT_STATUS_SUCCESS) {
    OSMutexUnLock(record->pLocalMutex);
    return status;
  }
  record->lockMode = mode;
  return SUPT_STATUS_SUCCESS;
}

namespace pyxcfl {
namespace {

bool Held(const FileLockRecord* record) { return record->lockMode != 0 || record->fd >= 0; }

void ReleaseHeld(FileLockRecord* record) {
  record->lockMode = 0;
  OSFileLockGlobalLockRelease(record);
  OSMutexUnLock(record->pLocalMutex);
}

}  // namespace

void ReleaseExclusiveFileLock(void* fileLock, u32 guardedBits) {
  FileLockRecord* record = AsFileLock(fileLock);
  if (record == nullptr || !Held(record)) return;
  if (record->lockMode == OS_FILELOCK_EXCLUSIVE) AlignLockFileBits(record, guardedBits);
  ReleaseHeld(record);
}

}  // namespace pyxcfl

extern "C" s32 OSFileLockRelease(void* pFileLock) {
  using namespace pyxcfl;
  FileLockRecord* record = AsFileLock(pFileLock);
  if (record == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  // A record nobody holds has no local mutex to give back, and unlocking a free mutex is
  // undefined: a second release of one lock is harmless.
  if (!Held(record)) return SUPT_STATUS_SUCCESS;
  // The holder may have made or replaced the guarded file.
  if (record->lockMode == OS_FILELOCK_EXCLUSIVE) OSFileLockCheckFilePerm(record);
  ReleaseHeld(record);
  return SUPT_STATUS_SUCCESS;
}

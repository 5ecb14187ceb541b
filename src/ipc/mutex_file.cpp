// The lock file of a named mutex and the record lock on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/no_follow.h"
#include "common/unique_fd.h"
#include "ipc/fork_generation.h"
#include "ipc/mutex_record.h"
#include "ipc/polling_wait.h"
#include "ipc/record_lock.h"
#include "pyxcfl/mutex.h"

namespace pyxcfl {
namespace {

bool InheritedAcrossFork(const MutexRecord* mutex) {
  return mutex->fd >= 0 && OpenedBeforeFork(mutex->fdForkGeneration);
}

void CloseLockFile(MutexRecord* mutex) {
  if (mutex->fd >= 0) ::close(mutex->fd);
  mutex->fd = -1;
}

// The lock file for one access mode: made exclusively when create allows it (with mode, whatever
// the process's file-creation mask), else opened as found. A link planted under the name is not
// followed, and anything but a regular file of this name alone (a FIFO, a hard link to a file
// elsewhere) is refused, so that the record lock lands on no other file.
int OpenForLock(const char* lockFile, int access, bool create, mode_t mode) {
  bool made = false;
  UniqueFd fd(create ? MakeOrOpenNoFollow(lockFile, access, mode, &made)
                     : OpenNoFollow(lockFile, access));
  if (!fd.valid()) return -1;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !IsSoleNameOfRegularFile(st)) return -1;
  // The creation mask must not narrow who may share the mutex.
  if (made) ::fchmod(fd.get(), mode);
  return fd.release();
}

s32 OpenLockFile(MutexRecord* mutex, bool create, u32 rights) {
  // A descriptor still open would keep its description, and any lock on it, alive unseen.
  CloseLockFile(mutex);
  mode_t mode = OSAccessRightsToFileMode(rights);
  int fd = OpenForLock(mutex->pName, O_WRONLY, create, mode);
  if (fd >= 0) {
    mutex->lockType = kMutexWriteLock;
  } else {
    fd = OpenForLock(mutex->pName, O_RDONLY, create, mode);
    if (fd < 0) return SUPT_STATUS_FAILURE;
    mutex->lockType = kMutexReadLock;
  }
  mutex->fd = fd;
  mutex->fdForkGeneration = NoteForkGeneration();
  return SUPT_STATUS_SUCCESS;
}

// One attempt at the record lock; a descriptor that has gone is reopened once per wait.
TryResult TryRecordLock(MutexRecord* mutex, bool wait, bool* reopened) {
  for (;;) {
    switch (LockWholeFile(mutex->fd, mutex->lockType == kMutexWriteLock, wait)) {
      case RecordLockResult::kDone:
        return TryResult::kAcquired;
      case RecordLockResult::kBusy:
        return TryResult::kBusy;
      case RecordLockResult::kBadDescriptor:
        if (*reopened) return TryResult::kFailed;
        *reopened = true;
        // The number may already belong to another file of the process: forget it, never close it.
        mutex->fd = -1;
        if (OpenLockFile(mutex, false, 0) != SUPT_STATUS_SUCCESS) return TryResult::kFailed;
        continue;
      case RecordLockResult::kFailed:
        return TryResult::kFailed;
    }
  }
}

s32 LockLockFile(MutexRecord* mutex, u32 timeout) {
  // Locking through a descriptor inherited across fork would share the parent's lock instead
  // of excluding the parent.
  if (InheritedAcrossFork(mutex)) CloseLockFile(mutex);
  bool wait = timeout == OS_WAIT_FOREVER;
  bool reopened = false;
  return PollUntilTimeout(timeout, [&] { return TryRecordLock(mutex, wait, &reopened); });
}

s32 UnlockLockFile(MutexRecord* mutex) {
  // An inherited descriptor carries the parent's lock, not one of this process.
  if (InheritedAcrossFork(mutex)) return SUPT_STATUS_SUCCESS;
  return UnlockWholeFile(mutex->fd) == RecordLockResult::kDone ? SUPT_STATUS_SUCCESS
                                                               : SUPT_STATUS_FAILURE;
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 OSMutexFileOpen(void* pMutex, booln create, u32 rights) {
  pyxcfl::MutexRecord* mutex = pyxcfl::AsNamedMutex(pMutex);
  if (mutex == nullptr) return SUPT_STATUS_FAILURE;
  return pyxcfl::OpenLockFile(mutex, create == TRUE, rights);
}

extern "C" s32 OSMutexFileLock(void* pMutex, u32 timeout) {
  pyxcfl::MutexRecord* mutex = pyxcfl::AsNamedMutex(pMutex);
  if (mutex == nullptr) return SUPT_STATUS_FAILURE;
  return pyxcfl::LockLockFile(mutex, timeout);
}

extern "C" s32 OSMutexFileUnLock(void* pMutex) {
  pyxcfl::MutexRecord* mutex = pyxcfl::AsNamedMutex(pMutex);
  if (mutex == nullptr) return SUPT_STATUS_FAILURE;
  return pyxcfl::UnlockLockFile(mutex);
}

extern "C" s32 OSMutexFileClose(void* pMutex) {
  pyxcfl::MutexRecord* mutex = pyxcfl::AsNamedMutex(pMutex);
  if (mutex != nullptr) pyxcfl::CloseLockFile(mutex);
  return SUPT_STATUS_SUCCESS;
}

// The lock file of a named mutex and the record lock on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

s32 OpenLockFile(MutexRecord* mutex, bool create, u32 rights) {
  // A descriptor still open would keep its description, and any lock on it, alive unseen.
  CloseLockFile(mutex);
  mode_t mode = OSAccessRightsToFileMode(rights);
  struct stat existing;
  bool existed = ::stat(mutex->pName, &existing) == 0;
  int createFlag = create ? O_CREAT : 0;

  int fd = ::open(mutex->pName, O_WRONLY | O_CLOEXEC | createFlag, mode);
  if (fd >= 0) {
    // The creation mask must not narrow who may share the mutex.
    if (!existed) ::fchmod(fd, mode);
    mutex->lockType = kMutexWriteLock;
  } else {
    fd = ::open(mutex->pName, O_RDONLY | O_CLOEXEC | createFlag, mode);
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

// A path's file lock, taken for a scope.
#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl::ini {

s32 FileLockHold::Take(const char* path, u32 mode, booln wait) {
  void* lock = SUPTMiscFileLockCreate(path);
  if (lock == nullptr) return SUPT_STATUS_NO_MEMORY;
  s32 status = SUPTMiscFileLock(lock, mode, wait);
  // Kept only once the lock is held, so the destructor never unlocks a lock that was not obtained.
  if (status == SUPT_STATUS_SUCCESS) lock_ = lock;
  return status;
}

FileLockHold::~FileLockHold() {
  if (lock_ == nullptr) return;
  // Unlocking comes first because it still needs the handle.
  SUPTMiscFileUnLock(lock_);
  SUPTMiscFileLockDestroy(lock_);
}

}  // namespace pyxcfl::ini

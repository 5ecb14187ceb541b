// What the log-file functions share: the size of their path buffers and a log file's exclusive
// lock held for a scope.
#pragma once

#include "pyxcfl/filelock.h"
#include "pyxcfl/types.h"

namespace pyxcfl::log {

// Log paths and their backup names are at most 255 bytes.
constexpr u32 kLogPathBytes = 256;

// Takes a log file's exclusive lock for a scope and releases it on every way out.
class LogFileLock {
 public:
  LogFileLock() = default;
  ~LogFileLock() {
    if (lock_ == nullptr) return;
    SUPTMiscFileUnLock(lock_);
    SUPTMiscFileLockDestroy(lock_);
  }
  LogFileLock(const LogFileLock&) = delete;
  LogFileLock& operator=(const LogFileLock&) = delete;

  // Waits for the lock without limit. SUPT_STATUS_SUCCESS with the lock held;
  // SUPT_STATUS_NO_MEMORY when no lock record can be had; else the lock's failure.
  s32 Take(const astring* path) {
    void* lock = SUPTMiscFileLockCreate(path);
    if (lock == nullptr) return SUPT_STATUS_NO_MEMORY;
    s32 status = SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE);
    if (status == SUPT_STATUS_SUCCESS) lock_ = lock;
    return status;
  }

 private:
  void* lock_ = nullptr;
};

}  // namespace pyxcfl::log

// What the log-file functions share: the size of their path buffers, a log file's exclusive
// lock held for a scope, the size check that moves a full log to its backup name, and what
// the two writers do with the file itself.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include "common/unique_fd.h"
#include "ipc/filelock_internal.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/types.h"

namespace pyxcfl::log {

// Log paths and their backup names are at most 255 bytes.
constexpr u32 kLogPathBytes = 256;

// Whether a log of size bytes counts as full before bytesToAdd more. Counted in 64 bits, so
// that a large bytesToAdd cannot wrap a full log back to "not full".
inline bool WouldBeFull(u64 size, u32 maxSize, u32 bytesToAdd) {
  return size + bytesToAdd >= maxSize;
}

// The locked half of the size check, for a writer that has already found the log full by its
// own look at the file: under the log's lock, looks again and moves the log to its backup name
// when it is still full (another writer may have moved it meanwhile). True when it moved.
bool BackupWhenStillFull(const astring* path, u32 maxSize, u32 bytesToAdd);

// Takes a log file's exclusive lock for a scope and releases it on every way out.
class LogFileLock {
 public:
  LogFileLock() = default;
  ~LogFileLock() {
    if (lock_ == nullptr) return;
    if (guardedBitsKnown_) {
      ReleaseExclusiveFileLock(lock_, guardedBits_);
    } else {
      SUPTMiscFileUnLock(lock_);
    }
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

  // The log's permission bits as the holder left them, so that the release can give the lock
  // file the same read and write bits without looking the log up again.
  void LogModeIs(u32 mode) {
    guardedBits_ = mode & 0666;
    guardedBitsKnown_ = true;
  }

 private:
  void* lock_ = nullptr;
  u32 guardedBits_ = 0;
  bool guardedBitsKnown_ = false;
};

// What a writer learns from one look at its log before it writes.
struct LogLook {
  bool exists;
  u64 size;
  // The permission bits the log keeps across a backup and a clear: its own mode masked with
  // 01666 (as GetFilePermissions with flag 1 gives it), or 0664 for a log that is not there.
  u32 keptMode;
};
LogLook LookAtLog(const astring* path);

// CreateLogDir, unless the look found the log (then its directory is there).
s32 EnsureLogDir(const astring* path, const LogLook& look);

// A log file opened for a writer that holds the file's lock: made when missing, given the
// kept permission bits, closed at the end of the scope.
class OpenLogFile {
 public:
  // flags: O_WRONLY or O_RDWR, with O_APPEND or without. SUPT_STATUS_FAILURE when it cannot
  // be opened or examined (a directory, for one).
  s32 Open(const astring* path, int flags, u32 keptMode);
  int fd() const { return fd_.get(); }
  // The size when it was opened.
  off_t size() const { return size_; }
  // Its permission bits once opened: the kept ones, or its own where they could not be set.
  u32 mode() const { return mode_; }

 private:
  UniqueFd fd_;
  off_t size_ = 0;
  u32 mode_ = 0;
};

// Writes all the pieces, at offset or, with a null offset, at the end of a file opened with
// O_APPEND, going on after short writes and interruptions. False when the file takes no
// more (a full disk, for one).
bool WriteFully(int fd, iovec* pieces, int count, const off_t* offset);

// Reads exactly size bytes at offset; false on a short read or an error.
bool ReadFully(int fd, char* buffer, off_t size, off_t offset);

// The offset of the last copy of the pattern that starts at floor or later, at a multiple of
// alignment; -1 when there is none or the file cannot be read. Reads the file backwards from
// size.
off_t FindLastCopy(int fd, off_t size, off_t floor, const void* pattern, off_t patternBytes,
                   off_t alignment);

}  // namespace pyxcfl::log

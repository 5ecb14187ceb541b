// What the log-file functions share: the size of their path buffers, a log file's exclusive
// lock held for a scope, the size check that moves a full log to its backup name, and what
// the two writers do with the file itself.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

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

// What a clear learns from one look at its log before it deletes it.
struct LogLook {
  bool exists;
  // The permission bits the log keeps across a backup and a clear: its own mode masked with
  // 01666 (as GetFilePermissions with flag 1 gives it), or 0664 for a log that is not there
  // or is not a regular file.
  u32 keptMode;
};
LogLook LookAtLog(const astring* path);

// The bits a log is made with when no earlier log gives it any.
inline constexpr u32 kNewLogMode = 0664;

// When an append finds its log full: maxSize, and the bytes the append counts itself as.
struct SizeLimit {
  u32 maxSize;
  u32 bytesToAdd;
};

// A log file opened for a writer that holds the file's lock, closed at the end of the scope.
// A log that is there keeps its own bits (masked as LogLook's); a missing one is made, with its
// directory, and given createMode.
class OpenLogFile {
 public:
  // What to do when the log is not there.
  enum class Missing { kMake, kLeave };
  // flags: O_WRONLY or O_RDWR, with O_APPEND or without. SUPT_STATUS_FAILURE when it cannot be opened, made
  // or examined (a directory, for one), is anything but a regular file that no other name
  // shares (a link, a FIFO or a hard link planted under the name), or is missing and left so.
  s32 Open(const astring* path, int flags, u32 createMode, Missing missing = Missing::kMake);
  // Under a limit, a log that was there and is full moves to its backup name and a new one
  // takes its place with the same bits. True when it moved; SUPT_STATUS_FAILURE in *status
  // when the new one cannot be made.
  bool StartAfreshWhenFull(const astring* path, int flags, const SizeLimit& limit, s32* status);
  int fd() const { return fd_.get(); }
  // The size when it was opened, or after what the writer said it added.
  off_t size() const { return size_; }
  void Grew(off_t size) { size_ = size; }
  // Its permission bits once opened: the kept ones, or its own where they could not be set.
  u32 mode() const { return mode_; }

 private:
  int OpenOrMake(const astring* path, int flags, u32 createMode, Missing missing);

  UniqueFd fd_;
  off_t size_ = 0;
  u32 mode_ = 0;
  u32 keptMode_ = kNewLogMode;
  bool existed_ = false;
};

// Moves the log to its backup name; the caller holds its lock.
s32 RenameLogToBackup(const astring* path);

// Cuts a file back to size after a write it took only part of. The write's failure is what the
// writer reports; a cut that fails as well has nothing to add to it.
inline void CutBack(int fd, off_t size) {
  if (::ftruncate(fd, size) != 0) return;
}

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

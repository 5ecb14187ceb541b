// What both log writers do with the file under its lock: the open (the file and its directory
// made when missing), the size check with the move to the backup name, and the write.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "common/no_follow.h"
#include "log/log_internal.h"
#include "pyxcfl/logfiles.h"

namespace pyxcfl::log {
namespace {

constexpr u32 kKeptModeMask = 01666;
// What fopen gives a file it makes; the kept bits replace it at once.
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kAllModeBits = 07777;

// The first look of a backward search reads only the tail, where the copy normally is; a
// damaged file is searched further back in larger steps.
constexpr off_t kFirstWindowBytes = 64;
constexpr off_t kWindowBytes = 4096;

// Drops the first done bytes of the pieces; returns the index of the first piece left.
int Advance(iovec* pieces, int count, std::size_t done) {
  int first = 0;
  while (first < count && done >= pieces[first].iov_len) {
    done -= pieces[first].iov_len;
    ++first;
  }
  if (first < count) {
    pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + done;
    pieces[first].iov_len -= done;
  }
  return first;
}

// Reading a log's tail would update its access time after every write, which costs the file
// system a journal entry per append. O_NOATIME is for the file's owner only; once it has been
// refused, this process stops asking.
std::atomic<bool> gNoAtimeRefused{false};

int OpenExisting(const astring* path, int flags) {
  if ((flags & O_ACCMODE) != O_WRONLY && !gNoAtimeRefused.load(std::memory_order_relaxed)) {
    const int fd = OpenNoFollow(path, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    gNoAtimeRefused.store(true, std::memory_order_relaxed);
  }
  return OpenNoFollow(path, flags);
}

}  // namespace

// Only a log itself gives its bits: not the target of a link, nor a FIFO, planted under its name.
LogLook LookAtLog(const astring* path) {
  struct stat info;
  if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return {false, kNewLogMode};
  return {true, static_cast<u32>(info.st_mode) & kKeptModeMask};
}

// The log as it is, or, when there is none, a new one made with its directory. Made
// exclusively, so that a log another writer makes meanwhile is opened as found.
int OpenLogFile::OpenOrMake(const astring* path, int flags, u32 createMode, Missing missing) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = OpenExisting(path, flags);
    if (fd >= 0 || errno != ENOENT || missing == Missing::kLeave) {
      existed_ = fd >= 0;
      return fd;
    }
    if (attempt == 0 && CreateLogDir(path) != SUPT_STATUS_SUCCESS) return -1;
    fd = OpenNoFollow(path, flags | O_CREAT | O_EXCL, kCreateMode);
    if (fd >= 0 || errno != EEXIST) {
      keptMode_ = createMode;
      existed_ = false;
      return fd;
    }
  }
  return -1;
}

s32 OpenLogFile::Open(const astring* path, int flags, u32 createMode, Missing missing) {
  fd_.reset(OpenOrMake(path, flags, createMode, missing));
  struct stat info;
  if (!fd_.valid() || ::fstat(fd_.get(), &info) != 0) return SUPT_STATUS_FAILURE;
  // A link is never opened (OpenNoFollow); a FIFO, a directory or a second name of a file
  // elsewhere, planted under the log's name, is not written either.
  if (!IsSoleNameOfRegularFile(info)) {
    fd_.reset();
    return SUPT_STATUS_FAILURE;
  }
  mode_ = static_cast<u32>(info.st_mode) & kAllModeBits;
  if (existed_) keptMode_ = mode_ & kKeptModeMask;
  // A log the writer cannot restore the bits of is still written.
  if (mode_ != keptMode_ && ::fchmod(fd_.get(), keptMode_) == 0) mode_ = keptMode_;
  size_ = info.st_size;
  return SUPT_STATUS_SUCCESS;
}

bool OpenLogFile::StartAfreshWhenFull(const astring* path, int flags, const SizeLimit& limit,
                                      s32* status) {
  if (!existed_ || !WouldBeFull(static_cast<u64>(size_), limit.maxSize, limit.bytesToAdd)) {
    return false;
  }
  if (RenameLogToBackup(path) != SUPT_STATUS_SUCCESS) return false;
  const u32 keptMode = keptMode_;
  fd_.reset();
  *status = Open(path, flags, keptMode);
  return true;
}

bool WriteFully(int fd, iovec* pieces, int count, const off_t* offset) {
  off_t at = offset != nullptr ? *offset : 0;
  int first = 0;
  while (first < count) {
    ssize_t written = offset != nullptr ? ::pwritev(fd, pieces + first, count - first, at)
                                        : ::writev(fd, pieces + first, count - first);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    first += Advance(pieces + first, count - first, static_cast<std::size_t>(written));
  }
  return true;
}

bool ReadFully(int fd, char* buffer, off_t size, off_t offset) {
  while (size > 0) {
    ssize_t got = ::pread(fd, buffer, static_cast<std::size_t>(size), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= got;
    offset += got;
  }
  return true;
}

// The windows overlap by one byte less than the pattern, so a copy across two of them is seen
// whole in one.
off_t FindLastCopy(int fd, off_t size, off_t floor, const void* pattern, off_t patternBytes,
                   off_t alignment) {
  char buffer[kWindowBytes];
  off_t windowBytes = kFirstWindowBytes;
  for (off_t end = size; end - floor >= patternBytes;) {
    const off_t start = end - windowBytes > floor ? end - windowBytes : floor;
    const off_t length = end - start;
    if (!ReadFully(fd, buffer, length, start)) return -1;
    for (off_t at = length - patternBytes; at >= 0; --at) {
      if ((start + at) % alignment == 0 &&
          std::memcmp(buffer + at, pattern, static_cast<std::size_t>(patternBytes)) == 0) {
        return start + at;
      }
    }
    if (start == floor) break;
    end = start + patternBytes - 1;
    windowBytes = kWindowBytes;
  }
  return -1;
}

}  // namespace pyxcfl::log

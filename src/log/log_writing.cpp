// What both log writers do with the file: one look before the size check, the directory,
// and the open and write under the file's lock.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "log/log_internal.h"
#include "pyxcfl/logfiles.h"

namespace pyxcfl::log {
namespace {

constexpr u32 kNewLogMode = 0664;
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

}  // namespace

LogLook LookAtLog(const astring* path) {
  struct stat info;
  if (::stat(path, &info) != 0) return {false, 0, kNewLogMode};
  return {true, static_cast<u64>(info.st_size), static_cast<u32>(info.st_mode) & kKeptModeMask};
}

s32 EnsureLogDir(const astring* path, const LogLook& look) {
  return look.exists ? SUPT_STATUS_SUCCESS : CreateLogDir(path);
}

s32 OpenLogFile::Open(const astring* path, int flags, u32 keptMode) {
  fd_.reset(::open(path, flags | O_CREAT | O_CLOEXEC, kCreateMode));
  struct stat info;
  if (!fd_.valid() || ::fstat(fd_.get(), &info) != 0) return SUPT_STATUS_FAILURE;
  // A log the writer cannot restore the bits of is still written.
  mode_ = static_cast<u32>(info.st_mode) & kAllModeBits;
  if (mode_ != keptMode && ::fchmod(fd_.get(), keptMode) == 0) mode_ = keptMode;
  size_ = info.st_size;
  return SUPT_STATUS_SUCCESS;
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

// What both log writers do with the file: one look before the size check, the directory,
// and the open and write under the file's lock.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>

#include "log/log_internal.h"
#include "pyxcfl/logfiles.h"

namespace pyxcfl::log {
namespace {

constexpr u32 kNewLogMode = 0664;
constexpr u32 kKeptModeMask = 01666;
// What fopen gives a file it makes; the kept bits replace it at once.
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kAllModeBits = 07777;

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

}  // namespace pyxcfl::log

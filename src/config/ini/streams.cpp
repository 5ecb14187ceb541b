// Opening INI files for reading.
#include <sys/stat.h>

#include <cerrno>

#include "common/no_follow.h"
#include "common/unique_fd.h"
#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {

// Linux opens a directory for reading like a file; its first read would fail and look like an
// empty file, so it is refused here.
UniqueFile OpenForReading(const char* path) {
  UniqueFile stream(std::fopen(path, "re"));
  if (!stream) return stream;
  struct stat st;
  if (::fstat(fileno(stream.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    stream.reset();
    errno = EISDIR;
  }
  return stream;
}

// A file a writer replaces is the library's to read only when it is a regular file under its
// own name: the copy would otherwise take in the content of whatever a link planted there
// points to, and a FIFO would keep the writer, and the file's lock, waiting for ever.
UniqueFile OpenForRewrite(const char* path, struct stat* st) {
  UniqueFd fd(OpenNoFollow(path, O_RDONLY));
  if (!fd.valid()) return nullptr;
  if (::fstat(fd.get(), st) != 0) return nullptr;
  if (!S_ISREG(st->st_mode)) {
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  UniqueFile stream(::fdopen(fd.get(), "r"));
  if (!stream) return nullptr;
  fd.release();
  // A stream made from a descriptor does not know its offset, and the C runtime then asks the
  // kernel for it at every ftell, which a rewrite makes for each line. One seek to where the
  // descriptor stands lets the stream keep count itself.
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0) return nullptr;
  return stream;
}

}  // namespace pyxcfl::ini

// Opening INI files for reading.
#include <sys/stat.h>

#include <cerrno>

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

}  // namespace pyxcfl::ini

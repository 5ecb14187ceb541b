// Opening files under names that others may have planted something at.
#include "common/no_follow.h"

#include <cerrno>

namespace pyxcfl {

int OpenNoFollow(const char* path, int flags, mode_t mode) {
  constexpr int kAlways = O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path, flags | kAlways | O_NONBLOCK, mode);
  // A FIFO never gives EWOULDBLOCK (it opens, or fails with ENXIO): only a lease does.
  if (fd < 0 && errno == EWOULDBLOCK) fd = ::open(path, flags | kAlways, mode);
  return fd;
}

int MakeOrOpenNoFollow(const char* path, int flags, mode_t mode, bool* made) {
  *made = false;
  int fd = OpenNoFollow(path, flags | O_CREAT | O_EXCL, mode);
  if (fd >= 0) {
    *made = true;
    return fd;
  }
  if (errno != EEXIST) return -1;
  return OpenNoFollow(path, flags);
}

}  // namespace pyxcfl

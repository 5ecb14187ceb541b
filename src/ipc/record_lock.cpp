// Whole-file record locks: open-file-description locks, classic locks on kernels without them.
#include "ipc/record_lock.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

namespace pyxcfl {
namespace {

// Set once the kernel has refused the open-file-description commands; it never learns them
// while the process runs.
std::atomic<bool> gClassicLocksOnly{false};

int SetLockCommand(bool wait, bool classic) {
  if (classic) return wait ? F_SETLKW : F_SETLK;
  return wait ? F_OFD_SETLKW : F_OFD_SETLK;
}

// One lock request on the whole file; 0 or the errno of the failure.
int RequestWholeFile(int fd, short type, bool wait) {
  for (;;) {
    bool classic = gClassicLocksOnly.load(std::memory_order_relaxed);
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however it grows
    lock.l_pid = 0;  // open-file-description locks refuse any other value
    if (::fcntl(fd, SetLockCommand(wait, classic), &lock) == 0) return 0;
    int error = errno;
    // Every field above is valid, so EINVAL can only mean an unknown command.
    if (error == EINVAL && !classic) {
      gClassicLocksOnly.store(true, std::memory_order_relaxed);
      continue;
    }
    return error;
  }
}

RecordLockResult Classify(int error) {
  switch (error) {
    case 0:
      return RecordLockResult::kDone;
    case EAGAIN:
    case EACCES:
      return RecordLockResult::kBusy;
    case EBADF:
      return RecordLockResult::kBadDescriptor;
    default:
      return RecordLockResult::kFailed;
  }
}

}  // namespace

RecordLockResult LockWholeFile(int fd, bool exclusive, bool wait) {
  short type = exclusive ? F_WRLCK : F_RDLCK;
  int error;
  do {
    error = RequestWholeFile(fd, type, wait);
  } while (error == EINTR || error == EDEADLK);
  return Classify(error);
}

RecordLockResult UnlockWholeFile(int fd) {
  int error;
  do {
    error = RequestWholeFile(fd, F_UNLCK, true);
  } while (error == EINTR);
  return Classify(error);
}

}  // namespace pyxcfl

// Whole-file record locks on lock files, owned by the open file description.
//
// Classic fcntl locks belong to the process: two descriptors of one file in one process never
// exclude each other, and closing either drops the locks taken through the other. Lock files
// are therefore locked with open-file-description locks, which conflict per open descriptor and
// with the classic locks of other processes alike. Kernels that do not know them (before 3.15)
// get classic locks instead. Descriptors inherited across fork share the description and with
// it the lock, so a process should lock only descriptors it opened itself.
#pragma once

#include "pyxcfl/types.h"

namespace pyxcfl {

enum class RecordLockResult {
  kDone,
  kBusy,           // a conflicting lock is held elsewhere (EAGAIN or EACCES)
  kBadDescriptor,  // the descriptor is not open, or not open for the lock's type
  kFailed,         // any other error
};

// Takes a read lock (exclusive false) or a write lock (exclusive true) on the whole file of
// fd: start 0, length 0. With wait it blocks until the lock is free, else it tries once.
// Interruptions and reported deadlocks are retried at once.
RecordLockResult LockWholeFile(int fd, bool exclusive, bool wait);

// Drops the lock on the whole file of fd, retrying after an interruption. kDone also when
// fd held no lock.
RecordLockResult UnlockWholeFile(int fd);

}  // namespace pyxcfl

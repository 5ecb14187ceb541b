// File-lock steps the library's own writers use beside the exported ones.
#pragma once

#include "ipc/filelock_record.h"

namespace pyxcfl {

// The read and write bits of the record's guarded file, 0644 when it cannot be examined.
u32 GuardedFileBits(const FileLockRecord* record);

// Gives the lock file the read and write bits guardedBits (a lock file of another owner keeps
// its own), always through a descriptor: the record's while it holds one, else one opened for
// the change without following a link.
void AlignLockFileBits(FileLockRecord* record, u32 guardedBits);

// The same for a lock file open at fd; anything but a regular file that has no other name
// keeps its bits.
void AlignOpenLockFileBits(int fd, u32 guardedBits);

// SUPTMiscFileUnLock for a writer that holds the lock exclusively and knows the read and write
// bits its guarded file has now, so the release need not look them up.
void ReleaseExclusiveFileLock(void* fileLock, u32 guardedBits);

}  // namespace pyxcfl

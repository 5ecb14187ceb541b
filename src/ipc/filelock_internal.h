// File-lock steps the library's own writers use beside the exported ones.
#pragma once

#include "ipc/filelock_record.h"

namespace pyxcfl {

// Gives the lock file the read and write bits guardedBits (a lock file of another owner keeps
// its own), looking at the open lock file rather than its path while the record holds it.
void AlignLockFileBits(FileLockRecord* record, u32 guardedBits);

// SUPTMiscFileUnLock for a writer that holds the lock exclusively and knows the read and write
// bits its guarded file has now, so the release need not look them up.
void ReleaseExclusiveFileLock(void* fileLock, u32 guardedBits);

}  // namespace pyxcfl

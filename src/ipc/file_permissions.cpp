// Permission bits of guarded files and of the lock files that follow them.
#include <sys/stat.h>

#include "ipc/filelock_internal.h"
#include "ipc/filelock_record.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl {
namespace {

constexpr u8 kKeepStickyBit = 0x01;
constexpr u32 kReadWriteBits = 0666;
constexpr u32 kReadWriteAndStickyBits = 01666;
// What a lock file is taken to have, and to need, while its file cannot be examined.
constexpr u32 kUnknownFileMode = 0644;

}  // namespace
}  // namespace pyxcfl

extern "C" u32 GetFilePermissions(const astring* pPathFileName, u32 defaultMode, u8 flags) {
  using namespace pyxcfl;
  struct stat st;
  if (pPathFileName == nullptr || ::stat(pPathFileName, &st) != 0) return defaultMode;
  u32 mask = (flags & kKeepStickyBit) != 0 ? kReadWriteAndStickyBits : kReadWriteBits;
  return static_cast<u32>(st.st_mode) & mask;
}

namespace pyxcfl {

// Whoever may read or write the guarded file must be able to take its lock in that mode. A
// lock file of another owner cannot be changed and keeps its bits.
void AlignLockFileBits(FileLockRecord* record, u32 guardedBits) {
  if (record->fd >= 0) {
    struct stat st;
    u32 lockFileBits =
        ::fstat(record->fd, &st) == 0 ? static_cast<u32>(st.st_mode) & kReadWriteBits
                                      : kUnknownFileMode;
    if (lockFileBits != guardedBits) ::fchmod(record->fd, guardedBits);
    return;
  }
  u32 lockFileBits = GetFilePermissions(record->pName, kUnknownFileMode, 0);
  if (lockFileBits != guardedBits) ::chmod(record->pName, guardedBits);
}

}  // namespace pyxcfl

extern "C" void OSFileLockCheckFilePerm(void* pFileLockInfo) {
  using namespace pyxcfl;
  FileLockRecord* record = AsFileLock(pFileLockInfo);
  if (record == nullptr) return;
  AlignLockFileBits(record, GetFilePermissions(record->pOrigPath, kUnknownFileMode, 0));
}

// Permission bits of guarded files and of the lock files that follow them.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/no_follow.h"
#include "common/unique_fd.h"
#include "ipc/filelock_internal.h"
#include "ipc/filelock_record.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl {
namespace {

constexpr u8 kKeepStickyBit = 0x01;
constexpr u32 kReadWriteBits = 0666;
constexpr u32 kReadWriteAndStickyBits = 01666;
// What a guarded file that cannot be examined is taken to have.
constexpr u32 kUnknownFileMode = 0644;

// The lock file for a change of its bits while the record holds no descriptor: read-only, or
// write-only where its bits allow only that.
int OpenLockFileForBits(const char* lockFile) {
  int fd = OpenNoFollow(lockFile, O_RDONLY);
  if (fd < 0 && errno == EACCES) fd = OpenNoFollow(lockFile, O_WRONLY);
  return fd;
}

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

u32 GuardedFileBits(const FileLockRecord* record) {
  return GetFilePermissions(record->pOrigPath, kUnknownFileMode, 0);
}

// Whoever may read or write the guarded file must be able to take its lock in that mode. A
// lock file of another owner cannot be changed and keeps its bits; so does anything but a
// lock file of this name alone (a FIFO, or a hard link to a file elsewhere, planted under it).
void AlignOpenLockFileBits(int fd, u32 guardedBits) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !IsSoleNameOfRegularFile(st)) return;
  if ((static_cast<u32>(st.st_mode) & kReadWriteBits) != guardedBits) ::fchmod(fd, guardedBits);
}

void AlignLockFileBits(FileLockRecord* record, u32 guardedBits) {
  if (record->fd >= 0) {
    AlignOpenLockFileBits(record->fd, guardedBits);
    return;
  }
  UniqueFd fd(OpenLockFileForBits(record->pName));
  if (fd.valid()) AlignOpenLockFileBits(fd.get(), guardedBits);
}

}  // namespace pyxcfl

extern "C" void OSFileLockCheckFilePerm(void* pFileLockInfo) {
  using namespace pyxcfl;
  FileLockRecord* record = AsFileLock(pFileLockInfo);
  if (record == nullptr) return;
  AlignLockFileBits(record, GuardedFileBits(record));
}

// A finished copy takes its file's place: the file is renamed to its backup name, the copy to
// the file's name, and the backup removed. Until the backup is gone, whoever takes the file
// lock next renames it back, so a rewrite cut off at any point leaves the old content or the
// new, never a mixture; the directory is put on disk at the end, so that a power loss leaves
// one of the two as well.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "common/no_follow.h"
#include "common/unique_fd.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl::ini {
namespace {

// The copy takes the old file's bits and is on disk before the rename that publishes it. A
// copy that cannot be opened (missing, or a link), or that is not a regular file of that name
// alone (a FIFO, a hard link to a file elsewhere), is refused before the file is touched.
s32 PrepareCopy(const char* tmpPath, u32 mode) {
  UniqueFd fd(OpenNoFollow(tmpPath, O_RDONLY));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !IsSoleNameOfRegularFile(st)) {
    return SUPT_STATUS_CREATE_FAILED;
  }
  ::fchmod(fd.get(), static_cast<mode_t>(mode));
  return ::fsync(fd.get()) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_WRITE_FAILED;
}

}  // namespace

char* DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return HeapCopy(".", 1);
  if (slash == path) return HeapCopy("/", 1);
  return HeapCopy(path, static_cast<std::size_t>(slash - path));
}

bool SyncDirectory(const char* dir) {
  UniqueFd fd(::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

// A path that is its own backup name (one ending in ".bak") cannot be replaced this way: the
// file would be renamed onto itself and then removed as the backup.
s32 ReplaceWithCopy(const char* path, const char* tmpPath, bool* copyPlaced) {
  *copyPlaced = false;
  MallocPtr<char> backup(GetBackupPathFileName(path));
  MallocPtr<char> dir(DirectoryOf(path));
  if (!backup || !dir) return SUPT_STATUS_NO_MEMORY;
  if (std::strcmp(backup.get(), path) == 0) return SUPT_STATUS_FAILURE;
  if (::rename(path, backup.get()) != 0) return SUPT_STATUS_FAILURE;
  if (::rename(tmpPath, path) != 0) {
    // The old content goes back at once rather than at the next read.
    ::rename(backup.get(), path);
    return SUPT_STATUS_CREATE_FAILED;
  }
  *copyPlaced = true;
  if (::unlink(backup.get()) != 0) return SUPT_STATUS_ACCESS_DENIED;
  return SyncDirectory(dir.get()) ? SUPT_STATUS_SUCCESS : SUPT_STATUS_WRITE_FAILED;
}

}  // namespace pyxcfl::ini

extern "C" s32 ReplaceFile(const astring* pPathFileName, const astring* pTmpPathFileName) {
  using namespace pyxcfl::ini;
  if (pPathFileName == nullptr || pTmpPathFileName == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  const u32 mode = GetFilePermissions(pPathFileName, kDefaultFileMode, kWithStickyBit);
  s32 status = PrepareCopy(pTmpPathFileName, mode);
  if (status != SUPT_STATUS_SUCCESS) return status;
  bool placed = false;
  return ReplaceWithCopy(pPathFileName, pTmpPathFileName, &placed);
}

// Names beside an INI file: its backup, and temporary files for its rewrites.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {
namespace {

constexpr char kBackupExtension[] = "bak";
constexpr std::size_t kBackupExtensionLength = sizeof kBackupExtension - 1;
// Paths up to this long get the extension replaced; up to kMaxPathLength, their first
// kLongPathKept bytes are kept; longer ones have no backup name.
constexpr std::size_t kShortPathLength = 250;
constexpr std::size_t kLongPathKept = 252;
constexpr std::size_t kMaxPathLength = 255;

// The temporary name's last component, as the platform's temporary names look.
constexpr char kTmpPrefix[] = "/file";
constexpr char kTmpTemplate[] = "XXXXXX";

// Where the extension starts: after the last '.' of the last component. A name without one
// gets ".bak" added, so that the backup stays in the file's own directory and never takes the
// name of a directory above it.
std::size_t KeptOfShortPath(const char* path, std::size_t length, bool* addDot) {
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  const char* dot = std::strrchr(base, '.');
  *addDot = dot == nullptr;
  return dot != nullptr ? static_cast<std::size_t>(dot + 1 - path) : length;
}

}  // namespace

s32 RestoreBackup(const char* path) {
  MallocPtr<char> backup(GetBackupPathFileName(path));
  if (!backup) return SUPT_STATUS_NO_MEMORY;
  // A path that is its own backup name has no backup to restore.
  if (backup.get()[0] == '\0' || std::strcmp(backup.get(), path) == 0) return SUPT_STATUS_SUCCESS;
  // Only a file the rewrite moved aside is moved back: a link or a FIFO planted under the
  // backup name would otherwise take the file's name.
  struct stat st;
  if (::lstat(backup.get(), &st) != 0 || !S_ISREG(st.st_mode)) return SUPT_STATUS_SUCCESS;
  // A backup that cannot be put back holds the file's last complete content: a rewrite made
  // now would be undone by the next restore that works, though it had been reported done.
  if (::rename(backup.get(), path) != 0) return SUPT_STATUS_CREATE_FAILED;
  return SUPT_STATUS_SUCCESS;
}

// mkostemp creates the file with O_EXCL and mode 0600, so nothing planted under the name is
// ever opened (nor a link followed), and needs no change of the working directory.
int CreateTempFile(const char* dir, MallocPtr<char>* path) {
  const std::size_t dirLength = std::strlen(dir);
  path->reset(
      static_cast<char*>(std::malloc(dirLength + sizeof kTmpPrefix - 1 + sizeof kTmpTemplate)));
  if (!*path) {
    errno = ENOMEM;
    return -1;
  }
  char* at = path->get();
  std::memcpy(at, dir, dirLength);
  std::memcpy(at + dirLength, kTmpPrefix, sizeof kTmpPrefix - 1);
  std::memcpy(at + dirLength + sizeof kTmpPrefix - 1, kTmpTemplate, sizeof kTmpTemplate);
  int fd = ::mkostemp(at, O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) path->reset();
  return fd;
}

}  // namespace pyxcfl::ini

extern "C" astring* GetBackupPathFileName(const astring* pPathFileName) {
  using namespace pyxcfl::ini;
  if (pPathFileName == nullptr) return nullptr;
  const std::size_t length = std::strlen(pPathFileName);
  if (length > kMaxPathLength) return pyxcfl::HeapCopy("", 0);
  bool addDot = false;
  const std::size_t kept = length <= kShortPathLength
                               ? KeptOfShortPath(pPathFileName, length, &addDot)
                               : (length < kLongPathKept ? length : kLongPathKept);
  auto* backup = static_cast<astring*>(std::malloc(kept + 1 + kBackupExtensionLength + 1));
  if (backup == nullptr) return nullptr;
  std::memcpy(backup, pPathFileName, kept);
  std::size_t at = kept;
  if (addDot) backup[at++] = '.';
  std::memcpy(backup + at, kBackupExtension, kBackupExtensionLength + 1);
  return backup;
}

// The file is made here, exclusively, and left in place for the caller's rewrite (UpdateValue
// opens it again, refusing anything but that plain file).
extern "C" s32 GetTmpFile(const astring* pDirectory, astring* pName, u32* pNameSize) {
  using namespace pyxcfl::ini;
  if (pDirectory == nullptr || pName == nullptr || pNameSize == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  if (*pNameSize < kTmpNameBufferSize) {
    *pNameSize = kTmpNameBufferSize;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  pyxcfl::MallocPtr<char> path;
  int fd = CreateTempFile(pDirectory, &path);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? SUPT_STATUS_NOT_FOUND : SUPT_STATUS_CREATE_FAILED;
  }
  ::close(fd);
  const char* name = path.get() + std::strlen(pDirectory) + 1;
  std::size_t size = std::strlen(name) + 1;
  std::memcpy(pName, name, size);
  *pNameSize = static_cast<u32>(size);
  return SUPT_STATUS_SUCCESS;
}

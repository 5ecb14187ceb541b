// The locked file-level write of a text value: every change, a new file included, is written
// into a temporary copy beside the file, put on disk, and then takes the file's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/heap.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl::ini {
namespace {

struct Change {
  const char* section;
  const char* key;
  const char* value;
};

// The temporary copy of a rewrite, removed on every way out unless it became the file.
class TempCopy {
 public:
  TempCopy() = default;
  ~TempCopy() {
    if (path_ && !placed_) ::unlink(path_.get());
  }
  TempCopy(const TempCopy&) = delete;
  TempCopy& operator=(const TempCopy&) = delete;

  // A new copy in dir, open for writing: SUPT_STATUS_SUCCESS, SUPT_STATUS_FAILURE when it
  // cannot be made, SUPT_STATUS_NO_MEMORY.
  s32 Create(const char* dir, UniqueFile* out) {
    int fd = CreateTempFile(dir, &path_);
    if (fd < 0) return errno == ENOMEM ? SUPT_STATUS_NO_MEMORY : SUPT_STATUS_FAILURE;
    out->reset(::fdopen(fd, "w"));
    if (*out) return SUPT_STATUS_SUCCESS;
    ::close(fd);
    return SUPT_STATUS_NO_MEMORY;
  }
  const char* path() const { return path_.get(); }
  bool* placed() { return &placed_; }

 private:
  MallocPtr<char> path_;
  bool placed_ = false;
};

// The directory of the copy, made when missing (only its last component).
s32 PrepareDirectory(const char* path, MallocPtr<char>* dir) {
  if (path[std::strlen(path) - 1] == '/') return SUPT_STATUS_BAD_PARAMETER;
  dir->reset(DirectoryOf(path));
  if (!*dir) return SUPT_STATUS_NO_MEMORY;
  return CreateDir(dir->get()) == SUPT_STATUS_SUCCESS ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

s32 CheckSizes(const char* value, u32 valueSize) {
  if (value == nullptr) return valueSize == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_BAD_SIZE;
  if (valueSize > kValueBufferSize || strnlen(value, valueSize) + 1 != valueSize) {
    return SUPT_STATUS_BAD_SIZE;
  }
  return SUPT_STATUS_SUCCESS;
}

// A rename would replace a file whatever its own bits say; a writer may change only a file it
// may write.
bool MayWrite(const char* path) {
  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EPERM && errno != EROFS;
}

s32 RewriteExisting(const char* path, const char* dir, UniqueFile in, const struct stat& st,
                    const Change& change) {
  const u32 mode = st.st_mode & kPermissionBits;
  TempCopy copy;
  UniqueFile out;
  s32 status = copy.Create(dir, &out);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = CopyWithChange(change.section, change.key, change.value, in.get(), out.get());
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = FinishCopy(std::move(out), mode);
  if (status != SUPT_STATUS_SUCCESS) return status;
  in.reset();
  return ReplaceWithCopy(path, copy.path(), copy.placed());
}

// A new file appears whole under its name, or not at all.
s32 WriteNewFile(const char* path, const char* dir, const Change& change) {
  if (change.key == nullptr || change.value == nullptr) return SUPT_STATUS_BAD_SIZE;
  TempCopy copy;
  UniqueFile out;
  s32 status = copy.Create(dir, &out);
  if (status == SUPT_STATUS_FAILURE) return SUPT_STATUS_FILE_OPEN_FAILED;
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = WriteNewSection(out.get(), true, change.section, change.key, change.value);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = FinishCopy(std::move(out), GetFilePermissions(path, kDefaultFileMode, kWithStickyBit));
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (::rename(copy.path(), path) != 0) return SUPT_STATUS_CREATE_FAILED;
  *copy.placed() = true;
  return SyncDirectory(dir) ? SUPT_STATUS_SUCCESS : SUPT_STATUS_WRITE_FAILED;
}

s32 WriteLocked(const char* path, const char* dir, const Change& change, booln wait) {
  FileLockHold lock;
  s32 status = lock.Take(path, OS_FILELOCK_EXCLUSIVE, wait);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = RestoreBackup(path);
  if (status != SUPT_STATUS_SUCCESS) return status;
  struct stat st;
  UniqueFile in = OpenForRewrite(path, &st);
  if (!in) return errno == ENOENT ? WriteNewFile(path, dir, change) : SUPT_STATUS_FILE_NOT_FOUND;
  if (!MayWrite(path)) return SUPT_STATUS_ACCESS_DENIED;
  return RewriteExisting(path, dir, std::move(in), st, change);
}

}  // namespace
}  // namespace pyxcfl::ini

extern "C" s32 WriteINIFileValue_astring(const astring* pSection, const astring* pKey,
                                         const astring* pValue, u32 valueSize,
                                         const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  if (pSection == nullptr || pPathFileName == nullptr || pPathFileName[0] == '\0') {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  s32 status = CheckEntryTexts(pSection, pKey, nullptr);
  if (status == SUPT_STATUS_SUCCESS) status = CheckSizes(pValue, valueSize);
  if (status == SUPT_STATUS_SUCCESS) status = CheckEntryTexts(nullptr, nullptr, pValue);
  if (status != SUPT_STATUS_SUCCESS) return status;
  pyxcfl::MallocPtr<char> dir;
  status = PrepareDirectory(pPathFileName, &dir);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return WriteLocked(pPathFileName, dir.get(), {pSection, pKey, pValue}, bWait);
}

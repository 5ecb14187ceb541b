// The log files on disk: their directory, removal, and the move of a full log to its backup
// name, each under the file's exclusive lock so that the suite's processes can share the logs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "log/log_internal.h"
#include "pyxcfl/logfiles.h"

namespace pyxcfl::log {
namespace {

constexpr mode_t kLogDirMode = 0755;

// A log whose size cannot be read (absent, unreadable) is never full.
bool IsFull(const astring* path, const SizeLimit& limit) {
  struct stat info;
  if (::stat(path, &info) != 0) return false;
  return WouldBeFull(static_cast<u64>(info.st_size), limit.maxSize, limit.bytesToAdd);
}

// Moves the log to its backup name under its lock; with a limit, only when the log is still
// full once the lock is held (another writer may have moved it meanwhile).
s32 MoveToBackup(const astring* path, const SizeLimit* onlyWhenFull, bool* moved) {
  *moved = false;
  LogFileLock lock;
  s32 status = lock.Take(path);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (onlyWhenFull != nullptr && !IsFull(path, *onlyWhenFull)) return SUPT_STATUS_SUCCESS;
  status = RenameLogToBackup(path);
  *moved = status == SUPT_STATUS_SUCCESS;
  return status;
}

}  // namespace

// The previous backup goes only once the log has taken its place, so a failed move loses
// neither file.
s32 RenameLogToBackup(const astring* path) {
  char backup[kLogPathBytes];
  u32 backupSize = sizeof backup;
  s32 status = GetBackupXMLLogPathFileName(path, backup, &backupSize);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return ::rename(path, backup) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

}  // namespace pyxcfl::log

extern "C" s32 CreateLogDir(const astring* pLogPath) {
  using pyxcfl::log::kLogPathBytes;
  if (pLogPath == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  std::size_t length = strnlen(pLogPath, kLogPathBytes);
  if (length == kLogPathBytes) return SUPT_STATUS_INVALID_ARGUMENT;
  char dir[kLogPathBytes];
  std::memcpy(dir, pLogPath, length + 1);
  char* lastSlash = std::strrchr(dir, '/');
  if (lastSlash == nullptr || lastSlash == dir) return SUPT_STATUS_SUCCESS;
  *lastSlash = '\0';
  if (::mkdir(dir, pyxcfl::log::kLogDirMode) == 0) return SUPT_STATUS_SUCCESS;
  // An existing directory, or one made by another process meanwhile, will do.
  return ::access(dir, F_OK) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

extern "C" s32 DeleteLogFile(const astring* pLogPath) {
  if (pLogPath == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  pyxcfl::log::LogFileLock lock;
  s32 status = lock.Take(pLogPath);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return ::unlink(pLogPath) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

extern "C" s32 BackupLogFile(const astring* pLogPath) {
  if (pLogPath == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  bool moved = false;
  return pyxcfl::log::MoveToBackup(pLogPath, nullptr, &moved);
}

extern "C" void CheckBackupLogFile(const astring* pLogPath, u32 maxSize, u32 bytesToAdd,
                                   booln* pBackedUp) {
  using namespace pyxcfl::log;
  if (pBackedUp == nullptr) return;
  *pBackedUp = FALSE;
  const SizeLimit limit = {maxSize, bytesToAdd};
  // The first look takes no lock, so that an append to a log with room costs none.
  if (pLogPath == nullptr || !IsFull(pLogPath, limit)) return;
  bool moved = false;
  MoveToBackup(pLogPath, &limit, &moved);
  if (moved) *pBackedUp = TRUE;
}

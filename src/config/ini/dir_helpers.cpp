// Removing files and making and removing directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/ini/ini_internal.h"

namespace {

constexpr mode_t kDirectoryMode = 0755;

}  // namespace

extern "C" s32 DelFile(const astring* pPathFileName) {
  if (pPathFileName == nullptr) return SUPT_STATUS_FAILURE;
  return ::unlink(pPathFileName) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

// Only the last component is made; whatever exists under the name afterwards counts.
extern "C" s32 CreateDir(const astring* pPath) {
  if (pPath == nullptr) return SUPT_STATUS_FAILURE;
  if (::mkdir(pPath, kDirectoryMode) == 0 || errno == EEXIST) return SUPT_STATUS_SUCCESS;
  struct stat st;
  return ::stat(pPath, &st) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

extern "C" s32 DelDir(const astring* pPath) {
  if (pPath == nullptr) return SUPT_STATUS_FAILURE;
  if (::rmdir(pPath) == 0) return SUPT_STATUS_SUCCESS;
  switch (errno) {
    case ENOTEMPTY:
    case EEXIST:
      return SUPT_STATUS_INVALID_DATA;
    case ENOENT:
      return SUPT_STATUS_NOT_FOUND;
    default:
      return SUPT_STATUS_FAILURE;
  }
}

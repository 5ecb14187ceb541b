// Where the event logs lie and the names their backups take.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "log/log_internal.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/paths.h"

namespace pyxcfl::log {
namespace {

// The logs belong to the product "Probeworks".
constexpr u32 kLogProductID = 35;
// A directory of at most 238 bytes keeps "<directory>/log/pksys32.xml" within 255.
constexpr u32 kLogDirBytes = 239;
constexpr char kTextLogName[] = "pksys32.log";
constexpr char kXmlLogName[] = "pksys32.xml";

// "<directory>/log/<name>" into pPath, which holds kLogPathBytes at least; its size in *pSize.
void FormatLogPath(const char* dir, const char* name, astring* pPath, u32* pSize) {
  int length = std::snprintf(pPath, kLogPathBytes, "%s/log/%s", dir, name);
  *pSize = static_cast<u32>(length) + 1;
}

}  // namespace
}  // namespace pyxcfl::log

extern "C" s32 GetSMLogPathFileName(u8 logFlags, astring* pPath, u32* pSize) {
  using namespace pyxcfl::log;
  if (logFlags == 0) return SUPT_STATUS_BAD_PARAMETER;
  if ((logFlags & SM_LOG_OS_SYSLOG) != 0) return SUPT_STATUS_NOT_SUPPORTED;
  if (pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (*pSize < kLogPathBytes) {
    *pSize = kLogPathBytes;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  if (pPath == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  char dir[kLogDirBytes];
  u32 dirSize = sizeof dir;
  s32 status = SUPTMiscGetPathByProductIDandType(kLogProductID, SUPT_PATH_LOG, dir, &dirSize);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if ((logFlags & SM_LOG_UNI_TXT) != 0) FormatLogPath(dir, kTextLogName, pPath, pSize);
  if ((logFlags & SM_LOG_XML) != 0) {
    FormatLogPath(dir, kXmlLogName, pPath, pSize);
    ForceXMLLogExists(pPath);
  }
  return SUPT_STATUS_SUCCESS;
}

extern "C" s32 GetBackupXMLLogPathFileName(const astring* pLogPath, astring* pBackupPath,
                                           u32* pSize) {
  if (pLogPath == nullptr || pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  std::size_t length = std::strlen(pLogPath);
  if (length < 2) return SUPT_STATUS_INVALID_ARGUMENT;
  const u32 capacity = *pSize;
  *pSize = static_cast<u32>(length + 1);
  if (length + 1 > capacity) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (pBackupPath == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  // A caller may derive the name in place.
  std::memmove(pBackupPath, pLogPath, length + 1);
  pBackupPath[length - 1] = '_';
  return SUPT_STATUS_SUCCESS;
}

extern "C" s32 GetBackupSMLogPathFileName(u8 logFlags, astring* pBackupPath, u32* pSize) {
  // Flags that select no file leave the path alone; it must then read as no path at all.
  char logPath[pyxcfl::log::kLogPathBytes] = "";
  u32 logSize = sizeof logPath;
  s32 status = GetSMLogPathFileName(logFlags, logPath, &logSize);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return GetBackupXMLLogPathFileName(logPath, pBackupPath, pSize);
}

// The XML writer makes the file itself; nothing relies on this creating it.
extern "C" s32 ForceXMLLogExists(astring* pPath) {
  struct stat info;
  if (pPath != nullptr) (void)::stat(pPath, &info);
  return SUPT_STATUS_SUCCESS;
}

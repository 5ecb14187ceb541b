// Where the event logs lie and the names their backups take.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "log/log_internal.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/paths.h"

namespace pyxcfl::log {
namespace {

// The logs belong to the product "Probeworks".
constexpr u32 kLogProductID = 35;
constexpr char kTextLogName[] = "pksys32.log";
constexpr char kXmlLogName[] = "pksys32.xml";
// "/log/" and a log's name: both names have the same length.
constexpr u32 kLogPathTail = sizeof "/log/" - 1 + sizeof kXmlLogName - 1;
static_assert(sizeof kTextLogName == sizeof kXmlLogName);

// The log directory in a heap buffer of its own size, so that a directory of any length gives
// its path (and so the size that path needs) rather than a refusal no buffer could satisfy.
s32 FetchLogDir(MallocPtr<char>* dir, u32* dirSize) {
  u32 size = 0;
  s32 status = SUPTMiscGetPathByProductIDandType(kLogProductID, SUPT_PATH_LOG, nullptr, &size);
  if (status != SUPT_STATUS_BUFFER_TOO_SMALL && status != SUPT_STATUS_SUCCESS) return status;
  dir->reset(static_cast<char*>(std::malloc(size)));
  if (*dir == nullptr) return SUPT_STATUS_NO_MEMORY;
  *dirSize = size;
  return SUPTMiscGetPathByProductIDandType(kLogProductID, SUPT_PATH_LOG, dir->get(), dirSize);
}

// "<directory>/log/<name>" into pPath, which holds the path; its size in *pSize.
void FormatLogPath(const char* dir, const char* name, astring* pPath, u32* pSize) {
  int length = std::snprintf(pPath, *pSize, "%s/log/%s", dir, name);
  *pSize = static_cast<u32>(length) + 1;
}

}  // namespace
}  // namespace pyxcfl::log

extern "C" s32 GetSMLogPathFileName(u8 logFlags, astring* pPath, u32* pSize) {
  using namespace pyxcfl::log;
  if (logFlags == 0) return SUPT_STATUS_BAD_PARAMETER;
  if ((logFlags & SM_LOG_OS_SYSLOG) != 0) return SUPT_STATUS_NOT_SUPPORTED;
  if (pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  pyxcfl::MallocPtr<char> dir;
  u32 dirSize = 0;
  const s32 status = FetchLogDir(&dir, &dirSize);
  // A capacity below 256 asks for 256, or for more when the directory's path is longer; a
  // directory that cannot be had is reported only to a capacity of 256 or more.
  const u32 pathSize = status == SUPT_STATUS_SUCCESS ? dirSize - 1 + kLogPathTail + 1 : 0;
  const u32 need = pathSize > kLogPathBytes ? pathSize : kLogPathBytes;
  if (*pSize < kLogPathBytes) {
    *pSize = need;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  if (pPath == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (*pSize < pathSize) {
    *pSize = pathSize;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  if ((logFlags & SM_LOG_UNI_TXT) != 0) FormatLogPath(dir.get(), kTextLogName, pPath, pSize);
  if ((logFlags & SM_LOG_XML) != 0) {
    FormatLogPath(dir.get(), kXmlLogName, pPath, pSize);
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
  // The log's path in a buffer of the size it asks for, so that its backup's size is reported
  // whatever the directory's length.
  u32 logSize = 0;
  s32 status = GetSMLogPathFileName(logFlags, nullptr, &logSize);
  if (status != SUPT_STATUS_BUFFER_TOO_SMALL) return status;
  pyxcfl::MallocPtr<char> logPath(static_cast<char*>(std::calloc(logSize, 1)));
  if (logPath == nullptr) return SUPT_STATUS_NO_MEMORY;
  // Flags that select no file leave the path alone; it then reads as no path at all.
  status = GetSMLogPathFileName(logFlags, logPath.get(), &logSize);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return GetBackupXMLLogPathFileName(logPath.get(), pBackupPath, pSize);
}

// The XML writer makes the file itself; nothing relies on this creating it.
extern "C" s32 ForceXMLLogExists(astring* pPath) {
  struct stat info;
  if (pPath != nullptr) (void)::stat(pPath, &info);
  return SUPT_STATUS_SUCCESS;
}

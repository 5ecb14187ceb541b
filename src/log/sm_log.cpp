// The suite's one call for an event, to any of the system log and the two file logs, and the
// clearing of the file logs.
#include "log/log_internal.h"
#include "pyxcfl/osservices.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"

namespace pyxcfl::log {
namespace {

// The path of one file log and its maximum size; the path's failure, else success (a size
// the table cannot give is the default, which GetSMLogMaxSize stores all the same).
s32 LogTarget(u8 logFlag, astring (&path)[kLogPathBytes], u32* maxSize) {
  u32 size = sizeof path;
  s32 status = GetSMLogPathFileName(logFlag, path, &size);
  if (status != SUPT_STATUS_SUCCESS) return status;
  (void)GetSMLogMaxSize(path, maxSize);
  return SUPT_STATUS_SUCCESS;
}

s32 LogPath(u8 logFlag, astring (&path)[kLogPathBytes]) {
  u32 size = sizeof path;
  return GetSMLogPathFileName(logFlag, path, &size);
}

}  // namespace
}  // namespace pyxcfl::log

extern "C" s32 AppendToSMLog(u8 logFlags, u16 eventType, u16 category, u32 eventID,
                             const astring* pSource, const astring* pDescription, const u8* pData,
                             u32 dataSize) {
  using namespace pyxcfl::log;
  if (logFlags == 0) return SUPT_STATUS_BAD_PARAMETER;
  if ((logFlags & SM_LOG_OS_SYSLOG) != 0) {
    // The system log's two further words are not used.
    (void)OSAppendToSysLog(eventType, category, eventID, pSource, pDescription,
                           static_cast<u32>(reinterpret_cast<uptr>(pData)), dataSize);
  }
  astring path[kLogPathBytes];
  u32 maxSize = 0;
  s32 textStatus = SUPT_STATUS_SUCCESS;
  if ((logFlags & SM_LOG_UNI_TXT) != 0) {
    s32 status = LogTarget(SM_LOG_UNI_TXT, path, &maxSize);
    if (status != SUPT_STATUS_SUCCESS) return status;
    textStatus = AppendToUNITXTLog(path, eventType, category, eventID, pSource, pDescription, pData,
                                   dataSize, maxSize);
  }
  if ((logFlags & SM_LOG_XML) != 0) {
    s32 status = LogTarget(SM_LOG_XML, path, &maxSize);
    if (status != SUPT_STATUS_SUCCESS) return status;
    status = AppendToXMLLog(path, eventType, category, eventID, nullptr, pSource, pDescription,
                            nullptr, pData, dataSize, maxSize);
    if (status != SUPT_STATUS_SUCCESS) return status;
  }
  // A text log that did not take the event must not pass for success.
  return textStatus;
}

extern "C" s32 ClearSMLog(u8 logFlags, u16 category, const astring* pSource) {
  using namespace pyxcfl::log;
  if (logFlags == 0) return SUPT_STATUS_BAD_PARAMETER;
  if ((logFlags & SM_LOG_OS_SYSLOG) != 0) return SUPT_STATUS_NOT_SUPPORTED;
  astring path[kLogPathBytes];
  if ((logFlags & SM_LOG_UNI_TXT) != 0) {
    s32 status = LogPath(SM_LOG_UNI_TXT, path);
    if (status == SUPT_STATUS_SUCCESS) status = ClearUNITXTLog(path, category, pSource);
    if (status != SUPT_STATUS_SUCCESS) return status;
  }
  if ((logFlags & SM_LOG_XML) != 0) {
    s32 status = LogPath(SM_LOG_XML, path);
    if (status != SUPT_STATUS_SUCCESS) return status;
    return ClearXMLLog(path, category, UTF8defaultUserInfo_en_US, pSource);
  }
  return SUPT_STATUS_SUCCESS;
}

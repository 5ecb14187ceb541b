// The XML log's append and clearing: the entry is checked and built before the file is
// touched, then written into the document under the file's lock.
#include <ctime>

#include "log/log_internal.h"
#include "log/xml_log_internal.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"

// Appends an event to the XML log, or clears the log and leaves a single entry saying so. Both
// functions check the event and build its entry before changing the file, so bad input or a failed
// build leaves the log as it was. WriteXmlEntry then takes the lock and does the writing.
extern "C" s32 AppendToXMLLog(const astring* pLogPath, u16 eventType, u16 category, u32 eventID,
                              const astring* pUserInfo, const astring* pSource,
                              const astring* pDescription, const astring* pLink, const u8* pData,
                              u32 dataSize, u32 maxSize) {
  using namespace pyxcfl::log;
  if (pLogPath == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  const XmlEvent event = {eventType,    category, eventID, pUserInfo, pSource,
                          pDescription, pLink,    pData,   dataSize};
  s32 status = CheckXmlEvent(event);
  if (status != SUPT_STATUS_SUCCESS) return status;
  XmlEntry entry;
  status = entry.Build(event, std::time(nullptr));
  if (status != SUPT_STATUS_SUCCESS) return status;
  // The notice reuses the caller's user and source texts, which CheckXmlEvent has already
  // accepted.
  const XmlBackup backup = {maxSize,
                            {SM_EVENT_TYPE_INFORMATION, 1, 1, pUserInfo, pSource,
                             utf8LogBackupCreated_en_US, logBackupHintURL, nullptr, 0}};
  return WriteXmlEntry(pLogPath, entry, kNewLogMode, &backup);
}

extern "C" s32 ClearXMLLog(const astring* pLogPath, u16 category, const astring* pUserInfo,
                           const astring* pSource) {
  using namespace pyxcfl::log;
  if (pLogPath == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  const XmlEvent event = {SM_EVENT_TYPE_INFORMATION, category,        0,       pUserInfo, pSource,
                          utf8LogCleared_en_US,      logClearHintURL, nullptr, 0};
  s32 status = CheckXmlEvent(event);
  if (status != SUPT_STATUS_SUCCESS) return status;
  // The look must come before the deletion, because the new file is created with the mode found
  // here.
  const LogLook look = LookAtLog(pLogPath);
  XmlEntry entry;
  status = entry.Build(event, std::time(nullptr));
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = DeleteLogFile(pLogPath);
  if (status != SUPT_STATUS_SUCCESS) return status;
  // With no backup given, WriteXmlEntry skips the full-log test and writes no notice.
  return WriteXmlEntry(pLogPath, entry, look.keptMode, nullptr);
}

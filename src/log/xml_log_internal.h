// The XML log's two halves: the entry, checked and built in memory before the file is touched,
// and its write into the document under the file's lock.
#pragma once

#include <ctime>

#include "pyxcfl/sstr.h"
#include "pyxcfl/xmlgen.h"
#include "pyxcfl/xmllog.h"

namespace pyxcfl::log {

// An event as the XML log takes it; every text may be null.
struct XmlEvent {
  u16 eventType;
  u16 category;
  u32 eventID;
  const astring* userInfo;
  const astring* source;
  const astring* description;
  const astring* link;
  const u8* data;
  u32 dataSize;
};

// SUPT_STATUS_BAD_PARAMETER for data or texts out of their bounds, else success.
s32 CheckXmlEvent(const XmlEvent& event);

// One LogEntry element, freed with the object.
class XmlEntry {
 public:
  XmlEntry() = default;
  ~XmlEntry() { SSUTF8StrFree(&document_); }
  XmlEntry(const XmlEntry&) = delete;
  XmlEntry& operator=(const XmlEntry&) = delete;

  // Builds the element for an event checked by CheckXmlEvent, written at the time now.
  // Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_FAILURE for a category without text or no memory
  // for the document; GetIPHostName's failure; a value's failure.
  s32 Build(const XmlEvent& event, std::time_t now);

  const astring* bytes() const { return reinterpret_cast<const astring*>(document_.pStr); }
  u32 length() const { return document_.strLen; }

 private:
  // The builder's document record, kept here: only its text needs the heap.
  SSUTF8Str document_ = {nullptr, 0, 0};
};

// How an append meets a full log: the log's maximum size, and the event of the notice a new
// document starts with after the move to the backup name.
struct XmlBackup {
  u32 maxSize;
  XmlEvent notice;
};

// Writes the entry into the document at path under the file's lock: a new document for a file
// of 37 bytes or fewer, else over the last closing tag, with the closing tag after it and the
// file ended there. A missing file is made with createMode; with a backup, a log the entry
// would fill goes to its backup name first, all in the same holding of the lock.
s32 WriteXmlEntry(const astring* path, const XmlEntry& entry, u32 createMode,
                  const XmlBackup* backup);

}  // namespace pyxcfl::log

// The UTF-16 text log's writer and its clearing. A record is built whole before the file is
// touched and handed to it in one write under the file's lock: a record that cannot be made
// leaves nothing behind, and no other writer can come between its lines.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "log/log_internal.h"
#include "log/text_pieces.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl::log {
namespace {

constexpr u32 kMaxDataBytes = 32768;
// Each text is converted into 2048 bytes: at most 1023 units and the terminator.
constexpr u32 kTextBufferBytes = 2048;
constexpr u32 kTextBufferUnits = kTextBufferBytes / sizeof(ustring);
// A file that holds no more than this has not had its header yet.
constexpr off_t kHeaderlessMaxBytes = 255;
// Every unit of a record besides the two texts and the dump: labels, number, category, type,
// time, host name and line ends, with room to spare.
constexpr u32 kRecordFixedUnits = 512;
// Every record ends with an empty line, as the header does: two line ends meet there.
constexpr ustring kRecordEnd[] = {'\r', '\n', '\r', '\n'};
constexpr off_t kRecordEndBytes = sizeof kRecordEnd;
constexpr off_t kHeaderBytes = sizeof uniTXTFileHdr;
constexpr u32 kDumpLineUnits = 81;

// An event checked and converted for the text log.
struct TextEvent {
  ustring source[kTextBufferUnits];
  ustring description[kTextBufferUnits];
  u32 sourceUnits;
  u32 descriptionUnits;
  const astring* category;
  const u8* data;
  u32 dataSize;
};

struct EventTexts {
  const astring* source;
  const astring* description;
  const u8* data;
  u32 dataSize;
};

s32 ConvertText(const astring* text, ustring* units, u32* count) {
  u32 size = kTextBufferBytes;
  s32 status = UTF8StrToUCS2Str(units, &size, text);
  if (status != SUPT_STATUS_SUCCESS) return status;
  *count = size / sizeof(ustring) - 1;
  return SUPT_STATUS_SUCCESS;
}

// Everything about an event that can be refused before the file is touched, but its type.
s32 PrepareEvent(const astring* path, u16 category, const EventTexts& texts, TextEvent* event) {
  if (path == nullptr || texts.source == nullptr ||
      (texts.dataSize != 0 && texts.data == nullptr) || texts.dataSize > kMaxDataBytes) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  s32 status = ConvertText(texts.source, event->source, &event->sourceUnits);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = ConvertText(texts.description, event->description, &event->descriptionUnits);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (event->sourceUnits == 0 || event->descriptionUnits == 0) return SUPT_STATUS_BAD_PARAMETER;
  event->category = GetCategoryUTF8StrFromCatID(category);
  if (event->category == nullptr) return SUPT_STATUS_FAILURE;
  event->data = texts.data;
  event->dataSize = texts.dataSize;
  return SUPT_STATUS_SUCCESS;
}

// The bytes the size check counts the record as.
u32 EstimatedBytes(const TextEvent& event) {
  return ((event.dataSize / 16) * 83 + event.sourceUnits + event.descriptionUnits) * 2 + 2214;
}

u32 RecordCapacityUnits(const TextEvent& event) {
  const u32 dumpLines = (event.dataSize + 15) / 16;
  return kRecordFixedUnits + event.sourceUnits + event.descriptionUnits +
         dumpLines * kDumpLineUnits;
}

s32 BuildRecord(const TextEvent& event, u32 eventID, UnitText typeLabel, RecordSink* record) {
  if (!record->ok()) return SUPT_STATUS_NO_MEMORY;
  const TextRecord fields = {eventID,
                             {event.source, event.sourceUnits},
                             event.category,
                             typeLabel,
                             std::time(nullptr),
                             {event.description, event.descriptionUnits},
                             event.data,
                             event.dataSize};
  return PutRecord(*record, fields);
}

// A writer killed inside its write leaves its record cut at the end of the file, and the next
// record would follow the cut one. Where the next record goes: after the last whole record
// (or the header), in a log that starts with the header as this library starts it; the end
// of the file when it ends with a whole record, cannot be read, or is not such a log and is
// left as it is. A whole last record is seen from the file's last bytes alone.
off_t EndOfWholeRecords(int fd, off_t size) {
  ustring tail[kRecordEndBytes / sizeof(ustring)];
  if (!ReadFully(fd, reinterpret_cast<char*>(tail), kRecordEndBytes, size - kRecordEndBytes) ||
      std::memcmp(tail, kRecordEnd, kRecordEndBytes) == 0) {
    return size;
  }
  ustring header[sizeof uniTXTFileHdr / sizeof(ustring)];
  if (size < kHeaderBytes || !ReadFully(fd, reinterpret_cast<char*>(header), kHeaderBytes, 0) ||
      std::memcmp(header, uniTXTFileHdr, kHeaderBytes) != 0) {
    return size;
  }
  const off_t lastEnd = FindLastCopy(fd, size, kHeaderBytes - kRecordEndBytes, kRecordEnd,
                                     kRecordEndBytes, sizeof(ustring));
  return lastEnd < 0 ? size : lastEnd + kRecordEndBytes;
}

// Writes the record at the end of the file, after the header when the file has none yet, and
// in place of a record a killed writer cut. A record the file takes only part of is taken off
// again.
s32 WriteInto(OpenLogFile& log, const RecordSink& record) {
  iovec pieces[2];
  int count = 0;
  off_t end = log.size();
  if (end <= kHeaderlessMaxBytes) {
    pieces[count++] = {const_cast<ustring*>(uniTXTFileHdr), sizeof uniTXTFileHdr};
  } else {
    end = EndOfWholeRecords(log.fd(), end);
    if (end < log.size() && ::ftruncate(log.fd(), end) != 0) return SUPT_STATUS_WRITE_FAILED;
  }
  pieces[count++] = {const_cast<ustring*>(record.units()), record.length() * sizeof(ustring)};
  const off_t start = end;
  for (int i = 0; i < count; ++i) end += static_cast<off_t>(pieces[i].iov_len);
  if (!WriteFully(log.fd(), pieces, count, nullptr)) {
    CutBack(log.fd(), start);
    return SUPT_STATUS_WRITE_FAILED;
  }
  log.Grew(end);
  return SUPT_STATUS_SUCCESS;
}

// How an append meets a full log: the limit, and the source the notice a new log starts with
// is written for.
struct TextBackup {
  SizeLimit limit;
  const astring* source;
};

// The new log after a backup starts with the notice; whether it could be written does not
// decide the event's own result.
void WriteNotice(OpenLogFile& log, const astring* path, const astring* source) {
  TextEvent notice;
  if (PrepareEvent(path, 1, {source, utf8LogBackupCreated_en_US, nullptr, 0}, &notice) !=
      SUPT_STATUS_SUCCESS) {
    return;
  }
  RecordSink record(RecordCapacityUnits(notice));
  if (BuildRecord(notice, 1, TypeLabel(SM_EVENT_TYPE_INFORMATION), &record) ==
      SUPT_STATUS_SUCCESS) {
    (void)WriteInto(log, record);
  }
}

// Under the file's lock: with a backup, a log the record would fill goes to its backup name
// and the new log starts with the notice; then the record, unless there is none (built holds
// why), in the same holding of the lock.
s32 WriteRecord(const astring* path, const RecordSink& record, s32 built, u32 createMode,
                const TextBackup* backup) {
  LogFileLock lock;
  s32 status = lock.Take(path);
  if (status != SUPT_STATUS_SUCCESS) return status;
  OpenLogFile log;
  // Without a record there is nothing to make a missing log for.
  const OpenLogFile::Missing missing =
      built == SUPT_STATUS_SUCCESS ? OpenLogFile::Missing::kMake : OpenLogFile::Missing::kLeave;
  // Reading lets the writer find a cut record; a log it may only write is still written.
  int flags = O_RDWR | O_APPEND;
  status = log.Open(path, flags, createMode, missing);
  if (status != SUPT_STATUS_SUCCESS) {
    flags = O_WRONLY | O_APPEND;
    status = log.Open(path, flags, createMode, missing);
  }
  if (status != SUPT_STATUS_SUCCESS) return built == SUPT_STATUS_SUCCESS ? status : built;
  if (backup != nullptr && log.StartAfreshWhenFull(path, flags, backup->limit, &status)) {
    if (status != SUPT_STATUS_SUCCESS) return status;
    WriteNotice(log, path, backup->source);
  }
  lock.LogModeIs(log.mode());
  if (built != SUPT_STATUS_SUCCESS) return built;
  return WriteInto(log, record);
}

}  // namespace
}  // namespace pyxcfl::log

extern "C" s32 AppendToUNITXTLog(const astring* pLogPath, u16 eventType, u16 category, u32 eventID,
                                 const astring* pSource, const astring* pDescription,
                                 const u8* pData, u32 dataSize, u32 maxSize) {
  using namespace pyxcfl::log;
  TextEvent event;
  s32 status = PrepareEvent(pLogPath, category, {pSource, pDescription, pData, dataSize}, &event);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const TextBackup backup = {{maxSize, EstimatedBytes(event)}, pSource};
  // An unknown type is refused only after the size check, which may still move a full log.
  const UnitText typeLabel = TypeLabel(eventType);
  RecordSink record(RecordCapacityUnits(event));
  status = typeLabel.units == nullptr ? SUPT_STATUS_BAD_PARAMETER
                                : BuildRecord(event, eventID, typeLabel, &record);
  return WriteRecord(pLogPath, record, status, kNewLogMode, &backup);
}

extern "C" s32 ClearUNITXTLog(const astring* pLogPath, u16 category, const astring* pSource) {
  using namespace pyxcfl::log;
  TextEvent event;
  s32 status =
      PrepareEvent(pLogPath, category, {pSource, utf8LogCleared_en_US, nullptr, 0}, &event);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const LogLook look = LookAtLog(pLogPath);
  RecordSink record(RecordCapacityUnits(event));
  status = BuildRecord(event, 0, TypeLabel(SM_EVENT_TYPE_INFORMATION), &record);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = DeleteLogFile(pLogPath);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return WriteRecord(pLogPath, record, SUPT_STATUS_SUCCESS, look.keptMode, nullptr);
}

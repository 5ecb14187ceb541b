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

s32 BuildRecord(const TextEvent& event, u32 eventID, const ustring* typeLabel, RecordSink* record) {
  if (!record->ok()) return SUPT_STATUS_NO_MEMORY;
  const TextRecord fields = {eventID,    event.source,       event.category,
                             typeLabel,  std::time(nullptr), event.description,
                             event.data, event.dataSize};
  return PutRecord(*record, fields);
}

// A writer killed inside its write leaves its record cut at the end of the file, and the next
// record would follow the cut one. Where the next record goes: after the last whole record
// (or the header), in a log that starts with the header as this library starts it; the end
// of the file when it ends with a whole record, or is not such a log and is left as it is.
off_t EndOfWholeRecords(int fd, off_t size) {
  ustring header[sizeof uniTXTFileHdr / sizeof(ustring)];
  if (size < kHeaderBytes || !ReadFully(fd, reinterpret_cast<char*>(header), kHeaderBytes, 0) ||
      std::memcmp(header, uniTXTFileHdr, kHeaderBytes) != 0) {
    return size;
  }
  const off_t lastEnd = FindLastCopy(fd, size, kHeaderBytes - kRecordEndBytes, kRecordEnd,
                                     kRecordEndBytes, sizeof(ustring));
  return lastEnd < 0 ? size : lastEnd + kRecordEndBytes;
}

// Appends the record, after the header when the file has none yet, and in place of a record
// a killed writer cut. A record the file takes only part of is taken off again.
s32 WriteRecord(const astring* path, const RecordSink& record, u32 keptMode) {
  LogFileLock lock;
  s32 status = lock.Take(path);
  if (status != SUPT_STATUS_SUCCESS) return status;
  OpenLogFile log;
  // Reading lets the writer find a cut record; a log it may only write is still written.
  status = log.Open(path, O_RDWR | O_APPEND, keptMode);
  if (status != SUPT_STATUS_SUCCESS) status = log.Open(path, O_WRONLY | O_APPEND, keptMode);
  if (status != SUPT_STATUS_SUCCESS) return status;
  lock.LogModeIs(log.mode());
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
  if (WriteFully(log.fd(), pieces, count, nullptr)) return SUPT_STATUS_SUCCESS;
  (void)::ftruncate(log.fd(), end);
  return SUPT_STATUS_WRITE_FAILED;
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
  const LogLook look = LookAtLog(pLogPath);
  status = EnsureLogDir(pLogPath, look);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const u32 bytesToAdd = EstimatedBytes(event);
  if (look.exists && WouldBeFull(look.size, maxSize, bytesToAdd) &&
      BackupWhenStillFull(pLogPath, maxSize, bytesToAdd)) {
    // The new file starts with the notice; its own result does not decide the event's.
    AppendToUNITXTLog(pLogPath, SM_EVENT_TYPE_INFORMATION, 1, 1, pSource,
                      utf8LogBackupCreated_en_US, nullptr, 0, gSMLogMaxSizeMin);
  }
  const ustring* typeLabel = TypeLabel(eventType);
  if (typeLabel == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  RecordSink record(RecordCapacityUnits(event));
  status = BuildRecord(event, eventID, typeLabel, &record);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return WriteRecord(pLogPath, record, look.keptMode);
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
  return WriteRecord(pLogPath, record, look.keptMode);
}

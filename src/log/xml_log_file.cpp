// The XML log's document on disk: where an entry goes, and its write over the closing tag
// under the file's lock.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "log/log_internal.h"
#include "log/xml_log_internal.h"

extern "C" {

extern PYXCFL_API const astring xmlLogFileHdr[39] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
extern PYXCFL_API const astring xmlLogBeginTag[11] = "<EventLog>";
extern PYXCFL_API const astring xmlLogEndTag[12] = "</EventLog>";

}  // extern "C"

static_assert(sizeof xmlLogFileHdr == 39 && sizeof xmlLogBeginTag == 11 &&
              sizeof xmlLogEndTag == 12);

namespace pyxcfl::log {
namespace {

constexpr off_t kDeclarationBytes = sizeof xmlLogFileHdr - 1;
constexpr off_t kEndTagBytes = sizeof xmlLogEndTag - 1;
constexpr off_t kBeginTagBytes = sizeof xmlLogBeginTag - 1;
constexpr off_t kRootStartBytes = kDeclarationBytes + kBeginTagBytes;
constexpr char kEntryStartTag[] = "<LogEntry>";
constexpr char kEntryEndTag[] = "</LogEntry>";
constexpr off_t kEntryStartBytes = sizeof kEntryStartTag - 1;
constexpr off_t kEntryEndBytes = sizeof kEntryEndTag - 1;
// A file this small cannot hold a document with a closing tag; it is new or damaged and is
// started afresh.
constexpr off_t kFreshMaxBytes = 37;

// The offset of the last closing tag that starts at the end of the declaration or later.
off_t FindLastEndTag(int fd, off_t size) {
  return FindLastCopy(fd, size, kDeclarationBytes, xmlLogEndTag, kEndTagBytes, 1);
}

// A writer killed inside its write leaves the document cut: its entry's first part over the
// closing tag, and no closing tag anywhere. The next entry then goes where the cut one began,
// just after the last whole entry (or after the root's start tag when the cut one was the
// first), provided that the document starts as this library starts it and that all after
// that point is the beginning of an entry. Any other file without the tag is not a document
// of this library's making: -1.
off_t FindCutEntry(int fd, off_t size) {
  char head[kRootStartBytes];
  if (size < kRootStartBytes || !ReadFully(fd, head, kRootStartBytes, 0) ||
      std::memcmp(head, xmlLogFileHdr, kDeclarationBytes) != 0 ||
      std::memcmp(head + kDeclarationBytes, xmlLogBeginTag, kBeginTagBytes) != 0) {
    return -1;
  }
  const off_t lastEntryEnd =
      FindLastCopy(fd, size, kRootStartBytes, kEntryEndTag, kEntryEndBytes, 1);
  const off_t at = lastEntryEnd < 0 ? kRootStartBytes : lastEntryEnd + kEntryEndBytes;
  const off_t compared = size - at < kEntryStartBytes ? size - at : kEntryStartBytes;
  char start[kEntryStartBytes];
  if (!ReadFully(fd, start, compared, at) ||
      std::memcmp(start, kEntryStartTag, static_cast<std::size_t>(compared)) != 0) {
    return -1;
  }
  return at;
}

iovec Piece(const void* bytes, std::size_t length) { return {const_cast<void*>(bytes), length}; }

// After a failed write the document is put back as it stood: the closing tag where it was and
// nothing after it; a file that was started afresh is emptied, and the next append starts it
// again.
void Restore(int fd, off_t endTagAt) {
  if (endTagAt == 0) {
    CutBack(fd, 0);
    return;
  }
  iovec tag = Piece(xmlLogEndTag, kEndTagBytes);
  if (WriteFully(fd, &tag, 1, &endTagAt)) CutBack(fd, endTagAt + kEndTagBytes);
}

// Writes the entry into the document: a new document for a file of 37 bytes or fewer, else
// over the last closing tag, with the closing tag after it and the file ended there.
s32 WriteInto(OpenLogFile& log, const XmlEntry& entry) {
  iovec pieces[4];
  int count = 0;
  off_t at = 0;
  if (log.size() <= kFreshMaxBytes) {
    pieces[count++] = Piece(xmlLogFileHdr, kDeclarationBytes);
    pieces[count++] = Piece(xmlLogBeginTag, kBeginTagBytes);
  } else {
    at = FindLastEndTag(log.fd(), log.size());
    if (at < 0) at = FindCutEntry(log.fd(), log.size());
    if (at < 0) return SUPT_STATUS_INVALID_DATA;
  }
  pieces[count++] = Piece(entry.bytes(), entry.length());
  pieces[count++] = Piece(xmlLogEndTag, kEndTagBytes);
  off_t end = at;
  for (int i = 0; i < count; ++i) end += static_cast<off_t>(pieces[i].iov_len);

  if (!WriteFully(log.fd(), pieces, count, &at)) {
    Restore(log.fd(), at);
    return SUPT_STATUS_WRITE_FAILED;
  }
  // What stood after the old closing tag (a partial entry of an earlier failed write, say)
  // must not stay behind the new one.
  if (end < log.size() && ::ftruncate(log.fd(), end) != 0) return SUPT_STATUS_WRITE_FAILED;
  log.Grew(end);
  return SUPT_STATUS_SUCCESS;
}

// The fresh document after a backup starts with the notice; whether it could be written does
// not decide the event's own result.
void WriteNotice(OpenLogFile& log, const XmlEvent& notice) {
  XmlEntry entry;
  if (entry.Build(notice, std::time(nullptr)) == SUPT_STATUS_SUCCESS) (void)WriteInto(log, entry);
}

}  // namespace

s32 WriteXmlEntry(const astring* path, const XmlEntry& entry, u32 createMode,
                  const XmlBackup* backup) {
  LogFileLock lock;
  s32 status = lock.Take(path);
  if (status != SUPT_STATUS_SUCCESS) return status;
  OpenLogFile log;
  status = log.Open(path, O_RDWR, createMode);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (backup != nullptr &&
      log.StartAfreshWhenFull(path, O_RDWR, {backup->maxSize, entry.length()}, &status)) {
    if (status != SUPT_STATUS_SUCCESS) return status;
    WriteNotice(log, backup->notice);
  }
  lock.LogModeIs(log.mode());
  return WriteInto(log, entry);
}

}  // namespace pyxcfl::log

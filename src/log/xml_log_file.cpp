// The XML log's document on disk: where an entry goes, and its write over the closing tag
// under the file's lock.
#include <errno.h>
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
// A file this small cannot hold a document with a closing tag; it is new or damaged and is
// started afresh.
constexpr off_t kFreshMaxBytes = 37;
// The tag normally ends the file, so the first look reads only the tail; a damaged document is
// searched further back in larger steps.
constexpr off_t kFirstWindowBytes = 64;
constexpr off_t kWindowBytes = 4096;

// Reads exactly size bytes at offset.
bool ReadFully(int fd, char* buffer, off_t size, off_t offset) {
  while (size > 0) {
    ssize_t got = ::pread(fd, buffer, static_cast<std::size_t>(size), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= got;
    offset += got;
  }
  return true;
}

// The offset of the last closing tag that starts at the end of the declaration or later, or -1
// when there is none (or the file cannot be read). The file is read backwards in windows that
// overlap by one byte less than the tag, so a tag across two windows is seen whole in one.
off_t FindLastEndTag(int fd, off_t size) {
  char buffer[kWindowBytes];
  off_t windowBytes = kFirstWindowBytes;
  for (off_t end = size; end - kDeclarationBytes >= kEndTagBytes;) {
    const off_t start =
        end - windowBytes > kDeclarationBytes ? end - windowBytes : kDeclarationBytes;
    const off_t length = end - start;
    if (!ReadFully(fd, buffer, length, start)) return -1;
    for (off_t at = length - kEndTagBytes; at >= 0; --at) {
      if (std::memcmp(buffer + at, xmlLogEndTag, kEndTagBytes) == 0) return start + at;
    }
    if (start == kDeclarationBytes) break;
    end = start + kEndTagBytes - 1;
    windowBytes = kWindowBytes;
  }
  return -1;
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
    pieces[count++] = Piece(xmlLogBeginTag, sizeof xmlLogBeginTag - 1);
  } else {
    at = FindLastEndTag(log.fd(), log.size());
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

// The file-level value reader's fast way: the whole file read at once and searched in memory,
// instead of a stream copying it out line by line. The search takes the lines exactly as the
// stream readers do (pieces of at most 8450 bytes, the first section of the name, the first key
// of the name); a file with a NUL byte, where a stream's line would end early, or one too large
// to hold is read through a stream instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "common/unique_fd.h"
#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {
namespace {

// Larger files are read through a stream, which holds only a line at a time.
constexpr std::size_t kMaxInMemorySize = 1 << 20;
constexpr std::size_t kMaxPieceLength = kLineBufferSize - 1;

// A line as a stream reader gets it: up to and including its LF, at most 8450 bytes.
struct Piece {
  const char* text;
  std::size_t length;
  const char* end() const { return text + length; }
};

// The pieces of a text in order. Most lines of a large file matter to a search only when they
// hold a given byte or text, so the walk can also jump to the piece that holds a position.
class Pieces {
 public:
  Pieces(const char* text, std::size_t size) : at_(text), end_(text + size) {}

  bool Next(Piece* piece) {
    if (at_ == end_) return false;
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    const std::size_t room = left < kMaxPieceLength ? left : kMaxPieceLength;
    const char* lf = static_cast<const char*>(std::memchr(at_, '\n', room));
    const std::size_t length = lf != nullptr ? static_cast<std::size_t>(lf - at_) + 1 : room;
    *piece = {at_, length};
    at_ += length;
    return true;
  }

  // Where the walk stands: the start of the next piece.
  const char* at() const { return at_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

  // Skips the pieces before the one that holds position (at or after at()). Pieces end at
  // each LF, so the piece starts after the last LF before position (or at at()) in steps of
  // the longest piece.
  void SkipTo(const char* position) {
    const char* lineStart = at_;
    const std::size_t span = static_cast<std::size_t>(position - at_);
    if (const void* lf = ::memrchr(at_, '\n', span)) lineStart = static_cast<const char*>(lf) + 1;
    const std::size_t into = static_cast<std::size_t>(position - lineStart);
    at_ = lineStart + into / kMaxPieceLength * kMaxPieceLength;
  }

 private:
  const char* at_;
  const char* end_;
};

const char* SkipBlanksIn(const Piece& piece) {
  const char* p = piece.text;
  while (p < piece.end() && IsBlank(*p)) ++p;
  return p;
}

// ClassifySection on a piece without NUL bytes.
LineKind ClassifyPiece(const Piece& piece, SectionName* name) {
  const char* p = SkipBlanksIn(piece);
  if (p == piece.end() || *p != '[') return LineKind::kOther;
  const char* start = p + 1;
  const char* close = static_cast<const char*>(
      std::memchr(start, ']', static_cast<std::size_t>(piece.end() - start)));
  if (close == nullptr) return LineKind::kMalformedSection;
  *name = {start, static_cast<std::size_t>(close - start)};
  return LineKind::kSection;
}

// Only a piece that holds a '[' can be a section line, so the walk jumps from one '[' to the
// next.
s32 SkipToSection(const char* section, Pieces* pieces) {
  const std::size_t sectionLength = std::strlen(section);
  Piece piece{};
  for (;;) {
    const char* bracket = static_cast<const char*>(std::memchr(pieces->at(), '[', pieces->left()));
    if (bracket == nullptr) return SUPT_STATUS_SECTION_NOT_FOUND;
    pieces->SkipTo(bracket);
    // The piece holds the '[', so there is one.
    pieces->Next(&piece);
    SectionName name{};
    switch (ClassifyPiece(piece, &name)) {
      case LineKind::kSection:
        if (SectionNameIs(name, section, sectionLength)) return SUPT_STATUS_SUCCESS;
        break;
      case LineKind::kMalformedSection:
        return SUPT_STATUS_READ_FAILED;
      case LineKind::kOther:
        break;
    }
  }
}

// What a piece of the section is to the search of key: ClassifyInSection's reading, where a
// key line's key runs to its first '=' (so a key with an '=' of its own is never found).
enum class InSection { kMatch, kEnd, kOther };

InSection ClassifyForKey(const Piece& piece, const char* key, std::size_t keyLength,
                         const char** value) {
  if (IsColumnOneComment(piece.text)) return InSection::kOther;
  const char* p = SkipBlanksIn(piece);
  if (p < piece.end() && *p == '[') return InSection::kEnd;
  const std::size_t left = static_cast<std::size_t>(piece.end() - p);
  if (left <= keyLength || p[keyLength] != '=' || std::memcmp(p, key, keyLength) != 0) {
    return InSection::kOther;
  }
  *value = p + keyLength + 1;
  return InSection::kMatch;
}

// The next position where the section may end or the key's line may be: a '[' or the key (not
// empty); null when neither comes. No piece before it is either.
const char* NextCandidate(const Pieces& pieces, const char* key, std::size_t keyLength) {
  const char* at = pieces.at();
  const std::size_t left = pieces.left();
  const char* bracket = static_cast<const char*>(std::memchr(at, '[', left));
  // A key that starts after the '[' comes too late to matter.
  std::size_t room = left;
  if (bracket != nullptr) {
    const std::size_t reach = static_cast<std::size_t>(bracket - at) + keyLength;
    if (reach < room) room = reach;
  }
  const char* found = static_cast<const char*>(::memmem(at, room, key, keyLength));
  if (found == nullptr) return bracket;
  return bracket != nullptr && bracket < found ? bracket : found;
}

s32 CopyValue(const Piece& piece, const char* found, char* value, u32* valueSize) {
  std::size_t foundLength = static_cast<std::size_t>(piece.end() - found);
  if (foundLength != 0 && found[foundLength - 1] == '\n') --foundLength;
  const u32 needed = static_cast<u32>(foundLength + 1);
  const bool fits = value != nullptr && needed <= *valueSize;
  if (fits) {
    std::memcpy(value, found, foundLength);
    value[foundLength] = '\0';
  }
  *valueSize = needed;
  return fits ? SUPT_STATUS_SUCCESS : SUPT_STATUS_BUFFER_TOO_SMALL;
}

s32 FindValueInText(const char* section, const char* key, char* value, u32* valueSize,
                    const char* text, std::size_t size) {
  Pieces pieces(text, size);
  s32 status = SkipToSection(section, &pieces);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const std::size_t keyLength = std::strlen(key);
  // Whether the section ends or the text does, such a key is not found.
  if (std::memchr(key, '=', keyLength) != nullptr) return SUPT_STATUS_KEY_NOT_FOUND;
  Piece piece{};
  for (;;) {
    // The empty key's line may be any piece; every other key's only one that holds the key.
    const char* candidate = keyLength == 0 ? (pieces.left() != 0 ? pieces.at() : nullptr)
                                           : NextCandidate(pieces, key, keyLength);
    if (candidate == nullptr) return SUPT_STATUS_KEY_NOT_FOUND;
    pieces.SkipTo(candidate);
    pieces.Next(&piece);
    const char* found = nullptr;
    switch (ClassifyForKey(piece, key, keyLength, &found)) {
      case InSection::kEnd:
        return SUPT_STATUS_KEY_NOT_FOUND;
      case InSection::kOther:
        break;
      case InSection::kMatch:
        return CopyValue(piece, found, value, valueSize);
    }
  }
}

// Reads the whole file into text (size bytes): true when it is all there, false when it must
// be read through a stream instead (too large, grew while read, holds a NUL byte). A read
// error gives SUPT_STATUS_READ_FAILED in *status.
bool ReadWhole(int fd, std::size_t expected, MallocPtr<char>* text, std::size_t* size,
               s32* status) {
  *status = SUPT_STATUS_SUCCESS;
  if (expected > kMaxInMemorySize) return false;
  // One byte more than expected, so that a single short read shows the end of the file.
  const std::size_t capacity = expected + 1;
  text->reset(static_cast<char*>(std::malloc(capacity)));
  if (!*text) return false;
  std::size_t got = 0;
  while (got < capacity) {
    ssize_t n = ::read(fd, text->get() + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *status = SUPT_STATUS_READ_FAILED;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  *size = got;
  return got < capacity && std::memchr(text->get(), '\0', got) == nullptr;
}

}  // namespace

s32 ReadValueFromFile(const char* path, const char* section, const char* key, char* value,
                      u32* valueSize) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return SUPT_STATUS_FILE_NOT_FOUND;
  struct stat st = {};
  const bool examined = ::fstat(fd.get(), &st) == 0;
  if (examined && S_ISDIR(st.st_mode)) return SUPT_STATUS_FILE_NOT_FOUND;
  // Only a regular file's size tells how much there is to read; anything else is read as a
  // stream reads it, from where it stands.
  if (examined && S_ISREG(st.st_mode)) {
    MallocPtr<char> text;
    std::size_t size = 0;
    s32 status = SUPT_STATUS_SUCCESS;
    if (ReadWhole(fd.get(), static_cast<std::size_t>(st.st_size), &text, &size, &status)) {
      return FindValueInText(section, key, value, valueSize, text.get(), size);
    }
    if (status != SUPT_STATUS_SUCCESS) return status;
  }
  if (examined && S_ISREG(st.st_mode) && ::lseek(fd.get(), 0, SEEK_SET) != 0) {
    return SUPT_STATUS_READ_FAILED;
  }
  UniqueFile stream(::fdopen(fd.get(), "r"));
  if (!stream) return SUPT_STATUS_NO_MEMORY;
  fd.release();
  return GetValue(section, key, value, valueSize, stream.get());
}

}  // namespace pyxcfl::ini

// The product registry file: key=value lines, read only (the suite's installer writes it).
//
// Lines are taken the way a reader with an 8451-byte line buffer takes them: a physical line
// longer than 8450 bytes arrives in pieces of 8450 bytes, each read as a line of its own, and a
// NUL byte ends a line's text. The file is read in large blocks and split here, which keeps the
// same lines while saving the per-line stdio work.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/heap.h"
#include "common/unique_fd.h"
#include "pyxcfl/registry.h"

extern "C" {

PYXCFL_API const astring* p_gZTRegPFNames[2] = {
    "/opt/volmar/quorvane/etc/ztreg.cfg",
    "/usr/lib/ext/volmar/ztreg.cfg",
};

PYXCFL_API const astring* p_gZTRegPathFileName = nullptr;

}  // extern "C"

namespace pyxcfl {
namespace {

// Longest line text a read gives back: the line buffer's size less its terminator.
constexpr std::size_t kMaxLineBytes = 8450;
constexpr std::size_t kBlockBytes = 32768;
static_assert(kBlockBytes >= 2 * kMaxLineBytes);

struct Line {
  const char* text;
  std::size_t len;
};

// Splits a file into the lines defined above.
class LineReader {
 public:
  LineReader(int fd, char* block) : fd_(fd), block_(block) {}

  // The next line, LF included when it has one; false at the end of the file or on a read error.
  bool Next(Line* line) {
    for (;;) {
      std::size_t avail = end_ - start_;
      std::size_t window = avail < kMaxLineBytes ? avail : kMaxLineBytes;
      const char* lf = static_cast<const char*>(std::memchr(block_ + start_, '\n', window));
      if (lf != nullptr) return Take(static_cast<std::size_t>(lf - (block_ + start_)) + 1, line);
      if (avail >= kMaxLineBytes) return Take(kMaxLineBytes, line);
      if (eof_) return avail != 0 && Take(avail, line);
      Refill();
    }
  }

 private:
  bool Take(std::size_t len, Line* line) {
    line->text = block_ + start_;
    line->len = len;
    start_ += len;
    return true;
  }

  void Refill() {
    if (start_ != 0) {
      std::memmove(block_, block_ + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    ssize_t got;
    do {
      got = ::read(fd_, block_ + end_, kBlockBytes - end_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      eof_ = true;
      return;
    }
    end_ += static_cast<std::size_t>(got);
  }

  int fd_;
  char* block_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of the line when its key is key (keyLen bytes, holding no '='); null otherwise.
char* ValueIfKey(Line line, const char* key, std::size_t keyLen, bool* matched) {
  const char* nul = static_cast<const char*>(std::memchr(line.text, '\0', line.len));
  const char* p = line.text;
  const char* end = nul != nullptr ? nul : line.text + line.len;
  while (p < end && IsBlank(*p)) ++p;
  if (p == end || *p == ';' || *p == '#') return nullptr;
  if (static_cast<std::size_t>(end - p) <= keyLen || p[keyLen] != '=' ||
      std::memcmp(p, key, keyLen) != 0) {
    return nullptr;
  }
  *matched = true;
  const char* value = p + keyLen + 1;
  while (value < end && IsBlank(*value)) ++value;
  if (value < end && end[-1] == '\n') --end;
  while (value < end && IsBlank(end[-1])) --end;
  return HeapCopy(value, static_cast<std::size_t>(end - value));
}

}  // namespace
}  // namespace pyxcfl

extern "C" astring* SUPTMiscIPCGetConfigUTF8Value(const astring* pPathFileName, const astring* pKey,
                                                  const astring* pDefault) {
  using namespace pyxcfl;
  MallocPtr<char> block(static_cast<char*>(std::malloc(kBlockBytes)));
  if (!block) return nullptr;
  // A key holding '=' can never equal the text before a line's first '='.
  if (pPathFileName == nullptr || pKey == nullptr || std::strchr(pKey, '=') != nullptr) {
    return HeapCopy(pDefault);
  }
  UniqueFd fd(::open(pPathFileName, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return HeapCopy(pDefault);

  std::size_t keyLen = std::strlen(pKey);
  LineReader reader(fd.get(), block.get());
  Line line;
  while (reader.Next(&line)) {
    bool matched = false;
    char* value = ValueIfKey(line, pKey, keyLen, &matched);
    if (matched) return value;
  }
  return HeapCopy(pDefault);
}

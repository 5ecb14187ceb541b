// 16-bit text as printable ASCII with backslash escapes.
#include <cstring>

#include "pyxcfl/sstr.h"
#include "text/sstr/record.h"

namespace pyxcfl {
namespace {

// Turns zero-terminated 16-bit text into ASCII: tab, line feed, carriage return and backslash
// become two-character escapes, 0x20 to 0x7F pass through, and other units become a six-character
// hex escape. Escape feeds the units to the writer, whose chunks are appended to a growing work
// string. Only the finished string is measured and copied out, so a caller's buffer that is
// reported too small is left unwritten.
constexpr u32 kEscapeWorkSize = 6144;
constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Escaped text is gathered in a stack buffer and appended a chunk at a time.
class EscapeWriter {
 public:
  explicit EscapeWriter(SSUTF8Str* out) : out_(out) {}

  bool Put(u16 unit) {
    // Room for the longest escape is secured up front, so no case below checks again: with 507
    // used, 5 are left and the chunk goes out first.
    if (sizeof chunk_ - used_ < kLongestEscape && !Flush()) return false;
    char* p = chunk_ + used_;
    switch (unit) {
      case 0x09: used_ += Pair(p, 't'); return true;
      case 0x0A: used_ += Pair(p, 'n'); return true;
      case 0x0D: used_ += Pair(p, 'r'); return true;
      case 0x5C: used_ += Pair(p, '\\'); return true;
      default: break;
    }
    if (unit >= 0x20 && unit <= 0x7F) {
      *p = static_cast<char>(unit);
      ++used_;
      return true;
    }
    p[0] = '\\';
    p[1] = 'u';
    // Fills the digits from the right, lowest four bits first: 0x00E9 ends in 00e9. Each half of a
    // surrogate pair gets its own escape.
    for (int i = 5; i >= 2; --i) {
      p[i] = kLowerHexDigits[unit & 0x0F];
      unit = static_cast<u16>(unit >> 4);
    }
    used_ += kLongestEscape;
    return true;
  }

  bool Flush() {
    if (!AppendUnits(out_, reinterpret_cast<const u8*>(chunk_), used_)) return false;
    used_ = 0;
    return true;
  }

 private:
  static constexpr u32 kLongestEscape = 6;  // "\u" and four digits

  static u32 Pair(char* p, char c) {
    p[0] = '\\';
    p[1] = c;
    return 2;
  }

  SSUTF8Str* out_;
  char chunk_[512];
  u32 used_ = 0;
};

bool Escape(SSUTF8Str* out, const u16* src) {
  EscapeWriter writer(out);
  for (const u16* p = src; *p != 0; ++p) {
    if (!writer.Put(*p)) return false;
  }
  // Hands over what the last chunk still holds, which would otherwise be lost.
  return writer.Flush();
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 UCS2ToEscape(astring* pDest, u32* pDestSize, const ustring* pSrc) {
  if (pSrc == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  pyxcfl::WorkUtf8Str work(pyxcfl::kEscapeWorkSize);
  if (!work.HasBuffer()) return SUPT_STATUS_FAILURE;
  if (!pyxcfl::Escape(work.get(), pSrc)) return SUPT_STATUS_FAILURE;
  const SSUTF8Str* out = work.get();
  const u32 required = out->strLen + 1;
  if (pDestSize != nullptr) {
    // The size counts the terminator and is reported on refusal too, so passing 0 tells a caller
    // how much to allocate.
    if (required > *pDestSize) {
      *pDestSize = required;
      return SUPT_STATUS_BUFFER_TOO_SMALL;
    }
    *pDestSize = required;
  }
  if (pDest == nullptr) return SUPT_STATUS_SUCCESS;
  std::memcpy(pDest, out->pStr, required);
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"

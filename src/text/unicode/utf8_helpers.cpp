// Byte-level helpers on UTF-8 text: trimming, case-insensitive compare and search, byte
// replacement and heap copies. Only ASCII letters fold; other bytes compare as they are.
#include <strings.h>

#include <cstdint>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

// Vertical tab and form feed are deliberately not whitespace here.
inline bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

inline u32 FoldAscii(u8 c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace
}  // namespace pyxcfl

using pyxcfl::FoldAscii;
using pyxcfl::IsTrimmed;

extern "C" {

// The skipped bytes are zeroed too, so the caller's original pointer no longer shows them.
astring* UTF8ltrim(astring* s) {
  if (s == nullptr) return s;
  while (IsTrimmed(*s)) *s++ = '\0';
  return s;
}

astring* UTF8rtrim(astring* s) {
  if (s == nullptr || *s == '\0') return s;
  for (std::size_t i = std::strlen(s); i > 0 && IsTrimmed(s[i - 1]); --i) s[i - 1] = '\0';
  return s;
}

s32 UTF8Strnicmp(const astring* a, const astring* b, u32 n) {
  const u8* pa = reinterpret_cast<const u8*>(a);
  const u8* pb = reinterpret_cast<const u8*>(b);
  for (u32 i = 0; i < n; ++i) {
    const u32 ca = FoldAscii(pa[i]);
    const u32 cb = FoldAscii(pb[i]);
    if (ca != cb || ca == 0) return static_cast<s32>(ca) - static_cast<s32>(cb);
  }
  return 0;
}

astring* UTF8Strstri(const astring* hay, const astring* needle) {
  if (hay == nullptr || needle == nullptr) return nullptr;
  const std::size_t needleLen = std::strlen(needle);
  if (needleLen == 0) return const_cast<astring*>(hay);
  const std::size_t hayLen = std::strlen(hay);
  if (needleLen > hayLen) return nullptr;
  for (std::size_t at = 0; at <= hayLen - needleLen; ++at) {
    if (strncasecmp(hay + at, needle, needleLen) == 0) return const_cast<astring*>(hay + at);
  }
  return nullptr;
}

void UTF8StrReplaceChar(astring* s, u8 from, u8 to) {
  if (s == nullptr) return;
  for (u8* p = reinterpret_cast<u8*>(s); *p != 0; ++p) {
    if (*p == from) *p = to;
  }
}

astring* UTF8Strdupn(const astring* s, u32* pSize) {
  if (pSize != nullptr) *pSize = 0;
  if (s == nullptr) return nullptr;
  const std::size_t len = std::strlen(s);
  astring* copy = pyxcfl::HeapCopy(s, len);
  if (copy != nullptr && pSize != nullptr) *pSize = static_cast<u32>(len + 1);
  return copy;
}

astring* UTF8Strdup(const astring* s) { return UTF8Strdupn(s, nullptr); }

}  // extern "C"

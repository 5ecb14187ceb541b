// XML escaping of UTF-8 text, once or repeatedly.
//
// Escaping an escaped text again changes only its ampersands, so n passes turn a special byte
// into "&", n - 1 times "amp;", and the rest of its entity: "<" twice escaped is "&amp;lt;".
// The n-pass result is therefore written in one pass, with no intermediate texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/xml/buffer.h"

namespace pyxcfl {
namespace {

constexpr u32 kAmpTailLength = 4;  // "amp;"

// What a byte adds to the text's length when it is escaped once: its entity's length less
// the byte itself; 0 for the bytes that are copied.
struct GrowthTable {
  u8 extra[256];
  constexpr GrowthTable() : extra() {
    extra[static_cast<u8>('"')] = 5;   // &quot;
    extra[static_cast<u8>('&')] = 4;   // &amp;
    extra[static_cast<u8>('\'')] = 5;  // &apos;
    extra[static_cast<u8>('<')] = 3;   // &lt;
    extra[static_cast<u8>('>')] = 3;   // &gt;
  }
};

constexpr GrowthTable kGrowth;

inline bool IsSpecial(u8 byte) { return kGrowth.extra[byte] != 0; }

// The entity of a special byte without its leading '&'.
inline void WriteTail(u8*& out, u8 byte) {
  switch (byte) {
    case '"': std::memcpy(out, "quot;", 5); out += 5; break;
    case '&': std::memcpy(out, "amp;", 4); out += 4; break;
    case '\'': std::memcpy(out, "apos;", 5); out += 5; break;
    case '<': std::memcpy(out, "lt;", 3); out += 3; break;
    default: std::memcpy(out, "gt;", 3); out += 3; break;
  }
}

u8* WriteEscapedOnce(u8* out, const u8* text, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    const u8 byte = text[i];
    if (!IsSpecial(byte)) {
      *out++ = byte;
      continue;
    }
    *out++ = '&';
    WriteTail(out, byte);
  }
  return out;
}

u8* WriteEscapedRepeatedly(u8* out, const u8* text, std::size_t len, u32 passes) {
  for (std::size_t i = 0; i < len; ++i) {
    const u8 byte = text[i];
    if (!IsSpecial(byte)) {
      *out++ = byte;
      continue;
    }
    *out++ = '&';
    for (u32 p = 1; p < passes; ++p) {
      std::memcpy(out, "amp;", kAmpTailLength);
      out += kAmpTailLength;
    }
    WriteTail(out, byte);
  }
  return out;
}

}  // namespace

u64 EscapedLength(const u8* text, std::size_t len, u32 passes) {
  u64 extra = 0;
  u64 specials = 0;
  for (std::size_t i = 0; i < len; ++i) {
    const u8 grows = kGrowth.extra[text[i]];
    extra += grows;
    specials += grows != 0;
  }
  return len + extra + specials * kAmpTailLength * (passes - 1);
}

u8* WriteEscaped(u8* out, const u8* text, std::size_t len, u32 passes) {
  return passes == 1 ? WriteEscapedOnce(out, text, len)
                     : WriteEscapedRepeatedly(out, text, len, passes);
}

}  // namespace pyxcfl

extern "C" {

astring* XGEscapeXMLUTF8Str(const astring* pText, u32* pLen, u32 escapeCount) {
  if (pText == nullptr || pLen == nullptr || escapeCount == 0) return nullptr;
  if (escapeCount > pyxcfl::kMaxEscapeCount) escapeCount = pyxcfl::kMaxEscapeCount;
  const u8* text = reinterpret_cast<const u8*>(pText);
  const std::size_t len = std::strlen(pText);
  const u64 escaped = pyxcfl::EscapedLength(text, len, escapeCount);
  if (escaped >= UINT32_MAX) return nullptr;
  u8* out = static_cast<u8*>(std::malloc(static_cast<std::size_t>(escaped) + 1));
  if (out == nullptr) return nullptr;
  *pyxcfl::WriteEscaped(out, text, len, escapeCount) = 0;
  *pLen = static_cast<u32>(escaped);
  return reinterpret_cast<astring*>(out);
}

}  // extern "C"

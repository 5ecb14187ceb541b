// One-character UTF-8 and UTF-16 coding shared by the exported single-character functions and
// the string converters, so that both follow exactly the same (lenient) rules.
#pragma once

#include "pyxcfl/types.h"

namespace pyxcfl {

constexpr u32 kMaxUtf8Code = 0x7FFFFFFF;
constexpr u32 kMaxUtf16Code = 0x10FFFF;

inline bool IsSurrogate(u32 unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
inline bool IsHighSurrogate(u32 unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(u32 unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes a sequence whose lead byte is 0x80 or above. Returns the bytes used (2 to 6), or 0
// for a lead byte no form accepts or a zero byte inside the sequence. Each byte is looked at
// only after the one before it was found non-zero, so nothing past a terminator is read.
// Continuation bytes give their low six bits whatever their top bits are, and overlong forms
// and surrogates pass: callers depend on this leniency.
inline u32 DecodeUtf8Sequence(const u8* p, u32* code) {
  const u32 b0 = p[0];
  const u32 b1 = p[1];
  if (b1 == 0) return 0;
  if ((b0 & 0xE0) == 0xC0) {
    *code = (b0 & 0x1F) << 6 | (b1 & 0x3F);
    return 2;
  }
  const u32 b2 = p[2];
  if (b2 == 0) return 0;
  if ((b0 & 0xF0) == 0xE0) {
    *code = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
    return 3;
  }
  const u32 b3 = p[3];
  if (b3 == 0) return 0;
  if ((b0 & 0xF8) == 0xF0) {
    *code = (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F);
    return 4;
  }
  const u32 b4 = p[4];
  if (b4 == 0) return 0;
  if ((b0 & 0xFC) == 0xF8) {
    *code = (b0 & 0x03) << 24 | (b1 & 0x3F) << 18 | (b2 & 0x3F) << 12 | (b3 & 0x3F) << 6 |
            (b4 & 0x3F);
    return 5;
  }
  const u32 b5 = p[5];
  if (b5 == 0) return 0;
  if ((b0 & 0xFE) == 0xFC) {
    *code = (b0 & 0x01) << 30 | (b1 & 0x3F) << 24 | (b2 & 0x3F) << 18 | (b3 & 0x3F) << 12 |
            (b4 & 0x3F) << 6 | (b5 & 0x3F);
    return 6;
  }
  return 0;
}

// Bytes the UTF-8 form of code takes, 0 above 0x7FFFFFFF.
inline u32 Utf8Length(u32 code) {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  if (code < 0x200000) return 4;
  if (code < 0x4000000) return 5;
  if (code <= kMaxUtf8Code) return 6;
  return 0;
}

// Writes the len bytes of code (len from Utf8Length).
inline void EncodeUtf8(u8* out, u32 code, u32 len) {
  static constexpr u8 kLeadMarks[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  if (len == 1) {
    out[0] = static_cast<u8>(code);
    return;
  }
  for (u32 i = len - 1; i > 0; --i) {
    out[i] = static_cast<u8>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  out[0] = static_cast<u8>(kLeadMarks[len] | code);
}

// Units the UTF-16 form of code takes, 0 above 0x10FFFF.
inline u32 Utf16Length(u32 code) {
  if (code < 0x10000) return 1;
  if (code <= kMaxUtf16Code) return 2;
  return 0;
}

// Writes the units of code (count from Utf16Length); surrogate code points stay as they are.
inline void EncodeUtf16(u16* out, u32 code, u32 units) {
  if (units == 1) {
    out[0] = static_cast<u16>(code);
    return;
  }
  const u32 v = code - 0x10000;
  out[0] = static_cast<u16>(0xD800 + (v >> 10));
  out[1] = static_cast<u16>(0xDC00 + (v & 0x3FF));
}

// Combines a high surrogate with the unit after it; false (and no code) when that unit is not
// a low surrogate.
inline bool CombineSurrogates(u32 high, u32 next, u32* code) {
  if (!IsLowSurrogate(next)) return false;
  *code = 0x10000 + ((high & 0x3FF) << 10) + (next & 0x3FF);
  return true;
}

}  // namespace pyxcfl

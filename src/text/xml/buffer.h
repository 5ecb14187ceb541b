// Appends and escaping shared by the XML builder's buffer, tag and value functions.
#pragma once

#include <cstddef>
#include <cstring>

#include "pyxcfl/xmlgen.h"
#include "text/sstr/record.h"

namespace pyxcfl {

inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline constexpr u32 kXmlDeclarationLength = sizeof(kXmlDeclaration) - 1;

// More passes than this are taken as this many.
inline constexpr u32 kMaxEscapeCount = 16;

// Whether count more bytes fit after the text without growing it.
inline bool Fits(const SSUTF8Str* ss, u64 count) {
  // The record keeps strLen + 1 <= allocSize, so the difference is at least 1.
  return ss->pStr != nullptr && count < ss->allocSize - ss->strLen;
}

// Whether p points into the record's buffer, where growth would move it.
inline bool InsideBuffer(const SSUTF8Str* ss, const void* p) {
  const uptr offset = reinterpret_cast<uptr>(p) - reinterpret_cast<uptr>(ss->pStr);
  return ss->pStr != nullptr && offset < ss->allocSize;
}

// Appends count bytes at src as the sized strings' append does. A document is built from
// many short pieces, so the common case of a piece that fits is copied here; everything
// else (growth, a record without a buffer) takes the shared append and so its growth rule.
inline void AppendBytes(SSUTF8Str* ss, const void* src, u32 count) {
  if (Fits(ss, count)) {
    u8* end = ss->pStr + ss->strLen;
    // The source may be the record's own text.
    std::memmove(end, src, count);
    end[count] = 0;
    ss->strLen += count;
    return;
  }
  AppendUnits(ss, static_cast<const u8*>(src), count);
}

inline void AppendName(SSUTF8Str* ss, const astring* name) {
  AppendBytes(ss, name, static_cast<u32>(std::strlen(name)));
}

// Room for count more bytes after the text, grown as an append of count bytes would grow it;
// the caller writes them and then calls CommitBytes. Null, record unchanged, when the record
// has no buffer or cannot grow.
u8* ReserveBytes(SSUTF8Str* ss, u32 count);

inline void CommitBytes(SSUTF8Str* ss, u32 count) {
  ss->strLen += count;
  ss->pStr[ss->strLen] = 0;
}

// Length of the len bytes at text (none of them zero) escaped passes times; passes is 1 to
// kMaxEscapeCount.
u64 EscapedLength(const u8* text, std::size_t len, u32 passes);

// The most len bytes can become in that many passes (each "&quot;" with its ampersands).
inline u64 WorstEscapedLength(std::size_t len, u32 passes) {
  return u64{len} * (6 + 4 * u64{passes - 1});
}

// Writes the len bytes at text (none of them zero) escaped passes times to out, which holds
// EscapedLength's result; returns the end of what was written.
u8* WriteEscaped(u8* out, const u8* text, std::size_t len, u32 passes);

}  // namespace pyxcfl

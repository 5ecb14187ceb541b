// UTF-8 <-> ustring string converters.
//
// Both run one character at a time with the shared codec, except over runs of ASCII, which
// they move a block of words at a time: logs, INI files and XML are mostly ASCII, and the
// per-character path is several times slower there. The blocks only ever cover text already
// known to lie before the terminator, so nothing past the caller's string is read.
#include <cstdint>
#include <cstring>

#include "pyxcfl/unicode.h"
#include "text/utf_codec.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the ASCII block paths below assume little-endian words"
#endif

namespace pyxcfl {
namespace {

// The machine word the ASCII blocks are made of: 64 bits on x86_64, 32 on i386, where 64-bit
// arithmetic would take register pairs.
using Word = uptr;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr std::size_t kBlockBytes = 16;
constexpr std::size_t kBlockWords = kBlockBytes / kWordBytes;

constexpr Word Repeat(u64 pattern) { return static_cast<Word>(pattern); }
constexpr Word kByteHighBits = Repeat(0x8080808080808080ull);
constexpr Word kUnitNonAsciiBits = Repeat(0xFF80FF80FF80FF80ull);

inline Word LoadWord(const void* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void StoreWord(void* p, Word w) { std::memcpy(p, &w, sizeof w); }

// The bytes in the low half of w as 16-bit units filling a word.
inline Word WidenHalf(Word half) {
  if constexpr (kWordBytes == 8) {
    half = (half | half << 16) & Repeat(0x0000FFFF0000FFFFull);
    half = (half | half << 8) & Repeat(0x00FF00FF00FF00FFull);
  } else {
    half = (half | half << 8) & Repeat(0x00FF00FFull);
  }
  return half;
}

// The 16-bit units of w (each below 0x80) as bytes in the low half of the result.
inline Word NarrowWord(Word w) {
  if constexpr (kWordBytes == 8) {
    w = (w | w >> 8) & Repeat(0x0000FFFF0000FFFFull);
    w = (w | w >> 16) & Repeat(0x00000000FFFFFFFFull);
  } else {
    w = (w | w >> 8) & Repeat(0x0000FFFFull);
  }
  return w;
}

constexpr unsigned kHalfBits = kWordBytes * 4;
constexpr Word kLowHalf = (Word{1} << kHalfBits) - 1;

// True when the kBlockBytes bytes at p are all ASCII.
inline bool AsciiBytes(const u8* p) {
  Word any = 0;
  for (std::size_t i = 0; i < kBlockWords; ++i) any |= LoadWord(p + i * kWordBytes);
  return (any & kByteHighBits) == 0;
}

// True when the kBlockBytes / 2 units at p are all below 0x80.
inline bool AsciiUnits(const u16* p) {
  Word any = 0;
  for (std::size_t i = 0; i < kBlockWords; ++i) any |= LoadWord(p + i * kWordBytes / 2);
  return (any & kUnitNonAsciiBits) == 0;
}

// Length of a ustring. Unrolled so that the loop's branches are mostly not taken.
std::size_t UnitLength(const u16* s) {
  const u16* p = s;
  for (;;) {
    if (p[0] == 0) return p - s;
    if (p[1] == 0) return p + 1 - s;
    if (p[2] == 0) return p + 2 - s;
    if (p[3] == 0) return p + 3 - s;
    p += 4;
  }
}

// ---- Destinations: a caller buffer of fixed room, or a counter for size queries ----

class Utf16Buffer {
 public:
  Utf16Buffer(u16* dest, std::size_t units) : next_(dest), end_(dest + units) {}
  std::size_t Room() const { return static_cast<std::size_t>(end_ - next_); }
  void PutUnit(u16 unit) { *next_++ = unit; }
  void PutChar(u32 code, u32 units) {
    EncodeUtf16(next_, code, units);
    next_ += units;
  }
  // Widens the kBlockBytes ASCII bytes at src.
  void PutAsciiBlock(const u8* src) {
    for (std::size_t i = 0; i < kBlockWords; ++i) {
      const Word w = LoadWord(src + i * kWordBytes);
      StoreWord(next_ + i * kWordBytes, WidenHalf(w & kLowHalf));
      StoreWord(next_ + i * kWordBytes + kWordBytes / 2, WidenHalf(w >> kHalfBits));
    }
    next_ += kBlockBytes;
  }
  u64 Count(const u16* start) const { return static_cast<u64>(next_ - start); }

 private:
  u16* next_;
  u16* end_;
};

class Utf16Counter {
 public:
  std::size_t Room() const { return SIZE_MAX; }
  void PutUnit(u16) { ++units_; }
  void PutChar(u32, u32 units) { units_ += units; }
  void PutAsciiBlock(const u8*) { units_ += kBlockBytes; }
  u64 Count() const { return units_; }

 private:
  u64 units_ = 0;
};

class Utf8Buffer {
 public:
  Utf8Buffer(u8* dest, std::size_t bytes) : next_(dest), end_(dest + bytes) {}
  std::size_t Room() const { return static_cast<std::size_t>(end_ - next_); }
  void PutByte(u8 byte) { *next_++ = byte; }
  void PutChar(u32 code, u32 len) {
    EncodeUtf8(next_, code, len);
    next_ += len;
  }
  // Narrows the kBlockBytes / 2 ASCII units at src.
  void PutAsciiBlock(const u16* src) {
    for (std::size_t i = 0; i < kBlockWords; ++i) {
      const Word w = NarrowWord(LoadWord(src + i * kWordBytes / 2));
      std::memcpy(next_ + i * kWordBytes / 2, &w, kWordBytes / 2);
    }
    next_ += kBlockBytes / 2;
  }
  u64 Count(const u8* start) const { return static_cast<u64>(next_ - start); }

 private:
  u8* next_;
  u8* end_;
};

class Utf8Counter {
 public:
  std::size_t Room() const { return SIZE_MAX; }
  void PutByte(u8) { ++bytes_; }
  void PutChar(u32, u32 len) { bytes_ += len; }
  void PutAsciiBlock(const u16*) { bytes_ += kBlockBytes / 2; }
  u64 Count() const { return bytes_; }

 private:
  u64 bytes_ = 0;
};

// ---- UTF-8 to ustring ----

// Copies the ASCII bytes from p on, as far as they go and the room allows; returns where it
// stopped.
template <class Out>
const u8* CopyAsciiBytes(const u8* p, const u8* end, Out& out) {
  const std::size_t avail = static_cast<std::size_t>(end - p);
  const std::size_t room = out.Room();
  const u8* stop = p + (avail < room ? avail : room);
  while (static_cast<std::size_t>(stop - p) >= kBlockBytes && AsciiBytes(p)) {
    out.PutAsciiBlock(p);
    p += kBlockBytes;
  }
  while (p < stop && *p < 0x80) {
    out.PutUnit(*p);
    ++p;
  }
  return p;
}

// Converts the non-zero bytes [p, end); *end is the terminator. Stops at the first character
// that is malformed, has no UTF-16 form or does not fit, as the per-character walk would.
template <class Out>
SUPT_STATUS Utf8ToUtf16(const u8* p, const u8* end, Out& out) {
  while (p < end) {
    if (*p < 0x80) {
      p = CopyAsciiBytes(p, end, out);
      if (p < end && *p < 0x80) return SUPT_STATUS_BUFFER_TOO_SMALL;
      continue;
    }
    u32 code = 0;
    const u32 used = DecodeUtf8Sequence(p, &code);
    if (used == 0) return SUPT_STATUS_INVALID_DATA;
    const u32 units = Utf16Length(code);
    if (units == 0) return SUPT_STATUS_INVALID_DATA;
    if (out.Room() < units) return SUPT_STATUS_BUFFER_TOO_SMALL;
    out.PutChar(code, units);
    p += used;
  }
  return SUPT_STATUS_SUCCESS;
}

// ---- ustring to UTF-8 ----

template <class Out>
const u16* CopyAsciiUnits(const u16* p, const u16* end, Out& out) {
  const std::size_t avail = static_cast<std::size_t>(end - p);
  const std::size_t room = out.Room();
  const u16* stop = p + (avail < room ? avail : room);
  while (static_cast<std::size_t>(stop - p) >= kBlockBytes / 2 && AsciiUnits(p)) {
    out.PutAsciiBlock(p);
    p += kBlockBytes / 2;
  }
  while (p < stop && *p < 0x80) {
    out.PutByte(static_cast<u8>(*p));
    ++p;
  }
  return p;
}

// Converts the non-zero units [p, end); *end is the terminator, so the unit after a high
// surrogate can always be read.
template <class Out>
SUPT_STATUS Utf16ToUtf8(const u16* p, const u16* end, Out& out) {
  while (p < end) {
    const u32 unit = *p;
    if (unit < 0x80) {
      p = CopyAsciiUnits(p, end, out);
      if (p < end && *p < 0x80) return SUPT_STATUS_BUFFER_TOO_SMALL;
      continue;
    }
    u32 code = unit;
    u32 consumed = 1;
    if (IsSurrogate(unit)) {
      if (!IsHighSurrogate(unit) || !CombineSurrogates(unit, p[1], &code)) {
        return SUPT_STATUS_INVALID_DATA;
      }
      consumed = 2;
    }
    const u32 len = Utf8Length(code);
    if (out.Room() < len) return SUPT_STATUS_BUFFER_TOO_SMALL;
    out.PutChar(code, len);
    p += consumed;
  }
  return SUPT_STATUS_SUCCESS;
}

// Stores a size query's answer, which a u32 must be able to hold.
SUPT_STATUS StoreRequiredSize(u64 required, u32* pDestSize) {
  if (required > UINT32_MAX) return SUPT_STATUS_BAD_SIZE;
  *pDestSize = static_cast<u32>(required);
  return SUPT_STATUS_SUCCESS;
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::StoreRequiredSize;
using pyxcfl::UnitLength;
using pyxcfl::Utf16Buffer;
using pyxcfl::Utf16Counter;
using pyxcfl::Utf16ToUtf8;
using pyxcfl::Utf8Buffer;
using pyxcfl::Utf8Counter;
using pyxcfl::Utf8ToUtf16;

extern "C" {

SUPT_STATUS UCS2StrToUTF8Str(astring* pDest, u32* pDestSize, const ustring* pSrc) {
  if (pSrc == nullptr || pDestSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const u16* end = pSrc + UnitLength(pSrc);
  if (pDest == nullptr) {
    Utf8Counter counter;
    const SUPT_STATUS status = Utf16ToUtf8(pSrc, end, counter);
    if (status != SUPT_STATUS_SUCCESS) return status;
    return StoreRequiredSize(counter.Count() + 1, pDestSize);
  }
  u8* dest = reinterpret_cast<u8*>(pDest);
  Utf8Buffer buffer(dest, *pDestSize);
  const SUPT_STATUS status = Utf16ToUtf8(pSrc, end, buffer);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (buffer.Room() < 1) return SUPT_STATUS_BUFFER_TOO_SMALL;
  buffer.PutByte(0);
  *pDestSize = static_cast<u32>(buffer.Count(dest));
  return SUPT_STATUS_SUCCESS;
}

SUPT_STATUS UTF8StrToUCS2Str(ustring* pDest, u32* pDestSize, const astring* pSrc) {
  if (pSrc == nullptr || pDestSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const u8* src = reinterpret_cast<const u8*>(pSrc);
  const u8* end = src + std::strlen(pSrc);
  if (pDest == nullptr) {
    Utf16Counter counter;
    const SUPT_STATUS status = Utf8ToUtf16(src, end, counter);
    if (status != SUPT_STATUS_SUCCESS) return status;
    return StoreRequiredSize((counter.Count() + 1) * 2, pDestSize);
  }
  // Room is counted in whole units: an odd last byte of capacity can hold nothing.
  Utf16Buffer buffer(pDest, *pDestSize / 2);
  const SUPT_STATUS status = Utf8ToUtf16(src, end, buffer);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (buffer.Room() < 1) return SUPT_STATUS_BUFFER_TOO_SMALL;
  buffer.PutUnit(0);
  *pDestSize = static_cast<u32>(buffer.Count(pDest) * 2);
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"

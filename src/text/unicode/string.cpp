// UTF-8 <-> ustring string converters.
//
// Every character goes through the shared codec's rules; what differs is how fast. The careful
// walk handles one character at a time with every check. Logs, INI files and XML are mostly
// ASCII, so the fast walk moves runs of ASCII 8 and then 32 bytes at a time with SSE2 and
// decodes the common multi-byte forms inline, handing over to the careful walk near the end of
// the text or of the room. On i386 the fast walk runs only where the processor has SSE2.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "pyxcfl/unicode.h"
#include "text/unicode/utf_codec.h"

#if defined(__i386__)
#include <cpuid.h>
#endif

namespace pyxcfl {
namespace {

// ---- Destinations: a caller buffer of fixed room, or a counter for size queries ----

class Utf16Buffer {
 public:
  static constexpr bool kWrites = true;
  Utf16Buffer(u16* dest, std::size_t units) : start_(dest), next_(dest), end_(dest + units) {}
  std::size_t Room() const { return static_cast<std::size_t>(end_ - next_); }
  u16* Cursor() const { return next_; }
  void Skip(std::size_t units) { next_ += units; }
  void PutUnit(u32 unit) { *next_++ = static_cast<u16>(unit); }
  void PutChar(u32 code, u32 units) {
    EncodeUtf16(next_, code, units);
    next_ += units;
  }
  u64 Units() const { return static_cast<u64>(next_ - start_); }

 private:
  u16* start_;
  u16* next_;
  u16* end_;
};

class Utf16Counter {
 public:
  static constexpr bool kWrites = false;
  std::size_t Room() const { return SIZE_MAX; }
  u16* Cursor() const { return nullptr; }
  void Skip(std::size_t units) { units_ += units; }
  void PutUnit(u32) { ++units_; }
  void PutChar(u32, u32 units) { units_ += units; }
  u64 Units() const { return units_; }

 private:
  u64 units_ = 0;
};

class Utf8Buffer {
 public:
  static constexpr bool kWrites = true;
  Utf8Buffer(u8* dest, std::size_t bytes) : start_(dest), next_(dest), end_(dest + bytes) {}
  std::size_t Room() const { return static_cast<std::size_t>(end_ - next_); }
  u8* Cursor() const { return next_; }
  void Skip(std::size_t bytes) { next_ += bytes; }
  void PutByte(u32 byte) { *next_++ = static_cast<u8>(byte); }
  void PutChar(u32 code, u32 len) {
    EncodeUtf8(next_, code, len);
    next_ += len;
  }
  u64 Bytes() const { return static_cast<u64>(next_ - start_); }

 private:
  u8* start_;
  u8* next_;
  u8* end_;
};

class Utf8Counter {
 public:
  static constexpr bool kWrites = false;
  std::size_t Room() const { return SIZE_MAX; }
  u8* Cursor() const { return nullptr; }
  void Skip(std::size_t bytes) { bytes_ += bytes; }
  void PutByte(u32) { ++bytes_; }
  void PutChar(u32, u32 len) { bytes_ += len; }
  u64 Bytes() const { return bytes_; }

 private:
  u64 bytes_ = 0;
};

// ---- The walks ----
//
// A walk takes its destination by value and hands it back with the status: a local copy stays
// in registers, where one reached through a reference would have to be written back to memory
// at every byte stored, since a byte store may alias anything.

template <class Out>
struct Walked {
  SUPT_STATUS status;
  Out out;
};


// Converts the non-zero bytes [p, end), where *end is the terminator. Stops at the first
// character that is malformed, has no UTF-16 form or does not fit, in that order.
template <class Out>
Walked<Out> Utf8ToUtf16Careful(const u8* p, const u8* end, Out out) {
  while (p < end) {
    u32 code = *p;
    u32 used = 1;
    if (code >= 0x80) {
      used = DecodeUtf8Sequence(p, &code);
      if (used == 0) return {SUPT_STATUS_INVALID_DATA, out};
    }
    const u32 units = Utf16Length(code);
    if (units == 0) return {SUPT_STATUS_INVALID_DATA, out};
    if (out.Room() < units) return {SUPT_STATUS_BUFFER_TOO_SMALL, out};
    out.PutChar(code, units);
    p += used;
  }
  return {SUPT_STATUS_SUCCESS, out};
}

// Converts the non-zero units [p, end), where *end is the terminator, so the unit after a high
// surrogate can always be read.
template <class Out>
Walked<Out> Utf16ToUtf8Careful(const u16* p, const u16* end, Out out) {
  while (p < end) {
    u32 code = *p;
    u32 consumed = 1;
    if (IsSurrogate(code)) {
      if (!IsHighSurrogate(code) || !CombineSurrogates(code, p[1], &code)) {
        return {SUPT_STATUS_INVALID_DATA, out};
      }
      consumed = 2;
    }
    const u32 len = Utf8Length(code);
    if (out.Room() < len) return {SUPT_STATUS_BUFFER_TOO_SMALL, out};
    out.PutChar(code, len);
    p += consumed;
  }
  return {SUPT_STATUS_SUCCESS, out};
}

std::size_t UnitLengthCareful(const u16* s) {
  const u16* p = s;
  while (*p != 0) ++p;
  return static_cast<std::size_t>(p - s);
}

#pragma GCC push_options
#pragma GCC target("sse2")

// ---- The fast walks ----
//
// At an ASCII character a walk looks at the next 8 bytes (4 units): when all are ASCII it moves
// them at once, and a run that goes on is then moved 32 bytes of source at a time; otherwise it
// takes the one character and moves on. The advances stay constant so that the processor can
// run ahead on its branch predictions, which pays more in mixed text than skipping exactly to
// the end of each short run would. Every store covers characters already known to be ASCII,
// so nothing is written beyond what the careful walk would write.
//
// The walks go in rounds. A round ends at a stop point chosen so that, before it, every step
// finds all the source and room it can use: then one comparison per step is the only bounds
// check. What is left after the last round goes to the careful walk.

constexpr std::size_t kRun = 32;  // bytes of source per step of a long ASCII run

constexpr u64 kByteHighBits = 0x8080808080808080ull;
constexpr u64 kUnitNonAsciiBits = 0xFF80FF80FF80FF80ull;

inline u64 Load64(const void* p) {
  u64 w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline __m128i LoadLow64(const void* p) {
  return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}

inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Whether the 8 bytes at p are all ASCII; *bytes gets them (in the low half). On x86_64 one
// general register does the test; i386 has too few of those to spare a pair.
inline bool AsciiBytes8(const u8* p, __m128i* bytes) {
  *bytes = LoadLow64(p);
#if defined(__x86_64__)
  return (Load64(p) & kByteHighBits) == 0;
#else
  return _mm_movemask_epi8(*bytes) == 0;
#endif
}

// Whether the 4 units at p are all ASCII; *units gets them (in the low half).
inline bool AsciiUnits4(const u16* p, __m128i* units) {
  *units = LoadLow64(p);
#if defined(__x86_64__)
  return (Load64(p) & kUnitNonAsciiBits) == 0;
#else
  const __m128i nonAscii = _mm_and_si128(*units, _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128())) == 0xFFFF;
#endif
}

// Where a round starting at p may stop: a step reads at most `reach` units of source from where
// it starts, needs at most `reach` of room, and uses at most `growth` of room per unit of
// source it consumes. Null when too little is left for a round to be worth it.
template <typename Unit>
const Unit* RoundStop(const Unit* p, const Unit* end, std::size_t room, std::size_t reach,
                      std::size_t growth) {
  const std::size_t avail = static_cast<std::size_t>(end - p);
  if (avail < 2 * reach || room < 2 * reach) return nullptr;
  std::size_t span = avail - reach;
  const std::size_t byRoom = (room - reach) / growth;
  if (byRoom < span) span = byRoom;
  return span < reach ? nullptr : p + span;
}

template <class Out>
Walked<Out> Utf8ToUtf16Fast(const u8* p, const u8* end, Out out) {
  const __m128i zero = _mm_setzero_si128();
  // No step writes more units than the bytes it consumes.
  while (const u8* stop = RoundStop(p, end, out.Room(), kRun, 1)) {
    while (p < stop) {
      const u32 b0 = p[0];
      if (b0 < 0x80) {
        __m128i bytes;
        if (!AsciiBytes8(p, &bytes)) {
          out.PutUnit(b0);
          ++p;
          continue;
        }
        if constexpr (Out::kWrites) Store128(out.Cursor(), _mm_unpacklo_epi8(bytes, zero));
        out.Skip(8);
        p += 8;
        while (p < stop) {
          const __m128i lo = Load128(p);
          const __m128i hi = Load128(p + 16);
          if (_mm_movemask_epi8(_mm_or_si128(lo, hi)) != 0) break;
          if constexpr (Out::kWrites) {
            u16* dest = out.Cursor();
            Store128(dest, _mm_unpacklo_epi8(lo, zero));
            Store128(dest + 8, _mm_unpackhi_epi8(lo, zero));
            Store128(dest + 16, _mm_unpacklo_epi8(hi, zero));
            Store128(dest + 24, _mm_unpackhi_epi8(hi, zero));
          }
          out.Skip(kRun);
          p += kRun;
        }
        continue;
      }
      // No byte up to p[5] is the terminator here, so each form's length alone decides.
      const u32 b1 = p[1] & 0x3F;
      if ((b0 & 0xE0) == 0xC0) {
        out.PutUnit((b0 & 0x1F) << 6 | b1);
        p += 2;
        continue;
      }
      const u32 b2 = p[2] & 0x3F;
      if ((b0 & 0xF0) == 0xE0) {
        out.PutUnit((b0 & 0x0F) << 12 | b1 << 6 | b2);
        p += 3;
        continue;
      }
      if ((b0 & 0xF8) == 0xF0) {
        const u32 code = (b0 & 0x07) << 18 | b1 << 12 | b2 << 6 | (p[3] & 0x3F);
        const u32 units = Utf16Length(code);
        if (units == 0) return {SUPT_STATUS_INVALID_DATA, out};
        out.PutChar(code, units);
        p += 4;
        continue;
      }
      u32 code = 0;
      const u32 used = DecodeUtf8Sequence(p, &code);
      const u32 units = Utf16Length(code);
      if (used == 0 || units == 0) return {SUPT_STATUS_INVALID_DATA, out};
      out.PutChar(code, units);
      p += used;
    }
  }
  return Utf8ToUtf16Careful(p, end, out);
}

template <class Out>
Walked<Out> Utf16ToUtf8Fast(const u16* p, const u16* end, Out out) {
  constexpr std::size_t kRunUnits = kRun / 2;
  const __m128i nonAsciiBits = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  // No step writes more than 3 bytes per unit it consumes.
  while (const u16* stop = RoundStop(p, end, out.Room(), kRunUnits, 3)) {
    while (p < stop) {
      const u32 unit = p[0];
      if (unit < 0x80) {
        __m128i units;
        if (!AsciiUnits4(p, &units)) {
          out.PutByte(unit);
          ++p;
          continue;
        }
        if constexpr (Out::kWrites) {
          const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(units, units));
          std::memcpy(out.Cursor(), &bytes, 4);
        }
        out.Skip(4);
        p += 4;
        while (p < stop) {
          const __m128i a = Load128(p);
          const __m128i b = Load128(p + 8);
          const __m128i any = _mm_and_si128(_mm_or_si128(a, b), nonAsciiBits);
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF) break;
          if constexpr (Out::kWrites) Store128(out.Cursor(), _mm_packus_epi16(a, b));
          out.Skip(kRunUnits);
          p += kRunUnits;
        }
        continue;
      }
      if (unit < 0x800) {
        out.PutChar(unit, 2);
        ++p;
      } else if (!IsSurrogate(unit)) {
        out.PutChar(unit, 3);
        ++p;
      } else {
        u32 code = 0;
        if (!IsHighSurrogate(unit) || !CombineSurrogates(unit, p[1], &code)) {
          return {SUPT_STATUS_INVALID_DATA, out};
        }
        out.PutChar(code, 4);
        p += 2;
      }
    }
  }
  return Utf16ToUtf8Careful(p, end, out);
}

constexpr std::size_t kBlock = 16;

inline unsigned LowestSetBit(unsigned mask) { return static_cast<unsigned>(__builtin_ctz(mask)); }

// Length of a ustring, sixteen bytes at a time. The loads are aligned, so none crosses into a
// page the string does not reach; the last may read past the terminator within its sixteen
// bytes, which is why the address and thread checkers are kept out of this one function.
__attribute__((no_sanitize_address, no_sanitize_thread)) std::size_t UnitLengthFast(
    const u16* s) {
  if ((reinterpret_cast<uptr>(s) & 1) != 0) return UnitLengthCareful(s);
  const u16* p = s;
  for (; (reinterpret_cast<uptr>(p) & (kBlock - 1)) != 0; ++p) {
    if (*p == 0) return static_cast<std::size_t>(p - s);
  }
  const __m128i zero = _mm_setzero_si128();
  for (;; p += kBlock / 2) {
    const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
    if (zeros != 0) return static_cast<std::size_t>(p - s) + LowestSetBit(zeros) / 2;
  }
}

#pragma GCC pop_options

// The fast walks need SSE2, which every x86_64 processor has; on i386 the processor says.
bool CanWalkFast() {
#if defined(__i386__)
  static const bool sse2 = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
  }();
  return sse2;
#else
  return true;
#endif
}

template <class Out>
Walked<Out> Utf8ToUtf16(const u8* p, const u8* end, Out out) {
  return CanWalkFast() ? Utf8ToUtf16Fast(p, end, out) : Utf8ToUtf16Careful(p, end, out);
}

template <class Out>
Walked<Out> Utf16ToUtf8(const u16* p, const u16* end, Out out) {
  return CanWalkFast() ? Utf16ToUtf8Fast(p, end, out) : Utf16ToUtf8Careful(p, end, out);
}

std::size_t UnitLength(const u16* s) {
  return CanWalkFast() ? UnitLengthFast(s) : UnitLengthCareful(s);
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
    const auto counted = Utf16ToUtf8(pSrc, end, Utf8Counter());
    if (counted.status != SUPT_STATUS_SUCCESS) return counted.status;
    return StoreRequiredSize(counted.out.Bytes() + 1, pDestSize);
  }
  auto written = Utf16ToUtf8(pSrc, end, Utf8Buffer(reinterpret_cast<u8*>(pDest), *pDestSize));
  if (written.status != SUPT_STATUS_SUCCESS) return written.status;
  if (written.out.Room() < 1) return SUPT_STATUS_BUFFER_TOO_SMALL;
  written.out.PutByte(0);
  *pDestSize = static_cast<u32>(written.out.Bytes());
  return SUPT_STATUS_SUCCESS;
}

SUPT_STATUS UTF8StrToUCS2Str(ustring* pDest, u32* pDestSize, const astring* pSrc) {
  if (pSrc == nullptr || pDestSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const u8* src = reinterpret_cast<const u8*>(pSrc);
  const u8* end = src + std::strlen(pSrc);
  if (pDest == nullptr) {
    const auto counted = Utf8ToUtf16(src, end, Utf16Counter());
    if (counted.status != SUPT_STATUS_SUCCESS) return counted.status;
    return StoreRequiredSize((counted.out.Units() + 1) * 2, pDestSize);
  }
  // Room is counted in whole units: an odd last byte of capacity can hold nothing.
  auto written = Utf8ToUtf16(src, end, Utf16Buffer(pDest, *pDestSize / 2));
  if (written.status != SUPT_STATUS_SUCCESS) return written.status;
  if (written.out.Room() < 1) return SUPT_STATUS_BUFFER_TOO_SMALL;
  written.out.PutUnit(0);
  *pDestSize = static_cast<u32>(written.out.Units() * 2);
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"

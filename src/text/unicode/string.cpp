// UTF-8 <-> ustring string converters.
//
// Every character goes through the shared codec's rules; what differs is how fast. The careful
// walk handles one character at a time with every check. Logs, INI files and XML are mostly
// ASCII, so the fast walk moves runs of ASCII 8 and then 32 bytes at a time with SSE2 and
// decodes the common multi-byte forms inline; where the script keeps changing it turns to
// blocks converted with SSE2 and no branch on the text. Near the end of the text or of the room
// it hands over to the careful walk. On i386 the fast walk runs only where the processor has
// SSE2.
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
// A fast walk is made of two: a character walk and a block walk, chosen for each chunk of text
// (see Utf8ToUtf16Fast). The character walk takes one character at a time, and moves runs of
// ASCII at once. The block walk goes a block at a time: sixteen bytes of UTF-8, or eight units.
// A block of ASCII, of 2-byte characters only or of 3-byte ones only is converted at once. Any
// other block is classified by its lead bytes (or surrogates) with a few vector compares, and
// its characters are then converted with no branch that depends on the text: where the script
// changes from one character to the next, such a branch would be mispredicted about every
// other time, and that, not the arithmetic, is what a character costs. What a block cannot
// vouch for (the lenient forms: continuation bytes of any value, 5- and 6-byte forms, lone
// surrogates) goes one character at a time through the same rules as the careful walk.
//
// The walks go in rounds. A round ends at a stop point chosen so that, before it, every step
// finds all the source and room it can use: then one comparison per step is the only bounds
// check. A step may store up to three bytes (one unit) past the characters it converts, always
// within that room; what comes next (a character or the terminator) writes over them. What is
// left after the last round goes to the careful walk.

constexpr std::size_t kBlock = 16;  // bytes of a block
constexpr std::size_t kReach = 32;  // source (bytes or units) a step may read, room it may use
constexpr std::size_t kRun = 32;    // bytes of source per step of a long ASCII run

inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

inline void StoreLow64(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

inline void Store32(void* p, u32 w) { std::memcpy(p, &w, sizeof w); }

inline unsigned ByteMask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

inline __m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

inline __m128i Units(int u) { return _mm_set1_epi16(static_cast<short>(u)); }

// One bit per byte of v whose bits under `mask` are `bits`.
inline __m128i BytesMatchingV(__m128i v, int mask, int bits) {
  return _mm_cmpeq_epi8(_mm_and_si128(v, Bytes(mask)), Bytes(bits));
}

inline unsigned BytesMatching(__m128i v, int mask, int bits) {
  return ByteMask(BytesMatchingV(v, mask, bits));
}

// Two bits per unit of v whose bits under `mask` are `bits`.
inline unsigned UnitsMatching(__m128i v, int mask, int bits) {
  return ByteMask(_mm_cmpeq_epi16(_mm_and_si128(v, Units(mask)), Units(bits)));
}

// Whether the 8 bytes at p are all ASCII; *bytes gets them (in the low half). On x86_64 one
// general register does the test; i386 has too few of those to spare a pair.
inline bool AsciiBytes8(const u8* p, __m128i* bytes) {
  *bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
#if defined(__x86_64__)
  u64 w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0x8080808080808080ull) == 0;
#else
  return _mm_movemask_epi8(*bytes) == 0;
#endif
}

// Whether the 4 units at p are all ASCII; *units gets them (in the low half).
inline bool AsciiUnits4(const u16* p, __m128i* units) {
  *units = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
#if defined(__x86_64__)
  u64 w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0xFF80FF80FF80FF80ull) == 0;
#else
  const __m128i nonAscii = _mm_and_si128(*units, _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128())) == 0xFFFF;
#endif
}

inline unsigned LowestSetBit(unsigned mask) { return static_cast<unsigned>(__builtin_ctz(mask)); }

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

// ---- UTF-8 blocks ----

// What a classified block holds: where its characters begin (one bit per byte) and how many
// bytes of the character that begins last lie past the block.
struct Utf8Block {
  unsigned leads;
  unsigned overhang;
  bool threeOrMore;   // a lead byte of 3 or 4 bytes
  bool twoOrFour;     // a lead byte of 2 or 4 bytes
};

// Classifies a block that starts a character; false when the bytes alone cannot tell where its
// characters begin. They can when every byte that a lead byte claims is a continuation byte
// 10xxxxxx and no other byte is: each character then ends where the next lead byte stands,
// just where the decoder would end it. A continuation byte of another form, a stray one, or the
// lead byte of a 5- or 6-byte form (or 0xFE, 0xFF) leaves the block to the one-character step.
inline bool ClassifyUtf8Block(__m128i block, Utf8Block* out) {
  const unsigned continuation = BytesMatching(block, 0xC0, 0x80);
  const unsigned twoOrMore = BytesMatching(block, 0xC0, 0xC0);
  const unsigned threeOrMore = BytesMatching(block, 0xE0, 0xE0);
  const unsigned four = BytesMatching(block, 0xF0, 0xF0);
  const unsigned fiveOrMore = BytesMatching(block, 0xF8, 0xF8);
  const unsigned claimed = (twoOrMore << 1) | (threeOrMore << 2) | (four << 3);
  if ((claimed & 0xFFFF) != continuation || fiveOrMore != 0) return false;
  const unsigned past = claimed >> 16;  // 0, 1, 3 or 7
  out->leads = ~continuation & 0xFFFF;
  out->overhang = (past & 1) + (past >> 1 & 1) + (past >> 2);
  out->threeOrMore = threeOrMore != 0;
  out->twoOrFour = ((twoOrMore & ~threeOrMore) | four) != 0;
  return true;
}

// The leads alone say how long each character is but the last: its continuation bytes may lie
// past the block. Eight 2-byte characters therefore need the last lead byte to be one of a
// 2-byte form too; five 3-byte ones take the first 15 bytes, and the lead byte of a sixth
// character in the last place shows that the fifth has only three.
constexpr unsigned kTwoByteLeads = 0x5555;
constexpr unsigned kThreeByteLeads = 0x9249;

// Every byte of a classified block decoded as if it were a lead byte, 16 bits to a lane: the
// first unit of its character, and the second one, which only a 4-byte form beyond U+FFFF has
// (an overlong 4-byte form of a smaller code makes one unit, as in the decoder). The decoder's
// rules hold: a continuation byte gives its low six bits whatever its top bits are.
struct Utf16Forms {
  __m128i first;
  __m128i second;
  __m128i pair;           // lanes whose character takes a surrogate pair
  __m128i beyondUnicode;  // lanes of a 4-byte form above U+10FFFF
};

// b0 is the lead byte of each lane, c1..c3 the low six bits of the three bytes after it, and
// isN the lanes whose lead byte starts a form of N bytes.
inline Utf16Forms DecodeLanes(__m128i b0, __m128i c1, __m128i c2, __m128i c3, __m128i isAscii,
                              __m128i is2, __m128i is3, __m128i is4) {
  const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, Units(0x1F)), 6), c1);
  const __m128i three =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(c1, 6)), c2);
  const __m128i fourInBmp =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(c1, 12), _mm_slli_epi16(c2, 6)), c3);
  // code >> 10 of a 4-byte form: its plane in the top five of eleven bits.
  const __m128i codeShr10 = _mm_or_si128(
      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, Units(0x07)), 8), _mm_slli_epi16(c1, 2)),
      _mm_srli_epi16(c2, 4));
  // The high surrogate of code c is 0xD800 + ((c - 0x10000) >> 10) = 0xD7C0 + (c >> 10).
  const __m128i high = _mm_add_epi16(codeShr10, Units(0xD7C0));
  const __m128i low = _mm_or_si128(
      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(c2, Units(0x0F)), 6), c3), Units(0xDC00));
  Utf16Forms forms;
  forms.pair = _mm_and_si128(is4, _mm_cmpgt_epi16(codeShr10, Units(0x3F)));
  const __m128i fourSingle = _mm_andnot_si128(forms.pair, is4);
  forms.first = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_and_si128(isAscii, b0), _mm_and_si128(is2, two)),
                   _mm_or_si128(_mm_and_si128(is3, three), _mm_and_si128(forms.pair, high))),
      _mm_and_si128(fourSingle, fourInBmp));
  forms.second = low;
  // Above U+10FFFF exactly when c >> 10 passes 0x43F.
  forms.beyondUnicode = _mm_and_si128(is4, _mm_cmpgt_epi16(codeShr10, Units(0x43F)));
  return forms;
}

// Stores the unit of each lead byte, moving the output by one at each (a continuation byte's
// lane is stored over by the next lead's).
template <class Out>
inline void PutOneUnitEach(__m128i lo, __m128i hi, __m128i isLead, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i counts = _mm_sub_epi8(zero, isLead);
  if constexpr (Out::kWrites) {
    alignas(16) u16 units[16];
    alignas(16) u8 steps[16];
    Store128(units, lo);
    Store128(units + 8, hi);
    Store128(steps, counts);
    u16* dest = out.Cursor();
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      *dest = units[i];
      dest += steps[i];
    }
    out.Skip(static_cast<std::size_t>(dest - out.Cursor()));
  } else {
    const __m128i sums = _mm_sad_epu8(counts, zero);
    out.Skip(static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4)));
  }
}

// A classified block of ASCII and 2-byte characters only, as European text has.
template <class Out>
inline void PutUtf8BlockUpToTwo(const u8* p, __m128i block, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c1 = _mm_and_si128(Load128(p + 1), Bytes(0x3F));
  const __m128i isAscii = _mm_cmpgt_epi8(block, Bytes(-1));
  const __m128i isLead = _mm_or_si128(isAscii, BytesMatchingV(block, 0xC0, 0xC0));
  const __m128i lead = _mm_andnot_si128(_mm_andnot_si128(isAscii, Bytes(0xE0)), block);
  const __m128i cont = _mm_andnot_si128(isAscii, c1);
  // ASCII lanes keep their byte; 2-byte lanes get lead bits << 6 | continuation bits.
  const auto lanes = [&](__m128i b0, __m128i c, __m128i ascii) {
    const __m128i shifted = _mm_andnot_si128(ascii, _mm_slli_epi16(b0, 6));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(ascii, b0), shifted), c);
  };
  PutOneUnitEach(lanes(_mm_unpacklo_epi8(lead, zero), _mm_unpacklo_epi8(cont, zero),
                       _mm_unpacklo_epi8(isAscii, isAscii)),
                 lanes(_mm_unpackhi_epi8(lead, zero), _mm_unpackhi_epi8(cont, zero),
                       _mm_unpackhi_epi8(isAscii, isAscii)),
                 isLead, out);
}

// A classified block of ASCII and 3-byte characters only, as CJK text with spaces has.
template <class Out>
inline void PutUtf8BlockOneOrThree(const u8* p, __m128i block, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i isAscii = _mm_cmpgt_epi8(block, Bytes(-1));
  const __m128i isLead = _mm_or_si128(isAscii, BytesMatchingV(block, 0xC0, 0xC0));
  const __m128i c1 = _mm_andnot_si128(isAscii, _mm_and_si128(Load128(p + 1), Bytes(0x3F)));
  const __m128i c2 = _mm_andnot_si128(isAscii, _mm_and_si128(Load128(p + 2), Bytes(0x3F)));
  const auto lanes = [&](__m128i b0, __m128i m1, __m128i m2, __m128i ascii) {
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(m1, 6)), m2);
    return _mm_or_si128(_mm_and_si128(ascii, b0), _mm_andnot_si128(ascii, three));
  };
  PutOneUnitEach(lanes(_mm_unpacklo_epi8(block, zero), _mm_unpacklo_epi8(c1, zero),
                       _mm_unpacklo_epi8(c2, zero), _mm_unpacklo_epi8(isAscii, isAscii)),
                 lanes(_mm_unpackhi_epi8(block, zero), _mm_unpackhi_epi8(c1, zero),
                       _mm_unpackhi_epi8(c2, zero), _mm_unpackhi_epi8(isAscii, isAscii)),
                 isLead, out);
}

// Converts the characters that begin in a classified block; false when one of them has no
// UTF-16 form. Each byte of the block stores the units it would start and moves the output by
// as many as it does start (none for a continuation byte), so the text decides no branch.
template <class Out>
inline bool PutUtf8Block(const u8* p, __m128i block, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowSix = Bytes(0x3F);
  const __m128i c1 = _mm_and_si128(Load128(p + 1), lowSix);
  const __m128i c2 = _mm_and_si128(Load128(p + 2), lowSix);
  const __m128i c3 = _mm_and_si128(Load128(p + 3), lowSix);
  const __m128i isAscii = _mm_cmpgt_epi8(block, Bytes(-1));
  const __m128i twoOrMore = _mm_cmpeq_epi8(_mm_and_si128(block, Bytes(0xC0)), Bytes(0xC0));
  const __m128i threeOrMore = _mm_cmpeq_epi8(_mm_and_si128(block, Bytes(0xE0)), Bytes(0xE0));
  const __m128i is4 = _mm_cmpeq_epi8(_mm_and_si128(block, Bytes(0xF0)), Bytes(0xF0));
  const __m128i is3 = _mm_andnot_si128(is4, threeOrMore);
  const __m128i is2 = _mm_andnot_si128(threeOrMore, twoOrMore);
  const Utf16Forms lo = DecodeLanes(
      _mm_unpacklo_epi8(block, zero), _mm_unpacklo_epi8(c1, zero), _mm_unpacklo_epi8(c2, zero),
      _mm_unpacklo_epi8(c3, zero), _mm_unpacklo_epi8(isAscii, isAscii),
      _mm_unpacklo_epi8(is2, is2), _mm_unpacklo_epi8(is3, is3), _mm_unpacklo_epi8(is4, is4));
  const Utf16Forms hi = DecodeLanes(
      _mm_unpackhi_epi8(block, zero), _mm_unpackhi_epi8(c1, zero), _mm_unpackhi_epi8(c2, zero),
      _mm_unpackhi_epi8(c3, zero), _mm_unpackhi_epi8(isAscii, isAscii),
      _mm_unpackhi_epi8(is2, is2), _mm_unpackhi_epi8(is3, is3), _mm_unpackhi_epi8(is4, is4));
  if (ByteMask(_mm_or_si128(lo.beyondUnicode, hi.beyondUnicode)) != 0) return false;
  // A lead byte starts one unit, one of a surrogate pair two: 0 - (-1) - (-1).
  const __m128i isLead = _mm_or_si128(isAscii, twoOrMore);
  const __m128i pair = _mm_packs_epi16(lo.pair, hi.pair);
  const __m128i units = _mm_sub_epi8(_mm_sub_epi8(zero, isLead), pair);
  if constexpr (Out::kWrites) {
    alignas(16) u32 words[16];
    alignas(16) u8 counts[16];
    Store128(words, _mm_unpacklo_epi16(lo.first, lo.second));
    Store128(words + 4, _mm_unpackhi_epi16(lo.first, lo.second));
    Store128(words + 8, _mm_unpacklo_epi16(hi.first, hi.second));
    Store128(words + 12, _mm_unpackhi_epi16(hi.first, hi.second));
    Store128(counts, units);
    u16* dest = out.Cursor();
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      Store32(dest, words[i]);
      dest += counts[i];
    }
    out.Skip(static_cast<std::size_t>(dest - out.Cursor()));
  } else {
    const __m128i sums = _mm_sad_epu8(units, zero);
    out.Skip(static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4)));
  }
  return true;
}

inline __m128i TwoByteBlockUnits(__m128i block) {
  const __m128i lead = _mm_and_si128(block, Units(0x1F));
  const __m128i continuation = _mm_and_si128(_mm_srli_epi16(block, 8), Units(0x3F));
  return _mm_or_si128(_mm_slli_epi16(lead, 6), continuation);
}

template <class Out>
inline void PutThreeByteBlock(const u8* p, Out& out) {
  for (int i = 0; i < 5; ++i, p += 3) {
    out.PutUnit((p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu));
  }
}

// One step of the block walk: a block of sixteen bytes (ASCII, 2-byte or 3-byte only, or
// classified), or one character where the block cannot be classified. False at a malformed
// character or one without a UTF-16 form.
template <class Out>
[[gnu::always_inline]] inline bool Utf8BlockStep(const u8*& p, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i block = Load128(p);
  if (ByteMask(block) == 0) {
    if constexpr (Out::kWrites) {
      Store128(out.Cursor(), _mm_unpacklo_epi8(block, zero));
      Store128(out.Cursor() + 8, _mm_unpackhi_epi8(block, zero));
    }
    out.Skip(16);
    p += 16;
    return true;
  }
  Utf8Block classified;
  if (ClassifyUtf8Block(block, &classified)) {
    const unsigned leads = classified.leads;
    if (leads == kTwoByteLeads && (p[14] & 0xE0) == 0xC0) {
      if constexpr (Out::kWrites) Store128(out.Cursor(), TwoByteBlockUnits(block));
      out.Skip(8);
      p += 16;
      return true;
    }
    if (leads == kThreeByteLeads) {
      PutThreeByteBlock(p, out);
      p += 15;
      return true;
    }
    if (!classified.threeOrMore) {
      PutUtf8BlockUpToTwo(p, block, out);
    } else if (!classified.twoOrFour) {
      PutUtf8BlockOneOrThree(p, block, out);
    } else if (!PutUtf8Block(p, block, out)) {
      return false;
    }
    p += 16 + classified.overhang;
    return true;
  }
  // One character by the decoder's own rules.
  u32 code = p[0];
  u32 used = 1;
  if (code >= 0x80) {
    used = DecodeUtf8Sequence(p, &code);
    if (used == 0) return false;
  }
  const u32 units = Utf16Length(code);
  if (units == 0) return false;
  out.PutChar(code, units);
  p += used;
  return true;
}

// The walk goes a chunk at a time, and chooses the character walk or the block walk for each
// from a sample at its start. The character walk's branches cost nothing while the script stays
// put (or changes in a pattern the processor learns); where the script changes at most
// characters, they are mispredicted about every other time, and the block walk, which has no
// branch that depends on the text, is several times faster. A branch taken at no fixed place in
// the text would cost the character walk its predictions, so the choice is made rarely.
constexpr std::size_t kChunkBytes = 4096;
constexpr std::size_t kSampleBlocks = 8;  // 128 bytes, or 64 units
// Changes of script in a sample above which the block walk pays: text whose characters are
// drawn independently from four lengths changes at about two in three, while one script with
// spaces or accents (Korean, French) changes at no more than one in four.
constexpr unsigned kScatteredChanges = 36;

inline unsigned Popcount16(unsigned x) {
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return (x + (x >> 8)) & 0x1F;
}

// The characters in the sample at p whose UTF-8 length differs from that of the character
// before them in the same block. A character of length k has the same length as the one before
// it exactly when a lead byte of length k stands k bytes before it. Blocks need not start a
// character here: this only estimates.
inline unsigned Utf8ScriptChanges(const u8* p) {
  unsigned changes = 0;
  for (std::size_t i = 0; i < kSampleBlocks; ++i) {
    const __m128i block = Load128(p + i * kBlock);
    const unsigned one = ~ByteMask(block) & 0xFFFF;
    const unsigned two = BytesMatching(block, 0xE0, 0xC0);
    const unsigned three = BytesMatching(block, 0xF0, 0xE0);
    const unsigned four = BytesMatching(block, 0xF8, 0xF0);
    const unsigned same = (one & one << 1) | (two & two << 2) | (three & three << 3) |
                          (four & four << 4);
    changes += Popcount16((one | two | three | four) & ~same & 0xFFFE);
  }
  return changes;
}

template <class Unit>
const Unit* ChunkStop(const Unit* p, const Unit* stop) {
  return static_cast<std::size_t>(stop - p) > kChunkBytes ? p + kChunkBytes : stop;
}

template <class Unit, class Out>
struct Stretch {
  bool ok;
  const Unit* p;
  Out out;
};

// The block walk up to chunkStop. Kept out of line so that its many vector values do not crowd
// the registers of the character walk.
template <class Out>
[[gnu::noinline]] Stretch<u8, Out> Utf8BlockWalk(const u8* p, const u8* chunkStop, Out out) {
  while (p < chunkStop) {
    if (!Utf8BlockStep(p, out)) return {false, p, out};
  }
  return {true, p, out};
}

template <class Out>
Walked<Out> Utf8ToUtf16Fast(const u8* p, const u8* end, Out out) {
  const __m128i zero = _mm_setzero_si128();
  // No step writes more units than the bytes it consumes.
  while (const u8* stop = RoundStop(p, end, out.Room(), kReach, 1)) {
    while (p < stop) {
      const u8* chunkStop = ChunkStop(p, stop);
      if (static_cast<std::size_t>(stop - p) >= kSampleBlocks * kBlock &&
          Utf8ScriptChanges(p) >= kScatteredChanges) {
        const auto walked = Utf8BlockWalk(p, chunkStop, out);
        out = walked.out;
        p = walked.p;
        if (!walked.ok) return {SUPT_STATUS_INVALID_DATA, out};
        continue;
      }
      // The character walk: an ASCII character, the next eight when they are all ASCII (and
      // then a run that goes on, 32 bytes at a time), or one other character.
      while (p < chunkStop) {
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
            if (ByteMask(_mm_or_si128(lo, hi)) != 0) break;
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
  }
  return Utf8ToUtf16Careful(p, end, out);
}

// ---- UTF-16 blocks ----

inline __m128i Dwords(int v) { return _mm_set1_epi32(v); }

// Lanes of `mask` from a, the others from b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The UTF-8 forms of four units widened to 32-bit lanes, first byte lowest, each ready to be
// stored at once; `next` holds the unit after each. *lengths gets their byte counts: 0 for a
// low surrogate, whose pair is converted at the high one before it.
inline __m128i Utf8Words(__m128i units, __m128i next, __m128i* lengths) {
  const __m128i kind = _mm_and_si128(units, Dwords(0xFC00));
  const __m128i isHigh = _mm_cmpeq_epi32(kind, Dwords(0xD800));
  const __m128i isLow = _mm_cmpeq_epi32(kind, Dwords(0xDC00));
  const __m128i paired = _mm_add_epi32(
      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(units, Dwords(0x3FF)), 10),
                   _mm_and_si128(next, Dwords(0x3FF))),
      Dwords(0x10000));
  const __m128i code = Select(isHigh, paired, units);
  const __m128i twoOrMore = _mm_cmpgt_epi32(code, Dwords(0x7F));
  const __m128i threeOrMore = _mm_cmpgt_epi32(code, Dwords(0x7FF));
  const __m128i four = _mm_cmpgt_epi32(code, Dwords(0xFFFF));
  const __m128i last = _mm_or_si128(_mm_and_si128(code, Dwords(0x3F)), Dwords(0x80));
  const __m128i third = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(code, 6), Dwords(0x3F)),
                                     Dwords(0x80));
  const __m128i second = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(code, 12), Dwords(0x3F)),
                                      Dwords(0x80));
  const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(code, 6), Dwords(0xC0)),
                                   _mm_slli_epi32(last, 8));
  const __m128i three = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_srli_epi32(code, 12), Dwords(0xE0)), _mm_slli_epi32(third, 8)),
      _mm_slli_epi32(last, 16));
  const __m128i fourBytes = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_srli_epi32(code, 18), Dwords(0xF0)),
                   _mm_slli_epi32(second, 8)),
      _mm_or_si128(_mm_slli_epi32(third, 16), _mm_slli_epi32(last, 24)));
  // 1 - (-1 per threshold passed)
  const __m128i length =
      _mm_sub_epi32(_mm_sub_epi32(_mm_sub_epi32(Dwords(1), twoOrMore), threeOrMore), four);
  *lengths = _mm_andnot_si128(isLow, length);
  return Select(four, fourBytes, Select(threeOrMore, three, Select(twoOrMore, two, code)));
}

// Converts the eight units of a block whose surrogates all pair up; a high surrogate in the last
// place takes the unit after the block. Each unit stores its form and moves the output by its
// length, so the text decides no branch.
template <class Out>
inline void PutUtf16Block(const u16* p, __m128i units, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i next = Load128(p + 1);
  __m128i lengthsLo;
  __m128i lengthsHi;
  const __m128i wordsLo =
      Utf8Words(_mm_unpacklo_epi16(units, zero), _mm_unpacklo_epi16(next, zero), &lengthsLo);
  const __m128i wordsHi =
      Utf8Words(_mm_unpackhi_epi16(units, zero), _mm_unpackhi_epi16(next, zero), &lengthsHi);
  const __m128i lengths = _mm_packs_epi32(lengthsLo, lengthsHi);
  if constexpr (Out::kWrites) {
    alignas(16) u32 words[8];
    alignas(16) u16 steps[8];
    Store128(words, wordsLo);
    Store128(words + 4, wordsHi);
    Store128(steps, lengths);
    u8* dest = out.Cursor();
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      Store32(dest, words[i]);
      dest += steps[i];
    }
    out.Skip(static_cast<std::size_t>(dest - out.Cursor()));
  } else {
    const __m128i sums = _mm_sad_epu8(_mm_packus_epi16(lengths, zero), zero);
    out.Skip(static_cast<std::size_t>(_mm_cvtsi128_si32(sums)));
  }
}

inline __m128i TwoByteBlockBytes(__m128i units) {
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), Units(0xC0));
  const __m128i continuation =
      _mm_slli_epi16(_mm_or_si128(_mm_and_si128(units, Units(0x3F)), Units(0x80)), 8);
  return _mm_or_si128(lead, continuation);
}

// The 3-byte forms of four units (widened to 32-bit lanes), first byte lowest in each lane.
inline __m128i ThreeByteWords(__m128i lanes) {
  const __m128i lead = _mm_or_si128(_mm_srli_epi32(lanes, 12), _mm_set1_epi32(0xE0));
  const __m128i middle = _mm_slli_epi32(
      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(lanes, 6), _mm_set1_epi32(0x3F)),
                   _mm_set1_epi32(0x80)),
      8);
  const __m128i last = _mm_slli_epi32(
      _mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi32(0x3F)), _mm_set1_epi32(0x80)), 16);
  return _mm_or_si128(_mm_or_si128(lead, middle), last);
}

template <class Out>
inline void PutThreeByteUnits(__m128i units, Out& out) {
  if constexpr (Out::kWrites) {
    alignas(16) u32 words[8];
    const __m128i zero = _mm_setzero_si128();
    _mm_store_si128(reinterpret_cast<__m128i*>(words), ThreeByteWords(_mm_unpacklo_epi16(units, zero)));
    _mm_store_si128(reinterpret_cast<__m128i*>(words + 4),
                    ThreeByteWords(_mm_unpackhi_epi16(units, zero)));
    u8* dest = out.Cursor();
    for (int i = 0; i < 8; ++i) Store32(dest + 3 * i, words[i]);
  }
  out.Skip(24);
}

// One step of the block walk: a block of eight units (ASCII, 2-byte or 3-byte only, or with
// its surrogates paired up), or one character where the surrogates do not pair up within the
// block. False at a lone surrogate.
template <class Out>
[[gnu::always_inline]] inline bool Utf16BlockStep(const u16*& p, Out& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i units = Load128(p);
  const __m128i top5 = _mm_and_si128(units, Units(0xF800));
  const unsigned ascii = UnitsMatching(units, 0xFF80, 0);
  if (ascii == 0xFFFF) {
    if constexpr (Out::kWrites) StoreLow64(out.Cursor(), _mm_packus_epi16(units, units));
    out.Skip(8);
    p += 8;
    return true;
  }
  const unsigned belowThreeBytes = ByteMask(_mm_cmpeq_epi16(top5, zero));
  if (belowThreeBytes == 0xFFFF && ascii == 0) {
    if constexpr (Out::kWrites) Store128(out.Cursor(), TwoByteBlockBytes(units));
    out.Skip(16);
    p += 8;
    return true;
  }
  const unsigned surrogates = ByteMask(_mm_cmpeq_epi16(top5, Units(0xD800)));
  if ((belowThreeBytes | surrogates) == 0) {
    PutThreeByteUnits(units, out);
    p += 8;
    return true;
  }
  // Every low surrogate follows a high one, and one in the last place is followed by a low.
  const unsigned high = UnitsMatching(units, 0xFC00, 0xD800);
  const unsigned low = surrogates & ~high;
  const unsigned highLast = high >> 15;
  if (low == ((high << 2) & 0xFFFF) && (highLast == 0 || IsLowSurrogate(p[8]))) {
    PutUtf16Block(p, units, out);
    p += 8 + highLast;
    return true;
  }
  u32 code = p[0];
  u32 consumed = 1;
  if (IsSurrogate(code)) {
    if (!IsHighSurrogate(code) || !CombineSurrogates(code, p[1], &code)) return false;
    consumed = 2;
  }
  out.PutChar(code, Utf8Length(code));
  p += consumed;
  return true;
}

// Changes of UTF-8 length from one unit to the next in the 64 units at p (both units of a
// surrogate pair count as 4-byte ones); *anyAscii tells whether an ASCII unit was among them.
// Changes in a sample of 64 units (56 neighbours compared) above which the block walk pays.
constexpr unsigned kScatteredUnitChanges = 28;

inline unsigned Utf16ScriptChanges(const u16* p, bool* anyAscii) {
  unsigned changes = 0;
  unsigned asciiSeen = 0;
  for (std::size_t i = 0; i < kSampleBlocks; ++i) {
    const __m128i units = Load128(p + i * 8);
    const __m128i top5 = _mm_and_si128(units, Units(0xF800));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, Units(0xFF80)), _mm_setzero_si128());
    const __m128i belowThree = _mm_cmpeq_epi16(top5, _mm_setzero_si128());
    const __m128i surrogate = _mm_cmpeq_epi16(top5, Units(0xD800));
    // -2 ASCII, -1 two bytes, 0 three, 1 a surrogate.
    const __m128i length = _mm_sub_epi16(_mm_add_epi16(ascii, belowThree), surrogate);
    const __m128i before = _mm_slli_si128(length, 2);
    const unsigned same = ByteMask(_mm_cmpeq_epi16(length, before)) | 3;
    changes += Popcount16(~same & 0xFFFF) / 2;
    asciiSeen |= ByteMask(ascii);
  }
  *anyAscii = asciiSeen != 0;
  return changes;
}

// The block walk pays where the script keeps changing, and in text without ASCII, where whole
// blocks of 3-byte (or 2-byte) characters convert at once.
inline bool Utf16WantsBlocks(const u16* p) {
  bool anyAscii = false;
  const unsigned changes = Utf16ScriptChanges(p, &anyAscii);
  return changes >= kScatteredUnitChanges || !anyAscii;
}


template <class Out>
[[gnu::noinline]] Stretch<u16, Out> Utf16BlockWalk(const u16* p, const u16* chunkStop, Out out) {
  while (p < chunkStop) {
    if (!Utf16BlockStep(p, out)) return {false, p, out};
  }
  return {true, p, out};
}

template <class Out>
Walked<Out> Utf16ToUtf8Fast(const u16* p, const u16* end, Out out) {
  constexpr std::size_t kRunUnits = kRun / 2;
  const __m128i nonAsciiBits = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  // No step writes more than 3 bytes per unit it consumes.
  while (const u16* stop = RoundStop(p, end, out.Room(), kReach, 3)) {
    while (p < stop) {
      const u16* chunkStop = ChunkStop(p, stop);
      if (static_cast<std::size_t>(stop - p) >= kSampleBlocks * 8 &&
          Utf16WantsBlocks(p)) {
        const auto walked = Utf16BlockWalk(p, chunkStop, out);
        out = walked.out;
        p = walked.p;
        if (!walked.ok) return {SUPT_STATUS_INVALID_DATA, out};
        continue;
      }
      // The character walk: an ASCII unit, the next four when they are all ASCII (and then a
      // run that goes on, 16 units at a time), or one other character.
      while (p < chunkStop) {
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
  }
  return Utf16ToUtf8Careful(p, end, out);
}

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

/*
 * Checks the converters between ustring and UTF-8 strings in two ways: against tables of
 * hand-written results, and against a slow reference that converts one character at a time with
 * the single-character functions. Calls go through Convert, except for a few direct ones; it
 * builds a guarded destination, runs a converter and packs status, reported size and output into a
 * Result that can be compared whole. The random and exhaustive tests generate text, ask the
 * reference how many bytes it needs, then run both converters at capacities around that need and
 * expect equal Results. Generators take the test's seeded rng by reference, so the order of draws
 * decides the texts, and a failure repeats on the next run. The last test maps gigabytes of text
 * cheaply to reach sizes that a u32 cannot hold.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "pyxcfl/unicode.h"

namespace {

using Units = std::vector<u16>;
using Bytes = std::vector<u8>;

// ---- The character-by-character walk, made only of the single-character functions ----

SUPT_STATUS WalkUcs2ToUtf8(astring* dest, u32* pSize, const ustring* src) {
  // Counts bytes, not characters, in 64 bits so that the sum does not wrap at 2^32 while the text
  // is walked.
  u64 written = 0;
  for (const ustring* p = src; *p != 0;) {
    u32 ch = *p;
    // Either half of a pair enters here, so a low surrogate that comes first is judged by
    // UTF16CharsToUCS4Char too. Stepping over two units happens only after it succeeds; a high
    // surrogate right before the terminator has to fail there, or p would jump past the end.
    if (*p >= 0xD800 && *p <= 0xDFFF) {
      const SUPT_STATUS status = UTF16CharsToUCS4Char(&ch, p);
      if (status != SUPT_STATUS_SUCCESS) return status;
      p += 2;
    } else {
      ++p;
    }
    // On input room is the space left, on output the length of the character, which is what
    // advances written. The comparison comes before the subtraction so that the unsigned
    // difference cannot wrap.
    u32 room = dest == nullptr || written > *pSize ? 0 : static_cast<u32>(*pSize - written);
    const SUPT_STATUS status =
        UCS4CharToUTF8Chars(dest == nullptr ? nullptr : dest + written, &room, ch);
    if (status != SUPT_STATUS_SUCCESS) return status;
    written += room;
  }
  // The terminator counts towards the size but is tested only after the last character. "A" with
  // capacity 1 therefore gets through the loop and fails here, because 2 bytes are required.
  const u64 required = written + 1;
  // *pSize is still untouched at this point and on the earlier error returns, so a failed call
  // leaves the caller's value as it was. The tests compare that value as well.
  if (dest != nullptr && *pSize < required) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (dest != nullptr) dest[written] = 0;
  *pSize = static_cast<u32>(required);
  return SUPT_STATUS_SUCCESS;
}

// Sizes are in bytes on this side too, while UCS4CharToUTF16Chars counts units, hence the
// divisions and multiplications by 2.
SUPT_STATUS WalkUtf8ToUcs2(ustring* dest, u32* pSize, const astring* src) {
  u64 written = 0;
  for (const astring* p = src; *p != 0;) {
    u32 ch = 0;
    u32 used = 0;
    // Decoding comes before any look at the space left, so a malformed character is reported as
    // such even when the destination is already full.
    SUPT_STATUS status = UTF8CharsToUCS4Char(&ch, p, &used);
    if (status != SUPT_STATUS_SUCCESS) return status;
    // Halving drops an odd last byte: capacity 3 gives room for one unit, and 'a' fits, but the 4
    // bytes needed with the terminator then exceed 3.
    u32 room = dest == nullptr || written > *pSize ? 0 : static_cast<u32>((*pSize - written) / 2);
    status = UCS4CharToUTF16Chars(dest == nullptr ? nullptr : dest + written / 2, &room, ch);
    if (status != SUPT_STATUS_SUCCESS) return status;
    written += 2 * room;
    // The step is what the decoder says it consumed, so an overlong or unchecked form moves both
    // converters by the same distance only if they agree on its length.
    p += used;
  }
  const u64 required = written + 2;
  if (dest != nullptr && *pSize < required) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (dest != nullptr) dest[written / 2] = 0;
  *pSize = static_cast<u32>(required);
  return SUPT_STATUS_SUCCESS;
}

// ---- Helpers ----

bool IsSurrogateCode(u32 code) { return code >= 0xD800 && code <= 0xDFFF; }

// For queries and failures bytes stays empty, so equality then rests on status and size alone.
// Partial output of a failed call is deliberately not compared.
struct Result {
  SUPT_STATUS status;
  u32 size;
  Bytes bytes;  // the destination up to the reported size, on success
  bool operator==(const Result&) const = default;
};

// GoogleTest finds this overload by argument lookup when a comparison fails. It prints the number
// of bytes rather than the bytes, which keeps messages for long texts short.
void PrintTo(const Result& r, std::ostream* os) {
  *os << "status " << r.status << " size " << r.size << " bytes " << r.bytes.size();
}

// Being the largest u32, it cannot be mistaken for a capacity that the tests use for a real
// buffer.
constexpr u32 kQuery = 0xFFFFFFFF;  // capacity meaning "null destination"

// The source type picks the direction: a ustring source means an astring destination, and the
// reverse. Capacity is in bytes both ways, and unitBytes only sizes the guard area behind it.
template <typename Fn, typename Src>
Result Convert(Fn fn, const Src* src, u32 capacity, std::size_t unitBytes) {
  // One extra unit of slack, filled with a marker, shows writes past the capacity.
  std::vector<u8> dest(capacity == kQuery ? 0 : capacity + 2 * unitBytes, 0xA5);
  // 12345 is an arbitrary mark for queries. A failed query must hand it back unchanged, and a
  // successful one must replace it by the required size.
  u32 size = capacity == kQuery ? 12345 : capacity;
  Result r{};
  // The choice has to be made at compile time, since fn accepts only one of the two destination
  // pointer types and the other call would not compile.
  if constexpr (std::is_same_v<Src, ustring>) {
    r.status = fn(capacity == kQuery ? nullptr : reinterpret_cast<astring*>(dest.data()), &size, src);
  } else {
    // Even with capacity 0 the guard bytes keep the vector non-empty, so the pointer is not null
    // and the call is not taken for a query.
    r.status = fn(capacity == kQuery ? nullptr : reinterpret_cast<ustring*>(dest.data()), &size, src);
  }
  r.size = size;
  if (capacity != kQuery) {
    // Nothing is written past the capacity, nor, on success, past the result.
    const std::size_t untouched = r.status == SUPT_STATUS_SUCCESS ? size : capacity;
    // After a failure the bytes within the capacity may hold partial output, so the check starts
    // at the capacity. After success it starts at the reported size, so spare capacity must keep
    // its marker as well.
    for (std::size_t i = untouched; i < dest.size(); ++i) {
      EXPECT_EQ(dest[i], 0xA5) << "write past " << untouched << " at " << i;
    }
    if (r.status == SUPT_STATUS_SUCCESS) r.bytes.assign(dest.begin(), dest.begin() + size);
  }
  return r;
}

// Appends the terminator the converter looks for, so callers pass text without one. A zero inside
// units would end the text early.
Result ToUtf8(const Units& units, u32 capacity) {
  Units src = units;
  src.push_back(0);
  return Convert(UCS2StrToUTF8Str, src.data(), capacity, 1);
}

// The terminator comes from c_str(), and a zero byte within bytes would end the text there.
Result ToUcs2(const Bytes& bytes, u32 capacity) {
  std::string src(bytes.begin(), bytes.end());
  return Convert(UTF8StrToUCS2Str, src.c_str(), capacity, 2);
}

Bytes WithNul(Bytes b) {
  b.push_back(0);
  return b;
}

// Copies the units in the machine's own byte order, which is how they lie in the destination that
// Convert reads back as bytes.
Bytes UnitBytes(Units u) {
  u.push_back(0);
  Bytes b(u.size() * 2);
  std::memcpy(b.data(), u.data(), b.size());
  return b;
}

// ---- ustring to UTF-8 ----

struct Ucs2Case {
  const char* name;
  Units src;
  SUPT_STATUS status;
  Bytes utf8;  // without the terminator
};

// The tables below are instantiated as Cases/Ucs2ToUtf8, so the plain TESTs that use the same name
// form a suite of their own and take no parameter.
class Ucs2ToUtf8 : public ::testing::TestWithParam<Ucs2Case> {};

void PrintTo(const Ucs2Case& c, std::ostream* os) { *os << c.name; }

TEST_P(Ucs2ToUtf8, QueryExactAndOneShort) {
  const Ucs2Case& c = GetParam();
  if (c.status != SUPT_STATUS_SUCCESS) {
    // Malformed text gives the same status with and without a destination, and in both cases the
    // size passed in comes back: 12345 for the query, 64 for the buffer.
    EXPECT_EQ(ToUtf8(c.src, kQuery), (Result{c.status, 12345, {}}));
    EXPECT_EQ(ToUtf8(c.src, 64), (Result{c.status, 64, {}}));
    return;
  }
  // One byte is added for the terminator. Pair has 1 + 4 bytes of text, so need is 6.
  const u32 need = static_cast<u32>(c.utf8.size() + 1);
  EXPECT_EQ(ToUtf8(c.src, kQuery), (Result{SUPT_STATUS_SUCCESS, need, {}}));
  EXPECT_EQ(ToUtf8(c.src, need), (Result{SUPT_STATUS_SUCCESS, need, WithNul(c.utf8)}));
  EXPECT_EQ(ToUtf8(c.src, need + 7), (Result{SUPT_STATUS_SUCCESS, need, WithNul(c.utf8)}));
  // One byte short means that all the characters fit and only the terminator does not, so this
  // catches a converter that forgets to count it. For Empty the capacity becomes 0.
  EXPECT_EQ(ToUtf8(c.src, need - 1), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, need - 1, {}}));
}

// Boundaries holds the last and first values of neighbouring UTF-8 lengths. In Pair, 0xD83D and
// 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes. The names become
// parts of test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ucs2ToUtf8,
    ::testing::Values(
        Ucs2Case{"Empty", {}, SUPT_STATUS_SUCCESS, {}},
        Ucs2Case{"Boundaries", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, SUPT_STATUS_SUCCESS,
                 {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        Ucs2Case{"Pair", {0x41, 0xD83D, 0xDE00}, SUPT_STATUS_SUCCESS, {0x41, 0xF0, 0x9F, 0x98, 0x80}},
        Ucs2Case{"PairEdges", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, SUPT_STATUS_SUCCESS,
                 {0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}},
        Ucs2Case{"LongAscii", Units(40, 'x'), SUPT_STATUS_SUCCESS, Bytes(40, 'x')},
        Ucs2Case{"LoneLow", {0x41, 0xDC00}, SUPT_STATUS_INVALID_DATA, {}},
        Ucs2Case{"HighAtEnd", {0x41, 0x42, 0xD800}, SUPT_STATUS_INVALID_DATA, {}},
        Ucs2Case{"HighThenAscii", {0xD800, 0x41}, SUPT_STATUS_INVALID_DATA, {}},
        Ucs2Case{"HighHigh", {0xDBFF, 0xDBFF, 0xDC00}, SUPT_STATUS_INVALID_DATA, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ucs2ToUtf8, NullArgumentsAndZeroCapacity) {
  const ustring src[] = {0x41, 0};
  char dest[4];
  u32 size = sizeof dest;
  EXPECT_EQ(UCS2StrToUTF8Str(dest, &size, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UCS2StrToUTF8Str(dest, nullptr, src), SUPT_STATUS_INVALID_ARGUMENT);
  // Empty text still needs one byte for its terminator, so capacity 0 is too small rather than a
  // success of size 0.
  EXPECT_EQ(ToUtf8({}, 0), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, 0, {}}));
}

// A short destination is reported at the first character that fails, whatever comes later.
TEST(Ucs2ToUtf8, FirstFailureWins) {
  // 'A' takes the only byte and 'B' finds no room, so the lone surrogate behind it is not reached.
  EXPECT_EQ(ToUtf8({0x41, 0x42, 0xDC00}, 1).status, SUPT_STATUS_BUFFER_TOO_SMALL);
  // Here 'A' leaves one byte free and the surrogate is the first character to fail, although the
  // whole text would not have fitted either.
  EXPECT_EQ(ToUtf8({0x41, 0xDC00, 0x42}, 2).status, SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(ToUtf8({0x41, 0xDC00}, 2).status, SUPT_STATUS_INVALID_DATA);
}

// ---- UTF-8 to ustring ----

struct Utf8Case {
  const char* name;
  Bytes src;
  SUPT_STATUS status;
  Units ucs2;  // without the terminator
};

class Utf8ToUcs2 : public ::testing::TestWithParam<Utf8Case> {};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

TEST_P(Utf8ToUcs2, QueryExactAndOneShort) {
  const Utf8Case& c = GetParam();
  if (c.status != SUPT_STATUS_SUCCESS) {
    EXPECT_EQ(ToUcs2(c.src, kQuery), (Result{c.status, 12345, {}}));
    EXPECT_EQ(ToUcs2(c.src, 64), (Result{c.status, 64, {}}));
    return;
  }
  // Two bytes for each unit and two for the terminator. Supplementary has four units, so need is
  // 10.
  const u32 need = static_cast<u32>(c.ucs2.size() * 2 + 2);
  EXPECT_EQ(ToUcs2(c.src, kQuery), (Result{SUPT_STATUS_SUCCESS, need, {}}));
  EXPECT_EQ(ToUcs2(c.src, need), (Result{SUPT_STATUS_SUCCESS, need, UnitBytes(c.ucs2)}));
  EXPECT_EQ(ToUcs2(c.src, need + 3), (Result{SUPT_STATUS_SUCCESS, need, UnitBytes(c.ucs2)}));
  // The odd capacity leaves one stray byte where the terminator would go, and the next line leaves
  // none. Both must fail alike and keep the size passed in.
  EXPECT_EQ(ToUcs2(c.src, need - 1), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, need - 1, {}}));
  EXPECT_EQ(ToUcs2(c.src, need - 2), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, need - 2, {}}));
}

// Continuation bytes are not checked, only masked: 0xC3 0x41 decodes to (3 << 6) | 1 = 0xC1. The
// bytes 0xC0 0x80 decode to zero and are written as a unit without ending the text, since only a
// zero source byte ends it. In BeyondUnicode the four bytes give 0x110000, one past the last code
// point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUcs2,
    ::testing::Values(
        Utf8Case{"Empty", {}, SUPT_STATUS_SUCCESS, {}},
        Utf8Case{"Boundaries",
                 {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF},
                 SUPT_STATUS_SUCCESS, {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}},
        Utf8Case{"Supplementary", {0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
                 SUPT_STATUS_SUCCESS, {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
        Utf8Case{"EncodedSurrogateKept", {0xED, 0xA0, 0x80}, SUPT_STATUS_SUCCESS, {0xD800}},
        Utf8Case{"UncheckedContinuation", {0xC3, 0x41, 0x42}, SUPT_STATUS_SUCCESS, {0xC1, 0x42}},
        Utf8Case{"OverlongNulIsAUnit", {0x61, 0xC0, 0x80, 0x62}, SUPT_STATUS_SUCCESS,
                 {0x61, 0x00, 0x62}},
        Utf8Case{"LongAscii", Bytes(40, 'y'), SUPT_STATUS_SUCCESS, Units(40, 'y')},
        Utf8Case{"BeyondUnicode", {0x41, 0xF4, 0x90, 0x80, 0x80}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"FiveByte", {0xF8, 0x88, 0x80, 0x80, 0x80}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"CutAtEnd", {0x41, 0xE2, 0x82}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"StrayContinuation", {0x41, 0x80, 0x41}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"LeadFF", {0xFF, 0x41, 0x41, 0x41, 0x41, 0x41}, SUPT_STATUS_INVALID_DATA, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ToUcs2, NullArgumentsAndOddCapacity) {
  ustring dest[4];
  u32 size = sizeof dest;
  EXPECT_EQ(UTF8StrToUCS2Str(dest, &size, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UTF8StrToUCS2Str(dest, nullptr, "a"), SUPT_STATUS_INVALID_ARGUMENT);
  // An odd last byte of capacity holds no unit.
  EXPECT_EQ(ToUcs2({'a'}, 3), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, 3, {}}));
  // Four of the five bytes are used, and the reported size is 4, not the capacity.
  EXPECT_EQ(ToUcs2({'a'}, 5), (Result{SUPT_STATUS_SUCCESS, 4, UnitBytes({'a'})}));
  EXPECT_EQ(ToUcs2({}, 1), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, 1, {}}));
}

TEST(Utf8ToUcs2, FirstFailureWins) {
  const Bytes pairThenBad = {0xF0, 0x9F, 0x98, 0x80, 0xFF};
  // The pair needs four bytes and finds two, so the bad byte after it is not reached. With
  // capacity 6 the pair fits and the bad byte decides.
  EXPECT_EQ(ToUcs2(pairThenBad, 2).status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(ToUcs2(pairThenBad, 6).status, SUPT_STATUS_INVALID_DATA);
  // 'A' fills both bytes and leaves no room at all, yet the answer is invalid data: the next
  // character is decoded before its space is looked for.
  EXPECT_EQ(ToUcs2({0x41, 0xF8, 0x88, 0x80, 0x80, 0x80}, 2).status, SUPT_STATUS_INVALID_DATA);
}

// ---- The block paths against the walk, on random text ----

// Runs of ASCII of every length around the block size, separated by characters of every
// UTF-8 length, by the forms only the lenient decoder takes (overlong, unchecked continuation
// bytes) and, now and then, by malformed bytes.
Bytes RandomUtf8(std::mt19937& rng, bool allowBad) {
  // Draws are percentages: 40 for ASCII runs, 40 for encoded code points, 5 for overlong forms, 5
  // for arbitrary continuation bytes and 10 for stray bytes. Without allowBad the last 10 become
  // code points.
  std::uniform_int_distribution<int> pick(0, 99);
  Bytes out;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < pieces; ++i) {
    const int kind = pick(rng);
    if (kind < 40) {
      const int run = std::uniform_int_distribution<int>(0, 40)(rng);
      // Values run from 1 to 0x7F. Zero is avoided throughout this function because it would cut
      // the text short.
      for (int k = 0; k < run; ++k) out.push_back(static_cast<u8>(1 + rng() % 0x7F));
    } else if (kind < 80 || (kind >= 90 && !allowBad)) {
      static const u32 kCodes[] = {0x80, 0xE9, 0x7FF, 0x800, 0x4E2D, 0xD800, 0xDFFF, 0xFFFF,
                                   0x10000, 0x1F600, 0x10FFFF};
      u32 code = kCodes[rng() % std::size(kCodes)];
      // Draws from 75 up replace the listed code by one from the whole range 1 to 0x10FFFF,
      // surrogates included.
      if (kind >= 75) code = 1 + rng() % 0x10FFFF;
      char buf[8];
      u32 len = sizeof buf;
      UCS4CharToUTF8Chars(buf, &len, code);
      out.insert(out.end(), buf, buf + len);
    } else if (kind < 85) {
      // Overlong: a value below 0x80 (U+0000 too) in 2 to 6 bytes.
      static const u8 kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
      // Selects 2 to 6 bytes; kLeads is indexed by this length, so its first two entries only fill
      // places.
      const u32 len = 2 + rng() % 5;
      const u32 value = rng() % 0x80;
      // The value has seven bits: the low six go into the last byte and the top one into the byte
      // before it, which is the lead itself when there are only two. So 0x41 becomes 0xC1 0x81 in
      // two bytes and 0xE0 0x81 0x81 in three.
      out.push_back(static_cast<u8>(kLeads[len] | (len == 2 ? value >> 6 : 0)));
      for (u32 k = len - 1; k > 0; --k) {
        out.push_back(static_cast<u8>(0x80 | (k == 1 ? value & 0x3F : k == 2 ? value >> 6 : 0)));
      }
    } else if (kind < 90) {
      // A lead byte whose continuation bytes are anything but zero.
      static const u8 kLeads[] = {0xC3, 0xE4, 0xF0, 0xF4};
      // Texts made without allowBad can be rejected too: 0xF4 followed by 0x90 already encodes
      // 0x110000 or more. The tests therefore compare statuses and do not assume success.
      const u8 lead = kLeads[rng() % std::size(kLeads)];
      out.push_back(lead);
      const int more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
      for (int k = 0; k < more; ++k) out.push_back(static_cast<u8>(1 + rng() % 0xFF));
    } else {
      out.push_back(static_cast<u8>(0x80 + rng() % 0x80));  // stray or cut sequence
    }
  }
  return out;
}

Units RandomUnits(std::mt19937& rng, bool allowBad) {
  std::uniform_int_distribution<int> pick(0, 99);
  Units out;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < pieces; ++i) {
    const int kind = pick(rng);
    if (kind < 40) {
      const int run = std::uniform_int_distribution<int>(0, 40)(rng);
      for (int k = 0; k < run; ++k) out.push_back(static_cast<u16>(1 + rng() % 0x7F));
    } else if (kind < 70) {
      // 0xD7FF and 0xE000 are the direct neighbours of the surrogate range, where a range test
      // that is off by one would show.
      static const u16 kUnits[] = {0x80, 0xE9, 0x7FF, 0x800, 0x4E2D, 0xD7FF, 0xE000, 0xFFFF};
      out.push_back(kUnits[rng() % std::size(kUnits)]);
    } else if (kind < 90 || !allowBad) {
      out.push_back(static_cast<u16>(0xD800 + rng() % 0x400));
      out.push_back(static_cast<u16>(0xDC00 + rng() % 0x400));
    } else {
      // Taken from the whole surrogate range, so two such units in a row, or one next to a proper
      // pair, can happen to form a valid pair.
      out.push_back(static_cast<u16>(0xD800 + rng() % 0x800));  // lone surrogate
    }
  }
  return out;
}

// Capacities worth trying for a result of `need` bytes: a query, exact, one and two short,
// nothing, and a random one.
std::vector<u32> Capacities(std::mt19937& rng, u32 need) {
  // Small needs produce repeated values, which only cost time. The guards matter, because 0 - 1
  // would wrap to kQuery and silently turn a short buffer into a query.
  std::vector<u32> caps = {kQuery, need, need + 1, 0, need > 0 ? need - 1 : 0,
                           need > 1 ? need - 2 : 0};
  caps.push_back(static_cast<u32>(rng() % (need + 8)));
  return caps;
}

TEST(BlockPaths, MatchTheWalkOnRandomUtf8) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4000; ++round) {
    // One text in three may hold stray bytes. The others are mostly valid and get converted to the
    // end, instead of stopping at an early error.
    const Bytes bytes = RandomUtf8(rng, round % 3 == 0);
    const std::string src(bytes.begin(), bytes.end());
    const Result walkQuery = Convert(WalkUtf8ToUcs2, src.c_str(), kQuery, 2);
    // The walk reports no size for a text it rejects, so 64 stands in and capacities around it are
    // tried.
    const u32 need = walkQuery.status == SUPT_STATUS_SUCCESS ? walkQuery.size : 64;
    for (u32 cap : Capacities(rng, need)) {
      ASSERT_EQ(Convert(UTF8StrToUCS2Str, src.c_str(), cap, 2), Convert(WalkUtf8ToUcs2, src.c_str(), cap, 2))
          << "round " << round << " capacity " << cap;
    }
  }
}

TEST(BlockPaths, MatchTheWalkOnRandomUnits) {
  std::mt19937 rng(19937);
  for (int round = 0; round < 4000; ++round) {
    Units src = RandomUnits(rng, round % 3 == 0);
    src.push_back(0);
    const Result walkQuery = Convert(WalkUcs2ToUtf8, src.data(), kQuery, 1);
    const u32 need = walkQuery.status == SUPT_STATUS_SUCCESS ? walkQuery.size : 64;
    for (u32 cap : Capacities(rng, need)) {
      ASSERT_EQ(Convert(UCS2StrToUTF8Str, src.data(), cap, 1), Convert(WalkUcs2ToUtf8, src.data(), cap, 1))
          << "round " << round << " capacity " << cap;
    }
  }
}

// ---- The block walks, which take over where the script keeps changing ----

// Weights of the UTF-8 lengths 1 to 4 with which the characters of a text are drawn, each on
// its own, so that the script changes from one character to the next as often as they say.
struct Mix {
  // The entries are percentages and must add up to 100, as DrawCode looks for the chosen length
  // without checking the end of the array.
  int weights[4];
};

const Mix kMixes[] = {{{45, 25, 20, 10}}, {{25, 25, 25, 25}}, {{50, 50, 0, 0}}, {{50, 0, 50, 0}},
                      {{0, 50, 50, 0}},   {{0, 0, 50, 50}},   {{10, 0, 0, 90}}, {{0, 100, 0, 0}},
                      {{0, 0, 100, 0}},   {{33, 0, 33, 34}},  {{85, 5, 5, 5}}};

// With `lenient`, 3-byte draws may be surrogate code points, which only the UTF-8 side takes.
u32 DrawCode(std::mt19937& rng, const Mix& mix, bool lenient) {
  // Subtracts weights until the draw falls within one. With 45/25/20/10 a draw of 72 becomes 27,
  // then 2, which is below 20, so a 3-byte character is chosen. A weight of 0 is always passed
  // over.
  int pick = static_cast<int>(rng() % 100);
  int length = 0;
  while (pick >= mix.weights[length]) pick -= mix.weights[length++];
  switch (length) {
    case 0:
      return rng() % 8 == 0 ? ' ' : 'a' + rng() % 26;
    case 1:
      return 0x80 + rng() % (0x800 - 0x80);
    case 2: {
      const u32 code = 0x800 + rng() % (0x10000 - 0x800);
      // Moves a surrogate down to 0xD000 to 0xD7FF, which keeps it a 3-byte character and so
      // leaves the mix as asked.
      return lenient || code < 0xD800 || code > 0xDFFF ? code : code - 0x800;
    }
    default:
      return 0x10000 + rng() % 0x100000;
  }
}

std::vector<u32> DrawCodes(std::mt19937& rng, const Mix& mix, std::size_t count, bool lenient) {
  std::vector<u32> codes(count);
  for (u32& code : codes) code = DrawCode(rng, mix, lenient);
  return codes;
}

// Runs of 1 to 20 characters of one length each, the lengths drawn by the mix, after a stretch
// whose script keeps changing, so that the block walk meets the runs at every offset.
std::vector<u32> DrawRuns(std::mt19937& rng, const Mix& mix, std::size_t count, bool lenient) {
  // The changing stretch is 100 characters long whatever the count, and the last run may go past
  // the count. Callers that need the real length must take it from the result.
  std::vector<u32> codes = DrawCodes(rng, kMixes[0], 100, lenient);
  while (codes.size() < count) {
    const u32 first = DrawCode(rng, mix, lenient);
    Mix same{};
    // Puts the whole weight on the length of the first character, so the rest of the run draws
    // different characters of that same length.
    same.weights[first < 0x80 ? 0 : first < 0x800 ? 1 : first < 0x10000 ? 2 : 3] = 100;
    codes.push_back(first);
    for (u32 n = rng() % 20; n > 0; --n) codes.push_back(DrawCode(rng, same, lenient));
  }
  return codes;
}

Bytes Utf8Of(const std::vector<u32>& codes) {
  Bytes out;
  for (u32 code : codes) {
    char buf[8];
    u32 len = sizeof buf;
    UCS4CharToUTF8Chars(buf, &len, code);
    out.insert(out.end(), buf, buf + len);
  }
  return out;
}

Units UnitsOf(const std::vector<u32>& codes) {
  Units out;
  for (u32 code : codes) {
    ustring buf[2];
    // Goes in as room for two units and comes back as the one or two written.
    u32 count = 2;
    UCS4CharToUTF16Chars(buf, &count, code);
    out.insert(out.end(), buf, buf + count);
  }
  return out;
}

// The ASSERT inside leaves only this helper, which has to return void for it, so the calling test
// goes on to its next text after a failure.
void ExpectUcs2LikeTheWalk(const Bytes& bytes, std::mt19937& rng, const std::string& what) {
  const std::string src(bytes.begin(), bytes.end());
  const Result query = Convert(WalkUtf8ToUcs2, src.c_str(), kQuery, 2);
  const u32 need = query.status == SUPT_STATUS_SUCCESS ? query.size : 64;
  for (u32 cap : Capacities(rng, need)) {
    ASSERT_EQ(Convert(UTF8StrToUCS2Str, src.c_str(), cap, 2),
              Convert(WalkUtf8ToUcs2, src.c_str(), cap, 2))
        << what << ", capacity " << cap;
  }
}

// Takes the units by value because it appends the terminator to its own copy.
void ExpectUtf8LikeTheWalk(Units units, std::mt19937& rng, const std::string& what) {
  units.push_back(0);
  const Result query = Convert(WalkUcs2ToUtf8, units.data(), kQuery, 1);
  const u32 need = query.status == SUPT_STATUS_SUCCESS ? query.size : 64;
  for (u32 cap : Capacities(rng, need)) {
    ASSERT_EQ(Convert(UCS2StrToUTF8Str, units.data(), cap, 1),
              Convert(WalkUcs2ToUtf8, units.data(), cap, 1))
        << what << ", capacity " << cap;
  }
}

std::string MixName(const Mix& mix) {
  return "mix " + std::to_string(mix.weights[0]) + "/" + std::to_string(mix.weights[1]) + "/" +
         std::to_string(mix.weights[2]) + "/" + std::to_string(mix.weights[3]);
}

// Every mix, drawn character by character or in runs, at lengths below one sample, across
// several chunks, and ending anywhere.
TEST(BlockWalks, MatchTheWalkOnEveryMix) {
  std::mt19937 rng(1503);
  for (const Mix& mix : kMixes) {
    for (std::size_t count : {20u, 90u, 300u, 2500u, 7000u}) {
      for (int round = 0; round < 6; ++round) {
        // Up to 16 extra characters vary where the text ends relative to a block.
        const std::size_t chars = count + rng() % 17;
        const std::vector<u32> codes =
            round % 2 == 0 ? DrawCodes(rng, mix, chars, true) : DrawRuns(rng, mix, chars, true);
        const std::string what = MixName(mix) + ", " + std::to_string(codes.size()) + " chars";
        ExpectUcs2LikeTheWalk(Utf8Of(codes), rng, what);
        std::vector<u32> bmpSafe = codes;
        for (u32& code : bmpSafe) {
          // Surrogate code points would be lone surrogates as units and end the conversion early.
          // 0x4E00 also takes three UTF-8 bytes, so the pattern of lengths survives.
          if (IsSurrogateCode(code)) code = 0x4E00;
        }
        ExpectUtf8LikeTheWalk(UnitsOf(bmpSafe), rng, what);
      }
    }
  }
}

// The forms only the lenient decoder takes, and the malformed ones, put at every place of the
// first blocks of text whose script keeps changing (where the block walk is at work), and the
// text cut at every length, so that a sequence ends short at every block boundary.
TEST(BlockWalks, OddAndMalformedUtf8AtEveryPlace) {
  // No entry contains a zero byte, so the text behind an insert stays part of the input.
  const Bytes kInserts[] = {
      {0x80},                                // stray continuation byte
      {0xBF, 0x41},                          //
      {0xC0, 0x80},                          // overlong NUL
      {0xC1, 0xBF},                          // overlong 2-byte
      {0xE0, 0x80, 0xAF},                    // overlong 3-byte
      {0xF0, 0x80, 0x80, 0x80},              // overlong 4-byte: one unit, not a pair
      {0xF0, 0x8F, 0xBF, 0xBF},              // overlong U+FFFF
      {0xED, 0xA0, 0x80},                    // surrogate code point
      {0xED, 0xBF, 0xBF},                    //
      {0xC3, 0x41},                          // continuation byte of another form
      {0xE4, 0xFF, 0x01},                    //
      {0xF0, 0x9F, 0x41, 0xC3},              //
      {0xF4, 0x90, 0x80, 0x80},              // beyond U+10FFFF
      {0xF5, 0x80, 0x80, 0x80},              //
      {0xF7, 0xBF, 0xBF, 0xBF},              //
      {0xF8, 0x88, 0x80, 0x80, 0x80},        // 5-byte form beyond U+10FFFF
      {0xF8, 0x80, 0x80, 0x80, 0x81},        // 5-byte overlong of U+0001
      {0xFC, 0x80, 0x80, 0x80, 0x80, 0xBF},  // 6-byte overlong
      {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF},  // 6-byte beyond
      {0xFE},
      {0xFF},
  };
  std::mt19937 rng(42);
  // 400 characters are at least 400 bytes. The insert places below 200, the cuts up to 400 and the
  // overwritten bytes, which end at index 338 at the latest, all rely on this.
  const Bytes text = Utf8Of(DrawCodes(rng, kMixes[0], 400, true));
  for (const Bytes& insert : kInserts) {
    // Places are byte offsets, so an insert can also land inside a multi-byte character and split
    // it.
    for (std::size_t at = 0; at < 200; ++at) {
      Bytes bytes = text;
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
      ExpectUcs2LikeTheWalk(bytes, rng, "insert " + std::to_string(insert[0]) + " at " +
                                            std::to_string(at));
    }
  }
  for (std::size_t length = 0; length <= 400; ++length) {
    ExpectUcs2LikeTheWalk(Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length)),
                          rng, "cut at " + std::to_string(length));
  }
  for (int round = 0; round < 300; ++round) {
    Bytes bytes = text;
    const std::size_t at = rng() % 300;
    const std::size_t count = 1 + rng() % 40;
    for (std::size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<u8>(1 + rng() % 255);
    ExpectUcs2LikeTheWalk(bytes, rng, "random bytes at " + std::to_string(at));
  }
}

TEST(BlockWalks, LoneSurrogatesAtEveryPlace) {
  const Units kInserts[] = {{0xD800},         {0xDBFF, 0x41},         {0xDC00},
                            {0xDFFF, 0xD800}, {0xD83D, 0xD83D, 0xDE00}, {0x41, 0xDE00}};
  std::mt19937 rng(7);
  // Drawn without surrogates, so that an insert or a split pair is the first thing that can fail.
  // The 300 characters give at least 300 units, enough for the places below 120.
  const Units text = UnitsOf(DrawCodes(rng, kMixes[0], 300, false));
  for (const Units& insert : kInserts) {
    for (std::size_t at = 0; at < 120; ++at) {
      Units units = text;
      units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
      ExpectUtf8LikeTheWalk(units, rng, "insert at " + std::to_string(at));
    }
  }
  // Cut anywhere, a pair split at the end included.
  for (std::size_t length = 0; length <= text.size(); ++length) {
    ExpectUtf8LikeTheWalk(Units(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length)),
                          rng, "cut at " + std::to_string(length));
  }
}

// Every capacity from none to beyond the need, where the rounds of the block walk end early.
TEST(BlockWalks, EveryCapacity) {
  std::mt19937 rng(99);
  for (const Mix& mix : {kMixes[0], kMixes[1], kMixes[4]}) {
    // The same codes feed both directions, so surrogates are left out to keep the text valid as
    // units.
    const std::vector<u32> codes = DrawCodes(rng, mix, 200, false);
    const std::string src = [&] {
      const Bytes b = Utf8Of(codes);
      return std::string(b.begin(), b.end());
    }();
    Units units = UnitsOf(codes);
    units.push_back(0);
    // Counts bytes in spite of the units in its name, so the loop also tries the odd capacities.
    const u32 unitNeed = Convert(WalkUtf8ToUcs2, src.c_str(), kQuery, 2).size;
    for (u32 cap = 0; cap <= unitNeed + 8; ++cap) {
      ASSERT_EQ(Convert(UTF8StrToUCS2Str, src.c_str(), cap, 2),
                Convert(WalkUtf8ToUcs2, src.c_str(), cap, 2))
          << MixName(mix) << ", capacity " << cap;
    }
    const u32 byteNeed = Convert(WalkUcs2ToUtf8, units.data(), kQuery, 1).size;
    for (u32 cap = 0; cap <= byteNeed + 8; ++cap) {
      ASSERT_EQ(Convert(UCS2StrToUTF8Str, units.data(), cap, 1),
                Convert(WalkUcs2ToUtf8, units.data(), cap, 1))
          << MixName(mix) << ", capacity " << cap;
    }
  }
}

// Blocks at every alignment of source and destination.
TEST(BlockPaths, EveryAlignment) {
  std::string ascii(100, 'q');
  // Printable characters that change with the position, so a block copied to the wrong place shows
  // in the final comparison, which a row of equal letters would hide.
  for (std::size_t i = 0; i < ascii.size(); ++i) ascii[i] = static_cast<char>('!' + i % 90);
  std::vector<char> srcBuf(ascii.size() + 16);
  std::vector<u16> unitBuf(ascii.size() + 16);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    char* src = srcBuf.data() + shift;
    std::memcpy(src, ascii.c_str(), ascii.size() + 1);
    std::vector<u8> out(2 * ascii.size() + 20);
    u32 size = static_cast<u32>(out.size() - 4);
    // The destination moves by whole units, 0 or 2 bytes, while the source moves by single bytes
    // from 0 to 7. The 4 bytes held back from size cover the moved start.
    ASSERT_EQ(UTF8StrToUCS2Str(reinterpret_cast<ustring*>(out.data() + 2 * (shift % 2)), &size, src),
              SUPT_STATUS_SUCCESS);
    ASSERT_EQ(size, 2 * ascii.size() + 2);
    u16* units = unitBuf.data() + shift;
    std::memcpy(units, out.data() + 2 * (shift % 2), size);
    // The 'z' filling makes a missing terminator visible: the string read back would continue with
    // extra letters.
    std::string back(ascii.size() + 8, 'z');
    u32 backSize = static_cast<u32>(back.size());
    ASSERT_EQ(UCS2StrToUTF8Str(back.data() + shift % 3, &backSize, units), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(std::string(back.data() + shift % 3), ascii) << "shift " << shift;
  }
}

// ---- Sizes beyond a u32 ----

// A read-only text of `count` copies of a 1 MiB pattern followed by a zero, mapped from one
// memory file so that it costs 1 MiB however long it is.
class HugeText {
 public:
  HugeText(const void* pattern, std::size_t patternBytes, std::size_t totalBytes) {
    constexpr std::size_t kChunk = 1 << 20;
    // Adds at least one whole chunk beyond totalBytes, so the terminator has mapped memory to go
    // into. For 2^31 bytes this gives 2050 chunks.
    const std::size_t chunks = (totalBytes + kChunk) / kChunk + 1;
    fd_ = memfd_create("pyxcfl-huge-text", 0);
    // Each failure in the constructor leaves base_ null, which is how a test learns that the text
    // could not be set up.
    if (fd_ < 0 || ftruncate(fd_, kChunk) != 0) return;
    std::vector<u8> chunk(kChunk);
    // patternBytes must divide the chunk size. Otherwise the last copy would run past the chunk
    // and the pattern would break where two chunks meet.
    for (std::size_t i = 0; i < kChunk; i += patternBytes) std::memcpy(&chunk[i], pattern, patternBytes);
    if (pwrite(fd_, chunk.data(), kChunk, 0) != static_cast<ssize_t>(kChunk)) return;
    length_ = chunks * kChunk;
    // Reserves the full range first without access or backing, so that the fixed mappings below
    // replace only addresses this object owns.
    void* area = mmap(nullptr, length_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return;
    base_ = static_cast<u8*>(area);
    for (std::size_t i = 0; i < chunks; ++i) {
      // Each chunk maps the same file from offset 0, so reading them shares one set of pages. The
      // mapping is private, which keeps the terminator written later out of the other chunks.
      if (mmap(base_ + i * kChunk, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd_, 0) ==
          MAP_FAILED) {
        Release();
        return;
      }
    }
    // Clears a whole pattern's worth of bytes, which makes the terminator one full unit for u16
    // text.
    std::memset(base_ + totalBytes, 0, patternBytes);  // copy-on-write of one page only
  }
  ~HugeText() { Release(); }
  const u8* data() const { return base_; }

 private:
  // Can run twice, from a failed constructor and then from the destructor, so it resets both
  // handles to make the second call do nothing.
  void Release() {
    if (base_ != nullptr) munmap(base_, length_);
    base_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  u8* base_ = nullptr;
  std::size_t length_ = 0;
};

TEST(HugeSizes, QueryBeyondU32IsBadSize) {
  if constexpr (sizeof(void*) < 8) {
    GTEST_SKIP() << "needs more address space than a 32-bit process has";
  }
  {
    const char a = 'a';
    HugeText text(&a, 1, std::size_t{1} << 31);  // needs 2^32 + 2 bytes as ustring
    ASSERT_NE(text.data(), nullptr);
    // A mark that must survive, showing that a size too large for a u32 is reported by status
    // alone and not stored cut down.
    u32 size = 7;
    EXPECT_EQ(UTF8StrToUCS2Str(nullptr, &size, reinterpret_cast<const char*>(text.data())),
              SUPT_STATUS_BAD_SIZE);
    EXPECT_EQ(size, 7u);
  }
  {
    const u16 han = 0x4E2D;  // three bytes each as UTF-8
    // One more than a third of 2^32: 1431655766 units take 4294967298 bytes as UTF-8, which passes
    // the u32 limit even before the terminator is added.
    const u64 units = (u64{1} << 32) / 3 + 1;
    HugeText text(&han, 2, static_cast<std::size_t>(units * 2));
    ASSERT_NE(text.data(), nullptr);
    u32 size = 7;
    EXPECT_EQ(UCS2StrToUTF8Str(nullptr, &size, reinterpret_cast<const ustring*>(text.data())),
              SUPT_STATUS_BAD_SIZE);
    EXPECT_EQ(size, 7u);
  }
}

}  // namespace

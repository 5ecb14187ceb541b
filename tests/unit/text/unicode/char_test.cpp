/*
 * Checks the conversion of single characters between UTF-8, UTF-16 and 32-bit codes. Tables of
 * cases drive parameterised tests; the encoding tests also feed their output to the matching
 * decoder, so both directions must agree. UTF-8 sizes count bytes and UTF-16 sizes count units,
 * and neither encoder adds a terminator, so the tests add one before decoding. The UTF-8 side
 * accepts codes up to 0x7FFFFFFF and surrogates, while the UTF-16 decoder refuses an unpaired
 * surrogate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pyxcfl/unicode.h"

namespace {

struct Utf8Case {
  const char* name;
  std::vector<u8> bytes;  // a zero byte is appended
  SUPT_STATUS status;
  u32 code;
  // Not compared for failing cases, where the count has to keep its old value.
  u32 used;
};

class Utf8Decode : public ::testing::TestWithParam<Utf8Case> {};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

TEST_P(Utf8Decode, CodeLengthAndStatus) {
  const Utf8Case& c = GetParam();
  std::vector<u8> text = c.bytes;
  text.push_back(0);
  // Both start with values no case expects, so an output that was never written can be told from a
  // written 0.
  u32 code = 0xDEADBEEF;
  u32 used = 99;
  ASSERT_EQ(UTF8CharsToUCS4Char(&code, reinterpret_cast<const char*>(text.data()), &used),
            c.status);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(used, c.status == SUPT_STATUS_SUCCESS ? c.used : 99u) << "count written on failure";
}

constexpr SUPT_STATUS kOk = SUPT_STATUS_SUCCESS;
constexpr SUPT_STATUS kBad = SUPT_STATUS_INVALID_DATA;

// A lead byte gives the length and the high bits, and six bits come from each following byte: C2
// 80 is (2 << 6) + 0 = 0x80. With C3 41 the second byte is only masked, giving (3 << 6) + 1 =
// 0xC1. A zero byte inside a sequence is what reveals a cut, so input must be terminated.
// OverlongNul also yields code 0 but uses 2 bytes, where the real terminator uses 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(
        Utf8Case{"Terminator", {}, kOk, 0, 1}, Utf8Case{"Ascii", {0x41}, kOk, 0x41, 1},
        Utf8Case{"LastAscii", {0x7F}, kOk, 0x7F, 1},
        Utf8Case{"FirstTwoByte", {0xC2, 0x80}, kOk, 0x80, 2},
        Utf8Case{"LastTwoByte", {0xDF, 0xBF}, kOk, 0x7FF, 2},
        Utf8Case{"FirstThreeByte", {0xE0, 0xA0, 0x80}, kOk, 0x800, 3},
        Utf8Case{"LastThreeByte", {0xEF, 0xBF, 0xBF}, kOk, 0xFFFF, 3},
        Utf8Case{"FirstFourByte", {0xF0, 0x90, 0x80, 0x80}, kOk, 0x10000, 4},
        Utf8Case{"LastUnicode", {0xF4, 0x8F, 0xBF, 0xBF}, kOk, 0x10FFFF, 4},
        Utf8Case{"BeyondUnicode", {0xF4, 0x90, 0x80, 0x80}, kOk, 0x110000, 4},
        Utf8Case{"FiveByte", {0xF8, 0x88, 0x80, 0x80, 0x80}, kOk, 0x200000, 5},
        Utf8Case{"SixByteMax", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, kOk, 0x7FFFFFFF, 6},
        // Lenient on purpose: continuation bytes unchecked, overlongs and surrogates pass.
        Utf8Case{"UncheckedContinuation", {0xC3, 0x41}, kOk, 0xC1, 2},
        Utf8Case{"OverlongSlash", {0xC0, 0xAF}, kOk, 0x2F, 2},
        Utf8Case{"OverlongNul", {0xC0, 0x80}, kOk, 0, 2},
        Utf8Case{"OverlongThreeByte", {0xE0, 0x80, 0xAF}, kOk, 0x2F, 3},
        Utf8Case{"HighSurrogate", {0xED, 0xA0, 0x80}, kOk, 0xD800, 3},
        Utf8Case{"LowSurrogate", {0xED, 0xBF, 0xBF}, kOk, 0xDFFF, 3},
        Utf8Case{"TrailingBytesIgnored", {0xC3, 0xA9, 0x80}, kOk, 0xE9, 2},
        // Failures: the code reads 0 and no count is written.
        Utf8Case{"CutAfterLead", {0xC3}, kBad, 0, 0},
        Utf8Case{"CutThreeByte", {0xE2, 0x82}, kBad, 0, 0},
        Utf8Case{"CutFourByte", {0xF0, 0x9F, 0x98}, kBad, 0, 0},
        Utf8Case{"CutSixByte", {0xFC, 0x80, 0x80, 0x80, 0x80}, kBad, 0, 0},
        Utf8Case{"LoneContinuation", {0x80}, kBad, 0, 0},
        Utf8Case{"ContinuationRun", {0xBF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, kBad, 0, 0},
        Utf8Case{"LeadFE", {0xFE, 0x80, 0x80, 0x80, 0x80, 0x80}, kBad, 0, 0},
        Utf8Case{"LeadFF", {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80}, kBad, 0, 0},
        Utf8Case{"LeadFEAlone", {0xFE}, kBad, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// All three pointers are required; there is no way to leave out the byte count.
TEST(Utf8Decode, NullPointers) {
  u32 code = 0;
  u32 used = 0;
  EXPECT_EQ(UTF8CharsToUCS4Char(nullptr, "a", &used), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UTF8CharsToUCS4Char(&code, nullptr, &used), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UTF8CharsToUCS4Char(&code, "a", nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

// One code with its form in both encodings. An empty form means the encoder must refuse the code,
// so codes above 0x10FFFF can have a UTF-8 form and no UTF-16 one.
struct EncodeCase {
  u32 code;
  std::vector<u8> utf8;     // empty: INVALID_DATA
  std::vector<u16> utf16;   // empty: INVALID_DATA
};

class Encode : public ::testing::TestWithParam<EncodeCase> {};

// Labels a failing case by its code in hexadecimal, the form the table uses.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << "U+" << std::hex << c.code; }

// Every encoder boundary, with room exact, one short, and as a size query.
TEST_P(Encode, Utf8) {
  const EncodeCase& c = GetParam();
  char out[8] = {};
  u32 size = sizeof out;
  // The code is judged even when there is no destination, and a refusal leaves the size as it was.
  if (c.utf8.empty()) {
    EXPECT_EQ(UCS4CharToUTF8Chars(out, &size, c.code), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(UCS4CharToUTF8Chars(nullptr, &size, c.code), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(size, sizeof out);
    return;
  }
  const u32 need = static_cast<u32>(c.utf8.size());
  // With a null destination the incoming size does not matter: 0 still succeeds and is replaced by
  // the need.
  size = 0;
  ASSERT_EQ(UCS4CharToUTF8Chars(nullptr, &size, c.code), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  // For one-byte codes this is 0, so a real destination with size 0 counts as too small and not as
  // a size query. The failure does not report the need; a caller has to query for it.
  size = need - 1;
  EXPECT_EQ(UCS4CharToUTF8Chars(out, &size, c.code), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, need - 1);
  // Fills the buffer with a byte that would betray a write past the end. The longest form is 6
  // bytes, so out[need] stays within the 8.
  std::fill(std::begin(out), std::end(out), '\x55');
  size = need;
  ASSERT_EQ(UCS4CharToUTF8Chars(out, &size, c.code), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  EXPECT_EQ(std::vector<u8>(out, out + need), c.utf8);
  EXPECT_EQ(out[need], '\x55') << "no terminator is written";

  // And back again.
  u32 code = 0;
  u32 used = 0;
  // Replaces the marker with a terminator, since the decoder reads zero-terminated text.
  out[need] = 0;
  ASSERT_EQ(UTF8CharsToUCS4Char(&code, out, &used), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(used, need);
}

TEST_P(Encode, Utf16) {
  const EncodeCase& c = GetParam();
  // A pair and the zero added later take three units, so four are enough.
  ustring out[4] = {};
  u32 count = 4;
  if (c.utf16.empty()) {
    EXPECT_EQ(UCS4CharToUTF16Chars(out, &count, c.code), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(UCS4CharToUTF16Chars(nullptr, &count, c.code), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(count, 4u);
    return;
  }
  // Counts units, not bytes: 1 up to 0xFFFF and 2 for a surrogate pair.
  const u32 need = static_cast<u32>(c.utf16.size());
  count = 0;
  ASSERT_EQ(UCS4CharToUTF16Chars(nullptr, &count, c.code), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(count, need);
  count = need - 1;
  EXPECT_EQ(UCS4CharToUTF16Chars(out, &count, c.code), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, need - 1);
  count = need;
  ASSERT_EQ(UCS4CharToUTF16Chars(out, &count, c.code), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(count, need);
  EXPECT_EQ(std::vector<u16>(out, out + need), c.utf16);

  u32 code = 0;
  // The zero gives the decoder a defined unit to look at after a high surrogate. A lone 0xD800 is
  // rejected because of it and not because of whatever the buffer held.
  out[need] = 0;
  // The encoder writes a surrogate code as a single unit, but the decoder does not take it back as
  // a character. It still stores the unit, which is why the code is compared in both cases.
  const bool lone = c.code >= 0xD800 && c.code <= 0xDFFF;
  EXPECT_EQ(UTF16CharsToUCS4Char(&code, out), lone ? SUPT_STATUS_INVALID_DATA : SUPT_STATUS_SUCCESS);
  EXPECT_EQ(code, c.code);
}

// The codes sit at both sides of the length changes: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000, and on to six bytes at 0x4000000. For a pair, 0x1F600 - 0x10000 = 0xF600; its upper ten
// bits are 0x3D and its lower ten 0x200, giving D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Encode,
    ::testing::Values(
        EncodeCase{0x01, {0x01}, {0x0001}}, EncodeCase{0x7F, {0x7F}, {0x007F}},
        EncodeCase{0x80, {0xC2, 0x80}, {0x0080}}, EncodeCase{0x7FF, {0xDF, 0xBF}, {0x07FF}},
        EncodeCase{0x800, {0xE0, 0xA0, 0x80}, {0x0800}},
        EncodeCase{0xD7FF, {0xED, 0x9F, 0xBF}, {0xD7FF}},
        EncodeCase{0xD800, {0xED, 0xA0, 0x80}, {0xD800}},
        EncodeCase{0xDBFF, {0xED, 0xAF, 0xBF}, {0xDBFF}},
        EncodeCase{0xDC00, {0xED, 0xB0, 0x80}, {0xDC00}},
        EncodeCase{0xDFFF, {0xED, 0xBF, 0xBF}, {0xDFFF}},
        EncodeCase{0xFFFF, {0xEF, 0xBF, 0xBF}, {0xFFFF}},
        EncodeCase{0x10000, {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}},
        EncodeCase{0x1F600, {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
        EncodeCase{0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},
        EncodeCase{0x110000, {0xF4, 0x90, 0x80, 0x80}, {}},
        EncodeCase{0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}, {}},
        EncodeCase{0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}, {}},
        EncodeCase{0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}, {}},
        EncodeCase{0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, {}},
        EncodeCase{0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, {}},
        EncodeCase{0x80000000, {}, {}}, EncodeCase{0xFFFFFFFF, {}, {}}),
    [](const auto& info) {
      // The longest name is U and eight hexadecimal digits, such as UFFFFFFFF, so 16 characters
      // leave room.
      char name[16];
      std::snprintf(name, sizeof name, "U%X", info.param.code);
      return std::string(name);
    });

// Code 0 is encoded like other characters, with one byte or unit of room being enough, and does
// not come out as empty output.
TEST(Encode, ZeroIsOneByteOrUnit) {
  char byte = 'x';
  u32 size = 1;
  ASSERT_EQ(UCS4CharToUTF8Chars(&byte, &size, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(byte, 0);
  ustring unit = 1;
  u32 count = 1;
  ASSERT_EQ(UCS4CharToUTF16Chars(&unit, &count, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(count, 1u);
}

// Unlike the destination, the size pointer may not be null, even for a code that fits.
TEST(Encode, NullSizePointers) {
  char out[8];
  ustring units[2];
  EXPECT_EQ(UCS4CharToUTF8Chars(out, nullptr, 'a'), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UCS4CharToUTF16Chars(units, nullptr, 'a'), SUPT_STATUS_INVALID_ARGUMENT);
}

struct Utf16Case {
  const char* name;
  std::vector<u16> units;  // a zero unit is appended
  SUPT_STATUS status;
  // Also checked for failures, where it is the first unit unchanged. The UTF-8 decoder differs
  // here: it stores 0.
  u32 code;
};

class Utf16Decode : public ::testing::TestWithParam<Utf16Case> {};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

TEST_P(Utf16Decode, CodeAndStatus) {
  const Utf16Case& c = GetParam();
  std::vector<u16> text = c.units;
  text.push_back(0);
  // No case expects this value, so it shows whether the decoder wrote a code at all.
  u32 code = 0xDEADBEEF;
  EXPECT_EQ(UTF16CharsToUCS4Char(&code, text.data()), c.status);
  EXPECT_EQ(code, c.code);
}

// A pair combines as 0x10000 plus ten bits from each unit, so DBFF DFFF gives 0x10000 + (0x3FF <<
// 10) + 0x3FF = 0x10FFFF. BeforeSurrogates shows that a unit below the surrogates stands alone,
// whatever follows it. The failing cases cover a high surrogate without a low one after it, and a
// low one in first place.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Decode,
    ::testing::Values(Utf16Case{"Terminator", {}, kOk, 0}, Utf16Case{"Ascii", {0x41}, kOk, 0x41},
                      Utf16Case{"BeforeSurrogates", {0xD7FF, 0xDC00}, kOk, 0xD7FF},
                      Utf16Case{"AfterSurrogates", {0xE000}, kOk, 0xE000},
                      Utf16Case{"LastBmp", {0xFFFF}, kOk, 0xFFFF},
                      Utf16Case{"FirstPair", {0xD800, 0xDC00}, kOk, 0x10000},
                      Utf16Case{"Emoji", {0xD83D, 0xDE00}, kOk, 0x1F600},
                      Utf16Case{"LastPair", {0xDBFF, 0xDFFF}, kOk, 0x10FFFF},
                      Utf16Case{"HighAtEnd", {0xD800}, kBad, 0xD800},
                      Utf16Case{"HighThenAscii", {0xDBFF, 0x41}, kBad, 0xDBFF},
                      Utf16Case{"HighThenHigh", {0xD800, 0xD800}, kBad, 0xD800},
                      Utf16Case{"LowFirst", {0xDC00, 0xD800}, kBad, 0xDC00},
                      Utf16Case{"LastLow", {0xDFFF}, kBad, 0xDFFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16Decode, NullPointers) {
  const ustring text[] = {0x41, 0};
  u32 code = 0;
  EXPECT_EQ(UTF16CharsToUCS4Char(nullptr, text), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UTF16CharsToUCS4Char(&code, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

}  // namespace

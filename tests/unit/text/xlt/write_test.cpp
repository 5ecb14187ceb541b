// Typed values to text: every type code and flag, the capacities each code demands, the sizes
// reported and the statuses of bad input.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "pyxcfl/xlt.h"
#include "support/time_zone.h"
#include "test_support.h"

namespace {

using xlt_test::Bytes;
using xlt_test::BytesOf;
using xlt_test::Ucs2BytesOf;
using xlt_test::Word;
using xlt_test::kBadParameter;
using xlt_test::kFailure;
using xlt_test::kOk;
using xlt_test::kTooSmall;

// Write never allocates this many bytes; it turns the marker into a null text with a size of 0.
// UINT32_MAX therefore cannot stand for a real capacity in a table row.
constexpr u32 kQuery = UINT32_MAX;  // capacity marker: call with a null text
// Preset where a call must not touch the size, so that even storing 0 or a plausible length would
// show.
constexpr u32 kSizeSentinel = 0xC0FFEEu;

// The flags occupy the second byte of the type word and the code the low byte, which is why Word
// can join the two with a plain OR.
constexpr u32 kBin = XLT_FORMAT_BINARY;
constexpr u32 kOct = XLT_FORMAT_OCTAL;
constexpr u32 kDec = XLT_FORMAT_DECIMAL;
constexpr u32 kHex = XLT_FORMAT_HEX;

// What one call left behind. The size is kept after a failure too, because for kTooSmall it
// carries the capacity the caller must provide.
struct Written {
  s32 status;
  u32 size;
  std::string text;  // up to the first NUL, when the call succeeded
};

// Calls the writer with a text buffer of exactly the capacity on the heap, so that a write past
// it is caught by the sanitizers; kQuery passes a null text with a size of 0.
Written Write(u32 typeWord, const Bytes& value, u32 capacity, std::optional<u32> valueSize = {}) {
  // The value lives in an aligned buffer of its own, so that an empty one is not a null pointer.
  std::vector<u64> valueStore(value.size() / 8 + 1);
  // The guard is needed because data() of an empty vector may be null, and memcpy must not be
  // given a null pointer even for zero bytes.
  if (!value.empty()) std::memcpy(valueStore.data(), value.data(), value.size());
  const u32 passedValueSize = valueSize.value_or(static_cast<u32>(value.size()));
  // The '#' filling makes a missing terminator visible: "true" written without its NUL into 5
  // bytes would come back as "true#". A zeroed buffer would hide that.
  std::vector<char> text(capacity == kQuery ? 0 : capacity, '#');
  // The size works both ways: it passes the capacity in, and the call overwrites it with the
  // text's size or the size needed.
  u32 size = capacity == kQuery ? 0 : capacity;
  Written w{};
  w.status = XLTTypeValueToUTF8(valueStore.data(), passedValueSize,
                                capacity == kQuery ? nullptr : text.data(), &size, typeWord);
  w.size = size;
  // strnlen stops at the end of the buffer, so a text without a NUL fails a comparison instead of
  // being read past its end. After a failure the text stays empty, whatever the buffer holds.
  if (w.status == kOk) w.text.assign(text.data(), strnlen(text.data(), text.size()));
  return w;
}

// One call and its expected outcome. On success, size is the text's length plus its NUL; for
// kTooSmall it is mostly the capacity needed, and for other failures the size passed in. The text
// is compared only when kOk is expected, so failing rows leave it empty.
struct WriteCase {
  const char* what;
  u32 typeWord;
  Bytes value;
  u32 capacity;
  s32 status;
  u32 size;
  std::string text;
};

// Uses EXPECT and not ASSERT, so that one wrong row does not hide the results of the rows after
// it.
void RunWriteCases(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    // The type word is printed in hex to show code and flag as separate bytes; std::dec must
    // follow, or the capacity would be printed in hex as well.
    SCOPED_TRACE(testing::Message() << c.what << " (type word 0x" << std::hex << c.typeWord
                                    << std::dec << ", capacity " << c.capacity << ")");
    const Written w = Write(c.typeWord, c.value, c.capacity);
    EXPECT_EQ(w.status, c.status);
    EXPECT_EQ(w.size, c.size);
    if (c.status == kOk) {
      EXPECT_EQ(w.text, c.text);
      // Ties the reported size to the text actually produced, independently of the number typed in
      // the row: "true" has 4 characters, so the size must be 5.
      EXPECT_EQ(w.size, w.text.size() + 1);
    }
  }
}

// ---- Fixed-size codes ----

TEST(XltWrite, Booln) {
  // The capacity demanded follows the value: 5 for "true", 6 for "false". A value counts as true
  // only when the whole of it equals 1; 0x0101 has a low byte of 1 and would pass if just that
  // byte were compared.
  RunWriteCases({
      {"TRUE", Word(XLT_TYPE_BOOLN), BytesOf<booln>(1), 5, kOk, 5, "true"},
      {"TRUE, one short", Word(XLT_TYPE_BOOLN), BytesOf<booln>(1), 4, kTooSmall, 5, ""},
      {"FALSE", Word(XLT_TYPE_BOOLN), BytesOf<booln>(0), 6, kOk, 6, "false"},
      {"FALSE, one short", Word(XLT_TYPE_BOOLN), BytesOf<booln>(0), 5, kTooSmall, 6, ""},
      {"2 is not TRUE", Word(XLT_TYPE_BOOLN), BytesOf<booln>(2), 6, kOk, 6, "false"},
      {"0x0101 is not TRUE", Word(XLT_TYPE_BOOLN), BytesOf<booln>(0x0101), 64, kOk, 6, "false"},
      {"flag ignored", Word(XLT_TYPE_BOOLN, kHex), BytesOf<booln>(1), 5, kOk, 5, "true"},
      {"query TRUE", Word(XLT_TYPE_BOOLN), BytesOf<booln>(1), kQuery, kTooSmall, 5, ""},
      {"query FALSE", Word(XLT_TYPE_BOOLN), BytesOf<booln>(0), kQuery, kTooSmall, 6, ""},
  });
}

// The capacity is demanded by code and flag before the text's length matters: 33 for binary (32
// digits and the NUL), 17 otherwise. So "-1" is refused in 16 bytes although it takes 3, and on
// success the size drops to 3. Octal, hex and binary show the value sign-extended to 32 bits: S8
// -128 becomes 0xFFFFFF80, which is 37777777600 in octal.
TEST(XltWrite, SignedSmallIntegers) {
  RunWriteCases({
      {"S8 -1", Word(XLT_TYPE_S8), BytesOf<int8_t>(-1), 17, kOk, 3, "-1"},
      {"S8 -1, one short", Word(XLT_TYPE_S8), BytesOf<int8_t>(-1), 16, kTooSmall, 17, ""},
      {"S8 -1 hex", Word(XLT_TYPE_S8, kHex), BytesOf<int8_t>(-1), 17, kOk, 11, "0xffffffff"},
      {"S8 -1 binary", Word(XLT_TYPE_S8, kBin), BytesOf<int8_t>(-1), 33, kOk, 33,
       std::string(32, '1')},
      {"S8 binary, one short", Word(XLT_TYPE_S8, kBin), BytesOf<int8_t>(1), 32, kTooSmall, 33,
       ""},
      {"S8 -128 octal", Word(XLT_TYPE_S8, kOct), BytesOf<int8_t>(-128), 17, kOk, 12,
       "37777777600"},
      {"S8 127 decimal", Word(XLT_TYPE_S8, kDec), BytesOf<int8_t>(127), 17, kOk, 4, "127"},
      {"S8 0 hex has no prefix", Word(XLT_TYPE_S8, kHex), BytesOf<int8_t>(0), 17, kOk, 2, "0"},
      {"S8 5 binary", Word(XLT_TYPE_S8, kBin), BytesOf<int8_t>(5), 33, kOk, 4, "101"},
      {"S8 unknown flag is decimal", Word(XLT_TYPE_S8, 0x500), BytesOf<int8_t>(-7), 17, kOk, 3,
       "-7"},
      {"S8 flag 0xFF00 is decimal", Word(XLT_TYPE_S8, 0xFF00), BytesOf<int8_t>(9), 17, kOk, 2,
       "9"},
      {"S16 -32768", Word(XLT_TYPE_S16), BytesOf<int16_t>(-32768), 17, kOk, 7, "-32768"},
      {"S16 0x7FFF hex", Word(XLT_TYPE_S16, kHex), BytesOf<int16_t>(0x7FFF), 17, kOk, 7,
       "0x7fff"},
      {"S16 one short", Word(XLT_TYPE_S16), BytesOf<int16_t>(1), 16, kTooSmall, 17, ""},
      {"S32 min", Word(XLT_TYPE_S32), BytesOf<s32>(INT32_MIN), 17, kOk, 12, "-2147483648"},
      {"S32 -1 octal", Word(XLT_TYPE_S32, kOct), BytesOf<s32>(-1), 17, kOk, 12, "37777777777"},
      {"S32 min binary", Word(XLT_TYPE_S32, kBin), BytesOf<s32>(INT32_MIN), 33, kOk, 33,
       "1" + std::string(31, '0')},
      {"S32 one short", Word(XLT_TYPE_S32), BytesOf<s32>(1), 16, kTooSmall, 17, ""},
      {"S32 query", Word(XLT_TYPE_S32), BytesOf<s32>(1), kQuery, kTooSmall, 17, ""},
      {"S32 query binary", Word(XLT_TYPE_S32, kBin), BytesOf<s32>(1), kQuery, kTooSmall, 33,
       ""},
  });
}

// Unsigned values are zero-extended, so U8 255 is 0xff and not 0xffffffff. The minimum is 16 here,
// one less than for the signed codes, but still 33 for binary. Binary has no leading zeros: 0x80
// needs all 8 digits, while 0 yields no digit at all and leaves just the NUL, size 1.
TEST(XltWrite, UnsignedSmallIntegers) {
  RunWriteCases({
      {"U8 5 in 15 bytes", Word(XLT_TYPE_U8), BytesOf<u8>(5), 15, kTooSmall, 16, ""},
      {"U8 5 in 16 bytes", Word(XLT_TYPE_U8), BytesOf<u8>(5), 16, kOk, 2, "5"},
      {"U8 255 hex", Word(XLT_TYPE_U8, kHex), BytesOf<u8>(255), 16, kOk, 5, "0xff"},
      {"U8 255 octal", Word(XLT_TYPE_U8, kOct), BytesOf<u8>(255), 16, kOk, 4, "377"},
      {"U8 binary is 8 digits", Word(XLT_TYPE_U8, kBin), BytesOf<u8>(0x80), 33, kOk, 9,
       "10000000"},
      {"U8 binary, one short", Word(XLT_TYPE_U8, kBin), BytesOf<u8>(1), 32, kTooSmall, 33, ""},
      {"U16 65535 octal", Word(XLT_TYPE_U16, kOct), BytesOf<u16>(65535), 16, kOk, 7, "177777"},
      {"U16 65535 decimal", Word(XLT_TYPE_U16, kDec), BytesOf<u16>(65535), 16, kOk, 6,
       "65535"},
      {"U16 one short", Word(XLT_TYPE_U16), BytesOf<u16>(1), 15, kTooSmall, 16, ""},
      {"U32 0 binary is empty", Word(XLT_TYPE_U32, kBin), BytesOf<u32>(0), 33, kOk, 1, ""},
      {"U32 max", Word(XLT_TYPE_U32), BytesOf<u32>(UINT32_MAX), 16, kOk, 11, "4294967295"},
      {"U32 max hex", Word(XLT_TYPE_U32, kHex), BytesOf<u32>(UINT32_MAX), 16, kOk, 11,
       "0xffffffff"},
      {"U32 max binary", Word(XLT_TYPE_U32, kBin), BytesOf<u32>(UINT32_MAX), 33, kOk, 33,
       std::string(32, '1')},
      {"U32 one short", Word(XLT_TYPE_U32), BytesOf<u32>(1), 15, kTooSmall, 16, ""},
      {"U32 query", Word(XLT_TYPE_U32), BytesOf<u32>(1), kQuery, kTooSmall, 16, ""},
  });
}

// The minimums are 33 for S64 and 32 for U64, and the binary flag neither raises them nor changes
// the text. The longest texts, the S64 minimum and the U64 maximum, are both 20 characters, so 21
// bytes are used.
TEST(XltWrite, SixtyFourBitIntegersAreDecimalWhateverTheFlag) {
  RunWriteCases({
      {"S64 min", Word(XLT_TYPE_S64), BytesOf<s64>(INT64_MIN), 33, kOk, 21,
       "-9223372036854775808"},
      {"S64 one short", Word(XLT_TYPE_S64), BytesOf<s64>(1), 32, kTooSmall, 33, ""},
      {"S64 hex flag", Word(XLT_TYPE_S64, kHex), BytesOf<s64>(-255), 33, kOk, 5, "-255"},
      {"S64 binary flag", Word(XLT_TYPE_S64, kBin), BytesOf<s64>(5), 33, kOk, 2, "5"},
      {"U64 max", Word(XLT_TYPE_U64), BytesOf<u64>(UINT64_MAX), 32, kOk, 21,
       "18446744073709551615"},
      {"U64 one short", Word(XLT_TYPE_U64), BytesOf<u64>(1), 31, kTooSmall, 32, ""},
      {"U64 octal flag", Word(XLT_TYPE_U64, kOct), BytesOf<u64>(64), 32, kOk, 3, "64"},
      {"U64 query", Word(XLT_TYPE_U64), BytesOf<u64>(0), kQuery, kTooSmall, 32, ""},
  });
}

// The capacity needed is the larger of 32 and the text's own size. 1e26 has 27 digits, ".000" adds
// 4 and the NUL 1, exactly 32; 1e27, or a minus sign on 1e26, makes it 33. The largest double has
// 309 digits, hence 314. The double nearest to -1.0005 lies slightly closer to zero, so it rounds
// to -1.000. Negative zero loses its sign.
TEST(XltWrite, DoubleWithThreeDecimals) {
  RunWriteCases({
      {"2.5", Word(XLT_TYPE_D64), BytesOf<d64>(2.5), 32, kOk, 6, "2.500"},
      {"rounded", Word(XLT_TYPE_D64), BytesOf<d64>(-1.0005), 32, kOk, 7, "-1.000"},
      {"one short", Word(XLT_TYPE_D64), BytesOf<d64>(2.5), 31, kTooSmall, 32, ""},
      {"negative zero", Word(XLT_TYPE_D64), BytesOf<d64>(-0.0), 32, kOk, 6, "0.000"},
      {"infinity", Word(XLT_TYPE_D64), BytesOf<d64>(-INFINITY), 32, kOk, 5, "-Inf"},
      {"hex flag ignored", Word(XLT_TYPE_D64, kHex), BytesOf<d64>(16.0), 32, kOk, 7, "16.000"},
      {"longest that fits 32", Word(XLT_TYPE_D64), BytesOf<d64>(1e26), 32, kOk, 32,
       "100000000000000004764729344.000"},
      // A cut text would read back as another number.
      {"too long for 32 is not cut", Word(XLT_TYPE_D64), BytesOf<d64>(1e27), 32, kTooSmall, 33,
       ""},
      {"negative too long for 32", Word(XLT_TYPE_D64), BytesOf<d64>(-1e26), 32, kTooSmall, 33,
       ""},
      {"fits its own size", Word(XLT_TYPE_D64), BytesOf<d64>(1e27), 33, kOk, 33,
       "1000000000000000013287555072.000"},
      {"largest double", Word(XLT_TYPE_D64), BytesOf<d64>(std::numeric_limits<d64>::max()), 32,
       kTooSmall, 314, ""},
      // The size reported is enough for the text: the minimum, or the text's own size.
      {"query", Word(XLT_TYPE_D64), BytesOf<d64>(2.5), kQuery, kTooSmall, 32, ""},
      {"query of a long text", Word(XLT_TYPE_D64), BytesOf<d64>(1e300), kQuery, kTooSmall, 306,
       ""},
      {"query of the longest text that fits 32", Word(XLT_TYPE_D64), BytesOf<d64>(1e26), kQuery,
       kTooSmall, 32, ""},
      {"query of 1e27", Word(XLT_TYPE_D64), BytesOf<d64>(1e27), kQuery, kTooSmall, 33, ""},
      {"query of -1e26", Word(XLT_TYPE_D64), BytesOf<d64>(-1e26), kQuery, kTooSmall, 33, ""},
      {"below the minimum, a long text", Word(XLT_TYPE_D64), BytesOf<d64>(1e30), 31, kTooSmall,
       36, ""},
      {"a long text into its reported size", Word(XLT_TYPE_D64), BytesOf<d64>(1e30), 36, kOk, 36,
       "1000000000000000019884624838656.000"},
  });
}

// An id that is not known is no error: 0x412 gives "en_US" with a success status. The capacity of
// 16 is demanded even for the 3 bytes of "de".
TEST(XltWrite, LanguageId) {
  RunWriteCases({
      {"de", Word(XLT_TYPE_LANGID), BytesOf<u32>(0x407), 16, kOk, 3, "de"},
      {"one short", Word(XLT_TYPE_LANGID), BytesOf<u32>(0x407), 15, kTooSmall, 16, ""},
      {"ko is 0x812", Word(XLT_TYPE_LANGID), BytesOf<u32>(0x812), 16, kOk, 3, "ko"},
      {"unknown id", Word(XLT_TYPE_LANGID), BytesOf<u32>(0x412), 16, kOk, 6, "en_US"},
      {"zh_TW", Word(XLT_TYPE_LANGID, kHex), BytesOf<u32>(0x404), 16, kOk, 6, "zh_TW"},
  });
}

TEST(XltWrite, TimeIsA32BitValue) {
  // The text is in local time, so without a fixed zone the expected dates would depend on the
  // machine running the test.
  pyxcfl_test::ScopedTimeZone zone("UTC0");
  // The bytes after the 32-bit value must not be taken into it.
  Bytes latest = BytesOf<s32>(INT32_MAX);
  // A 64-bit read would take these bytes as the upper half and turn the latest 32-bit time into a
  // negative number.
  latest.insert(latest.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  Bytes beforeEpoch = BytesOf<s32>(-1);
  // The zeros are the upper half that would make a 64-bit little-endian read see 4294967295, a
  // valid late date, instead of -1.
  beforeEpoch.insert(beforeEpoch.end(), {0, 0, 0, 0});
  // The text itself takes 25 bytes, 24 characters and the NUL, yet 64 are demanded, so 63 is
  // refused.
  RunWriteCases({
      {"epoch", Word(XLT_TYPE_TIME), BytesOf<s32>(0), 64, kOk, 25, "Thu Jan  1 00:00:00 1970"},
      {"latest 32-bit time", Word(XLT_TYPE_TIME), latest, 64, kOk, 25,
       "Tue Jan 19 03:14:07 2038"},
      {"one short", Word(XLT_TYPE_TIME), BytesOf<s32>(0), 63, kTooSmall, 64, ""},
      {"query", Word(XLT_TYPE_TIME), BytesOf<s32>(0), kQuery, kTooSmall, 64, ""},
      // Sign-extended on x86_64 too: -1 is before 1970, not in the year 2106.
      {"before 1970", Word(XLT_TYPE_TIME), beforeEpoch, 64, kFailure, 64, ""},
  });
}

// ---- Variable-size codes ----

std::string DumpLine(const std::string& hexColumn, const std::string& charColumn) {
  // Builds the dump of a block that fits on one line, which is why the offset is always zero. The
  // offset column takes 12 characters.
  std::string line = "0x00000000: " + hexColumn;
  // The character column starts at position 62 however few bytes the line shows. resize would also
  // cut a longer hex column, so the argument must fit in the 50 positions left.
  line.resize(62, ' ');
  line += charColumn;
  line.resize(79, ' ');
  // 79 columns plus CR and LF make 81 characters per line; the sizes in the dump tests count on
  // that.
  return line + "\r\n";
}

// The capacity is exact here and grows with the block. Two bytes need 2*2+1 = 5 as plain hex, 2*5
// = 10 as a list (the NUL takes the place of a last comma), and 81+1 = 82 as a dump. Unlike the
// integer codes, BINARY refuses flags it has no form for, and it does so before looking at the
// block: an empty block with the octal flag gives kBadParameter, not kFailure.
TEST(XltWrite, Binary) {
  const Bytes two = {0x01, 0xAB};
  const std::string dump = DumpLine("01 AB", "..");
  RunWriteCases({
      {"plain hex", Word(XLT_TYPE_BINARY), two, 5, kOk, 5, "01AB"},
      {"plain hex, one short", Word(XLT_TYPE_BINARY), two, 4, kTooSmall, 5, ""},
      {"plain hex query", Word(XLT_TYPE_BINARY), two, kQuery, kTooSmall, 5, ""},
      {"hex list", Word(XLT_TYPE_BINARY, kHex), two, 10, kOk, 10, "0x01,0xAB"},
      {"hex list, one short", Word(XLT_TYPE_BINARY, kHex), two, 9, kTooSmall, 10, ""},
      {"hex dump", Word(XLT_TYPE_BINARY, kBin), two, 82, kOk, 82, dump},
      {"hex dump, one short", Word(XLT_TYPE_BINARY, kBin), two, 81, kTooSmall, 82, ""},
      {"octal refused", Word(XLT_TYPE_BINARY, kOct), two, 64, kBadParameter, 64, ""},
      {"decimal refused", Word(XLT_TYPE_BINARY, kDec), two, 64, kBadParameter, 64, ""},
      {"unknown flag refused", Word(XLT_TYPE_BINARY, 0x500), two, 64, kBadParameter, 64, ""},
      {"empty block", Word(XLT_TYPE_BINARY), {}, 64, kFailure, 64, ""},
      {"empty block as list", Word(XLT_TYPE_BINARY, kHex), {}, 64, kFailure, 64, ""},
      {"empty block as dump", Word(XLT_TYPE_BINARY, kBin), {}, 64, kFailure, 64, ""},
      {"empty block, octal", Word(XLT_TYPE_BINARY, kOct), {}, 64, kBadParameter, 64, ""},
  });
}

TEST(XltWrite, BinaryDumpOfSeveralLines) {
  // A line shows 16 bytes, so 17 is the smallest block that forces a second line.
  Bytes block(17);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<u8>('A' + i);
  const Written w = Write(Word(XLT_TYPE_BINARY, kBin), block, 1024);
  ASSERT_EQ(w.status, kOk);
  EXPECT_EQ(w.size, 2u * 81 + 1);
  // 12 characters of offset and 11 for four bytes with the spaces between them.
  EXPECT_EQ(w.text.substr(0, 12 + 11), "0x00000000: 41 42 43 44");
  // The second line starts right after the 81 characters of the first. Its offset is 0x10, and its
  // one byte is 'A' + 16, which is 0x51.
  EXPECT_EQ(w.text.substr(81, 15), "0x00000010: 51 ");
}

// The bytes are copied without checking that they are UTF-8, as the 0xFF row shows. In the row
// without a terminator, the zeroed store that Write uses does have a NUL right after "abc", so the
// refusal proves that the search ends at valueSize.
TEST(XltWrite, AString) {
  // The count of 4 takes in the literal's NUL, which must be part of the value.
  const Bytes abc = BytesOf(std::string("abc", 4));
  RunWriteCases({
      {"abc", Word(XLT_TYPE_ASTRING), abc, 4, kOk, 4, "abc"},
      {"one short", Word(XLT_TYPE_ASTRING), abc, 3, kTooSmall, 4, ""},
      {"query", Word(XLT_TYPE_ASTRING), abc, kQuery, kTooSmall, 4, ""},
      {"empty", Word(XLT_TYPE_ASTRING), {0}, 1, kOk, 1, ""},
      {"UTF-8 unchanged", Word(XLT_TYPE_ASTRING), BytesOf(std::string("\xC3\xA9\xFF", 4)), 4,
       kOk, 4, "\xC3\xA9\xFF"},
      // The capacity is valueSize; the size is the text's up to its first NUL.
      {"NUL inside", Word(XLT_TYPE_ASTRING), BytesOf(std::string("ab\0cd", 6)), 6, kOk, 3, "ab"},
      {"NUL inside, one short", Word(XLT_TYPE_ASTRING), BytesOf(std::string("ab\0cd", 6)), 5,
       kTooSmall, 6, ""},
      {"no terminator in valueSize", Word(XLT_TYPE_ASTRING), BytesOf(std::string("abc")), 64,
       kBadParameter, 64, ""},
      {"valueSize 0", Word(XLT_TYPE_ASTRING), {}, 64, kBadParameter, 64, ""},
  });
}

// The capacity is the UTF-8 length plus the NUL: 1 + 2 + 1 = 4 for the first value. The pair D83D
// DE00 joins into U+1F600, 4 bytes, so 5 are needed. A lone surrogate is reported even by a query,
// which leaves the size at 0 instead of giving a length.
TEST(XltWrite, UString) {
  const Bytes ae = Ucs2BytesOf({0x0041, 0x00E9, 0});
  RunWriteCases({
      {"A e-acute", Word(XLT_TYPE_USTRING), ae, 4, kOk, 4, "A\xC3\xA9"},
      // The need is not reported here; the size stays the caller's.
      {"one short", Word(XLT_TYPE_USTRING), ae, 3, kTooSmall, 3, ""},
      {"query", Word(XLT_TYPE_USTRING), ae, kQuery, kTooSmall, 4, ""},
      {"empty", Word(XLT_TYPE_USTRING), Ucs2BytesOf({0}), 1, kOk, 1, ""},
      {"surrogate pair", Word(XLT_TYPE_USTRING), Ucs2BytesOf({0xD83D, 0xDE00, 0}), 5, kOk, 5,
       "\xF0\x9F\x98\x80"},
      {"lone surrogate", Word(XLT_TYPE_USTRING), Ucs2BytesOf({0x41, 0xDC00, 0}), 64,
       SUPT_STATUS_INVALID_DATA, 64, ""},
      {"lone surrogate query", Word(XLT_TYPE_USTRING), Ucs2BytesOf({0xDC00, 0}), kQuery,
       SUPT_STATUS_INVALID_DATA, 0, ""},
      {"valueSize does not count", Word(XLT_TYPE_USTRING, kHex), ae, 4, kOk, 4, "A\xC3\xA9"},
  });
}

// At most 63 bytes are written, so the capacity is twice the smaller of 63 and the block size,
// plus 1: 127 for 100 bytes, 5 for two, 1 for none. A longer block is cut with a success status,
// and an empty one succeeds, where BINARY fails.
TEST(XltWrite, HexBlock) {
  Bytes hundred(100);
  std::string digits;
  for (std::size_t i = 0; i < hundred.size(); ++i) {
    // Steps of 7 wrap past 255 but do not repeat a value within 100 bytes, so a swapped or skipped
    // byte changes the expected digits.
    hundred[i] = static_cast<u8>(i * 7 + 3);
    // The expected digits are worked out here, high half first and in upper case: the first bytes,
    // 3 and 10, give "030A". Digits past the 63rd byte are left out because the writer does not
    // produce them.
    if (i < 63) digits += std::string(1, "0123456789ABCDEF"[hundred[i] >> 4]) +
                          "0123456789ABCDEF"[hundred[i] & 15];
  }
  const Bytes sixtyThree(hundred.begin(), hundred.begin() + 63);
  RunWriteCases({
      {"first 63 of 100", Word(XLT_TYPE_HEXBLOCK), hundred, 127, kOk, 127, digits},
      {"100 bytes in 100", Word(XLT_TYPE_HEXBLOCK), hundred, 100, kTooSmall, 127, ""},
      {"100 bytes, one short", Word(XLT_TYPE_HEXBLOCK), hundred, 126, kTooSmall, 127, ""},
      {"63 bytes", Word(XLT_TYPE_HEXBLOCK), sixtyThree, 127, kOk, 127, digits},
      {"two bytes", Word(XLT_TYPE_HEXBLOCK, kOct), {0x01, 0xAB}, 5, kOk, 5, "01AB"},
      {"two bytes, one short", Word(XLT_TYPE_HEXBLOCK), {0x01, 0xAB}, 4, kTooSmall, 5, ""},
      {"empty block", Word(XLT_TYPE_HEXBLOCK), {}, 1, kOk, 1, ""},
      {"empty block, no room", Word(XLT_TYPE_HEXBLOCK), {}, 0, kTooSmall, 1, ""},
      {"query", Word(XLT_TYPE_HEXBLOCK), hundred, kQuery, kTooSmall, 127, ""},
  });
}

TEST(XltWrite, Ipv4AddressNeedsTheAttach) {
  // inet_addr returns the address in network byte order, so the bytes in memory are 10, 0, 0, 1 on
  // any machine.
  const Bytes addr = BytesOf<u32>(inet_addr("10.0.0.1"));
  {
    // The inner scope puts back the state it found before the attached half starts. While
    // detached, even a query gets the status and no size, so a caller cannot learn the capacity
    // before attaching.
    xlt_test::IPAttachState detached(false);
    RunWriteCases({
        {"detached", Word(XLT_TYPE_IPV4ADDR), addr, 64, SUPT_STATUS_NOT_INITIALIZED, 64, ""},
        {"detached query", Word(XLT_TYPE_IPV4ADDR), addr, kQuery, SUPT_STATUS_NOT_INITIALIZED,
         0, ""},
    });
  }
  // Lasts to the end of the test and restores the earlier state in its destructor, so later tests
  // are not affected if an expectation fails.
  xlt_test::IPAttachState attached(true);
  RunWriteCases({
      {"dotted", Word(XLT_TYPE_IPV4ADDR), addr, 9, kOk, 9, "10.0.0.1"},
      {"one short", Word(XLT_TYPE_IPV4ADDR), addr, 8, kTooSmall, 9, ""},
      {"query", Word(XLT_TYPE_IPV4ADDR), addr, kQuery, kTooSmall, 9, ""},
      {"broadcast", Word(XLT_TYPE_IPV4ADDR, kHex), BytesOf<u32>(0xFFFFFFFFu), 16, kOk, 16,
       "255.255.255.255"},
  });
}

// ---- Capacities at and one below every fixed minimum ----

struct Minimum {
  u32 typeWord;
  Bytes value;
  // The smallest capacity that is accepted, and also the size that a shorter buffer or a query
  // must report.
  u32 capacity;
};

TEST(XltWrite, EveryFixedMinimumExactlyAndOneBelow) {
  // USTRING is left out because it does not report its need to a short buffer, and IPV4ADDR
  // because it depends on the attach state. No time zone is set for the TIME row, since the checks
  // compare the size with the text and expect no particular date.
  const std::vector<Minimum> minimums = {
      {Word(XLT_TYPE_BOOLN), BytesOf<booln>(1), 5},
      {Word(XLT_TYPE_BOOLN), BytesOf<booln>(0), 6},
      {Word(XLT_TYPE_S8), BytesOf<int8_t>(1), 17},
      {Word(XLT_TYPE_S16, kOct), BytesOf<int16_t>(1), 17},
      {Word(XLT_TYPE_S32, kHex), BytesOf<s32>(1), 17},
      {Word(XLT_TYPE_S32, kDec), BytesOf<s32>(1), 17},
      {Word(XLT_TYPE_S8, kBin), BytesOf<int8_t>(1), 33},
      {Word(XLT_TYPE_S16, kBin), BytesOf<int16_t>(1), 33},
      {Word(XLT_TYPE_S32, kBin), BytesOf<s32>(1), 33},
      {Word(XLT_TYPE_S64), BytesOf<s64>(1), 33},
      {Word(XLT_TYPE_U8), BytesOf<u8>(1), 16},
      {Word(XLT_TYPE_U16, kHex), BytesOf<u16>(1), 16},
      {Word(XLT_TYPE_U32, kOct), BytesOf<u32>(1), 16},
      {Word(XLT_TYPE_U8, kBin), BytesOf<u8>(1), 33},
      {Word(XLT_TYPE_U16, kBin), BytesOf<u16>(1), 33},
      {Word(XLT_TYPE_U32, kBin), BytesOf<u32>(1), 33},
      {Word(XLT_TYPE_U64), BytesOf<u64>(1), 32},
      {Word(XLT_TYPE_D64), BytesOf<d64>(1), 32},
      {Word(XLT_TYPE_LANGID), BytesOf<u32>(0x409), 16},
      {Word(XLT_TYPE_TIME), BytesOf<s32>(86400), 64},
      {Word(XLT_TYPE_ASTRING), BytesOf(std::string("four", 5)), 5},
  };
  for (const Minimum& m : minimums) {
    SCOPED_TRACE(testing::Message() << "type word 0x" << std::hex << m.typeWord);
    const Written at = Write(m.typeWord, m.value, m.capacity);
    EXPECT_EQ(at.status, kOk);
    // The size after a success is the text's, not the minimum: U8 1 is accepted at 16 bytes and
    // reports 2.
    EXPECT_EQ(at.size, at.text.size() + 1);
    // The smallest capacity in the table is 5, so subtracting 1 reaches neither 0 nor the kQuery
    // marker.
    const Written below = Write(m.typeWord, m.value, m.capacity - 1);
    EXPECT_EQ(below.status, kTooSmall);
    EXPECT_EQ(below.size, m.capacity);
    const Written query = Write(m.typeWord, m.value, kQuery);
    EXPECT_EQ(query.status, kTooSmall);
    // The query must agree with the short buffer, so that a caller can allocate the reported size
    // and succeed on the second call.
    EXPECT_EQ(query.size, m.capacity);
  }
}

// ---- Bad arguments ----

TEST(XltWrite, BadArgumentsLeaveTheSizeAlone) {
  u32 value = 1;
  char text[64];
  // Both null checks must come before anything is stored in the size.
  u32 size = kSizeSentinel;
  EXPECT_EQ(XLTTypeValueToUTF8(nullptr, 4, text, &size, XLT_TYPE_U32),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(size, kSizeSentinel);
  EXPECT_EQ(XLTTypeValueToUTF8(&value, 4, text, nullptr, XLT_TYPE_U32),
            SUPT_STATUS_INVALID_ARGUMENT);
  // 17 is the first code past the last one. 0x411 is that same code with a flag, and 0x12345 is
  // refused for its low byte, 0x45, since the bits above the low 16 do not count.
  for (u32 typeWord : {17u, 0xFFu, 0x411u, 0xFFFFu, 0x12345u}) {
    // The size must be set again, because the sentinel would claim far more room than the 64 bytes
    // of text.
    size = sizeof text;
    EXPECT_EQ(XLTTypeValueToUTF8(&value, 4, text, &size, typeWord), kBadParameter) << typeWord;
    EXPECT_EQ(size, sizeof text);
  }
}

TEST(XltWrite, OnlyTheLow16BitsOfTheTypeWordCount) {
  // The upper half is filled with set bits that would spoil the code or the flag if they were not
  // masked off.
  const Written w = Write(0xABCD0000u | Word(XLT_TYPE_U8, kHex), BytesOf<u8>(0x2A), 16);
  EXPECT_EQ(w.status, kOk);
  EXPECT_EQ(w.text, "0x2a");
}

// Every type word, with a value that is a valid text for the string codes: nothing crashes and
// the codes above 16 are refused.
TEST(XltWrite, EveryTypeWord) {
  // Without the attach, the IPV4ADDR words would stop at the status check and their conversion
  // would not run.
  xlt_test::IPAttachState attached(true);
  // The bytes read as "1" both as a byte string and as little-endian 16-bit units, with a
  // terminator in either case. The alignment of 8 suits the widest integers and doubles read from
  // it.
  alignas(8) u8 value[64] = {'1', 0, 0, 0};
  // Large enough for the longest form of 64 bytes: a dump takes four lines of 81 characters and
  // the NUL, 325 bytes.
  char text[512];
  // The counter must be wider than 16 bits, or it would wrap after 0xFFFF and the loop would not
  // end.
  for (u32 typeWord = 0; typeWord <= 0xFFFF; ++typeWord) {
    // Set on every pass, because the call before may have replaced the capacity with a text size.
    u32 size = sizeof text;
    s32 status = XLTTypeValueToUTF8(value, sizeof value, text, &size, typeWord);
    if ((typeWord & 0xFF) > XLT_TYPE_HEXBLOCK) {
      ASSERT_EQ(status, kBadParameter) << typeWord;
    } else if (status == kOk) {
      // Other statuses are let through, since some pairs of code and flag are refused by design,
      // such as BINARY with the decimal flag.
      ASSERT_EQ(size, std::strlen(text) + 1) << typeWord;
    }
  }
}

}  // namespace

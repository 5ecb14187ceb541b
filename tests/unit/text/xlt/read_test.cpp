// Typed values from text: every type code and flag, the sizes reported (also on failure), the
// range checks of the small integers and the statuses of bad input.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pyxcfl/xlt.h"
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

// Besides malformed text this status also answers null pointers and format flags that a numeric
// type does not accept, as the cases below show.
constexpr s32 kBadText = SUPT_STATUS_INVALID_ARGUMENT;
constexpr s32 kTooLarge = SUPT_STATUS_VALUE_TOO_LARGE;
constexpr s32 kTooLow = SUPT_STATUS_VALUE_TOO_SMALL;
constexpr s32 kNotSupported = SUPT_STATUS_NOT_SUPPORTED;
constexpr u32 kQuery = UINT32_MAX;  // capacity marker: a null value with a capacity of 0
// A nonzero fill makes stored zeros visible, for example the terminator of an empty string.
constexpr u8 kUntouched = 0xA5;
constexpr u32 kSizeSentinel = 0xC0FFEEu;

constexpr u32 kBin = XLT_FORMAT_BINARY;
constexpr u32 kOct = XLT_FORMAT_OCTAL;
constexpr u32 kDec = XLT_FORMAT_DECIMAL;
constexpr u32 kHex = XLT_FORMAT_HEX;

// Everything a call can change, captured together. The text is included because one of the formats
// writes into its input.
struct Read {
  s32 status;
  u32 size;
  Bytes value;      // the whole value buffer after the call
  std::string text;  // the text after the call
};

// Calls the reader with a value buffer of the capacity, filled with kUntouched and followed by
// a guard of the same bytes that must survive.
Read ReadValue(u32 typeWord, const std::string& text, u32 capacity) {
  // The reader takes writable text, so it gets a private copy. The vector does not add a
  // terminator, hence the explicit one.
  std::vector<char> writable(text.begin(), text.end());
  writable.push_back('\0');
  const bool query = capacity == kQuery;
  // The division rounds down and four units are added, so seven or eight guard bytes always follow
  // the value. Capacity 5 gives six units, or 12 bytes, of which 7 are guard.
  std::vector<u16> store((query ? 0 : capacity) / 2 + 4);  // 16-bit aligned for ustring
  u8* value = reinterpret_cast<u8*>(store.data());
  std::memset(value, kUntouched, store.size() * 2);
  // A query passes a null value with size 0. Capacity 0 also passes size 0, but with a valid
  // pointer, so the two cases stay distinct.
  u32 size = query ? 0 : capacity;
  Read r{};
  r.status = XLTUTF8ToTypeValue(writable.data(), query ? nullptr : value, &size, typeWord);
  r.size = size;
  r.value.assign(value, value + (query ? 0 : capacity));
  // Copied by length and not up to the first zero, so that zeros written into the middle of the
  // text are kept.
  r.text.assign(writable.data(), writable.size() - 1);
  // In a query the reader never receives the buffer, so the check covers all of it; otherwise it
  // starts right behind the capacity.
  for (std::size_t i = query ? 0 : capacity; i < store.size() * 2; ++i) {
    EXPECT_EQ(value[i], kUntouched) << "stored past the capacity";
  }
  return r;
}

// One row of a table. The size is the one expected after the call, whatever the status, because
// callers use it to learn how much room a value needs.
struct ReadCase {
  const char* what;
  u32 typeWord;
  std::string text;
  u32 capacity;
  s32 status;
  u32 size;
  std::optional<Bytes> value;  // the leading bytes stored; none: nothing may be stored
};

void RunReadCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (\"" << c.text << "\", type word 0x"
                                    << std::hex << c.typeWord << std::dec << ", capacity "
                                    << c.capacity << ")");
    const Read r = ReadValue(c.typeWord, c.text, c.capacity);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.size, c.size);
    if (c.value) {
      // Keeps the range below from running past the end of the buffer. A failure here leaves the
      // function, so the remaining rows of the table are not run.
      ASSERT_GE(r.value.size(), c.value->size());
      // Only the leading bytes are compared: "0AFF" read into eight bytes has just two expected
      // ones.
      EXPECT_EQ(Bytes(r.value.begin(), r.value.begin() + c.value->size()), *c.value);
    } else {
      // A failed call must leave every byte within the capacity as it was. For a query both sides
      // are empty and this holds trivially.
      EXPECT_EQ(r.value, Bytes(r.value.size(), kUntouched));
    }
  }
}

const std::nullopt_t kNothing = std::nullopt;

TEST(XltRead, Booln) {
  // A booln takes two bytes and is spelled as a word in any letter case; digits are refused.
  // Rejected text still reports the size 2, and the hex flag makes no difference.
  RunReadCases({
      {"true", Word(XLT_TYPE_BOOLN), "true", 2, kOk, 2, BytesOf<booln>(TRUE)},
      {"FALSE", Word(XLT_TYPE_BOOLN), "FALSE", 2, kOk, 2, BytesOf<booln>(FALSE)},
      {"mixed case", Word(XLT_TYPE_BOOLN, kHex), "TrUe", 8, kOk, 2, BytesOf<booln>(TRUE)},
      {"yes", Word(XLT_TYPE_BOOLN), "yes", 2, kBadText, 2, kNothing},
      {"1", Word(XLT_TYPE_BOOLN), "1", 2, kBadText, 2, kNothing},
      {"one short", Word(XLT_TYPE_BOOLN), "true", 1, kTooSmall, 2, kNothing},
      {"query", Word(XLT_TYPE_BOOLN), "true", kQuery, kTooSmall, 2, kNothing},
  });
}

TEST(XltRead, SignedSmallIntegersAreRangeChecked) {
  // The limits are tested from both sides: 127 fits an S8 and 128 does not, -128 fits and -129 is
  // too low. Hex digits may come with or without 0x. Range errors, bad text and missing room all
  // report the width of the type and store nothing.
  RunReadCases({
      {"S8 127", Word(XLT_TYPE_S8), "127", 1, kOk, 1, BytesOf<int8_t>(127)},
      {"S8 128", Word(XLT_TYPE_S8), "128", 1, kTooLarge, 1, kNothing},
      {"S8 -128", Word(XLT_TYPE_S8), "-128", 1, kOk, 1, BytesOf<int8_t>(-128)},
      {"S8 -129", Word(XLT_TYPE_S8), "-129", 1, kTooLow, 1, kNothing},
      {"S8 0x7F hex", Word(XLT_TYPE_S8, kHex), "0x7F", 1, kOk, 1, BytesOf<int8_t>(127)},
      {"S8 7f hex", Word(XLT_TYPE_S8, kHex), "7f", 1, kOk, 1, BytesOf<int8_t>(127)},
      {"S8 0x80 hex", Word(XLT_TYPE_S8, kHex), "0x80", 1, kTooLarge, 1, kNothing},
      // The 32-bit pattern that the writer gives for -1 reads as the saturated 0x7FFFFFFF.
      {"S8 0xffffffff hex", Word(XLT_TYPE_S8, kHex), "0xffffffff", 1, kTooLarge, 1, kNothing},
      {"S8 177 octal", Word(XLT_TYPE_S8, kOct), "177", 1, kOk, 1, BytesOf<int8_t>(127)},
      {"S8 200 octal", Word(XLT_TYPE_S8, kOct), "200", 1, kTooLarge, 1, kNothing},
      {"S8 -5 decimal", Word(XLT_TYPE_S8, kDec), "-5", 1, kOk, 1, BytesOf<int8_t>(-5)},
      {"S8 binary flag", Word(XLT_TYPE_S8, kBin), "1", 1, kBadText, 1, kNothing},
      {"S8 unknown flag", Word(XLT_TYPE_S8, 0x500), "1", 1, kBadText, 1, kNothing},
      {"S8 not a number", Word(XLT_TYPE_S8), "12a", 1, kBadText, 1, kNothing},
      {"S8 blank", Word(XLT_TYPE_S8), " 1", 1, kBadText, 1, kNothing},
      {"S8 query", Word(XLT_TYPE_S8), "1", kQuery, kTooSmall, 1, kNothing},
      {"S8 no room", Word(XLT_TYPE_S8), "1", 0, kTooSmall, 1, kNothing},
      {"S16 32767", Word(XLT_TYPE_S16), "32767", 2, kOk, 2, BytesOf<int16_t>(32767)},
      {"S16 32768", Word(XLT_TYPE_S16), "32768", 2, kTooLarge, 2, kNothing},
      {"S16 -32768", Word(XLT_TYPE_S16), "-32768", 2, kOk, 2, BytesOf<int16_t>(-32768)},
      {"S16 -32769", Word(XLT_TYPE_S16), "-32769", 2, kTooLow, 2, kNothing},
      {"S16 7fff hex", Word(XLT_TYPE_S16, kHex), "7fff", 2, kOk, 2, BytesOf<int16_t>(0x7FFF)},
      {"S16 one short", Word(XLT_TYPE_S16), "1", 1, kTooSmall, 2, kNothing},
  });
}

TEST(XltRead, UnsignedSmallIntegersAreRangeChecked) {
  // No row expects the too-low status: "-1" is first read as 0xFFFFFFFF, which exceeds 255 and so
  // counts as too large. In octal the limit lies between 377, which is 3*64 + 7*8 + 7 = 255, and
  // 400, which is 256.
  RunReadCases({
      {"U8 255", Word(XLT_TYPE_U8), "255", 1, kOk, 1, BytesOf<u8>(255)},
      {"U8 256", Word(XLT_TYPE_U8), "256", 1, kTooLarge, 1, kNothing},
      {"U8 -1 reads as 0xFFFFFFFF", Word(XLT_TYPE_U8), "-1", 1, kTooLarge, 1, kNothing},
      {"U8 1FF hex", Word(XLT_TYPE_U8, kHex), "1FF", 1, kTooLarge, 1, kNothing},
      {"U8 0xff hex", Word(XLT_TYPE_U8, kHex), "0xff", 1, kOk, 1, BytesOf<u8>(255)},
      {"U8 377 octal", Word(XLT_TYPE_U8, kOct), "377", 1, kOk, 1, BytesOf<u8>(255)},
      {"U8 400 octal", Word(XLT_TYPE_U8, kOct), "400", 1, kTooLarge, 1, kNothing},
      {"U8 0", Word(XLT_TYPE_U8, kDec), "0", 1, kOk, 1, BytesOf<u8>(0)},
      {"U8 binary flag", Word(XLT_TYPE_U8, kBin), "1", 1, kBadText, 1, kNothing},
      {"U8 no room", Word(XLT_TYPE_U8), "1", 0, kTooSmall, 1, kNothing},
      {"U16 65535", Word(XLT_TYPE_U16), "65535", 2, kOk, 2, BytesOf<u16>(65535)},
      {"U16 65536", Word(XLT_TYPE_U16), "65536", 2, kTooLarge, 2, kNothing},
      {"U16 0xFFFF hex", Word(XLT_TYPE_U16, kHex), "0xFFFF", 2, kOk, 2, BytesOf<u16>(65535)},
      {"U16 one short", Word(XLT_TYPE_U16), "1", 1, kTooSmall, 2, kNothing},
  });
}

TEST(XltRead, ThirtyTwoBitIntegersSaturate) {
  // At this width an excessive value is clamped and reported as success, so 2147483648 stores
  // INT32_MAX and the caller gets no hint. Length is another matter: eight hex digits clamp, nine
  // are refused as bad text. "08" fails because 8 is not an octal digit.
  RunReadCases({
      {"S32 max", Word(XLT_TYPE_S32), "2147483647", 4, kOk, 4, BytesOf<s32>(INT32_MAX)},
      {"S32 past max", Word(XLT_TYPE_S32), "2147483648", 4, kOk, 4, BytesOf<s32>(INT32_MAX)},
      {"S32 past min", Word(XLT_TYPE_S32), "-2147483649", 4, kOk, 4, BytesOf<s32>(INT32_MIN)},
      {"S32 FFFFFFFF hex", Word(XLT_TYPE_S32, kHex), "FFFFFFFF", 4, kOk, 4,
       BytesOf<s32>(INT32_MAX)},
      {"S32 077 octal", Word(XLT_TYPE_S32, kOct), "077", 4, kOk, 4, BytesOf<s32>(63)},
      {"S32 08 octal", Word(XLT_TYPE_S32, kOct), "08", 4, kBadText, 4, kNothing},
      {"S32 nine hex digits", Word(XLT_TYPE_S32, kHex), "1FFFFFFFF", 4, kBadText, 4, kNothing},
      {"S32 one short", Word(XLT_TYPE_S32), "1", 3, kTooSmall, 4, kNothing},
      {"U32 max", Word(XLT_TYPE_U32), "4294967295", 4, kOk, 4, BytesOf<u32>(UINT32_MAX)},
      {"U32 past max", Word(XLT_TYPE_U32), "4294967296", 4, kOk, 4, BytesOf<u32>(UINT32_MAX)},
      {"U32 -1", Word(XLT_TYPE_U32), "-1", 4, kOk, 4, BytesOf<u32>(UINT32_MAX)},
      {"U32 0xdeadbeef hex", Word(XLT_TYPE_U32, kHex), "0xdeadbeef", 4, kOk, 4,
       BytesOf<u32>(0xDEADBEEF)},
      {"U32 binary flag", Word(XLT_TYPE_U32, kBin), "1", 4, kBadText, 4, kNothing},
      {"U32 one short", Word(XLT_TYPE_U32), "1", 3, kTooSmall, 4, kNothing},
  });
}

TEST(XltRead, SixtyFourBitIntegersAndDoubles) {
  // S64 takes decimal only and U64 decimal or hex. Other known formats give the not-supported
  // status, while the binary flag counts as bad text. D64 ignores the flag altogether, and text
  // without a number succeeds with 0.0, so a caller cannot tell "abc" from "0".
  RunReadCases({
      {"S64 min", Word(XLT_TYPE_S64), "-9223372036854775808", 8, kOk, 8,
       BytesOf<s64>(INT64_MIN)},
      {"S64 hex flag", Word(XLT_TYPE_S64, kHex), "1", 8, kNotSupported, 8, kNothing},
      {"S64 octal flag", Word(XLT_TYPE_S64, kOct), "1", 8, kNotSupported, 8, kNothing},
      {"S64 binary flag", Word(XLT_TYPE_S64, kBin), "1", 8, kBadText, 8, kNothing},
      {"S64 one short", Word(XLT_TYPE_S64), "1", 7, kTooSmall, 8, kNothing},
      {"U64 max", Word(XLT_TYPE_U64, kDec), "18446744073709551615", 8, kOk, 8,
       BytesOf<u64>(UINT64_MAX)},
      {"U64 hex", Word(XLT_TYPE_U64, kHex), "0x123456789", 8, kOk, 8,
       BytesOf<u64>(0x123456789ull)},
      {"U64 octal flag", Word(XLT_TYPE_U64, kOct), "1", 8, kNotSupported, 8, kNothing},
      {"U64 query", Word(XLT_TYPE_U64), "1", kQuery, kTooSmall, 8, kNothing},
      {"D64 2.5", Word(XLT_TYPE_D64), "2.5", 8, kOk, 8, BytesOf<d64>(2.5)},
      {"D64 no number", Word(XLT_TYPE_D64), "abc", 8, kOk, 8, BytesOf<d64>(0.0)},
      {"D64 12 with the hex flag", Word(XLT_TYPE_D64, kHex), "12", 8, kOk, 8,
       BytesOf<d64>(12.0)},
      {"D64 binary flag", Word(XLT_TYPE_D64, kBin), "-1.250", 8, kOk, 8, BytesOf<d64>(-1.25)},
      {"D64 one short", Word(XLT_TYPE_D64), "1", 7, kTooSmall, 8, kNothing},
  });
}

TEST(XltRead, LanguageIdAndTime) {
  // Only the short code is matched, so "de" is found and "de_DE" fails, still with the size 4.
  // TIME cannot be read back from text: it is refused with size 0 before text or capacity matter,
  // even in a query.
  RunReadCases({
      {"de", Word(XLT_TYPE_LANGID), "de", 4, kOk, 4, BytesOf<u32>(0x407)},
      {"ko", Word(XLT_TYPE_LANGID, kHex), "ko", 4, kOk, 4, BytesOf<u32>(0x812)},
      {"xx", Word(XLT_TYPE_LANGID), "xx", 4, kFailure, 4, kNothing},
      {"de_DE", Word(XLT_TYPE_LANGID), "de_DE", 4, kFailure, 4, kNothing},
      {"one short", Word(XLT_TYPE_LANGID), "de", 3, kTooSmall, 4, kNothing},
      {"time", Word(XLT_TYPE_TIME), "Thu Jan  1 00:00:00 1970", 64, kBadParameter, 0, kNothing},
      {"time, any text", Word(XLT_TYPE_TIME, kHex), "0", 4, kBadParameter, 0, kNothing},
      {"time query", Word(XLT_TYPE_TIME), "0", kQuery, kBadParameter, 0, kNothing},
  });
}

TEST(XltRead, BinaryBlocks) {
  const std::string hex32 = "000102030405060708090A0B0C0D0E0F";
  Bytes sixteen(16);
  // The digits in hex32 spell the bytes 0 to 15 in order, so each byte equals its index.
  for (int i = 0; i < 16; ++i) sixteen[i] = static_cast<u8>(i);
  // Without a flag the text is a run of digit pairs, and a single last digit makes a byte of its
  // own: "0AF" gives 0A and 0F. Reading stops at the first character that is not a hex digit.
  // Empty text needs no room, so even its query succeeds with size 0. The hex flag selects the
  // comma-separated list for BINARY but has no effect on HEXBLOCK.
  RunReadCases({
      {"32 digits in 16", Word(XLT_TYPE_BINARY), hex32, 16, kOk, 16, sixteen},
      {"32 digits in 15", Word(XLT_TYPE_BINARY), hex32, 15, kTooSmall, 16, kNothing},
      {"32 digits, query", Word(XLT_TYPE_BINARY), hex32, kQuery, kTooSmall, 16, kNothing},
      {"0AFF", Word(XLT_TYPE_BINARY), "0AFF", 8, kOk, 2, Bytes{0x0A, 0xFF}},
      {"odd digit count", Word(XLT_TYPE_BINARY), "0AF", 8, kOk, 2, Bytes{0x0A, 0x0F}},
      {"stops at non-hex", Word(XLT_TYPE_BINARY), "0Azz", 8, kOk, 1, Bytes{0x0A}},
      {"empty text", Word(XLT_TYPE_BINARY), "", 8, kOk, 0, Bytes{}},
      {"empty text, query", Word(XLT_TYPE_BINARY), "", kQuery, kOk, 0, Bytes{}},
      {"hex list", Word(XLT_TYPE_BINARY, kHex), "0x0A,0xFF", 2, kOk, 2, Bytes{0x0A, 0xFF}},
      {"hex list, one short", Word(XLT_TYPE_BINARY, kHex), "0x0A,0xFF", 1, kTooSmall, 2,
       kNothing},
      {"hex list of bad size", Word(XLT_TYPE_BINARY, kHex), "0x0A,0xF", 8, kFailure, 0,
       kNothing},
      {"hex list item above 0xFF", Word(XLT_TYPE_BINARY, kHex), "0x100,0x1", 8, kFailure, 0,
       kNothing},
      {"octal refused", Word(XLT_TYPE_BINARY, kOct), "0AFF", 8, kBadParameter, 0, kNothing},
      {"decimal refused", Word(XLT_TYPE_BINARY, kDec), "0AFF", 8, kBadParameter, 0, kNothing},
      {"binary refused", Word(XLT_TYPE_BINARY, kBin), "0AFF", 8, kBadParameter, 0, kNothing},
      {"hex block", Word(XLT_TYPE_HEXBLOCK), "0AFF", 2, kOk, 2, Bytes{0x0A, 0xFF}},
      {"hex block, one short", Word(XLT_TYPE_HEXBLOCK), "0AFF", 1, kTooSmall, 2, kNothing},
      {"hex block ignores the flag", Word(XLT_TYPE_HEXBLOCK, kOct), "0AFF", 2, kOk, 2,
       Bytes{0x0A, 0xFF}},
      {"hex block is never a list", Word(XLT_TYPE_HEXBLOCK, kHex), "0AFF", 2, kOk, 2,
       Bytes{0x0A, 0xFF}},
  });
}

TEST(XltRead, HexListIsSplitInPlace) {
  const Read r = ReadValue(Word(XLT_TYPE_BINARY, kHex), "0x0A,0xFF", 2);
  EXPECT_EQ(r.status, kOk);
  // The comma has become a zero, so the caller's text now reads as its first item only. The
  // literal is split because "\00" would be taken as one octal escape, and the length 9 keeps the
  // part behind the zero.
  EXPECT_EQ(r.text, std::string("0x0A\0" "0xFF", 9));
  // Without the flag there are no items to separate, and the text comes back unchanged.
  const Read plain = ReadValue(Word(XLT_TYPE_BINARY), "0AFF", 2);
  EXPECT_EQ(plain.text, "0AFF");
}

TEST(XltRead, Strings) {
  // Sizes are in bytes and include the terminator, so "abc" needs 4 as an astring, and two UTF-16
  // units with their zero need 6 as a ustring. For a ustring only the null query reports the
  // needed size; a short buffer keeps the size it was given, 5 in the example. Malformed text
  // likewise leaves the 64 as it was.
  RunReadCases({
      {"astring", Word(XLT_TYPE_ASTRING), "abc", 4, kOk, 4, BytesOf(std::string("abc", 4))},
      {"astring, one short", Word(XLT_TYPE_ASTRING), "abc", 3, kTooSmall, 4, kNothing},
      {"astring query", Word(XLT_TYPE_ASTRING, kHex), "abc", kQuery, kTooSmall, 4, kNothing},
      {"astring empty", Word(XLT_TYPE_ASTRING), "", 1, kOk, 1, Bytes{0}},
      {"astring UTF-8 unchanged", Word(XLT_TYPE_ASTRING), "\xC3\xA9", 3, kOk, 3,
       Bytes{0xC3, 0xA9, 0}},
      {"ustring", Word(XLT_TYPE_USTRING), "A\xC3\xA9", 6, kOk, 6,
       Ucs2BytesOf({0x41, 0xE9, 0})},
      // A short buffer leaves the size as given, and nothing is stored.
      {"ustring, one short", Word(XLT_TYPE_USTRING), "A\xC3\xA9", 5, kTooSmall, 5, kNothing},
      {"ustring query", Word(XLT_TYPE_USTRING), "A\xC3\xA9", kQuery, kTooSmall, 6, kNothing},
      {"ustring empty", Word(XLT_TYPE_USTRING), "", 2, kOk, 2, Ucs2BytesOf({0})},
      {"ustring pair", Word(XLT_TYPE_USTRING), "\xF0\x9F\x98\x80", 6, kOk, 6,
       Ucs2BytesOf({0xD83D, 0xDE00, 0})},
      {"ustring malformed", Word(XLT_TYPE_USTRING), "ab\xC3", 64, SUPT_STATUS_INVALID_DATA, 64,
       kNothing},
      {"ustring above U+10FFFF", Word(XLT_TYPE_USTRING), "a\xF4\x90\x80\x80", 64,
       SUPT_STATUS_INVALID_DATA, 64, kNothing},
  });
}

TEST(XltRead, Ipv4AddressNeedsTheAttach) {
  {
    // The inner block ends the lifetime of this state before the attached one is created below.
    // The second row shows that room is checked before the attach: three bytes give the too-small
    // status and not the not-initialized one.
    xlt_test::IPAttachState detached(false);
    RunReadCases({
        {"detached", Word(XLT_TYPE_IPV4ADDR), "10.0.0.1", 4, SUPT_STATUS_NOT_INITIALIZED, 4,
         kNothing},
        {"detached, one short", Word(XLT_TYPE_IPV4ADDR), "10.0.0.1", 3, kTooSmall, 4, kNothing},
    });
  }
  xlt_test::IPAttachState attached(true);
  // Parts are decimal even with leading zeros, so 010 means 10. The expected address is given to
  // inet_addr without them, since that function would read 010 as octal 8. The broadcast address
  // equals inet_addr's error value, so its row states the bits directly and shows that the reader
  // accepts it.
  RunReadCases({
      {"leading zeros", Word(XLT_TYPE_IPV4ADDR), "192.168.001.010", 4, kOk, 4,
       BytesOf<u32>(inet_addr("192.168.1.10"))},
      {"broadcast", Word(XLT_TYPE_IPV4ADDR, kOct), "255.255.255.255", 4, kOk, 4,
       BytesOf<u32>(0xFFFFFFFFu)},
      {"part above 255", Word(XLT_TYPE_IPV4ADDR), "300.1.1.1", 4, kFailure, 4, kNothing},
      {"one short", Word(XLT_TYPE_IPV4ADDR), "10.0.0.1", 3, kTooSmall, 4, kNothing},
      {"query", Word(XLT_TYPE_IPV4ADDR), "10.0.0.1", kQuery, kTooSmall, 4, kNothing},
  });
}

// The size of every fixed code, exactly and one below.
TEST(XltRead, EveryFixedSizeExactlyAndOneBelow) {
  xlt_test::IPAttachState attached(true);
  struct Fixed {
    u32 code;
    const char* text;
    u32 size;
  };
  // The texts are the shortest that each type accepts, since only the sizes matter here. The
  // variable-length codes are missing because their size depends on the text.
  const Fixed fixed[] = {
      {XLT_TYPE_BOOLN, "true", 2}, {XLT_TYPE_S8, "1", 1},         {XLT_TYPE_S16, "1", 2},
      {XLT_TYPE_S32, "1", 4},      {XLT_TYPE_S64, "1", 8},        {XLT_TYPE_U8, "1", 1},
      {XLT_TYPE_U16, "1", 2},      {XLT_TYPE_U32, "1", 4},        {XLT_TYPE_U64, "1", 8},
      {XLT_TYPE_D64, "1", 8},      {XLT_TYPE_LANGID, "fr", 4},    {XLT_TYPE_IPV4ADDR, "1.2.3.4", 4},
  };
  for (const Fixed& f : fixed) {
    SCOPED_TRACE(testing::Message() << "code " << f.code);
    const Read at = ReadValue(Word(f.code), f.text, f.size);
    EXPECT_EQ(at.status, kOk);
    EXPECT_EQ(at.size, f.size);
    // For the one-byte types this is capacity 0 with a valid pointer, which must report the needed
    // size just as the null query further down does.
    const Read below = ReadValue(Word(f.code), f.text, f.size - 1);
    EXPECT_EQ(below.status, kTooSmall);
    EXPECT_EQ(below.size, f.size);
    EXPECT_EQ(below.value, Bytes(f.size - 1, kUntouched));
    const Read query = ReadValue(Word(f.code), f.text, kQuery);
    EXPECT_EQ(query.status, kTooSmall);
    EXPECT_EQ(query.size, f.size);
  }
}

TEST(XltRead, BadArguments) {
  char text[] = "1";
  u32 value = 0;
  // A recognisable value, so that the check after the null-text call can show that the size was
  // not written at all.
  u32 size = kSizeSentinel;
  EXPECT_EQ(XLTUTF8ToTypeValue(nullptr, &value, &size, XLT_TYPE_U32), kBadText);
  EXPECT_EQ(size, kSizeSentinel);
  EXPECT_EQ(XLTUTF8ToTypeValue(text, &value, nullptr, XLT_TYPE_U32), kBadText);
  size = 4;
  // A null value counts as a query only together with size 0. With a size of 4 the call is
  // refused, and the size keeps its value.
  EXPECT_EQ(XLTUTF8ToTypeValue(text, nullptr, &size, XLT_TYPE_U32), kBadText);
  EXPECT_EQ(size, 4u);
  // 17 is the first code past the last valid one. 0x411 has the same low byte with format bits
  // above it, so flags do not rescue an unknown code.
  for (u32 typeWord : {17u, 0xFFu, 0x411u, 0xFFFFu}) {
    // Has to be set again for each round, because the refused call before it left 0 here.
    size = sizeof value;
    EXPECT_EQ(XLTUTF8ToTypeValue(text, &value, &size, typeWord), kBadParameter) << typeWord;
    EXPECT_EQ(size, 0u);
  }
  // Bits above the low 16 do not count.
  size = sizeof value;
  EXPECT_EQ(XLTUTF8ToTypeValue(text, &value, &size, 0x10000u | XLT_TYPE_U32), kOk);
  EXPECT_EQ(value, 1u);
}

// Every type word reads without crashing; codes above 16 and TIME report 2 with size 0.
TEST(XltRead, EveryTypeWord) {
  xlt_test::IPAttachState attached(true);
  // Aligned for the widest values, the 64-bit integers and the double.
  alignas(8) u8 value[64];
  for (u32 typeWord = 0; typeWord <= 0xFFFF; ++typeWord) {
    // Created anew in each round, since type words that select the hex list replace the comma with
    // a zero.
    char text[] = "0x01,0x02";
    u32 size = sizeof value;
    s32 status = XLTUTF8ToTypeValue(text, value, &size, typeWord);
    const u32 code = typeWord & 0xFF;
    // The low byte alone decides this, so these codes are refused under every format flag.
    if (code > XLT_TYPE_HEXBLOCK || code == XLT_TYPE_TIME) {
      ASSERT_EQ(status, kBadParameter) << typeWord;
      ASSERT_EQ(size, 0u) << typeWord;
    } else {
      // The status is left open, because many flags are refused for a given type. The largest need
      // is that of the ustring, ten units or 20 bytes, so the size stays within the buffer.
      ASSERT_LE(size, sizeof value) << typeWord;
    }
  }
}

}  // namespace

/*
 * Checks the parsers that take only a text and return only a number, with no status to report
 * trouble. The integer reads skip leading blanks, take an optional sign and stop at the first
 * character that is not a digit; without digits the result is 0, and past the range it is the
 * nearest limit. The floating-point reads follow the C runtime instead. The 16-bit reads also
 * demand that the whole text is ASCII, and on a platform with a 32-bit long they are compared with
 * strtol and strtoul.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "pyxcfl/numtext.h"

namespace {

// A ustring holding the units of a UTF-16 literal.
std::u16string U(const char16_t* text) { return text; }
// The pointer looks into the string passed in, so it is good only while that string lives. A
// temporary, as in Ptr(U(...)), lasts until the end of the full expression, which covers the call
// it is an argument of.
const ustring* Ptr(const std::u16string& text) {
  return reinterpret_cast<const ustring*>(text.c_str());
}

struct Signed64Case {
  const char* text;
  s64 expected;
};

TEST(NumTextPlainParse, Signed64) {
  // The sign has to touch the digits and may appear once, so "- 1" and "+-1" give 0. "0x10" also
  // gives 0, because the read stops at the x after its first digit.
  const Signed64Case cases[] = {
      {"0", 0},
      {"  +42", 42},
      {"\t\n-42x", -42},
      {"12 34", 12},
      {"0012", 12},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      // Past the range the value saturates instead of wrapping to the other sign.
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775809", INT64_MIN},
      {"18446744073709551616", INT64_MAX},
      {"-99999999999999999999999999", INT64_MIN},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"+-1", 0},
      {"- 1", 0},
      {"0x10", 0},
  };
  for (const Signed64Case& c : cases) {
    EXPECT_EQ(ASCIIToSigned64(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(ASCIIToSigned64(nullptr), 0);
}

struct Unsigned64Case {
  const char* text;
  u64 expected;
};

TEST(NumTextPlainParse, Unsigned64) {
  // A minus sign is not part of the number here, so "-1" finds no digits and gives 0 instead of
  // wrapping to the largest value.
  const Unsigned64Case cases[] = {
      {"  +18446744073709551615x", UINT64_MAX},
      {"18446744073709551614", UINT64_MAX - 1},
      {"18446744073709551616", UINT64_MAX},  // saturated, not wrapped to 0
      {"99999999999999999999999999", UINT64_MAX},
      {"4294967296", u64{1} << 32},
      {"9223372036854775808", u64{1} << 63},
      {"-1", 0},  // no minus sign for the unsigned read
      {"-0", 0},
      {"++1", 0},
      {"", 0},
      {"x1", 0},
      {"007", 7},
  };
  for (const Unsigned64Case& c : cases) {
    EXPECT_EQ(ASCIIToUnSigned64(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(ASCIIToUnSigned64(nullptr), 0u);
}

TEST(NumTextPlainParse, DoubleIsTheRuntimeConversion) {
  EXPECT_EQ(ASCIIToDouble("2.5"), 2.5);
  EXPECT_EQ(ASCIIToDouble("  -1e3xyz"), -1000.0);
  // The runtime's hexadecimal floating-point form: 1 times 2 to the power 4.
  EXPECT_EQ(ASCIIToDouble("0x1p4"), 16.0);
  EXPECT_EQ(ASCIIToDouble(".5"), 0.5);
  // Overflow gives infinity and not the largest finite value, unlike the integer reads, which stop
  // at their limit.
  EXPECT_TRUE(std::isinf(ASCIIToDouble("1e400")));
  EXPECT_TRUE(std::isnan(ASCIIToDouble("nan")));
  EXPECT_EQ(ASCIIToDouble("abc"), 0.0);
  EXPECT_EQ(ASCIIToDouble(""), 0.0);
  EXPECT_EQ(ASCIIToDouble(nullptr), 0.0);
}

// The 32-bit reads give the same values on i386 and x86_64, whatever the width of the
// platform's long.
TEST(NumTextPlainParse, Ucs2Signed32SaturatesAt32Bits) {
  // 4294967296 is 2 to the power 32, so a read that merely dropped the upper bits would return 0
  // instead of INT32_MAX.
  const std::pair<const char16_t*, s32> cases[] = {
      {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},
      {u"4294967296", INT32_MAX},
      {u"99999999999999999999", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"-2147483649", INT32_MIN},
      {u"-99999999999999999999", INT32_MIN},
      {u"  -12abc", -12},
      {u"+7", 7},
      {u"0x10", 0},
      {u"", 0},
      {u"-", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(UCS2ToSigned32(Ptr(U(text))), expected);
  }
}

TEST(NumTextPlainParse, Ucs2Unsigned32SaturatesAndNegatesModulo32Bits) {
  // The digits are limited to 32 bits first and the sign is applied afterwards. "-4294967295" is
  // in range and becomes 4294967296 - 4294967295 = 1. "-4294967296" is past it and gives
  // UINT32_MAX, which is not negated to 1.
  const std::pair<const char16_t*, u32> cases[] = {
      {u"4294967295", UINT32_MAX},
      {u"4294967296", UINT32_MAX},
      {u"99999999999999999999", UINT32_MAX},
      {u"-1", UINT32_MAX},
      {u"-4294967295", 1},
      {u"-4294967296", UINT32_MAX},  // past the range before the sign is applied
      {u" +12", 12},
      {u"12e3", 12},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(UCS2ToUnSigned32(Ptr(U(text))), expected);
  }
}

TEST(NumTextPlainParse, Ucs2Wider) {
  EXPECT_EQ(UCS2ToSigned64(Ptr(U(u"-9223372036854775808"))), INT64_MIN);
  EXPECT_EQ(UCS2ToSigned64(Ptr(U(u"9223372036854775808"))), INT64_MAX);
  EXPECT_EQ(UCS2ToUnSigned64(Ptr(U(u"18446744073709551615"))), UINT64_MAX);
  // The 64-bit unsigned read refuses the minus sign, whereas the 32-bit one above turns "-1" into
  // UINT32_MAX.
  EXPECT_EQ(UCS2ToUnSigned64(Ptr(U(u"-1"))), 0u);
  EXPECT_EQ(UCS2ToDouble(Ptr(U(u" 2.5e1"))), 25.0);
  EXPECT_EQ(UCS2ToDouble(Ptr(U(u"x"))), 0.0);
}

// Only plain ASCII text converts: any unit above 0x7F, even after the number, gives 0.
TEST(NumTextPlainParse, Ucs2TextMustBeAscii) {
  // The first text would give 12 if the read simply stopped at the first character that is not a
  // digit. The third uses a surrogate pair, and the last is a digit outside ASCII.
  const char16_t* texts[] = {u"12\u00e9", u"\u00e912", u"12\U0001F600", u"\uFF11"};
  for (const char16_t* text : texts) {
    // A named copy keeps the text alive for the five calls below.
    std::u16string t = U(text);
    EXPECT_EQ(UCS2ToSigned32(Ptr(t)), 0);
    EXPECT_EQ(UCS2ToUnSigned32(Ptr(t)), 0u);
    EXPECT_EQ(UCS2ToSigned64(Ptr(t)), 0);
    EXPECT_EQ(UCS2ToUnSigned64(Ptr(t)), 0u);
    EXPECT_EQ(UCS2ToDouble(Ptr(t)), 0.0);
  }
  // A lone surrogate is not text at all.
  const ustring lone[] = {'1', 0xD800, 0};
  EXPECT_EQ(UCS2ToSigned32(lone), 0);
}

TEST(NumTextPlainParse, Ucs2NullTextGivesZero) {
  EXPECT_EQ(UCS2ToSigned32(nullptr), 0);
  EXPECT_EQ(UCS2ToUnSigned32(nullptr), 0u);
  EXPECT_EQ(UCS2ToSigned64(nullptr), 0);
  EXPECT_EQ(UCS2ToUnSigned64(nullptr), 0u);
  EXPECT_EQ(UCS2ToDouble(nullptr), 0.0);
}

// On i386 long is the suite's 32-bit long: there the reads must agree with the C library's
// own strtol and strtoul, character for character.
TEST(NumTextPlainParse, AgreesWithThe32BitRuntimeOnI386) {
  // With a 64-bit long the C library saturates at the 64-bit limits, so it would give different
  // answers for texts past 32 bits.
  if (sizeof(long) != 4) GTEST_SKIP() << "long is not 32 bits here";
  // The last text has many digits but a small value: saturation has to depend on the value
  // reached, not on the length.
  const char* texts[] = {"0",
                         "-0",
                         "2147483647",
                         "2147483648",
                         "-2147483648",
                         "-2147483649",
                         "4294967295",
                         "4294967296",
                         "-4294967295",
                         "-4294967296",
                         " \t+15",
                         "-1",
                         "123abc",
                         "",
                         "+",
                         "99999999999999999999999",
                         "-00000000000000000001"};
  for (const char* text : texts) {
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    EXPECT_EQ(UCS2ToSigned32(Ptr(wide)), static_cast<s32>(std::strtol(text, nullptr, 10))) << text;
    EXPECT_EQ(UCS2ToUnSigned32(Ptr(wide)), static_cast<u32>(std::strtoul(text, nullptr, 10)))
        << text;
  }
}

}  // namespace

/*
 * Checks the conversions from numbers to text, first into char buffers and then into 16-bit units.
 * Expected texts come from tables or from the C runtime's snprintf, and the table of radix cases
 * is shared by the char and the 16-bit integer tests. Buffers are often filled with '#' beforehand
 * so that a write past the permitted room shows up. The 16-bit functions take the room in bytes
 * through a size pointer and put the bytes used back into it, so a caller has to reload the size
 * before each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pyxcfl/numtext.h"

namespace {

// Reads up to the zero unit, so it may only be given terminated text, that is, the output of a
// call that succeeded.
std::u16string FromUnits(const ustring* units) {
  std::u16string text;
  for (; *units != 0; ++units) text.push_back(static_cast<char16_t>(*units));
  return text;
}

// Turns each char into one unit, which is right only for ASCII; the expected texts here are plain
// ASCII.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// 21 bytes of room followed by a guard that must survive.
struct DecimalRoom {
  // The longest texts are the 20 digits of UINT64_MAX and the sign plus 19 digits of INT64_MIN.
  // With the terminator that makes 21 bytes, at indexes 0 to 20, leaving 21 to 23 as the guard.
  char bytes[24];
  DecimalRoom() { std::memset(bytes, '#', sizeof bytes); }
  bool GuardIntact() const { return bytes[21] == '#' && bytes[22] == '#' && bytes[23] == '#'; }
};

TEST(NumTextToText, Signed64) {
  const std::pair<s64, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {-10, "-10"},
      {1000000000000, "1000000000000"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& [value, text] : cases) {
    DecimalRoom room;
    const astring* digits = Signed64ToASCII(room.bytes, value);
    EXPECT_STREQ(room.bytes, text);
    // The result points at the first digit, not at the sign: -10 is stored as "-10" and the
    // pointer returned is bytes + 1.
    EXPECT_EQ(digits, room.bytes + (value < 0 ? 1 : 0)) << text;
    EXPECT_TRUE(room.GuardIntact()) << text;
  }
  DecimalRoom room;
  Signed64ToASCII(room.bytes, INT64_MIN);
  EXPECT_EQ(std::strlen(room.bytes), 20u);
  EXPECT_EQ(Signed64ToASCII(nullptr, 5), nullptr);
}

TEST(NumTextToText, Unsigned64) {
  const std::pair<u64, const char*> cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {u64{1} << 32, "4294967296"},
      {UINT64_MAX - 1, "18446744073709551614"},
      {UINT64_MAX, "18446744073709551615"},
  };
  for (const auto& [value, text] : cases) {
    DecimalRoom room;
    EXPECT_EQ(UnSigned64ToASCII(room.bytes, value), room.bytes);
    EXPECT_STREQ(room.bytes, text);
    EXPECT_TRUE(room.GuardIntact()) << text;
  }
  EXPECT_EQ(UnSigned64ToASCII(nullptr, 5), nullptr);
}

TEST(NumTextToText, Unsigned64RoundTripsThroughTheParsers) {
  for (u64 value : {u64{0}, u64{1}, u64{1} << 63, UINT64_MAX, u64{12345678901234567890u}}) {
    char text[21];
    UnSigned64ToASCII(text, value);
    EXPECT_EQ(ASCIIToUnSigned64(text), value);
    // Starts at a value other than the expected one, so a parser that forgets to store its status
    // is noticed.
    s32 status = -5;
    EXPECT_EQ(ASCIIToUnSigned64VT(text, XLT_FORMAT_DEFAULT, &status), value);
    EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
  }
  for (s64 value : {INT64_MIN, s64{-1}, s64{0}, INT64_MAX}) {
    char text[21];
    Signed64ToASCII(text, value);
    EXPECT_EQ(ASCIIToSigned64(text), value);
  }
}

TEST(NumTextToText, DoubleHasThreeDecimals) {
  // Negative zero loses its sign, while -1.25 keeps it. Infinity and NaN come out as words with no
  // decimals.
  const std::pair<d64, const char*> cases[] = {
      {0.0, "0.000"},
      {-0.0, "0.000"},
      {2.5, "2.500"},
      {-1.25, "-1.250"},
      {2.0 / 3.0, "0.667"},
      {1e20, "100000000000000000000.000"},
      // Rounded from the exact binary value: 2.0005 lies above the half, 1.0005 below it, and
      // 0.0625 on it (to even).
      {2.0005, "2.001"},
      {1.0005, "1.000"},
      {0.0625, "0.062"},
      {std::numeric_limits<d64>::infinity(), "Inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& [value, text] : cases) {
    char out[64];
    EXPECT_EQ(DoubleToASCII(out, sizeof out, value), static_cast<s32>(std::strlen(text)));
    EXPECT_STREQ(out, text);
  }
}

TEST(NumTextToText, DoubleIsCutToTheDestination) {
  char out[8];
  std::memset(out, '#', sizeof out);
  // A size of 4 leaves room for three characters and the terminator. The result is the 3
  // characters stored, not the 7 of the full "123.456" that snprintf would report.
  EXPECT_EQ(DoubleToASCII(out, 4, 123.456), 3);
  EXPECT_STREQ(out, "123");
  EXPECT_EQ(out[4], '#');
  // One byte holds the terminator alone, so the text is empty and the count is 0.
  EXPECT_EQ(DoubleToASCII(out, 1, 1.0), 0);
  EXPECT_STREQ(out, "");
  out[0] = '#';
  // With a size of 0 not even the terminator is written, which is why the first byte is marked
  // again just before.
  EXPECT_EQ(DoubleToASCII(out, 0, 1.0), 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(DoubleToASCII(nullptr, 16, 1.5), 5);  // counted as if stored
}

struct RadixCase {
  s32 value;
  u32 radix;
  const char* signedText;
  const char* unsignedText;
};

// Radix 16, 8 and 2 show the bit pattern, so the signed and unsigned texts agree there; only
// decimal tells them apart. For example, -5 read as unsigned is 4294967296 - 5 = 4294967291. Zero
// in radix 2 gives an empty text, unlike zero in the other radixes.
const RadixCase kRadixCases[] = {
    {-1, 16, "ffffffff", "ffffffff"},
    {255, 16, "ff", "ff"},
    {-1, 8, "37777777777", "37777777777"},
    {8, 8, "10", "10"},
    {-1, 10, "-1", "4294967295"},
    {INT32_MIN, 10, "-2147483648", "2147483648"},
    {INT32_MAX, 10, "2147483647", "2147483647"},
    {0, 16, "0", "0"},
    {0, 8, "0", "0"},
    {0, 10, "0", "0"},
    {255, 7, "255", "255"},  // any other radix is decimal
    {-5, 0, "-5", "4294967291"},
    {5, 2, "101", "101"},
    {0, 2, "", ""},
    {-1, 2, "11111111111111111111111111111111", "11111111111111111111111111111111"},
    {INT32_MIN, 2, "10000000000000000000000000000000", "10000000000000000000000000000000"},
};

TEST(NumTextToText, LtoaInEveryRadix) {
  for (const RadixCase& c : kRadixCases) {
    char out[40];
    std::memset(out, '#', sizeof out);
    SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix);
    EXPECT_EQ(ltoa(c.value, out, c.radix), static_cast<s32>(std::strlen(c.signedText)));
    EXPECT_STREQ(out, c.signedText);
    // The longest text is 32 binary digits, which with the terminator fills indexes 0 to 32. Index
    // 33 is the first byte that no case may touch.
    EXPECT_EQ(out[33], '#');
  }
  EXPECT_EQ(ltoa(1, nullptr, 10), -1);
}

// The digits are the C runtime's %o, %d and %x texts for every magnitude.
TEST(NumTextToText, LtoaAgreesWithPrintf) {
  // A fixed starting value makes the sequence the same on every run, so a failure can be repeated.
  // The unsigned arithmetic wraps by definition.
  u32 state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    // The shift of 0 to 31 bits spreads the values over short and long texts. Only a shift of 0
    // can leave the top bit set and so give a negative value.
    const s32 value = static_cast<s32>(state >> (i % 32));
    for (const auto& [radix, format] : {std::pair{8u, "%o"}, {10u, "%d"}, {16u, "%x"}}) {
      char expected[40];
      char out[40];
      const int length = std::snprintf(expected, sizeof expected, format, value);
      ASSERT_EQ(ltoa(value, out, radix), length) << value;
      ASSERT_STREQ(out, expected);
    }
  }
}

TEST(NumTextToText, Dec2bin) {
  const std::pair<u32, const char*> cases[] = {
      {0, ""},
      {1, "1"},
      {5, "101"},
      {0x80000000u, "10000000000000000000000000000000"},
      {UINT32_MAX, "11111111111111111111111111111111"},
  };
  for (const auto& [value, text] : cases) {
    // Exactly 32 digits and the terminator, the most that a 32-bit value needs.
    char out[33];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(dec2bin(out, value), static_cast<s32>(std::strlen(text)));
    EXPECT_STREQ(out, text);
  }
  EXPECT_EQ(dec2bin(nullptr, 5), -1);
}

TEST(NumTextToUcs2, Integers) {
  for (const RadixCase& c : kRadixCases) {
    SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix);
    ustring out[40];
    u32 size = sizeof out;
    ASSERT_EQ(UCS2Signed32ToStr(c.value, c.radix, out, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(FromUnits(out), Widen(c.signedText));
    // The size comes back in bytes and includes the terminating unit: "ffffffff" gives (8 + 1) * 2
    // = 18.
    EXPECT_EQ(size, (std::strlen(c.signedText) + 1) * 2);
    // The signed call has replaced the size with the bytes it used. For -1 in decimal that is 6,
    // and the unsigned text "4294967295" needs 22, so without this reset the next call would fail.
    size = sizeof out;
    ASSERT_EQ(UCS2UnSigned32ToStr(static_cast<u32>(c.value), c.radix, out, &size),
              SUPT_STATUS_SUCCESS);
    EXPECT_EQ(FromUnits(out), Widen(c.unsignedText));
    EXPECT_EQ(size, (std::strlen(c.unsignedText) + 1) * 2);
  }
}

TEST(NumTextToUcs2, SizeQueryShortDestinationAndNullSize) {
  u32 size = 0;
  // A null destination asks for the size needed; the 0 passed in does not make the call fail.
  EXPECT_EQ(UCS2UnSigned32ToStr(0xFFFFFFFFu, 10, nullptr, &size), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 22u);  // ten digits and the terminating unit

  ustring out[11];
  size = 20;  // one unit short
  EXPECT_EQ(UCS2UnSigned32ToStr(0xFFFFFFFFu, 10, out, &size), SUPT_STATUS_FAILURE);
  // A failed call leaves the size as the caller set it and does not report the room needed.
  EXPECT_EQ(size, 20u);
  size = 22;
  EXPECT_EQ(UCS2UnSigned32ToStr(0xFFFFFFFFu, 10, out, &size), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(FromUnits(out), u"4294967295");

  EXPECT_EQ(UCS2Signed32ToStr(1, 10, out, nullptr), SUPT_STATUS_FAILURE);
  EXPECT_EQ(UCS2UnSigned32ToStr(1, 10, out, nullptr), SUPT_STATUS_FAILURE);
  EXPECT_EQ(UCS2DoubleToStr(1.0, 3, out, nullptr), SUPT_STATUS_FAILURE);
  // Two bytes hold only one unit, while "-1" needs three, or 6 bytes.
  size = 2;
  EXPECT_EQ(UCS2Signed32ToStr(-1, 10, out, &size), SUPT_STATUS_FAILURE);
}

// Formats twice with the runtime: the first call only measures, so texts of several hundred
// characters fit. The size() + 1 lets snprintf put its terminator where the string already keeps
// its own.
std::string RuntimeFixed(d64 value, int precision) {
  int len = std::snprintf(nullptr, 0, "%.*f", precision, value);
  std::string text(static_cast<std::size_t>(len), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*f", precision, value);
  return text;
}

TEST(NumTextToUcs2, DoubleInFixedNotation) {
  // 3.75 is exact in binary and lies halfway between 3.7 and 3.8, so it goes to the even digit, 8.
  // Twenty decimals of 0.1 show the binary value that is really stored.
  const struct {
    d64 value;
    s32 precision;
    const char* text;
  } cases[] = {
      {2.5, 3, "2.500"},
      {-1.0, 0, "-1"},
      {3.75, 1, "3.8"},
      {0.1, 20, "0.10000000000000000555"},
  };
  for (const auto& c : cases) {
    ustring out[64];
    u32 size = sizeof out;
    ASSERT_EQ(UCS2DoubleToStr(c.value, c.precision, out, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(FromUnits(out), Widen(c.text));
    EXPECT_EQ(size, (std::strlen(c.text) + 1) * 2);
  }
}

// Texts of 128 characters and more are written whole, not replaced by an empty text.
TEST(NumTextToUcs2, LongDoubleTextsAreWhole) {
  // The shortest text here is that of 1.0 with 200 decimals, at 202 characters; the largest double
  // has 309 digits before the point.
  const std::pair<d64, s32> cases[] = {
      {1e200, 3},
      {std::numeric_limits<d64>::max(), 3},
      {-std::numeric_limits<d64>::max(), 0},
      {1.0, 200},
  };
  for (const auto& [value, precision] : cases) {
    const std::string expected = RuntimeFixed(value, precision);
    // Keeps the table honest: a case shorter than 128 characters would not exercise what this test
    // is about.
    ASSERT_GE(expected.size(), 128u);
    u32 size = 0;
    ASSERT_EQ(UCS2DoubleToStr(value, precision, nullptr, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(size, (expected.size() + 1) * 2);
    // The size query answers in bytes and a unit takes two, so this buffer has exactly the room
    // needed and the second call can pass the same size on.
    std::vector<ustring> out(size / 2);
    ASSERT_EQ(UCS2DoubleToStr(value, precision, out.data(), &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(FromUnits(out.data()), Widen(expected));
  }
}

TEST(NumTextToUcs2, NegativePrecisionFails) {
  ustring out[16];
  u32 size = sizeof out;
  EXPECT_EQ(UCS2DoubleToStr(1.0, -1, out, &size), SUPT_STATUS_FAILURE);
  // The size stays at the full room, as after the other failures.
  EXPECT_EQ(size, sizeof out);
}

}  // namespace

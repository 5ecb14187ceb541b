/*
 * Checks how safecrt.h turns 32-bit numbers into text and how its bounded print functions treat
 * their limits. One table drives the unsigned and signed conversions with the same values, and the
 * remaining tests probe the smallest buffer that works. What a failure leaves behind differs: a
 * number conversion that does not fit keeps the old text, while sprintf_s empties the destination.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pyxcfl/safecrt.h"

namespace {

struct RadixCase {
  long long value;  // read as u32 for _ultoa_s, as s32 for _ltoa_s
  int radix;
  const char* unsignedText;
  const char* signedText;
};

TEST(SafeNumberText, EveryRadix) {
  // The sign appears only in decimal; other radixes show the 32-bit pattern. For -1 in octal that
  // is eleven digits, the first holding just two bits, hence 3. Zero in radix 2 gives an empty
  // text, unlike zero in decimal.
  const RadixCase cases[] = {
      {255, 16, "ff", "ff"},
      {255, 8, "377", "377"},
      {255, 10, "255", "255"},
      {255, 7, "255", "255"},  // any other radix is decimal
      {5, 2, "101", "101"},
      {0, 2, "", ""},
      {0, 10, "0", "0"},
      {-1, 10, "4294967295", "-1"},
      {-1, 16, "ffffffff", "ffffffff"},
      {-1, 8, "37777777777", "37777777777"},
      {-1, 2, "11111111111111111111111111111111", "11111111111111111111111111111111"},
      {INT32_MIN, 10, "2147483648", "-2147483648"},
      {INT32_MIN, 2, "10000000000000000000000000000000", "10000000000000000000000000000000"},
  };
  for (const RadixCase& c : cases) {
    // The longest result is 32 binary digits plus the terminator, 33 bytes.
    char out[40];
    SCOPED_TRACE(std::to_string(c.value) + " radix " + std::to_string(c.radix));
    ASSERT_EQ(_ultoa_s(static_cast<u32>(c.value), out, sizeof out, c.radix), 0);
    EXPECT_STREQ(out, c.unsignedText);
    ASSERT_EQ(_ltoa_s(static_cast<s32>(c.value), out, sizeof out, c.radix), 0);
    EXPECT_STREQ(out, c.signedText);
  }
}

TEST(SafeNumberText, DestinationMustHoldTextAndTerminator) {
  char out[4] = "zz";
  EXPECT_EQ(_ultoa_s(255, out, 2, 16), ERANGE);
  EXPECT_STREQ(out, "zz");
  EXPECT_EQ(_ultoa_s(255, out, 3, 16), 0);
  EXPECT_STREQ(out, "ff");
  // The minus sign needs room too: "-1" takes 3 bytes.
  EXPECT_EQ(_ltoa_s(-1, out, 2, 10), ERANGE);
  EXPECT_EQ(_ltoa_s(-1, out, 3, 10), 0);
  EXPECT_STREQ(out, "-1");
  EXPECT_EQ(_ultoa_s(1, nullptr, 3, 10), EINVAL);
  EXPECT_EQ(_ultoa_s(1, out, 0, 10), EINVAL);
  EXPECT_EQ(_ltoa_s(1, out, 0, 10), EINVAL);
}

TEST(SafePrint, SprintfIsAllOrNothing) {
  char out[8] = "zzz";
  EXPECT_EQ(sprintf_s(out, 4, "%s", "abcd"), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(sprintf_s(out, 5, "%s", "abcd"), 4);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(sprintf_s(out, 8, "%d-%x", 12, 255), 5);
  EXPECT_STREQ(out, "12-ff");
  EXPECT_EQ(sprintf_s(nullptr, 4, "x"), -1);
  EXPECT_EQ(sprintf_s(out, 0, "x"), -1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  EXPECT_EQ(sprintf_s(out, 4, nullptr), -1);
#pragma GCC diagnostic pop
}

TEST(SafePrint, CountedPrintReportsWholeLength) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  // The count of 3 includes the terminator, so only "ab" is stored and byte 3 keeps its 'x', yet
  // the result is the full length, 6.
  EXPECT_EQ(_snprintf_s(out, sizeof out, 3, "%s", "abcdef"), 6);
  EXPECT_EQ(std::memcmp(out, "ab\0x", 4), 0);
  // The count is the real bound, so it must not exceed the 8 bytes of the array; seven digits and
  // a terminator just fill it.
  EXPECT_EQ(_snprintf_s(out, 2, 8, "%d", 1234567), 7);  // dstSize is not compared with count
  EXPECT_STREQ(out, "1234567");
  EXPECT_EQ(_snprintf_s(nullptr, 8, 3, "x"), -1);
  EXPECT_EQ(_snprintf_s(out, 0, 3, "x"), -1);
}

}  // namespace

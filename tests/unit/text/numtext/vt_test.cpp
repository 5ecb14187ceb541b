/*
 * Checks the parsers that take a format flag and store a status beside the value they return. A
 * shared runner feeds each table to its parser and compares both results, since a returned 0 can
 * mean zero as well as failure. The integer reads demand that the whole text fits the chosen form.
 * They differ past the range: the 32-bit reads return the limit with success, the 64-bit reads
 * return 0 with a too-large or too-small status. The floating-point read accepts whatever text it
 * is given.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "pyxcfl/numtext.h"

namespace {

constexpr s32 kOk = SUPT_STATUS_SUCCESS;
constexpr s32 kBad = SUPT_STATUS_INVALID_ARGUMENT;
constexpr s32 kNotSupported = SUPT_STATUS_NOT_SUPPORTED;
constexpr s32 kTooLarge = SUPT_STATUS_VALUE_TOO_LARGE;
constexpr s32 kTooSmall = SUPT_STATUS_VALUE_TOO_SMALL;
// Put into the status before a call, so a parser that does not store one fails the comparison.
constexpr s32 kUnset = 0x5A5A;

constexpr u32 kDefault = XLT_FORMAT_DEFAULT;
constexpr u32 kDecimal = XLT_FORMAT_DECIMAL;
constexpr u32 kOctal = XLT_FORMAT_OCTAL;
constexpr u32 kHex = XLT_FORMAT_HEX;
constexpr u32 kBinary = XLT_FORMAT_BINARY;

// Value is the parser's result type, so the expected number is compared without narrowing. In the
// integer tables a failed case expects 0.
template <typename Value>
struct VtCase {
  const char* text;
  u32 format;
  Value value;
  s32 status;
};

// Value and N are deduced from the table and Parser from the function, so one runner serves tables
// of different types and lengths.
template <typename Value, typename Parser, std::size_t N>
void RunCases(Parser parse, const VtCase<Value> (&cases)[N]) {
  for (const VtCase<Value>& c : cases) {
    // Some tables hold a null text, so the trace prints a placeholder for it.
    SCOPED_TRACE(testing::Message()
                 << (c.text ? c.text : "(null)") << " flag 0x" << std::hex << c.format);
    s32 status = kUnset;
    EXPECT_EQ(parse(c.text, c.format, &status), c.value);
    EXPECT_EQ(status, c.status);
  }
}

// The saturated values below are the same on i386 and x86_64.
TEST(NumTextVt, Signed32) {
  // Too big and malformed are different things here. Octal 20000000000 is 2 to the power 31, one
  // past the limit, and gives INT32_MAX with success. Hex "0x1DEADBEEF" has nine digits and is
  // refused as text. "FFFFFFFF" gives INT32_MAX and not -1, because hex is read as a magnitude.
  // Octal and hex take no sign, and blanks are refused, unlike in the reads without a status.
  const VtCase<s32> cases[] = {
      {"2147483647", kDecimal, INT32_MAX, kOk},
      {"2147483648", kDecimal, INT32_MAX, kOk},
      {"99999999999999999999", kDefault, INT32_MAX, kOk},
      {"-2147483648", kDecimal, INT32_MIN, kOk},
      {"-2147483649", kDecimal, INT32_MIN, kOk},
      {"+7", kDefault, 7, kOk},
      {"0012", kDefault, 12, kOk},
      {"-", kDefault, 0, kOk},
      {"077", kDecimal, 77, kOk},
      {"077", kOctal, 63, kOk},
      {"17777777777", kOctal, INT32_MAX, kOk},
      {"20000000000", kOctal, INT32_MAX, kOk},
      {"37777777777", kOctal, INT32_MAX, kOk},
      {"08", kOctal, 0, kBad},
      {"-1", kOctal, 0, kBad},
      {"0x7F", kHex, 127, kOk},
      {"7fffffff", kHex, INT32_MAX, kOk},
      {"0x80000000", kHex, INT32_MAX, kOk},
      {"FFFFFFFF", kHex, INT32_MAX, kOk},
      {"0xDEADBEEF", kHex, INT32_MAX, kOk},
      {"0x1DEADBEEF", kHex, 0, kBad},
      {"0x", kHex, 0, kBad},
      {"-1", kHex, 0, kBad},
      {" 7", kDecimal, 0, kBad},
      {"7 ", kDecimal, 0, kBad},
      {"1e3", kDecimal, 0, kBad},
      {"", kDecimal, 0, kBad},
      {nullptr, kDecimal, 0, kBad},
      {"7", kBinary, 0, kBad},
      {"7", 0x500, 0, kBad},
      {"7", 0x301, 0, kBad},
  };
  RunCases(ASCIIToSigned32VT, cases);
}

TEST(NumTextVt, Unsigned32) {
  // A minus sign is accepted in decimal and applied modulo 2 to the power 32, so "-2147483648"
  // gives 0x80000000. Octal 40000000000 and hex 100000000 are the same number, 2 to the power 32.
  // The octal text saturates with success, while the hex one breaks the eight-digit limit and is
  // refused.
  const VtCase<u32> cases[] = {
      {"4294967295", kDecimal, UINT32_MAX, kOk},
      {"4294967296", kDecimal, UINT32_MAX, kOk},
      {"-1", kDecimal, UINT32_MAX, kOk},
      {"-4294967295", kDefault, 1, kOk},
      {"-4294967296", kDefault, UINT32_MAX, kOk},
      {"-2147483648", kDefault, 0x80000000u, kOk},
      {"0", kDefault, 0, kOk},
      {"37777777777", kOctal, UINT32_MAX, kOk},
      {"40000000000", kOctal, UINT32_MAX, kOk},
      {"777", kOctal, 511, kOk},
      {"FFFFFFFF", kHex, UINT32_MAX, kOk},
      {"0xDEADBEEF", kHex, 0xDEADBEEFu, kOk},
      {"0X1ff", kHex, 0x1FF, kOk},
      {"100000000", kHex, 0, kBad},
      {"0x1g", kHex, 0, kBad},
      {"12", kBinary, 0, kBad},
      {nullptr, kHex, 0, kBad},
  };
  RunCases(ASCIIToUnSigned32VT, cases);
}

TEST(NumTextVt, Signed64DecimalOnly) {
  // INT64_MAX is returned only for its own text; one more gives 0 and too large. Octal and hex are
  // known forms that this read does not support, whereas the binary flag counts as an invalid
  // argument.
  const VtCase<s64> cases[] = {
      {"9223372036854775807", kDecimal, INT64_MAX, kOk},
      {"9223372036854775808", kDecimal, 0, kTooLarge},
      {"18446744073709551616", kDefault, 0, kTooLarge},
      {"-9223372036854775808", kDecimal, INT64_MIN, kOk},
      {"-9223372036854775809", kDecimal, 0, kTooSmall},
      {"-99999999999999999999999", kDefault, 0, kTooSmall},
      {"-0", kDefault, 0, kOk},
      {"+00042", kDefault, 42, kOk},
      {"12a", kDefault, 0, kBad},
      {"", kDefault, 0, kBad},
      {"10", kOctal, 0, kNotSupported},
      {"10", kHex, 0, kNotSupported},
      {nullptr, kHex, 0, kNotSupported},  // the form is refused before the text is looked at
      {"10", kBinary, 0, kBad},
  };
  RunCases(ASCIIToSigned64VT, cases);
}

TEST(NumTextVt, Unsigned64DecimalAndHex) {
  // "-5" is well-formed but below the range, so it is too small and not invalid, and "-0" is
  // simply 0. A hex text such as 0x123456789 splits into a high word of 0x1 and a low word of
  // 0x23456789. The limit is 16 digits without the prefix, leading zeros included.
  const VtCase<u64> cases[] = {
      {"18446744073709551615", kDecimal, UINT64_MAX, kOk},
      {"18446744073709551616", kDecimal, 0, kTooLarge},
      {"-5", kDefault, 0, kTooSmall},
      {"-0", kDefault, 0, kOk},
      {"+5", kDefault, 5, kOk},
      {"0x5", kDefault, 0, kBad},
      {"10", kOctal, 0, kNotSupported},
      {"10", kBinary, 0, kBad},
      // Up to 8 digits make one 32-bit read; from 9 on the last 8 digits are the low word.
      {"12345678", kHex, 0x12345678u, kOk},
      {"FFFFFFFF", kHex, 0xFFFFFFFFu, kOk},
      {"123456789", kHex, 0x123456789u, kOk},
      {"0x123456789", kHex, 0x123456789u, kOk},
      {"0x100000000", kHex, u64{1} << 32, kOk},
      {"0x00000000FFFFFFFF", kHex, 0xFFFFFFFFu, kOk},
      {"0xFFFFFFFF00000000", kHex, 0xFFFFFFFF00000000u, kOk},
      {"0xFFFFFFFFFFFFFFFF", kHex, UINT64_MAX, kOk},
      {"fedcba9876543210", kHex, 0xFEDCBA9876543210u, kOk},
      {"0x10000000000000000", kHex, 0, kBad},
      {"0x", kHex, 0, kBad},
      {"-1", kHex, 0, kBad},
      {nullptr, kDefault, 0, kBad},
  };
  RunCases(ASCIIToUnSigned64VT, cases);
}

TEST(NumTextVt, DoubleNeverFailsOnText) {
  // The format flag changes nothing here, and even "abc" succeeds with 0.0, so the status does not
  // tell a real zero from text without a number. 9007199254740993 is 2 to the power 53 plus 1,
  // which a double cannot hold; it rounds to the even neighbour below.
  const VtCase<d64> cases[] = {
      {"2.5", kDefault, 2.5, kOk},
      {"abc", kDefault, 0.0, kOk},
      {"", kDefault, 0.0, kOk},
      {"12", kHex, 12.0, kOk},
      {"0x10", kHex, 16.0, kOk},  // strtod's own hex form, not a hex integer read
      {"1.5", kHex, 1.5, kOk},
      {"-3", kOctal, -3.0, kOk},
      {"1e3", kDecimal, 1000.0, kOk},
      {"7", kBinary, 7.0, kOk},
      {"9007199254740993", kDefault, 9007199254740992.0, kOk},
      {"-9223372036854775808", kDefault, -9223372036854775808.0, kOk},
      // Past the 64-bit range the text is read as floating point, not wrapped.
      {"18446744073709551616", kDefault, 18446744073709551616.0, kOk},
      {"-18446744073709551616", kDefault, -18446744073709551616.0, kOk},
      {nullptr, kDefault, 0.0, kBad},
  };
  RunCases(ASCIIToDoubleVT, cases);
}

TEST(NumTextVt, Booln) {
  // The whole text has to be one of the two words, in any mix of upper and lower case. FALSE comes
  // back both for "false" and for bad text, so only the status separates them.
  const struct {
    const char* text;
    booln value;
    s32 status;
  } cases[] = {
      {"true", TRUE, kOk},    {"TRUE", TRUE, kOk},     {"tRuE", TRUE, kOk},
      {"false", FALSE, kOk},  {"FALSE", FALSE, kOk},   {"False", FALSE, kOk},
      {"yes", FALSE, kBad},   {"1", FALSE, kBad},      {"", FALSE, kBad},
      {" true", FALSE, kBad}, {"true ", FALSE, kBad},  {"truex", FALSE, kBad},
      {"tru", FALSE, kBad},   {"falsee", FALSE, kBad}, {nullptr, FALSE, kBad},
  };
  for (const auto& c : cases) {
    s32 status = kUnset;
    EXPECT_EQ(ASCIIToBoolnV(c.text, &status), c.value) << (c.text ? c.text : "(null)");
    EXPECT_EQ(status, c.status) << (c.text ? c.text : "(null)");
  }
}

TEST(NumTextVt, NullStatusPointerStillReads) {
  EXPECT_EQ(ASCIIToSigned32VT("12", kDefault, nullptr), 12);
  // Without a status the caller sees just 0, the same as for a text of "0".
  EXPECT_EQ(ASCIIToUnSigned32VT("x", kDefault, nullptr), 0u);
  EXPECT_EQ(ASCIIToSigned64VT("-12", kDefault, nullptr), -12);
  EXPECT_EQ(ASCIIToUnSigned64VT("0x1F", kHex, nullptr), 0x1Fu);
  EXPECT_EQ(ASCIIToDoubleVT("1.5", kDefault, nullptr), 1.5);
  EXPECT_EQ(ASCIIToBoolnV("true", nullptr), TRUE);
}

TEST(NumTextVt, SaturationLeavesErrnoAlone) {
  // Cleared first, because errno keeps whatever an earlier call left in it. The C library's own
  // conversions would set it to ERANGE for values past their range.
  errno = 0;
  s32 status = kUnset;
  EXPECT_EQ(ASCIIToSigned32VT("99999999999", kDefault, &status), INT32_MAX);
  EXPECT_EQ(ASCIIToUnSigned32VT("99999999999", kDefault, &status), UINT32_MAX);
  EXPECT_EQ(errno, 0);
}

// On i386 the C library's strtol and strtoul are the 32-bit conversions themselves.
TEST(NumTextVt, AgreesWithThe32BitRuntimeOnI386) {
  // With a wider long, strtol would not stop at the 32-bit limits and the comparison would mean
  // nothing.
  if (sizeof(long) != 4) GTEST_SKIP() << "long is not 32 bits here";
  const struct {
    const char* text;
    u32 format;
    // The C library's counterpart of the format flag; the two have to name the same radix in each
    // row.
    int base;
  } cases[] = {
      {"2147483648", kDecimal, 10},
      {"-2147483649", kDecimal, 10},
      {"-1", kDecimal, 10},
      {"-4294967296", kDecimal, 10},
      {"20000000000", kOctal, 8},
      {"37777777777", kOctal, 8},
      {"777777777777", kOctal, 8},
      {"FFFFFFFF", kHex, 16},
      {"0x80000000", kHex, 16},
      {"0x7fffffff", kHex, 16},
      {"0", kHex, 16},
      {"-", kDecimal, 10},
  };
  for (const auto& c : cases) {
    s32 status = kUnset;
    EXPECT_EQ(ASCIIToSigned32VT(c.text, c.format, &status),
              static_cast<s32>(std::strtol(c.text, nullptr, c.base)))
        << c.text;
    EXPECT_EQ(ASCIIToUnSigned32VT(c.text, c.format, &status),
              static_cast<u32>(std::strtoul(c.text, nullptr, c.base)))
        << c.text;
  }
}

}  // namespace

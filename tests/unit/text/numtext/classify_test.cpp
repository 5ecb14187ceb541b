/*
 * Checks the three syntax tests for integer, octal and hexadecimal text, which answer with a
 * status and produce no number. Tables pair each text with the status it must give, and a null
 * pointer is tried separately after each table. The rules are strict: the whole text has to match,
 * so blanks on either side, trailing characters and empty text are refused.
 */
#include <gtest/gtest.h>

#include "pyxcfl/numtext.h"

namespace {

constexpr SUPT_STATUS kOk = SUPT_STATUS_SUCCESS;
constexpr SUPT_STATUS kBad = SUPT_STATUS_INVALID_ARGUMENT;

// Each text is checked twice, once with signs allowed and once without; the two results differ
// only for texts with a single leading sign.
struct IntCase {
  const char* text;
  SUPT_STATUS withSign;
  SUPT_STATUS withoutSign;
};

TEST(NumTextCheck, IntegerText) {
  const IntCase cases[] = {
      {"0", kOk, kOk},
      {"0012", kOk, kOk},
      {"+7", kOk, kBad},
      {"-7", kOk, kBad},
      {"-", kOk, kBad},
      {"+", kOk, kBad},  // a lone sign passes with signs allowed
      {"--7", kBad, kBad},
      {"+-7", kBad, kBad},
      {"7-", kBad, kBad},
      {" 7", kBad, kBad},
      {"7 ", kBad, kBad},
      {"\t7", kBad, kBad},
      {"1e3", kBad, kBad},
      {"1.5", kBad, kBad},
      {"0x10", kBad, kBad},
      {"", kBad, kBad},
      {"99999999999999999999999", kOk, kOk},  // a syntax check, not a range check
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsASCIIIntNum(c.text, TRUE), c.withSign);
    EXPECT_EQ(IsASCIIIntNum(c.text, FALSE), c.withoutSign);
  }
  EXPECT_EQ(IsASCIIIntNum("-7", 2), kOk);  // any non-zero allowSign allows a sign
  EXPECT_EQ(IsASCIIIntNum(nullptr, TRUE), kBad);
}

// Octal text has no sign option, so "-1" and "+1" are refused outright, and one digit above 7
// spoils the text, as in "078".
TEST(NumTextCheck, OctalText) {
  const std::pair<const char*, SUPT_STATUS> cases[] = {
      {"0", kOk},   {"01234567", kOk}, {"777", kOk},  {"8", kBad},  {"078", kBad},
      {"-1", kBad}, {"+1", kBad},      {"0o7", kBad}, {" 7", kBad}, {"", kBad},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(IsASCIIOctalNum(text), expected) << text;
  }
  EXPECT_EQ(IsASCIIOctalNum(nullptr), kBad);
}

struct HexCase {
  const char* text;
  // Counts the digits after an optional 0x or 0X. "0xDEADBEEF" is ten characters but eight digits
  // and passes a limit of 8, while "0x1DEADBEEF" has nine digits and fails.
  u32 maxDigits;
  SUPT_STATUS expected;
};

// Only one prefix is skipped, so the second x of "0x0x1" is a bad digit. A prefix needs at least
// one digit after it, and a limit of 0 refuses even "1".
TEST(NumTextCheck, HexTextAndDigitLimit) {
  const HexCase cases[] = {
      {"0xDEADBEEF", 8, kOk},
      {"0XdeadBeef", 8, kOk},
      {"DEADBEEF", 8, kOk},
      {"0x1DEADBEEF", 8, kBad},
      {"1DEADBEEF", 8, kBad},
      {"0x", 8, kBad},
      {"0X", 8, kBad},
      {"0", 8, kOk},
      {"00000000", 8, kOk},
      {"000000000", 8, kBad},  // leading zeros count
      {"0x0", 8, kOk},
      {"0x0x1", 8, kBad},
      {"0xFFFFFFFFFFFFFFFF", 16, kOk},
      {"0x1FFFFFFFFFFFFFFFF", 16, kBad},
      {"ABCG", 8, kBad},
      {"-1", 8, kBad},
      {" 1", 8, kBad},
      {"1 ", 8, kBad},
      {"", 8, kBad},
      {"1", 0, kBad},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(IsASCIIHexNum(c.text, c.maxDigits), c.expected) << c.text << " / " << c.maxDigits;
  }
  EXPECT_EQ(IsASCIIHexNum(nullptr, 8), kBad);
}

}  // namespace

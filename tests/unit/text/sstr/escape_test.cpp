// Escaping of 16-bit text into printable ASCII.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pyxcfl/sstr.h"

namespace {

using Units = std::vector<ustring>;

struct EscapeCase {
  const char* what;
  Units source;  // without its terminator
  std::string expected;
};

// Escapes through a size query and then a buffer of exactly the reported size.
std::string Escape(Units source, u32* reported) {
  source.push_back(0);
  u32 size = 0;
  EXPECT_EQ(UCS2ToEscape(nullptr, &size, source.data()), SUPT_STATUS_BUFFER_TOO_SMALL);
  std::string out(size, '#');
  u32 capacity = size;
  EXPECT_EQ(UCS2ToEscape(out.data(), &capacity, source.data()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(capacity, size);
  EXPECT_EQ(out.back(), '\0');
  *reported = size;
  out.pop_back();
  return out;
}

TEST(Ucs2Escape, EachUnitItsForm) {
  const EscapeCase cases[] = {
      {"plain", {'A', 'b', '~'}, "Ab~"},
      {"the example", {0x41, 0xE9, 0x5C, 0x0A}, "A\\u00e9\\\\\\n"},
      {"tab, line feed, carriage return", {0x09, 0x0A, 0x0D}, "\\t\\n\\r"},
      {"quote and DEL stay", {'"', 0x7F, ' '}, "\"\x7F "},
      {"other controls", {0x01, 0x1F, 0x0B, 0x0C}, "\\u0001\\u001f\\u000b\\u000c"},
      {"beyond ASCII, lower-case digits", {0x80, 0xABCD, 0xFFFF, 0xD83D},
       "\\u0080\\uabcd\\uffff\\ud83d"},
      {"empty", {}, ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    u32 size = 0;
    EXPECT_EQ(Escape(c.source, &size), c.expected);
    EXPECT_EQ(size, c.expected.size() + 1);
  }
}

// A size query measures against the size given like any destination: 16 with the need when
// it is short, success when it is enough.
TEST(Ucs2Escape, SizeQueryComparesWithTheGivenSize) {
  const ustring source[] = {0x41, 0xE9, 0x5C, 0x0A, 0};
  u32 size = 0;
  EXPECT_EQ(UCS2ToEscape(nullptr, &size, source), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 12u);
  size = 12;
  EXPECT_EQ(UCS2ToEscape(nullptr, &size, source), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 12u);
  size = 100;
  EXPECT_EQ(UCS2ToEscape(nullptr, &size, source), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 12u);
}

TEST(Ucs2Escape, ShortDestinationGetsTheNeedAndNoText) {
  const ustring source[] = {0x41, 0xE9, 0};
  char dest[8] = "keep";
  u32 size = 7;  // "A\u00e9" and its terminator take 8
  EXPECT_EQ(UCS2ToEscape(dest, &size, source), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 8u);
  EXPECT_STREQ(dest, "keep");
  size = 8;
  EXPECT_EQ(UCS2ToEscape(dest, &size, source), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(dest, "A\\u00e9");
  EXPECT_EQ(size, 8u);
}

TEST(Ucs2Escape, WithoutASizeTheCallerVouchesForTheDestination) {
  const ustring source[] = {'x', 0x09, 0};
  char dest[16] = {};
  EXPECT_EQ(UCS2ToEscape(dest, nullptr, source), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(dest, "x\\t");
  EXPECT_EQ(UCS2ToEscape(nullptr, nullptr, source), SUPT_STATUS_SUCCESS);
}

TEST(Ucs2Escape, NullSourceIsABadParameter) {
  u32 size = 9;
  char dest[4];
  EXPECT_EQ(UCS2ToEscape(dest, &size, nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(size, 9u);
}

TEST(Ucs2Escape, LongTextsPassTheWorkBuffer) {
  // 3000 units of six characters each overrun the 6144-byte start of the work buffer.
  Units source(3000, 0x263A);
  source.push_back('.');
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "\\u263a";
  expected += '.';
  u32 size = 0;
  EXPECT_EQ(Escape(source, &size), expected);
  EXPECT_EQ(size, 18002u);
}

}  // namespace

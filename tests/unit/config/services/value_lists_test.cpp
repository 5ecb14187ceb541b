/*
 * Checks two converters that return text the caller must free. UTF8ConvertNSVToYSV joins the items
 * of a zero-separated list, and UTF8ConvertXSVToYSV splits text at one separator, trims the items
 * and ends each with another. FromNSV and FromXSV make the calls, and Keep turns the results into
 * values the tables can compare.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "pyxcfl/services.h"

namespace {

struct Converted {
  std::optional<std::string> text;  // nullopt for a null result
  u32 count;
  u32 size;
};

// Takes ownership of result and frees it. The copy stops at the first zero byte, so a result that
// is itself a zero-separated list has to be checked without this helper.
Converted Keep(astring* result, u32 count, u32 size) {
  Converted c{std::nullopt, count, size};
  if (result != nullptr) {
    c.text = std::string(result);
    std::free(result);
  }
  return c;
}

Converted FromNSV(const std::string& list, char sep) {
  // No case expects 99, so an output left unwritten shows up as a failure.
  u32 count = 99, size = 99;
  astring* result = UTF8ConvertNSVToYSV(list.c_str(), static_cast<u8>(sep), &count, &size);
  return Keep(result, count, size);
}

Converted FromXSV(const std::string& text, char xSep, char ySep) {
  u32 count = 99, size = 99;
  astring* result = UTF8ConvertXSVToYSV(text.c_str(), static_cast<u8>(xSep), static_cast<u8>(ySep),
                                        &count, &size);
  return Keep(result, count, size);
}

// std::string literals with the zeros of a list.
std::string List(const char* bytes, std::size_t len) { return std::string(bytes, len); }

TEST(ValueLists, ZeroSeparatedToSeparatorText) {
  // The count is of separators, not items, and the size includes the terminator: "a,b,c" has 2
  // separators and 5 + 1 = 6 bytes.
  const struct {
    std::string list;
    std::optional<std::string> text;
    u32 count, size;
  } cases[] = {
      {List("a\0b\0c\0\0", 7), "a,b,c", 2, 6}, {List("key\0\0", 5), "key", 0, 4},
      {List("ab\0\0c\0\0", 7), "ab", 0, 3},  // the list ends at the first empty item
      {List("\0\0", 2), std::nullopt, 0, 0},   {List("", 0), std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    Converted r = FromNSV(c.list, ',');
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.size, c.size);
  }
  u32 count = 99, size = 99;
  EXPECT_EQ(UTF8ConvertNSVToYSV(nullptr, ',', &count, &size), nullptr);
  EXPECT_EQ(count + size, 0u);
  // The literal's own terminator supplies the second zero that ends the list.
  astring* unsized = UTF8ConvertNSVToYSV("a\0b\0", ';', nullptr, nullptr);
  ASSERT_NE(unsized, nullptr);
  EXPECT_STREQ(unsized, "a;b");
  std::free(unsized);
}

TEST(ValueLists, SeparatedTextToTrimmedItems) {
  // Here the count is of items. " a ;; b ;" drops its empty items and becomes "a,b,", giving 2
  // items and 4 + 1 = 5 bytes. Blanks inside an item stay, as in "a b".
  const struct {
    std::string text;
    char xSep, ySep;
    std::string expected;
    u32 count, size;
  } cases[] = {
      {" a ;; b ;", ';', ',', "a,b,", 2, 5}, {"", ';', ',', "", 0, 1},
      {";;;", ';', ',', "", 0, 1},           {" \t ; \r\n ;", ';', ',', "", 0, 1},
      {"one", ',', ';', "one;", 1, 5},       {"a b , c\td ,", ',', '|', "a b|c\td|", 2, 9},
      {"x,y", ';', ',', "x,y,", 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Converted r = FromXSV(c.text, c.xSep, c.ySep);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.size, c.size);
  }
  // With zero as the old separator the input is read as a list: no separator follows the last
  // item, and the count is again of separators.
  Converted nsv = FromXSV(List("a\0b\0\0", 5), '\0', ',');
  EXPECT_EQ(nsv.text, "a,b");
  EXPECT_EQ(nsv.count, 1u);
  u32 count = 99, size = 99;
  EXPECT_EQ(UTF8ConvertXSVToYSV(nullptr, ';', ',', &count, &size), nullptr);
  EXPECT_EQ(count + size, 0u);
}

TEST(ValueLists, ZeroAsTheNewSeparatorMakesAList) {
  u32 count = 0, size = 0;
  astring* list = UTF8ConvertXSVToYSV("a;b", ';', '\0', &count, &size);
  ASSERT_NE(list, nullptr);
  // The separator after b and the terminator together make the double zero that ends a list. The
  // explicit length is needed to compare past the first zero.
  EXPECT_EQ(std::string(list, 5), List("a\0b\0\0", 5));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(size, 5u);
  std::free(list);
}

}  // namespace

/*
 * Exercises the byte-wise UTF-8 string helpers: trimming, case-blind comparison and search,
 * character replacement and duplication. Trimming and replacement change the caller's buffer, so
 * those tests use writable arrays, while the duplicates are heap blocks that the test releases
 * with std::free. Accented letters are spelled as byte escapes to show that counts, sizes and
 * replacements work on bytes, not characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pyxcfl/unicode.h"

namespace {

TEST(Utf8Trim, LeftZeroesWhatItSkips) {
  char text[] = " \t x ";
  char* rest = UTF8ltrim(text);
  EXPECT_EQ(rest, text + 3);
  EXPECT_STREQ(rest, "x ");
  // The skipped space, tab and space are all overwritten, so after a left trim only the returned
  // pointer still leads to the text.
  EXPECT_EQ(std::memcmp(text, "\0\0\0", 3), 0) << "the caller's start now reads as empty";

  char allSpace[] = "\r\n \t";
  // With nothing but whitespace the result is the address of the terminator, index 4 here, and not
  // null.
  EXPECT_EQ(UTF8ltrim(allSpace), allSpace + 4);
  char keeps[] = "\v\fx";  // vertical tab and form feed are not whitespace
  EXPECT_EQ(UTF8ltrim(keeps), keeps);
  char empty[] = "";
  EXPECT_EQ(UTF8ltrim(empty), empty);
  EXPECT_EQ(UTF8ltrim(nullptr), nullptr);
}

TEST(Utf8Trim, RightCutsInPlace) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"x \r\n", "x"}, Case{"x\v", "x\v"}, Case{" x\f ", " x\f"},
                        Case{"\t \n", ""}, Case{"a b", "a b"}, Case{"", ""},
                        Case{"\xC3\xA9\t", "\xC3\xA9"}}) {
    // The right trim cuts inside the text, so each literal is first copied into a buffer that may
    // be written.
    std::string buffer(c.in);
    char* s = buffer.data();
    EXPECT_EQ(UTF8rtrim(s), s);
    EXPECT_STREQ(s, c.out) << '"' << c.in << '"';
  }
  EXPECT_EQ(UTF8rtrim(nullptr), nullptr);
}

TEST(Utf8Strnicmp, FoldsAsciiToLowerCase) {
  struct Case {
    const char* a;
    const char* b;
    u32 n;
    int sign;
  };
  for (const Case& c : {Case{"ABC", "abd", 2, 0}, Case{"ABC", "abd", 3, -1},
                        Case{"abd", "ABC", 3, 1}, Case{"x", "y", 0, 0},
                        // '_' (0x5F) lies between 'Z' and 'a': lower-case folding puts it first.
                        Case{"_", "a", 1, -1}, Case{"_", "A", 1, -1},
                        Case{"abc", "ABC", 100, 0}, Case{"ab", "abc", 5, -1},
                        Case{"abc", "ab", 5, 1},
                        // Bytes above 0x7F do not fold and order after ASCII.
                        Case{"\xC3\x89", "\xC3\xA9", 2, -1}, Case{"\xC3", "z", 1, 1}}) {
    const s32 r = UTF8Strnicmp(c.a, c.b, c.n);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b << " over " << c.n;
  }
  // Pins the value and not just the sign: the result is the difference of the folded bytes, here
  // -2.
  EXPECT_EQ(UTF8Strnicmp("a", "c", 1), 'a' - 'c');
}

TEST(Utf8Strstri, FindsTheFirstMatch) {
  const char hay[] = "Hello wORLD, hello";
  EXPECT_EQ(UTF8Strstri(hay, "LL"), hay + 2);
  EXPECT_EQ(UTF8Strstri(hay, "world"), hay + 6);
  EXPECT_EQ(UTF8Strstri(hay, "HELLO"), hay);
  // At index 2 the first 'l' matches but the next unit is 'l' and not 'o', so the search has to
  // retry from index 3.
  EXPECT_EQ(UTF8Strstri(hay, "lo"), hay + 3);
  EXPECT_EQ(UTF8Strstri(hay, "hello!"), nullptr);
  EXPECT_EQ(UTF8Strstri(hay, ""), hay);
  EXPECT_EQ(UTF8Strstri("ab", "abc"), nullptr);
  const char empty[] = "";
  EXPECT_EQ(UTF8Strstri(empty, ""), empty);
  EXPECT_EQ(UTF8Strstri(empty, "a"), nullptr);
  EXPECT_EQ(UTF8Strstri(nullptr, "a"), nullptr);
  EXPECT_EQ(UTF8Strstri(hay, nullptr), nullptr);
  const char tail[] = "xxAB";
  EXPECT_EQ(UTF8Strstri(tail, "ab"), tail + 2) << "a match that ends at the terminator";
}

TEST(Utf8StrReplaceChar, ReplacesEveryByte) {
  char path[] = "a\\b\\c";
  UTF8StrReplaceChar(path, '\\', '/');
  EXPECT_STREQ(path, "a/b/c");
  char list[] = "a,b,c";
  UTF8StrReplaceChar(list, ',', 0);
  EXPECT_STREQ(list, "a");
  // Writing zeros does not end the replacement early: the second comma is replaced too, although
  // the text already reads as "a".
  EXPECT_EQ(std::memcmp(list, "a\0b\0c", 6), 0);
  char utf8[] = "\xC3\xA9t\xC3\xA9";
  UTF8StrReplaceChar(utf8, 0xA9, 0xA8);
  EXPECT_STREQ(utf8, "\xC3\xA8t\xC3\xA8");
  char empty[] = "";
  // Asking to replace 0 must leave the terminator alone, or the text would lose its end.
  UTF8StrReplaceChar(empty, 0, 'x');
  EXPECT_STREQ(empty, "");
  UTF8StrReplaceChar(nullptr, 'a', 'b');
}

TEST(Utf8Strdup, HeapCopiesWithSize) {
  u32 size = 99;
  char* copy = UTF8Strdupn("caf\xC3\xA9", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "caf\xC3\xA9");
  // The size counts bytes with the terminator: three letters, two bytes for the accented one, and
  // the zero give 6.
  EXPECT_EQ(size, 6u);
  std::free(copy);

  copy = UTF8Strdupn("", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, 1u);
  std::free(copy);

  // Reset to a nonzero value so that the 0 below proves that a null source still writes the size.
  size = 99;
  EXPECT_EQ(UTF8Strdupn(nullptr, &size), nullptr);
  EXPECT_EQ(size, 0u);

  const char original[] = "text";
  copy = UTF8Strdup(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(copy, original);
  std::free(copy);
  EXPECT_EQ(UTF8Strdup(nullptr), nullptr);
}

}  // namespace

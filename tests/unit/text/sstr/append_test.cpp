// Appends to the sized strings: verbatim, and converted between UTF-8 and UCS-2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pyxcfl/sstr.h"

namespace {

using Units = std::vector<ustring>;

// Records that free themselves at the end of a test.
struct Utf8 {
  // Zeroed before the constructor gives it a buffer. The record must keep a single owner: a copy
  // would share pStr, and both destructors would hand it to SSUTF8StrFree.
  SSUTF8Str ss{};
  explicit Utf8(u32 size = 8) { SSUTF8StrAlloc(&ss, size); }
  ~Utf8() { SSUTF8StrFree(&ss); }
  std::string Text() const {
    // Built from strLen, not from the terminator, so zero bytes inside the text are compared too.
    return std::string(reinterpret_cast<const char*>(ss.pStr), ss.strLen);
  }
};

struct Ucs2 {
  SSUCS2Str ss{};
  explicit Ucs2(u32 size = 8) { SSUCS2StrAlloc(&ss, size); }
  ~Ucs2() { SSUCS2StrFree(&ss); }
  // strLen counts 16-bit units here, not bytes.
  Units Text() const { return Units(ss.pStr, ss.pStr + ss.strLen); }
};

// Adds no terminator, which suits expected values, since Text() leaves it out as well.
Units U(std::u16string_view text) { return Units(text.begin(), text.end()); }

// Zero-terminated copy for the functions that take a ustring.
Units Z(std::u16string_view text) {
  Units units = U(text);
  units.push_back(0);
  return units;
}

TEST(Utf8Append, CountZeroTakesTheWholeStringAndCountIsVerbatim) {
  Utf8 r;
  // The comparison takes pStr by reference and reads it after the call, so it holds even when the
  // append moves the buffer.
  EXPECT_EQ(SSUTF8StrNCatUTF8Str(&r.ss, "hello", 0), r.ss.pStr);
  EXPECT_EQ(SSUTF8StrNCatUTF8Str(&r.ss, ", world", 2), r.ss.pStr);
  EXPECT_EQ(r.Text(), "hello, ");
  // A count past the terminator copies what follows it; the length counts every byte.
  const char source[] = {'a', '\0', 'b', 'c'};
  // Seven bytes are already there, so three more give length 10 and put the terminator at index
  // 10.
  SSUTF8StrNCatUTF8Str(&r.ss, source, 3);
  EXPECT_EQ(r.ss.strLen, 10u);
  EXPECT_EQ(r.Text(), std::string("hello, a\0b", 10));
  EXPECT_EQ(r.ss.pStr[10], 0);
}

TEST(Utf8Append, EmptyAppendRewritesTheTerminator) {
  Utf8 r(16);
  SSUTF8StrNCatUTF8Str(&r.ss, "abc", 0);
  // Destroys the terminator, so that only an append that writes it again can pass.
  r.ss.pStr[3] = 'X';
  EXPECT_EQ(SSUTF8StrNCatUTF8Str(&r.ss, "", 0), r.ss.pStr);
  EXPECT_EQ(r.ss.strLen, 3u);
  EXPECT_EQ(r.ss.pStr[3], 0);
}

TEST(Ucs2Append, CountZeroTakesTheWholeStringAndCountIsVerbatim) {
  Ucs2 r;
  const Units hello = Z(u"hello");
  EXPECT_EQ(SSUCS2StrNCatUCS2Str(&r.ss, hello.data(), 0), r.ss.pStr);
  // There is no terminator after '?'; the count of 3 alone ends the copy, and the zero in the
  // middle is taken as data.
  const Units withZero = {'!', 0, '?'};
  SSUCS2StrNCatUCS2Str(&r.ss, withZero.data(), 3);
  EXPECT_EQ(r.Text(), (Units{'h', 'e', 'l', 'l', 'o', '!', 0, '?'}));
  EXPECT_EQ(r.ss.pStr[r.ss.strLen], 0);
}

// Every append on a record without a buffer, on a null record and with a null source.
TEST(SizedStringAppend, MissingRecordBufferOrSource) {
  const Units units = Z(u"x");
  // Zeroed records have no buffer. Appending to one returns null, whereas a null source further
  // down returns the unchanged buffer.
  SSUTF8Str noBuffer8{};
  SSUCS2Str noBuffer16{};
  Utf8 src8;
  SSUTF8StrNCatUTF8Str(&src8.ss, "x", 0);

  EXPECT_EQ(SSUTF8StrNCatUTF8Str(&noBuffer8, "x", 0), nullptr);
  EXPECT_EQ(SSUTF8StrNCatUCS2Str(&noBuffer8, units.data(), 0), nullptr);
  EXPECT_EQ(SSUCS2StrNCatUCS2Str(&noBuffer16, units.data(), 0), nullptr);
  EXPECT_EQ(SSUCS2StrNCatUTF8Str(&noBuffer16, "x", 0), nullptr);
  EXPECT_EQ(SSUCS2StrCatSSUTF8Str(&noBuffer16, &src8.ss), nullptr);
  EXPECT_EQ(noBuffer8.strLen, 0u);
  EXPECT_EQ(noBuffer16.strLen, 0u);

  EXPECT_EQ(SSUTF8StrNCatUTF8Str(nullptr, "x", 0), nullptr);
  EXPECT_EQ(SSUTF8StrNCatUCS2Str(nullptr, units.data(), 0), nullptr);
  EXPECT_EQ(SSUCS2StrNCatUCS2Str(nullptr, units.data(), 0), nullptr);
  EXPECT_EQ(SSUCS2StrNCatUTF8Str(nullptr, "x", 0), nullptr);
  EXPECT_EQ(SSUCS2StrCatSSUTF8Str(nullptr, &src8.ss), nullptr);

  Utf8 r8;
  Ucs2 r16;
  // With a null source the count of 5 is ignored and nothing is read.
  EXPECT_EQ(SSUTF8StrNCatUTF8Str(&r8.ss, nullptr, 5), r8.ss.pStr);
  EXPECT_EQ(SSUTF8StrNCatUCS2Str(&r8.ss, nullptr, 5), r8.ss.pStr);
  EXPECT_EQ(SSUCS2StrNCatUCS2Str(&r16.ss, nullptr, 5), r16.ss.pStr);
  EXPECT_EQ(SSUCS2StrNCatUTF8Str(&r16.ss, nullptr, 5), r16.ss.pStr);
  EXPECT_EQ(SSUCS2StrCatSSUTF8Str(&r16.ss, nullptr), r16.ss.pStr);
  // A source record without a buffer is treated like a null source.
  EXPECT_EQ(SSUCS2StrCatSSUTF8Str(&r16.ss, &noBuffer8), r16.ss.pStr);
  EXPECT_EQ(r8.ss.strLen, 0u);
  EXPECT_EQ(r16.ss.strLen, 0u);
}

// ---- UCS-2 appended to UTF-8 ----

struct ToUtf8Case {
  const char* what;
  Units source;  // zero-terminated
  // Zero means up to the terminator. Any other count is an upper limit in units, and a terminator
  // before it still ends the source, unlike in the verbatim appends.
  u32 count;
  std::string expected;  // appended after "<"
};

TEST(Utf8AppendOfUcs2, ConvertsTheCountedUnits) {
  // Conversion is all or nothing: a lone or split surrogate also drops the valid 'a' before it.
  // The pair D83D DE00 stands for U+1F600, which takes the four bytes F0 9F 98 80.
  const ToUtf8Case cases[] = {
      {"ASCII", Z(u"abc"), 0, "abc"},
      {"two and three bytes", Z(u"\u00e9\u20ac"), 0, "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", Units{0x41, 0xD83D, 0xDE00, 0}, 0, "A\xF0\x9F\x98\x80"},
      {"count cuts the text", Z(u"abcdef"), 2, "ab"},
      {"count past the terminator stops there", Z(u"ab"), 10, "ab"},
      {"count keeps the pair", Units{0xD83D, 0xDE00, 'x', 0}, 2, "\xF0\x9F\x98\x80"},
      {"count splits the pair", Units{'a', 0xD83D, 0xDE00, 0}, 2, ""},
      {"lone low surrogate", Units{'a', 0xDC00, 0}, 0, ""},
      {"empty", Units{0}, 0, ""},
  };
  for (const ToUtf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8 r(2);
    SSUTF8StrNCatUTF8Str(&r.ss, "<", 0);
    EXPECT_EQ(SSUTF8StrNCatUCS2Str(&r.ss, c.source.data(), c.count), r.ss.pStr);
    // The "<" must survive even when the conversion fails and appends nothing.
    EXPECT_EQ(r.Text(), "<" + c.expected);
    EXPECT_EQ(r.ss.pStr[r.ss.strLen], 0);
  }
}

TEST(Utf8AppendOfUcs2, ExactCountNeedsNoTerminatorInTheSource) {
  // The count ends the source: nothing past it may be read (ASan checks the bound).
  std::vector<ustring> exact = {'x', 0x00E9};
  Utf8 r;
  SSUTF8StrNCatUCS2Str(&r.ss, exact.data(), 2);
  EXPECT_EQ(r.Text(), "x\xC3\xA9");
}

// ---- UTF-8 appended to UCS-2 ----

struct ToUcs2Case {
  const char* what;
  const char* source;
  // Counted in bytes of the source, so it can fall inside a multi-byte sequence.
  u32 count;
  Units expected;  // appended after '<'
};

TEST(Ucs2AppendOfUtf8, ConvertsTheCountedBytes) {
  // With a count of 2, "a\xC3\xA9" ends after the lead byte C3, so the whole append is dropped,
  // 'a' included. F4 90 80 80 would decode to 0x110000, one past the last code point.
  const ToUcs2Case cases[] = {
      {"ASCII", "abc", 0, U(u"abc")},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", 0, U(u"\u00e9\u20ac")},
      {"four bytes become a pair", "\xF0\x9F\x98\x80", 0, Units{0xD83D, 0xDE00}},
      {"count cuts the text", "abcdef", 3, U(u"abc")},
      {"count past the terminator stops there", "ab", 10, U(u"ab")},
      {"count splits a sequence", "a\xC3\xA9", 2, Units{}},
      {"lead byte 0xFF", "a\xFF", 0, Units{}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, Units{}},
      {"empty", "", 0, Units{}},
  };
  for (const ToUcs2Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ucs2 r(4);
    const Units lt = Z(u"<");
    SSUCS2StrNCatUCS2Str(&r.ss, lt.data(), 0);
    EXPECT_EQ(SSUCS2StrNCatUTF8Str(&r.ss, c.source, c.count), r.ss.pStr);
    Units expected = U(u"<");
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(r.Text(), expected);
    EXPECT_EQ(r.ss.pStr[r.ss.strLen], 0);
  }
}

TEST(Ucs2AppendOfUtf8, ExactCountNeedsNoTerminatorInTheSource) {
  // A vector, unlike a string literal, has no terminator after its last byte, so a read past the
  // count leaves the block.
  const std::vector<char> exact = {'a', '\xC3', '\xA9'};
  Ucs2 r;
  SSUCS2StrNCatUTF8Str(&r.ss, exact.data(), 3);
  EXPECT_EQ(r.Text(), U(u"a\u00e9"));
}

TEST(Ucs2AppendOfSizedUtf8, TakesTheWholeTextZeroBytesIncluded) {
  Utf8 src;
  SSUTF8StrNCatUTF8Str(&src.ss, "A\xC3\xA9", 0);
  // The explicit 7 covers two zero bytes, 'b' and four bytes of one character. A count of 0 would
  // stop at the first byte and append nothing.
  SSUTF8StrNCatUTF8Str(&src.ss, "\0\0b\xF0\x9F\x98\x80", 7);
  Ucs2 r;
  EXPECT_EQ(SSUCS2StrCatSSUTF8Str(&r.ss, &src.ss), r.ss.pStr);
  // Ten source bytes become seven units: the two-byte character shrinks to one and the four-byte
  // one becomes a pair.
  EXPECT_EQ(r.Text(), (Units{'A', 0x00E9, 0, 0, 'b', 0xD83D, 0xDE00}));

  // Malformed text appends nothing at all, not even its good start.
  Utf8 bad;
  // 0x80 is a continuation byte with no lead byte before it, which makes the text malformed.
  SSUTF8StrNCatUTF8Str(&bad.ss, "ok\x80", 0);
  const u32 before = r.ss.strLen;
  SSUCS2StrCatSSUTF8Str(&r.ss, &bad.ss);
  EXPECT_EQ(r.ss.strLen, before);

  Utf8 empty;
  SSUCS2StrCatSSUTF8Str(&r.ss, &empty.ss);
  EXPECT_EQ(r.ss.strLen, before);
  EXPECT_EQ(r.ss.pStr[before], 0);
}

TEST(SizedStringAppend, LongConvertedTextsGrowTheBuffer) {
  std::u16string text;
  // Each round adds three units that take 1, 2 and 3 bytes in UTF-8, so 5000 rounds give 15000
  // units and 30000 bytes, far beyond the starting size of 2.
  for (int i = 0; i < 5000; ++i) text += u"x\u00e9\u20ac";
  const Units units = Z(text);
  Utf8 utf8(2);
  SSUTF8StrNCatUCS2Str(&utf8.ss, units.data(), 0);
  EXPECT_EQ(utf8.ss.strLen, 5000u * 6);

  Ucs2 back(2);
  // Converting back must restore the text exactly, which checks both directions against each
  // other.
  SSUCS2StrCatSSUTF8Str(&back.ss, &utf8.ss);
  EXPECT_EQ(back.Text(), U(text));
}

}  // namespace

// The C runtime's own string headers come first: the byte-string functions declared next to
// the 16-bit ones must not clash with anything they declare.
#include <cstring>
#include <string.h>

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pyxcfl/unistr.h"

namespace {

using Units = std::vector<ustring>;

constexpr ustring kUntouched = u'~';  // marks units a function must not write

// A literal with its embedded zeros, without the literal's own terminator.
template <std::size_t N>
constexpr std::u16string_view Lit(const char16_t (&s)[N]) {
  // N includes the terminator that the compiler adds, so Lit(u"ab\0") has N = 4 and yields three
  // units. Building the view from a bare pointer would stop at the first embedded zero instead.
  return std::u16string_view(s, N - 1);
}

// Text with its terminator, followed by `spare` untouched units.
Units Text(std::u16string_view s, std::size_t spare = 0) {
  // Text(u"ab", 1) gives a, b, 0, ~. Comparing two such vectors checks every unit, so a stray
  // write behind the terminator shows up as well.
  Units out(s.begin(), s.end());
  out.push_back(0);
  out.insert(out.end(), spare, kUntouched);
  return out;
}

// Exact contents of a buffer: the units as written, without an added terminator.
Units Raw(std::u16string_view s) { return Units(s.begin(), s.end()); }

// Reads up to the first zero, so the argument must be terminated. Whatever lies behind that zero
// is not seen, which is why tests that care about it compare whole buffers.
std::u16string Str(const ustring* s) {
  std::u16string out;
  for (; *s != 0; ++s) out.push_back(static_cast<char16_t>(*s));
  return out;
}

// ---------------------------------------------------------------- length, copy and append

TEST(UniLength, CountsUnitsBeforeTheTerminator) {
  // The last text uses units with the top bit set, which must count as ordinary units and not end
  // the text.
  const std::u16string_view cases[] = {u"", u"a", u"abc", u"\xFFFF\x8000"};
  for (auto s : cases) {
    Units t = Text(s);
    EXPECT_EQ(Uni_strlen(t.data()), s.size());
    EXPECT_EQ(UCS2Strlen(t.data()), s.size());
  }
}

using CopyFn = std::function<ustring*(ustring*, const ustring*)>;
// One signature for all three functions lets a single test body run over them. The lambda supplies
// the extra argument of UCS2Strcpy_s; the test expects the full four units to be copied although
// that argument is 1.
const std::pair<const char*, CopyFn> kCopies[] = {
    {"Uni_strcpy", Uni_strcpy},
    {"UCS2Strcpy", UCS2Strcpy},
    {"UCS2Strcpy_s", [](ustring* d, const ustring* s) { return UCS2Strcpy_s(d, 1, s); }},
};

TEST(UniCopy, CopiesTextAndTerminatorOnly) {
  for (const auto& [name, copy] : kCopies) {
    SCOPED_TRACE(name);
    // Five letters and a terminator make six units. The copy below writes four of them, so the
    // fifth must still be 'z' and the sixth the old zero.
    Units dst = Text(u"zzzzz");
    Units src = Text(u"ab\xFFFF");
    EXPECT_EQ(copy(dst.data(), src.data()), dst.data());
    EXPECT_EQ(dst, Raw(Lit(u"ab\xFFFF\0z\0")));
    Units empty = Text(u"");
    copy(dst.data(), empty.data());
    // An empty source writes a single zero. The units from the previous copy remain visible behind
    // it, which proves that nothing else was cleared.
    EXPECT_EQ(dst, Raw(Lit(u"\0b\xFFFF\0z\0")));
  }
}

using CountedFn = std::function<ustring*(ustring*, const ustring*, u32)>;
// As with the plain copies, the lambda fills in the additional argument, here 0, and the expected
// results are the same as for the functions without it.
const std::pair<const char*, CountedFn> kCountedCopies[] = {
    {"Uni_strncpy", Uni_strncpy},
    {"UCS2Strncpy", UCS2Strncpy},
    {"UCS2Strncpy_s",
     [](ustring* d, const ustring* s, u32 n) { return UCS2Strncpy_s(d, 0, s, n); }},
};

TEST(UniCountedCopy, StopsAtCountOrTerminatorWithoutZeroFill) {
  struct Case {
    std::u16string_view src;
    u32 n;
    std::u16string_view expected;  // the whole 6-unit destination
  };
  // For "ab" with n = 5 three units are written and the rest keep their '~', whereas the C
  // library's strncpy would pad with zeros up to n. A caller must therefore add a terminator
  // itself whenever n does not exceed the source length.
  const Case cases[] = {
      {u"abcde", 2, u"ab~~~~"},  // n runs out first: no terminator
      {u"abcde", 5, u"abcde~"},
      {u"ab", 5, Lit(u"ab\0~~~")},  // terminator copied, nothing after it
      {u"ab", 3, Lit(u"ab\0~~~")},
      {u"ab", 0, u"~~~~~~"},
      {u"", 4, Lit(u"\0~~~~~")},
  };
  for (const auto& [name, copy] : kCountedCopies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " n=" + std::to_string(c.n));
      // Filled with the marker and without any terminator, so every unit the copy did not write
      // can be recognised.
      Units dst(6, '~');
      Units src = Text(c.src);
      EXPECT_EQ(copy(dst.data(), src.data(), c.n), dst.data());
      EXPECT_EQ(dst, Raw(c.expected));
    }
  }
}

const std::pair<const char*, CopyFn> kAppends[] = {
    {"Uni_strcat", Uni_strcat},
    {"UCS2Strcat", UCS2Strcat},
    {"UCS2Strcat_s", [](ustring* d, const ustring* s) { return UCS2Strcat_s(d, 0, s); }},
};

TEST(UniAppend, AppendsTextAndTerminator) {
  struct Case {
    std::u16string_view dst, src;
  };
  const Case cases[] = {{u"ab", u"cd"}, {u"", u"x"}, {u"ab", u""}, {u"", u""}};
  for (const auto& [name, append] : kAppends) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name);
      // Six spare units leave room for the longest joined text and at least one marker behind its
      // terminator.
      Units dst = Text(c.dst, 6);
      Units src = Text(c.src);
      EXPECT_EQ(append(dst.data(), src.data()), dst.data());
      std::u16string joined = std::u16string(c.dst) + std::u16string(c.src);
      EXPECT_EQ(Str(dst.data()), joined);
      // For "ab" and "cd" the terminator lands at index 4, so index 5 must still hold the marker.
      EXPECT_EQ(dst[joined.size() + 1], kUntouched);
    }
  }
}

const std::pair<const char*, CountedFn> kCountedAppends[] = {
    {"Uni_strncat", Uni_strncat},
    {"UCS2Strncat", UCS2Strncat},
    {"UCS2Strncat_s",
     [](ustring* d, const ustring* s, u32 n) { return UCS2Strncat_s(d, 1, s, n); }},
};

// A nonzero count that runs out still gets a terminator, unlike in the counted copy. Appending
// "cdefg" with n = 2 writes c, d and 0, so the destination needs room for up to n + 1 units
// counted from its old terminator.
TEST(UniCountedAppend, TerminatesAfterCountButLeavesZeroCountAlone) {
  struct Case {
    std::u16string_view src;
    u32 n;
    std::u16string_view expected;  // the whole 8-unit destination, which starts as "ab"
  };
  const Case cases[] = {
      {u"cdefg", 2, Lit(u"abcd\0~~~")},  // n units, then a terminator
      {u"cd", 2, Lit(u"abcd\0~~~")},
      {u"cd", 5, Lit(u"abcd\0~~~")},  // stops after the copied terminator
      {u"", 3, Lit(u"ab\0~~~~~")},
      {u"cdefg", 0, Lit(u"ab\0~~~~~")},
  };
  for (const auto& [name, append] : kCountedAppends) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " n=" + std::to_string(c.n));
      Units dst = Text(u"ab");
      // Text gives three units, a, b and 0; the resize adds five markers, which makes up the eight
      // units of each expected value.
      dst.resize(8, '~');
      Units src = Text(c.src);
      EXPECT_EQ(append(dst.data(), src.data(), c.n), dst.data());
      EXPECT_EQ(dst, Raw(c.expected));
    }
  }
}

TEST(UniCountedAppend, ZeroCountDoesNotEvenTouchAnUnterminatedDestination) {
  Units dst(3, 'q');  // no terminator: n = 0 must return before looking for one
  Units src = Text(u"x");
  EXPECT_EQ(Uni_strncat(dst.data(), src.data(), 0), dst.data());
  EXPECT_EQ(dst, Units(3, 'q'));
}

// ---------------------------------------------------------------- comparison

TEST(UniCompare, GivesSignedDifferenceOfUnsignedUnits) {
  struct Case {
    std::u16string_view a, b;
    s32 expected;
  };
  // When one text is a prefix of the other, its terminator takes part in the subtraction: "ab"
  // against "abc" gives 0 - 'c'. The results of 65534 and -65534 show why the return type must be
  // wider than 16 bits.
  const Case cases[] = {
      {u"a", u"b", -1},
      {u"b", u"a", 1},
      {u"\xFFFF", u"\x0001", 65534},
      {u"\x0001", u"\xFFFF", -65534},
      {u"\x8000", u"a", 0x8000 - 'a'},  // a unit past 0x7FFF is not negative
      {u"abc", u"abc", 0},
      {u"ab", u"abc", -'c'},
      {u"abd", u"ab", 'd'},
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    Units a = Text(c.a), b = Text(c.b);
    EXPECT_EQ(Uni_strcmp(a.data(), b.data()), c.expected);
    EXPECT_EQ(UCS2Strcmp(a.data(), b.data()), c.expected);
  }
}

TEST(UniCompare, MemoryCompareCoversExactlyNUnitsPastTerminators) {
  // All three arrays have a zero at index 1, so any difference found behind it proves that the
  // compare does not stop there. a and b first differ at index 2, a and c only at index 3, which
  // is why the count decides the result.
  const ustring a[] = {'a', 0, 'x', 0xFFFF};
  const ustring b[] = {'a', 0, 'y', 0x0001};
  const ustring c[] = {'a', 0, 'x', 0x0001};
  EXPECT_EQ(Uni_memcmp(a, b, 0), 0);
  EXPECT_EQ(Uni_memcmp(a, b, 2), 0);
  EXPECT_EQ(Uni_memcmp(a, b, 3), 'x' - 'y');
  EXPECT_EQ(Uni_memcmp(a, c, 4), 65534);
  EXPECT_EQ(Uni_memcmp(c, a, 4), -65534);
  EXPECT_EQ(Uni_memcmp(a, a, 4), 0);
}

// The direction of the fold decides the order of the characters between 'Z' and 'a'. '_' is 0x5F,
// so against 'a' folded to 0x41 the result is +30, while folding to lower case would give -2.
TEST(UniCompare, CaseInsensitiveFoldsOnlyAsciiLettersToUpperCase) {
  struct Case {
    std::u16string_view a, b;
    // The count is signed here, and a negative one compares nothing, just like 0.
    s32 n;
    s32 expected;
  };
  const Case cases[] = {
      {u"abc", u"ABD", 2, 0},
      {u"abc", u"ABD", 3, 'C' - 'D'},
      {u"_", u"a", 1, '_' - 'A'},  // positive: a folds to A, below the underscore
      {u"a", u"[", 1, 'A' - '['},
      {u"Zz", u"zZ", 2, 0},
      {u"abc", u"abc", 100, 0},  // stops at the terminator, reads nothing past it
      {u"ab", u"abc", 5, -'C'},
      {u"abc", u"ab", 5, 'C'},
      {u"\x00E0", u"\x00C0", 1, 0xE0 - 0xC0},  // Latin-1 letters do not fold
      {u"\x8000", u"a", 1, 0x8000 - 'A'},
      {u"x", u"y", 0, 0},
      {u"x", u"y", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n);
    Units a = Text(c.a), b = Text(c.b);
    EXPECT_EQ(Uni_strncasecmp(a.data(), b.data(), c.n), c.expected);
  }
}

// ---------------------------------------------------------------- search

TEST(UniSearch, FindsUnitsIncludingTheTerminator) {
  Units s = Text(u"abca\xFFFF");
  // The list deduces one type from its elements, so this compiles only while both functions have
  // the same signature.
  for (auto chr : {Uni_strchr, UCS2Strchr}) {
    EXPECT_EQ(chr(s.data(), 'a'), s.data());
    EXPECT_EQ(chr(s.data(), 'c'), s.data() + 2);
    EXPECT_EQ(chr(s.data(), 0xFFFF), s.data() + 4);
    // Looking for 0 yields the address of the terminator at index 5; null is reserved for a unit
    // that does not occur.
    EXPECT_EQ(chr(s.data(), 0), s.data() + 5);
    EXPECT_EQ(chr(s.data(), 'z'), nullptr);
  }
}

TEST(UniSearch, FindsFirstOccurrenceOfNeedle) {
  struct Case {
    std::u16string_view hay, needle;
    int at;  // -1: not found
  };
  // In "aaab" the needle "aab" fails on its third unit at index 0 and matches from index 1, so
  // after a partial match the search must go back to the next start and not carry on from the
  // mismatch. An empty needle matches at the start, even in an empty text.
  const Case cases[] = {
      {u"abc", u"", 0},     {u"", u"", 0},      {u"abc", u"abcd", -1}, {u"abc", u"abc", 0},
      {u"abc", u"bc", 1},   {u"abc", u"c", 2},  {u"abc", u"bd", -1},   {u"aaab", u"aab", 1},
      {u"", u"a", -1},      {u"x\xFFFFy", u"\xFFFFy", 1},
  };
  for (const Case& c : cases) {
    Units hay = Text(c.hay), needle = Text(c.needle);
    ustring* expected = c.at < 0 ? nullptr : hay.data() + c.at;
    EXPECT_EQ(Uni_strstr(hay.data(), needle.data()), expected);
    EXPECT_EQ(UCS2Strstr(hay.data(), needle.data()), expected);
  }
}

TEST(UniSearch, SpansAndBreaksOverUnitSets) {
  struct Case {
    std::u16string_view s, set;
    u32 spn, cspn;
    int brk;  // -1: null
  };
  // cspn and brk describe the same place: for "xyzab" both are 3. If no unit of the set occurs,
  // cspn is the whole length while brk becomes null.
  const Case cases[] = {
      {u"", u"ab", 0, 0, -1},
      {u"abc", u"", 0, 3, -1},
      {u"aabxa", u"ab", 3, 0, 0},
      {u"xyzab", u"ab", 0, 3, 3},
      {u"xyz", u"ab", 0, 3, -1},     // the set's terminator never matches the text's
      {u"abc", u"cba", 3, 0, 0},
      {u"\xFFFF-", u"\xFFFF", 1, 0, 0},
  };
  for (const Case& c : cases) {
    Units s = Text(c.s), set = Text(c.set);
    EXPECT_EQ(Uni_strspn(s.data(), set.data()), c.spn);
    EXPECT_EQ(UCS2Strspn(s.data(), set.data()), c.spn);
    EXPECT_EQ(Uni_strcspn(s.data(), set.data()), c.cspn);
    EXPECT_EQ(UCS2Strcspn(s.data(), set.data()), c.cspn);
    EXPECT_EQ(Uni_strpbrk(s.data(), set.data()), c.brk < 0 ? nullptr : s.data() + c.brk);
  }
}

// ---------------------------------------------------------------- tokenising

std::vector<std::u16string> Tokens(ustring* s, const ustring* delim) {
  // The first call hands over the text and the later ones pass null to continue from the saved
  // position. The text is cut up while this runs, so it must be writable, and each token is copied
  // out before the next call.
  std::vector<std::u16string> out;
  for (ustring* t = Uni_strtok(s, delim); t != nullptr; t = Uni_strtok(nullptr, delim)) {
    out.push_back(Str(t));
  }
  return out;
}

TEST(UniTokenise, SkipsDelimiterRunsAndEndsWithNull) {
  struct Case {
    std::u16string_view s, delim;
    std::vector<std::u16string> tokens;
  };
  // Leading, doubled and trailing delimiters produce no empty tokens, so ",a,,b," gives just two.
  // With an empty delimiter set nothing can split the text, and it comes back whole.
  const Case cases[] = {
      {u",a,,b,", u",", {u"a", u"b"}},
      {u"a", u",", {u"a"}},
      {u",,,", u",", {}},
      {u"", u",", {}},
      {u"a b;c", u" ;", {u"a", u"b", u"c"}},
      {u"ab", u"", {u"ab"}},
  };
  for (const Case& c : cases) {
    Units s = Text(c.s), delim = Text(c.delim);
    EXPECT_EQ(Tokens(s.data(), delim.data()), c.tokens);
    // Tokens has already received its null, so this extra call checks that the end is remembered
    // and no old position is picked up again.
    EXPECT_EQ(Uni_strtok(nullptr, delim.data()), nullptr);  // stays at the end
  }
}

TEST(UniTokenise, OverwritesTheEndingDelimiterOnly) {
  Units s = Text(u",a,,b,");
  Units delim = Text(u",");
  EXPECT_EQ(Uni_strtok(s.data(), delim.data()), s.data() + 1);
  // The comma at index 2 ended the token and became zero. The one at index 3 is still there,
  // because the next call merely skips it on its way to 'b' at index 4.
  EXPECT_EQ(s, Text(Lit(u",a\0,b,")));
  EXPECT_EQ(Uni_strtok(nullptr, delim.data()), s.data() + 4);
  EXPECT_EQ(s, Text(Lit(u",a\0,b\0")));
  EXPECT_EQ(Uni_strtok(nullptr, delim.data()), nullptr);
}

TEST(UniTokenise, OneSavedPositionForEveryCallerAndText) {
  Units first = Text(u"a,b,c");
  Units second = Text(u"x,y");
  Units delim = Text(u",");

  // UCS2Strtok_s has no context of its own: it continues where Uni_strtok stopped.
  ASSERT_EQ(Uni_strtok(first.data(), delim.data()), first.data());
  EXPECT_EQ(Str(UCS2Strtok_s(nullptr, delim.data())), u"b");

  // Starting another text replaces the saved position: the first text is not resumed.
  EXPECT_EQ(Str(UCS2Strtok_s(second.data(), delim.data())), u"x");
  // The position saved by UCS2Strtok_s is continued by Uni_strtok, so the sharing works in both
  // directions.
  EXPECT_EQ(Str(Uni_strtok(nullptr, delim.data())), u"y");
  EXPECT_EQ(Uni_strtok(nullptr, delim.data()), nullptr);
  EXPECT_EQ(Str(first.data() + 4), u"c");  // never reached

  // A text of delimiters only clears the position that an earlier text left.
  Units third = Text(u"p,q");
  Units onlyDelims = Text(u",,");
  ASSERT_EQ(Str(Uni_strtok(third.data(), delim.data())), u"p");
  EXPECT_EQ(Uni_strtok(onlyDelims.data(), delim.data()), nullptr);
  // Had the position after "p" survived the call on the delimiters, this would return "q".
  EXPECT_EQ(Uni_strtok(nullptr, delim.data()), nullptr);
}

// ---------------------------------------------------------------- filling and reversing

TEST(UniFill, SetStopsAtTerminatorAndCountedSetIgnoresIt) {
  using SetFn = std::function<ustring*(ustring*, ustring)>;
  const SetFn sets[] = {Uni_strset, UCS2Strset,
                        [](ustring* s, ustring c) { return UCS2Strset_s(s, 0, c); }};
  for (const SetFn& set : sets) {
    // The buffer is a, b, c, 0, ~, so a fill that overran the text would change the terminator or
    // the marker.
    Units s = Text(u"abc", 1);
    EXPECT_EQ(set(s.data(), 'z'), s.data());
    EXPECT_EQ(s, Raw(Lit(u"zzz\0~")));
    set(s.data(), 0);  // a zero fill still covers the whole text
    // A loop that tested each unit after storing into it would stop at the first zero and leave
    // the remaining 'z' units in place.
    EXPECT_EQ(s, Raw(Lit(u"\0\0\0\0~")));
    Units empty = Text(u"", 1);
    set(empty.data(), 'z');
    EXPECT_EQ(empty, Text(u"", 1));
  }

  using CountedSetFn = std::function<ustring*(ustring*, ustring, u32)>;
  // For the counted fill n is the only limit, so the caller must provide at least n units,
  // whatever the length of the text.
  const CountedSetFn countedSets[] = {
      Uni_strnset, UCS2Strnset,
      [](ustring* s, ustring c, u32 n) { return UCS2Strnset_s(s, 1, c, n); }};
  for (const CountedSetFn& set : countedSets) {
    Units s = Text(u"ab", 2);  // a b 0 ~ ~
    EXPECT_EQ(set(s.data(), 'z', 4), s.data());
    EXPECT_EQ(s, Raw(Lit(u"zzzz~")));  // over the terminator and the unit after it
    EXPECT_EQ(set(s.data(), 'q', 0), s.data());
    EXPECT_EQ(s, Raw(Lit(u"zzzz~")));
  }
}

TEST(UniReverse, ReversesUnitsBeforeTheTerminator) {
  // The cases cover even and odd lengths; in "abc" the middle unit stays where it is. The empty
  // text must not lead to an access before its start.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"", u""},       {u"a", u"a"},     {u"ab", u"ba"},
      {u"abc", u"cba"}, {u"\x0001\xFFFF", u"\xFFFF\x0001"}};
  for (auto rev : {Uni_strrev, UCS2Strrev}) {
    for (const auto& [in, out] : cases) {
      // The marker behind the terminator shows that the reversal moves neither the terminator nor
      // anything after it.
      Units s = Text(in, 1);
      EXPECT_EQ(rev(s.data()), s.data());
      EXPECT_EQ(s, Text(out, 1));
    }
  }
}

// ---------------------------------------------------------------- byte strings

TEST(ByteString, ReversesBytesInPlace) {
  // The literals are split after \xFF because a hex escape takes in every hex digit that follows,
  // so "\xFF2" would be read as one escape.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"1\xFF" "2", "2\xFF" "1"}};
  for (const auto& [in, out] : cases) {
    // The explicit length of 2 is needed, since a string built from the pointer alone would end at
    // the zero. It puts a terminator and a marker byte behind the text.
    std::string s = in + std::string("\0~", 2);
    EXPECT_EQ(strrev(s.data()), s.data());
    EXPECT_EQ(s, out + std::string("\0~", 2));
  }
}

TEST(ByteString, MapsCaseThroughTheLocale) {
  // The expected results hold for the "C" locale, where bytes above 0x7F have no case. Another
  // locale could map \xC0 and \xE0 to each other, so the test stops at once if the setting has
  // changed.
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  std::string s = "AbC-9z_\xC0\xE0";
  EXPECT_EQ(strlwr(s.data()), s.data());
  EXPECT_EQ(s, "abc-9z_\xC0\xE0");
  EXPECT_EQ(strupr(s.data()), s.data());
  EXPECT_EQ(s, "ABC-9Z_\xC0\xE0");
  std::string empty;
  EXPECT_EQ(strupr(empty.data()), empty.data());
  EXPECT_EQ(strlwr(empty.data()), empty.data());

  // Every byte value, the ones above 0x7F included, goes through tolower/toupper unharmed.
  std::string all;
  // Starts at 1 because a zero byte would end the text before the rest was converted. Byte b
  // therefore sits at index b - 1.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string lower = all, upper = all;
  strlwr(lower.data());
  strupr(upper.data());
  for (int b = 1; b < 256; ++b) {
    // std::tolower returns a value from 0 to 255 here, while a plain char above 0x7F may be
    // negative, so the stored byte is made unsigned before comparing.
    EXPECT_EQ(static_cast<unsigned char>(lower[b - 1]), std::tolower(b)) << b;
    EXPECT_EQ(static_cast<unsigned char>(upper[b - 1]), std::toupper(b)) << b;
  }
}

}  // namespace

/*
 * Pins down the return codes and buffer contents of the narrow and wide string functions in
 * safecrt.h. Most checks come in pairs, one size that is a single character too small and one that
 * just fits, and a refused call must leave the destination as it was. The narrow and wide versions
 * are tested separately because they do not agree everywhere, notably in the counted append.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "pyxcfl/safecrt.h"

namespace {

TEST(SafeCopy, CopiesOnlyWhenTextAndTerminatorFit) {
  char dst[8] = "xyz";
  EXPECT_EQ(strcpy_s(dst, 3, "abc"), ERANGE);
  EXPECT_STREQ(dst, "xyz");
  EXPECT_EQ(strcpy_s(dst, 0, "a"), ERANGE);
  EXPECT_EQ(strcpy_s(dst, 4, "abc"), 0);
  EXPECT_STREQ(dst, "abc");
  EXPECT_EQ(strcpy_s(nullptr, 4, "abc"), EINVAL);
  EXPECT_EQ(strcpy_s(dst, 4, nullptr), EINVAL);
  EXPECT_EQ(strcpy_s(nullptr, 0, "abc"), EINVAL);  // the null check comes first

  wchar_t wdst[4] = L"xyz";
  // Wide sizes are counted in characters, not bytes.
  EXPECT_EQ(wcscpy_s(wdst, 3, L"abc"), ERANGE);
  EXPECT_STREQ(wdst, L"xyz");
  EXPECT_EQ(wcscpy_s(wdst, 4, L"abc"), 0);
  EXPECT_STREQ(wdst, L"abc");
  EXPECT_EQ(wcscpy_s(wdst, 4, nullptr), EINVAL);
}

TEST(SafeAppend, NeedsRoomForBothTextsAndTerminator) {
  char dst[8] = "ab";
  // Two characters, two more and the terminator need 5, so 4 is refused.
  EXPECT_EQ(strcat_s(dst, 4, "cd"), ERANGE);
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(strcat_s(dst, 5, "cd"), 0);
  EXPECT_STREQ(dst, "abcd");
  EXPECT_EQ(strcat_s(dst, 0, "x"), ERANGE);
  EXPECT_EQ(strcat_s(nullptr, 0, "x"), EINVAL);
  // A destination without a terminator inside its size has no room at all.
  char full[3] = {'a', 'b', 'c'};
  EXPECT_EQ(strcat_s(full, 3, ""), ERANGE);

  wchar_t wdst[5] = L"ab";
  EXPECT_EQ(wcscat_s(wdst, 4, L"cd"), ERANGE);
  EXPECT_EQ(wcscat_s(wdst, 5, L"cd"), 0);
  EXPECT_STREQ(wdst, L"abcd");
}

TEST(SafeAppend, CountedAppendAsksRoomForTheWholeCount) {
  char dst[5] = "ab";
  EXPECT_EQ(strncat_s(dst, 5, "c", 3), ERANGE);  // abc would fit, but the count is 3
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(strncat_s(dst, 5, "cdef", 2), 0);
  EXPECT_STREQ(dst, "abcd");
  // The text is "abcd" by now. Adding 4, the largest size_t and 1 would wrap round to 4 and seem
  // to fit in 5.
  EXPECT_EQ(strncat_s(dst, 5, "x", static_cast<size_t>(-1)), ERANGE);  // no wrap-around
  EXPECT_EQ(strncat_s(dst, 0, "x", 0), ERANGE);
  EXPECT_EQ(strncat_s(dst, 5, nullptr, 0), EINVAL);

  wchar_t wdst[6] = L"ab";
  // A zero size is EINVAL here but ERANGE in the narrow version above.
  EXPECT_EQ(wcsncat_s(wdst, 0, L"c", 1), EINVAL);
  // Two units, three more and the terminator fill the array exactly, so the call stays inside it.
  EXPECT_EQ(wcsncat_s(wdst, 6, L"cdef", 3), 0);  // no room check
  EXPECT_STREQ(wdst, L"abcde");
}

TEST(SafeCountedCopy, BehavesAsStrncpy) {
  char dst[6];
  std::memset(dst, 'x', sizeof dst);
  EXPECT_EQ(strncpy_s(dst, 6, "ab", 4), 0);
  EXPECT_EQ(std::memcmp(dst, "ab\0\0xx", 6), 0);  // zero-filled to n
  EXPECT_EQ(strncpy_s(dst, 6, "abcdef", 3), 0);
  EXPECT_EQ(std::memcmp(dst, "abc\0xx", 6), 0);  // no terminator of its own
  EXPECT_EQ(strncpy_s(dst, 0, "a", 1), EINVAL);
  EXPECT_EQ(strncpy_s(nullptr, 6, "a", 1), EINVAL);

  wchar_t wdst[4] = L"zzz";
  EXPECT_EQ(wcsncpy_s(wdst, 4, L"ab", 2), 0);
  // Two units were copied with no terminator, so the third is still the old 'z'.
  EXPECT_STREQ(wdst, L"abz");
  EXPECT_EQ(wcsncpy_s(wdst, 0, L"ab", 2), EINVAL);
}

TEST(SafeWideSet, FillsToTerminatorOrExactCount) {
  wchar_t s[6] = L"abc";
  EXPECT_EQ(_wcsset_s(s, 6, L'x'), 0);
  EXPECT_STREQ(s, L"xxx");
  // Five units overwrite the terminator at index 3 but stay within the six of the array.
  EXPECT_EQ(_wcsnset_s(s, 6, L'y', 5), 0);  // past the terminator
  EXPECT_EQ(std::wmemcmp(s, L"yyyyy", 5), 0);
  EXPECT_EQ(_wcsset_s(nullptr, 6, L'x'), EINVAL);
  EXPECT_EQ(_wcsset_s(s, 0, L'x'), EINVAL);
  EXPECT_EQ(_wcsnset_s(s, 0, L'x', 1), EINVAL);
}

TEST(SafeTokens, ReentrantTokenising) {
  // A run of separators counts as one, so ",," yields no empty token between "b" and "c".
  char text[] = "a, b,,c";
  char* ctx = nullptr;
  EXPECT_STREQ(strtok_s(text, ", ", &ctx), "a");
  char other[] = "x;y";
  // A second text is split between calls on the first. Each position lives in its own context, so
  // neither disturbs the other.
  char* ctx2 = nullptr;
  EXPECT_STREQ(strtok_s(other, ";", &ctx2), "x");
  EXPECT_STREQ(strtok_s(nullptr, ", ", &ctx), "b");
  EXPECT_STREQ(strtok_s(nullptr, ", ", &ctx), "c");
  EXPECT_EQ(strtok_s(nullptr, ", ", &ctx), nullptr);
  EXPECT_STREQ(strtok_s(nullptr, ";", &ctx2), "y");

  wchar_t wtext[] = L"p q";
  wchar_t* wctx = nullptr;
  EXPECT_STREQ(wcstok_s(wtext, L" ", &wctx), L"p");
  EXPECT_STREQ(wcstok_s(nullptr, L" ", &wctx), L"q");
  EXPECT_EQ(wcstok_s(nullptr, L" ", &wctx), nullptr);
}

}  // namespace

/*
 * Checks two functions that shorten a path in place, one by a trailing separator and one by its
 * last component. Both share a signature, so CheckCuts runs either of them over a table of texts
 * before and after.
 */
#include <gtest/gtest.h>

#include <string>

#include "pyxcfl/paths.h"

namespace {

struct CutCase {
  const char* before;
  const char* after;
  bool sizeStored;  // *pSize becomes the new length plus one; otherwise it keeps its value
};

using Cut = void (*)(astring*, u32*);

void CheckCuts(Cut cut, const CutCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const CutCase& c = cases[i];
    SCOPED_TRACE(c.before);
    std::string text = c.before;
    // 999 matches no case's length plus one, so an untouched size can be told from a stored one.
    u32 size = 999;
    cut(text.data(), &size);
    EXPECT_STREQ(text.c_str(), c.after);
    EXPECT_EQ(size, c.sizeStored ? std::string(c.after).size() + 1 : 999u);

    // A fresh copy is needed because the first call changed the text; the size pointer may be
    // null, and so may both arguments.
    std::string again = c.before;
    cut(again.data(), nullptr);
    EXPECT_STREQ(again.c_str(), c.after);
  }
  cut(nullptr, nullptr);
}

TEST(PathText, RemoveTrailingPathSeparatorTakesOneSeparator) {
  // One separator goes per call, so "/opt/x//" keeps one; a backslash does not count as a
  // separator.
  const CutCase cases[] = {
      {"/opt/x/", "/opt/x", true},
      {"/opt/x//", "/opt/x/", true},
      {"/", "", true},
      {"/opt/x", "/opt/x", false},
      {"", "", false},
      {"a/b\\", "a/b\\", false},
  };
  CheckCuts(SUPTMiscRemoveTrailingPathSeparator, cases, std::size(cases));
}

TEST(PathText, RemoveSubDirCutsAtTheLastSeparator) {
  // A separator in first place is never cut, so "/opt" stays whole and its size is not stored.
  // "/opt/s/de" becomes "/opt/s" with size 7.
  const CutCase cases[] = {
      {"/opt/s/de", "/opt/s", true},
      {"/opt/s/", "/opt/s", true},
      {"a/b", "a", true},
      {"/opt", "/opt", false},
      {"/", "/", false},
      {"opt", "opt", false},
      {"", "", false},
  };
  CheckCuts(SUPTMiscRemoveSubDir, cases, std::size(cases));
}

}  // namespace

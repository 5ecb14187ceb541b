/*
 * Checks how a file is looked up under a locale's directories: the language and country directory
 * first, then the language alone, then the common directory, the first existing file winning.
 * Touch creates candidates inside the fixture's temporary root and Find asks for one, so a test
 * adds files step by step and watches the answer move. Calls that need a null argument or another
 * base go to GetLocalizedPathFileName directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "paths_fixture.h"
#include "pyxcfl/paths.h"

namespace {

using pyxcfl_test::ScopedEnv;

class LocalizedPathTest : public pyxcfl_test::PathsTest {
 protected:
  // Makes root()/name with the directories above it.
  std::string Touch(const std::string& name) const {
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) MakeDir(name.substr(0, slash));
    std::string path = root() + "/" + name;
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    EXPECT_GE(fd, 0) << path;
    close(fd);
    return path;
  }

  std::optional<std::string> Find(const char* locale, const char* subDir = "html",
                                  const char* file = "a.htm") const {
    // The result is a heap string owned by the caller; it is copied before the free, and null
    // becomes nullopt, so that tests compare plain values.
    astring* path = GetLocalizedPathFileName(root().c_str(), "help", locale, subDir, file);
    if (path == nullptr) return std::nullopt;
    std::string text = path;
    std::free(path);
    return text;
  }
};

TEST_F(LocalizedPathTest, MostSpecificExistingCandidateWins) {
  EXPECT_EQ(Find("de_DE"), std::nullopt);
  std::string common = Touch("help/html/a.htm");
  EXPECT_EQ(Find("de_DE"), common);
  std::string language = Touch("help/de/html/a.htm");
  EXPECT_EQ(Find("de_DE"), language);
  EXPECT_EQ(Find("de"), language);
  std::string country = Touch("help/de/DE/html/a.htm");
  EXPECT_EQ(Find("de_DE"), country);
  // With no AT directory the search drops one step, to the language; fr_FR has neither step and
  // drops two, to the common file.
  EXPECT_EQ(Find("de_AT"), language);
  EXPECT_EQ(Find("fr_FR"), common);
  // The de/DE/html directory exists here, but a candidate counts only if the file itself is there.
  EXPECT_EQ(Find("de_DE", "html", "b.htm"), std::nullopt);
}

TEST_F(LocalizedPathTest, WithoutASubDirectory) {
  std::string language = Touch("help/de/a.htm");
  EXPECT_EQ(Find("de_DE", nullptr), language);
  std::string common = Touch("help/b.htm");
  EXPECT_EQ(Find("de_DE", nullptr, "b.htm"), common);
}

TEST_F(LocalizedPathTest, ArgumentsAndDefaults) {
  std::string common = Touch("help/html/a.htm");
  // The common file could answer both calls, so the ninth byte alone turns the result into null.
  EXPECT_EQ(Find("12345678"), common);
  EXPECT_EQ(Find("123456789"), std::nullopt) << "a locale of more than 8 bytes";
  EXPECT_EQ(GetLocalizedPathFileName(root().c_str(), nullptr, "de", "html", "a.htm"), nullptr);
  EXPECT_EQ(GetLocalizedPathFileName(root().c_str(), "help", "de", "html", nullptr), nullptr);

  // The process's locale from LANG: unset, it is en_US.
  ScopedEnv lang("LANG", nullptr);
  // The common file still exists, so this also shows that the default locale's directory is tried
  // before it.
  std::string english = Touch("help/en/US/html/a.htm");
  EXPECT_EQ(Find(nullptr), english);

  // A null base is the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(root().c_str()), 0);
  astring* relative = GetLocalizedPathFileName(nullptr, "help", "de_DE", "html", "a.htm");
  // The working directory is shared by the whole process, so it is restored before the next
  // assertion can leave the test early.
  EXPECT_EQ(chdir(cwd), 0);
  ASSERT_NE(relative, nullptr);
  EXPECT_STREQ(relative, "./help/html/a.htm");
  std::free(relative);
}

TEST_F(LocalizedPathTest, CandidatesTooLongAreNotCutShort) {
  // A base whose first candidate, cut to 255 bytes, would end in "/de/DE/x/a": that file
  // exists, but it is not the file asked for.
  std::string base = root() + "/" + std::string(255 - root().size() - 1 - 15, 'b');
  ASSERT_EQ(base.size() + std::string("/help/de/DE/x/a").size(), 255u);
  mkdir(base.c_str(), 0755);
  std::string trap = base + "/help/de/DE/x/a";
  std::string dirs = base + "/help";
  // Parents come before children because mkdir makes one level at a time; the empty entry makes
  // help itself.
  for (const char* level : {"", "/de", "/de/DE", "/de/DE/x"}) {
    mkdir((dirs + level).c_str(), 0755);
  }
  int fd = open(trap.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(GetLocalizedPathFileName(base.c_str(), "help", "de_DE", "x", "a.htm"), nullptr);
}

}  // namespace

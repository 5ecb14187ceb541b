/*
 * Checks two users of the install-path cache: one joins a product's directory, a subdirectory and
 * a file name, the other replaces the install-path token in a text with the suite's directory.
 * SetUp registers two real directories and attaches the cache; the tests then compare results with
 * those paths. The base fixture detaches the cache at the end, so a test that wants other registry
 * content has to detach and attach again itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "paths_fixture.h"
#include "pyxcfl/paths.h"

namespace {

class PathBuildingTest : public pyxcfl_test::PathsTest {
 protected:
  // A suite install directory and a product directory, cached.
  void SetUp() override {
    suite_ = MakeDir("suite");
    vand_ = MakeDir("vand");
    // The registry has to be written before the attach, or the cache would not know these
    // directories.
    WriteRegistry("yuta.installpath=" + suite_ + "\nvand.installpath=" + vand_ + "\n");
    ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  }

  std::string suite_;
  std::string vand_;
};

std::optional<std::string> Make(u32 productID, u32 type, const char* subDir, const char* file) {
  astring* path = MakePathFileNameByPIDAndType(productID, type, subDir, file);
  if (path == nullptr) return std::nullopt;
  std::string text = path;
  std::free(path);
  return text;
}

TEST_F(PathBuildingTest, FileNamesUnderAProductsDirectory) {
  EXPECT_EQ(Make(33, SUPT_PATH_INSTALL, "ini", "a.ini"), vand_ + "/ini/a.ini");
  // The registry gives this product no log path, so its install directory answers instead.
  EXPECT_EQ(Make(33, SUPT_PATH_LOG, nullptr, "a.log"), vand_ + "/a.log");
  EXPECT_EQ(Make(33, SUPT_PATH_LOG, "", "a.log"), vand_ + "/a.log");
  // An empty file name is accepted and leaves the path ending in a separator, while a null one
  // gives no path at all.
  EXPECT_EQ(Make(33, SUPT_PATH_LOG, "x/y", ""), vand_ + "/x/y/");
  EXPECT_EQ(Make(33, SUPT_PATH_INSTALL, "ini", nullptr), std::nullopt);
  EXPECT_EQ(Make(44, SUPT_PATH_INSTALL, "ini", "a.ini"), std::nullopt);
  // Two names of 1000 bytes show that the result is not limited to a fixed path length.
  const std::string longName(1000, 'n');
  EXPECT_EQ(Make(33, SUPT_PATH_INSTALL, longName.c_str(), longName.c_str()),
            vand_ + "/" + longName + "/" + longName);
}

struct Expansion {
  s32 status;
  std::string text;
  u32 size;
};

Expansion Expand(const char* text, u32 capacity = 256) {
  // The buffer has one byte more than the callee is told of, and the filler shows any write. On
  // failure the raw buffer is returned, so a test can check that it was left alone.
  std::string out(capacity + 1, '\x7f');
  u32 size = capacity;
  s32 status = SUPTMiscExpandZtInstallPathString(text, out.data(), &size);
  return {status, status == SUPT_STATUS_SUCCESS ? std::string(out.c_str()) : out, size};
}

TEST_F(PathBuildingTest, ExpandsTheFirstTokenInAnyCase) {
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"@ZTInstallPath@/bin", suite_ + "/bin"},
      {"@ztinstallpath@", suite_},
      {"x=@ZTINSTALLPATH@/a;@ztinstallpath@/b", "x=" + suite_ + "/a;@ztinstallpath@/b"},
      {"no token here", "no token here"},
      {"@ztinstallpath", "@ztinstallpath"},
      {"", ""},
  };
  // The size returned counts the terminator, so the empty text reports 1. A second token, or one
  // without its closing '@', is copied as it stands.
  for (const auto& c : cases) {
    Expansion e = Expand(c.text);
    EXPECT_EQ(e.status, SUPT_STATUS_SUCCESS) << c.text;
    EXPECT_EQ(e.text, c.expected) << c.text;
    EXPECT_EQ(e.size, c.expected.size() + 1) << c.text;
  }
}

TEST_F(PathBuildingTest, ExpansionSizes) {
  const std::string expanded = suite_ + "/bin";
  const u32 size = static_cast<u32>(expanded.size() + 1);
  Expansion exact = Expand("@ZTInstallPath@/bin", size);
  EXPECT_EQ(exact.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(exact.text, expanded);

  Expansion tooSmall = Expand("@ZTInstallPath@/bin", size - 1);
  EXPECT_EQ(tooSmall.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(tooSmall.size, size);
  // The capacity was size - 1 and Expand adds a byte, so this compares the whole buffer: nothing
  // was written, not even a cut result.
  EXPECT_EQ(tooSmall.text, std::string(size, '\x7f'));

  Expansion plainTooSmall = Expand("abc", 3);
  EXPECT_EQ(plainTooSmall.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(plainTooSmall.size, 4u);

  // The limit is on the input text, whatever the capacity: 254 bytes pass, while 255 are refused
  // even with room for 1000.
  const std::string longest(254, 'a');
  EXPECT_EQ(Expand(longest.c_str()).status, SUPT_STATUS_SUCCESS);
  const std::string tooLong(255, 'a');
  Expansion refused = Expand(tooLong.c_str(), 1000);
  EXPECT_EQ(refused.status, SUPT_STATUS_FAILURE);
  EXPECT_EQ(refused.size, 0u);

  u32 capacity = 256;
  EXPECT_EQ(SUPTMiscExpandZtInstallPathString(nullptr, nullptr, &capacity),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(capacity, 0u);
  capacity = 256;
  EXPECT_EQ(SUPTMiscExpandZtInstallPathString("@ztinstallpath@", nullptr, &capacity),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(capacity, 0u);
  capacity = 256;
  EXPECT_EQ(SUPTMiscExpandZtInstallPathString("abc", nullptr, &capacity),
            SUPT_STATUS_INVALID_ARGUMENT);
  // With the same null buffer, a capacity of 256 gives INVALID_ARGUMENT but 1 gives
  // BUFFER_TOO_SMALL: the size is checked first, so a caller can ask for the needed 4 bytes
  // without a buffer.
  capacity = 1;
  EXPECT_EQ(SUPTMiscExpandZtInstallPathString("abc", nullptr, &capacity),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(capacity, 4u);
  char out[8];
  EXPECT_EQ(SUPTMiscExpandZtInstallPathString("abc", out, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

TEST_F(PathBuildingTest, ExpansionReportsTheSuitesMissingDirectory) {
  // The path was cached while the directory existed; removing it now shows that expansion notices
  // the loss instead of returning the stale path.
  ASSERT_EQ(rmdir(suite_.c_str()), 0);
  Expansion gone = Expand("@ztinstallpath@/bin");
  EXPECT_EQ(gone.status, SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(gone.size, 0u);
  EXPECT_EQ(Expand("/bin").status, SUPT_STATUS_SUCCESS) << "a text without the token needs no path";

  // Rewriting the registry does not change an attached cache, hence the detach and new attach.
  // With no path known the status is NOT_FOUND, unlike INVALID_DATA for a known path whose
  // directory is gone.
  WriteRegistry("");
  InstallPathCacheDetach();
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  Expansion none = Expand("@ztinstallpath@/bin");
  EXPECT_EQ(none.status, SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(none.size, 0u);
}

}  // namespace

/*
 * Checks how product paths are built from registry lines and environment variables, kept in a
 * global list and handed out by product and path type. The build tests attach the cache and read
 * the records straight from the list; the others put questions through Ask or the C call. Order
 * matters: a change to the registry or the environment after the attach shows only once a question
 * misses and the records are rebuilt, or after a detach and a new attach. Directories are made on
 * disk where a question has to succeed, because a cached path whose directory is gone is refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "paths_fixture.h"
#include "pyxcfl/paths.h"

namespace {

using pyxcfl_test::ScopedEnv;

class InstallPathCacheTest : public pyxcfl_test::PathsTest {
 protected:
  // The reference points into the live list, so it holds only until the next detach or rebuild.
  // Call it after an attach.
  const InstallPathEntry& Record(u32 row) const {
    EXPECT_NE(pGInstallPathList, nullptr);
    return pGInstallPathList[row];
  }
  static std::string Text(const astring* text) { return text != nullptr ? text : "(null)"; }
};

TEST_F(InstallPathCacheTest, RecordsFollowTheTableWithFallbacksToTheInstallPath) {
  std::string vand = MakeDir("vand");
  WriteRegistry("vand.installpath=" + vand + "/\nvand.logpath=" + vand + "/log\n" +
                "ZTDataEngine.installpath=" + root() + "/suite/de/\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  EXPECT_NE(pGInstallPathListLock, nullptr);
  ASSERT_EQ(gInstallPathListCount, 7u);
  // Records keep the row order of the table of known products, which is why the tests can pick
  // them by row: row 1 answers for product 33, row 3 for product 44.
  for (u32 row = 0; row < 7; ++row) {
    EXPECT_EQ(Record(row).productID, pGKnownProductIDS[row].productID) << row;
  }

  const InstallPathEntry& v = Record(1);
  // The registry value ended in '/', which the record drops.
  EXPECT_EQ(Text(v.pInstallPath), vand);
  EXPECT_EQ(v.installPathSize, vand.size() + 1);
  EXPECT_EQ(Text(v.pLogPath), vand + "/log");
  // Sizes count the terminating NUL: four bytes for "/log" and one for the NUL make the 5.
  EXPECT_EQ(v.logPathSize, vand.size() + 5);
  for (const astring* copy : {v.pIniPath, v.pVarDataPath, v.pConfigToolPath}) {
    EXPECT_EQ(Text(copy), vand);
    EXPECT_NE(copy, v.pInstallPath) << "each text is a copy of its own";
  }
  EXPECT_EQ(v.iniPathSize, vand.size() + 1);
  EXPECT_EQ(v.varDataPathSize, vand.size() + 1);
  EXPECT_EQ(v.configToolPathSize, vand.size() + 1);

  // No line names this row's path. It comes from the data engine's directory with the last
  // component taken off: "/suite/de/" gives "/suite".
  const InstallPathEntry& suite = Record(0);
  EXPECT_EQ(Text(suite.pInstallPath), root() + "/suite");
  EXPECT_EQ(Text(suite.pLogPath), root() + "/suite");

  const InstallPathEntry& tavi = Record(3);
  for (const astring* text :
       {tavi.pInstallPath, tavi.pIniPath, tavi.pVarDataPath, tavi.pLogPath, tavi.pConfigToolPath}) {
    EXPECT_EQ(text, nullptr);
  }
  // An absent path has size 0, not the 1 that an empty string with its NUL would have.
  EXPECT_EQ(tavi.installPathSize + tavi.iniPathSize + tavi.varDataPathSize + tavi.logPathSize +
                tavi.configToolPathSize,
            0u);
}

// None of these directories is made, so the records are read directly: building them does not look
// at the disk, asking for a path does.
TEST_F(InstallPathCacheTest, EnvironmentOverridesLowerCaseFirst) {
  WriteRegistry("vand.installpath=/registry/vand\nvand.logpath=/registry/log\n");
  const struct {
    const char* lower;
    const char* upper;
    const char* install;
  } cases[] = {
      {"/env/lower/", "/env/upper", "/env/lower/"},  // taken as it is
      {"", "/env/upper", "/env/upper"},
      {nullptr, "/env/upper", "/env/upper"},
      {"", "", "/registry/vand"},
      {nullptr, nullptr, "/registry/vand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.lower ? c.lower : "unset") << " / " << (c.upper ? c.upper : "unset"));
    ScopedEnv lower("vandinstallpath", c.lower);
    ScopedEnv upper("VANDINSTALLPATH", c.upper);
    ASSERT_EQ(InstallPathCacheAttach(), TRUE);
    const InstallPathEntry& v = Record(1);
    EXPECT_EQ(Text(v.pInstallPath), c.install);
    // The ini path has no line of its own and follows the overridden install path, while the log
    // path keeps its registry value.
    EXPECT_EQ(Text(v.pIniPath), c.install);
    EXPECT_EQ(Text(v.pLogPath), "/registry/log");
    // Without this the next round's attach would find a cache, return FALSE and keep the old
    // records.
    InstallPathCacheDetach();
  }
}

TEST_F(InstallPathCacheTest, UpperCaseOverrideOfAMixedCaseIdentifier) {
  std::string de = MakeDir("de");
  ScopedEnv upper("ZTDATAENGINEINSTALLPATH", de.c_str());
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  // Only the install path is set, so the answer for another type also shows that the fallback
  // starts from the override.
  Answer answer = Ask(34, SUPT_PATH_VARDATA);
  EXPECT_EQ(answer.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(answer.path, de);
}

TEST_F(InstallPathCacheTest, CreateWhileACacheExistsChangesNothing) {
  WriteRegistry("vand.installpath=/a\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  InstallPathEntry* list = pGInstallPathList;
  astring* install = list[1].pInstallPath;
  WriteRegistry("vand.installpath=/b\n");
  EXPECT_EQ(InstallPathCacheCreate(), FALSE);
  EXPECT_EQ(InstallPathCacheAttach(), FALSE);
  // Equal pointers show that neither the list nor its text was allocated anew, and "/a" that the
  // second registry was not read in.
  EXPECT_EQ(pGInstallPathList, list);
  EXPECT_EQ(gInstallPathListCount, 7u);
  EXPECT_EQ(list[1].pInstallPath, install);
  EXPECT_STREQ(list[1].pInstallPath, "/a");
}

TEST_F(InstallPathCacheTest, DetachFreesEverythingAndUnattachedAsksFindNothing) {
  std::string vand = MakeDir("vand");
  WriteRegistry("vand.installpath=" + vand + "\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  InstallPathCacheDetach();
  EXPECT_EQ(pGInstallPathList, nullptr);
  EXPECT_EQ(gInstallPathListCount, 0u);
  EXPECT_EQ(pGInstallPathListLock, nullptr);
  // A second detach finds null pointers and must do no harm.
  InstallPathCacheDetach();

  // No attach, no mutex: nothing is built behind the client's back.
  Answer answer = Ask(33, SUPT_PATH_INSTALL);
  EXPECT_EQ(answer.status, SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(answer.size, 0u);
  EXPECT_EQ(pGInstallPathList, nullptr);

  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  EXPECT_EQ(Ask(33, SUPT_PATH_INSTALL).path, vand);
}

TEST_F(InstallPathCacheTest, SizesOfAnswers) {
  std::string vand = MakeDir("vand");
  const u32 size = static_cast<u32>(vand.size() + 1);
  WriteRegistry("vand.installpath=" + vand + "\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);

  Answer exact = Ask(33, SUPT_PATH_INSTALL, size);
  EXPECT_EQ(exact.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(exact.path, vand);
  EXPECT_EQ(exact.size, size);

  // The filler shows which bytes are written. One byte short, the call stores a NUL in the first
  // byte, leaves the rest alone and reports the full size.
  std::string buf(size + 4, '\x7f');
  u32 capacity = size - 1;
  EXPECT_EQ(SUPTMiscGetPathByProductIDandType(33, SUPT_PATH_INSTALL, buf.data(), &capacity),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(capacity, size);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf.substr(1), std::string(size + 3, '\x7f'));

  // With capacity 0 not even the NUL may be written.
  char untouched = '\x7f';
  capacity = 0;
  EXPECT_EQ(SUPTMiscGetPathByProductIDandType(33, SUPT_PATH_INSTALL, &untouched, &capacity),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(capacity, size);
  EXPECT_EQ(untouched, '\x7f');

  // A null buffer asks for the size. The status still depends on the capacity given: for a size of
  // 21, 20 is too small and 21 succeeds, yet both come back as 21.
  for (u32 given : {0u, 1u, size - 1, size, 1000u}) {
    capacity = given;
    EXPECT_EQ(SUPTMiscGetPathByProductIDandType(33, SUPT_PATH_INSTALL, nullptr, &capacity),
              given < size ? SUPT_STATUS_BUFFER_TOO_SMALL : SUPT_STATUS_SUCCESS);
    EXPECT_EQ(capacity, size) << "size query with " << given;
  }
  // A missing size pointer is an error only when there is a buffer to fill.
  EXPECT_EQ(SUPTMiscGetPathByProductIDandType(33, SUPT_PATH_INSTALL, buf.data(), nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SUPTMiscGetPathByProductIDandType(33, SUPT_PATH_INSTALL, nullptr, nullptr),
            SUPT_STATUS_SUCCESS);
}

TEST_F(InstallPathCacheTest, PathTypesAndMisses) {
  std::string vand = MakeDir("vand");
  std::string log = MakeDir("vand/log");
  WriteRegistry("vand.installpath=" + vand + "\nvand.logpath=" + log + "\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  const struct {
    u32 productID, type;
    s32 status;
    std::string path;
  } cases[] = {
      {33, SUPT_PATH_INSTALL, SUPT_STATUS_SUCCESS, vand},
      {33, 32, SUPT_STATUS_SUCCESS, vand},
      {33, SUPT_PATH_VARDATA, SUPT_STATUS_SUCCESS, vand},
      {33, SUPT_PATH_LOG, SUPT_STATUS_SUCCESS, log},
      {33, SUPT_PATH_CONFIGTOOL, SUPT_STATUS_SUCCESS, vand},
      {33, SUPT_PATH_INI, SUPT_STATUS_SUCCESS, vand},
      {33, 0, SUPT_STATUS_NOT_FOUND, ""},
      {33, 3, SUPT_STATUS_NOT_FOUND, ""},
      {33, 128, SUPT_STATUS_NOT_FOUND, ""},
      {44, SUPT_PATH_INSTALL, SUPT_STATUS_NOT_FOUND, ""},  // no install path
      {36, SUPT_PATH_INSTALL, SUPT_STATUS_NOT_FOUND, ""},  // no such product
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.productID << " type " << c.type);
    Answer answer = Ask(c.productID, c.type);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.path, c.path);
    // A miss sets the size to 0, so the capacity passed in does not survive as an answer.
    EXPECT_EQ(answer.size, c.status == 0 ? c.path.size() + 1 : 0u);
  }
}

TEST_F(InstallPathCacheTest, DirectoryGoneFromDiskIsInvalidAndNotRebuilt) {
  std::string vand = MakeDir("vand");
  WriteRegistry("vand.installpath=" + vand + "\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  ASSERT_EQ(rmdir(vand.c_str()), 0);
  std::string other = MakeDir("other");
  // The registry now names a directory that exists, so a rebuild would answer with success.
  // INVALID_DATA shows that the stale record was found and kept.
  WriteRegistry("vand.installpath=" + other + "\n");
  Answer answer = Ask(33, SUPT_PATH_INSTALL);
  EXPECT_EQ(answer.status, SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(answer.size, 0u);
  EXPECT_EQ(answer.path, "");
}

TEST_F(InstallPathCacheTest, MissRebuildsFromTheRegistryAndTheEnvironment) {
  WriteRegistry("");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);
  EXPECT_EQ(Ask(44, SUPT_PATH_INSTALL).status, SUPT_STATUS_NOT_FOUND);

  std::string tavi = MakeDir("tavi");
  WriteRegistry("tavi.installpath=" + tavi + "\n");
  // The miss above left the cache without this path, so this question reads the new registry. The
  // capacity is exact, so the rebuilt answer must fit to the byte.
  Answer found = Ask(44, SUPT_PATH_INSTALL, static_cast<u32>(tavi.size() + 1));
  EXPECT_EQ(found.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(found.path, tavi);
  EXPECT_EQ(found.size, tavi.size() + 1);

  std::string kopa = MakeDir("kopa");
  ScopedEnv override("kopainstallpath", kopa.c_str());
  // The variable was set after the attach, so a rebuild reads the environment again. The log path
  // falls back to the install path it gives.
  EXPECT_EQ(Ask(88, SUPT_PATH_LOG).path, kopa);

  // A rebuild still answers a capacity that is too small with the size needed.
  std::string basekit = MakeDir("basekit");
  WriteRegistry("basekit.vardatapath=" + basekit + "\n");
  Answer tooSmall = Ask(45, SUPT_PATH_VARDATA, 4);
  EXPECT_EQ(tooSmall.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(tooSmall.size, basekit.size() + 1);
}

}  // namespace

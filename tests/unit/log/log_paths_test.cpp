/*
 * Asks for the path of a log or of its backup under various flags, capacities and registries, and
 * checks the naming of backups and the making of a log's directory. The path helpers hand the
 * tested call a buffer full of a marker byte and return status, text and size together, so one
 * answer also shows whether a refused call wrote anything. Tests built on LogHost may rewrite its
 * registry, and the next look-up then follows the new directory. The tests of plain backup names
 * and of directory making need no registry and work on the strings or temporary directories they
 * are given.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "log_fixture.h"
#include "pyxcfl/logfiles.h"

namespace {

using pyxcfl_test::Exists;
using pyxcfl_test::LogHost;

// Must not be NUL: a buffer of NULs would read as an empty path and could not be told from one the
// call had ended early.
constexpr char kUntouched = '\x7f';

struct PathAnswer {
  s32 status;
  std::string path;  // up to the first NUL; all kUntouched when nothing was written
  u32 size;
};

PathAnswer LogPath(u8 flags, u32 capacity = 256) {
  // One marker more than the capacity told to the call, so even a capacity of 0 leaves something
  // to read. The string's own NUL ends an untouched buffer, which therefore reads as capacity + 1
  // markers.
  std::string buf(capacity + 1, kUntouched);
  u32 size = capacity;
  s32 status = GetSMLogPathFileName(flags, buf.data(), &size);
  return {status, buf.c_str(), size};
}

PathAnswer BackupPath(u8 flags, u32 capacity = 256) {
  std::string buf(capacity + 1, kUntouched);
  u32 size = capacity;
  s32 status = GetBackupSMLogPathFileName(flags, buf.data(), &size);
  return {status, buf.c_str(), size};
}

// Fits the default capacity only: 256 + 1 markers. A test that passes another capacity has to
// build its own, as 255 leaves 256 markers.
const std::string kNothing(257, kUntouched);

class LogPathTest : public ::testing::Test {
 protected:
  LogHost host_;
};

TEST_F(LogPathTest, FlagsSelectTheFileAndTheXmlLogWinsOverTheTextLog) {
  struct Case {
    u8 flags;
    s32 status;
    std::string path;
  };
  const Case cases[] = {
      {SM_LOG_UNI_TXT, SUPT_STATUS_SUCCESS, host_.textLog()},
      {SM_LOG_XML, SUPT_STATUS_SUCCESS, host_.xmlLog()},
      {SM_LOG_UNI_TXT | SM_LOG_XML, SUPT_STATUS_SUCCESS, host_.xmlLog()},
      {0, SUPT_STATUS_BAD_PARAMETER, kNothing},
      {SM_LOG_OS_SYSLOG, SUPT_STATUS_NOT_SUPPORTED, kNothing},
      {SM_LOG_OS_SYSLOG | SM_LOG_UNI_TXT, SUPT_STATUS_NOT_SUPPORTED, kNothing},
      {SM_LOG_OS_SYSLOG | SM_LOG_XML, SUPT_STATUS_NOT_SUPPORTED, kNothing},
      // No file selected: the directory's look-up answers, and nothing is filled.
      {1, SUPT_STATUS_SUCCESS, kNothing},
      {16, SUPT_STATUS_SUCCESS, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags));
    PathAnswer got = LogPath(c.flags);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.path, c.path);
    // A filled path reports its length with the NUL. In the other rows the 256 passed in stays,
    // even where the status is success, so a caller cannot tell from the status alone that it got
    // a path.
    EXPECT_EQ(got.size, c.path == kNothing ? 256u : c.path.size() + 1);
  }
  EXPECT_FALSE(Exists(host_.xmlLog())) << "asking for the XML log's path makes no file";
}

TEST_F(LogPathTest, CapacityAndArguments) {
  // A capacity under 256 is refused even when the path itself is shorter, and the size handed back
  // is that minimum of 256, not the path's length.
  PathAnswer small = LogPath(SM_LOG_XML, 255);
  EXPECT_EQ(small.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(small.size, 256u);
  EXPECT_EQ(small.path, std::string(256, kUntouched));
  EXPECT_EQ(LogPath(SM_LOG_XML, 0).size, 256u);

  // The capacity is judged before the pointer: with 256 the null path is the error, with 10 the
  // capacity is, and the size comes back as 256.
  u32 size = 256;
  EXPECT_EQ(GetSMLogPathFileName(SM_LOG_XML, nullptr, &size), SUPT_STATUS_INVALID_ARGUMENT);
  size = 10;
  EXPECT_EQ(GetSMLogPathFileName(SM_LOG_XML, nullptr, &size), SUPT_STATUS_BUFFER_TOO_SMALL)
      << "a size query with a null path learns the capacity needed";
  EXPECT_EQ(size, 256u);
  char path[256];
  EXPECT_EQ(GetSMLogPathFileName(SM_LOG_XML, path, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

TEST_F(LogPathTest, DirectoryLookupFailuresAreReturned) {
  struct Case {
    const char* what;
    std::string registry;
    s32 status;
  };
  // The first registry names a directory only under another key, so nothing is found; the second
  // names one that was never made, which counts as bad data.
  const Case cases[] = {
      {"no log directory", "vand.logpath=" + host_.logDir() + "\n", SUPT_STATUS_NOT_FOUND},
      {"directory not on disk", "Probeworks.logpath=" + host_.root() + "/gone\n",
       SUPT_STATUS_INVALID_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.UseRegistry(c.registry);
    // Flag 1 selects no file and yet gets the same failure, which shows that the directory is
    // looked up whether or not a file is selected.
    for (u8 flags : {u8{1}, u8{SM_LOG_UNI_TXT}, u8{SM_LOG_XML}}) {
      PathAnswer got = LogPath(flags);
      EXPECT_EQ(got.status, c.status) << int(flags);
      EXPECT_EQ(got.size, 256u);
      // The buffer's content is left open after a failure; it must only not begin with the host's
      // root, as a formed path would.
      EXPECT_NE(got.path.find(host_.root()), 0u) << "no path was formed";
    }
    EXPECT_EQ(BackupPath(SM_LOG_XML).status, c.status);
  }
}

// A directory of 238 bytes gives a path of 254 bytes; longer ones give longer paths, whose size
// the query reports.
TEST_F(LogPathTest, LongestDirectoryFillsTheBuffer) {
  // The root has to be shorter than 238 bytes, or the unsigned subtraction below wraps.
  // "/log/pksys32.xml" adds 16 bytes: 238 + 16 = 254, and 255 with the NUL.
  std::string dir = host_.root() + "/";
  dir += std::string(238 - dir.size(), 'd');
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  host_.UseRegistry("Probeworks.logpath=" + dir + "\n");
  PathAnswer got = LogPath(SM_LOG_XML);
  EXPECT_EQ(got.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(got.path, dir + "/log/pksys32.xml");
  EXPECT_EQ(got.size, 255u);

  for (const std::string& longer : {dir + "e", dir + "ee", dir + "/" + std::string(15, 'x')}) {
    SCOPED_TRACE(longer.size());
    ASSERT_EQ(mkdir(longer.c_str(), 0755), 0);
    host_.UseRegistry("Probeworks.logpath=" + longer + "\n");
    const std::string path = longer + "/log/pksys32.xml";
    const u32 need = static_cast<u32>(path.size()) + 1;
    // The three directories of 239, 240 and 254 bytes need 256, 257 and 271 bytes with the NUL.
    // From 257 on the path's own need replaces the minimum of 256 as the size asked for.
    const u32 asked = need < 256 ? 256 : need;
    PathAnswer query = LogPath(SM_LOG_XML, 0);
    EXPECT_EQ(query.status, SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(query.size, asked);
    got = LogPath(SM_LOG_XML, asked);
    EXPECT_EQ(got.status, SUPT_STATUS_SUCCESS);
    EXPECT_EQ(got.path, path);
    EXPECT_EQ(got.size, need);
    if (need > 256) {
      PathAnswer shortBy1 = LogPath(SM_LOG_XML, need - 1);
      EXPECT_EQ(shortBy1.status, SUPT_STATUS_BUFFER_TOO_SMALL);
      EXPECT_EQ(shortBy1.size, need);
    }
    // The backup name is as long as the log's, since one character is exchanged for another, so
    // exactly the same capacity is enough and one byte less is not.
    PathAnswer backup = BackupPath(SM_LOG_XML, need);
    EXPECT_EQ(backup.status, SUPT_STATUS_SUCCESS);
    EXPECT_EQ(backup.path, longer + "/log/pksys32.xm_");
    EXPECT_EQ(BackupPath(SM_LOG_XML, need - 1).status, SUPT_STATUS_BUFFER_TOO_SMALL);
  }
}

TEST(LogBackupName, LastCharacterBecomesUnderscore) {
  struct Case {
    const char* path;
    u32 capacity;
    s32 status;
    std::string backup;
    u32 size;
  };
  const std::string none(16, kUntouched);
  // No minimum of 256 applies here: the capacity must just hold the name and its NUL.
  // "/var/log/a.xml" has 14 characters, so 15 is enough, while 14 is refused with 15 as the
  // answer. A name needs at least two characters; a shorter one is an invalid argument and leaves
  // the size at 16.
  const Case cases[] = {
      {"/var/log/a.xml", 16, SUPT_STATUS_SUCCESS, "/var/log/a.xm_", 15},
      {"/var/log/a.xml", 15, SUPT_STATUS_SUCCESS, "/var/log/a.xm_", 15},
      {"pksys32.log", 12, SUPT_STATUS_SUCCESS, "pksys32.lo_", 12},
      {"ab", 16, SUPT_STATUS_SUCCESS, "a_", 3},
      {"/var/log/a.xml", 14, SUPT_STATUS_BUFFER_TOO_SMALL, none, 15},
      {"/var/log/a.xml", 0, SUPT_STATUS_BUFFER_TOO_SMALL, none, 15},
      {"a", 16, SUPT_STATUS_INVALID_ARGUMENT, none, 16},
      {"", 16, SUPT_STATUS_INVALID_ARGUMENT, none, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.path << "', capacity " << c.capacity);
    std::string buf(16, kUntouched);
    u32 size = c.capacity;
    EXPECT_EQ(GetBackupXMLLogPathFileName(c.path, buf.data(), &size), c.status);
    // After a success only the name's characters are compared, since markers may follow them;
    // after a refusal all 16 bytes must still be markers.
    EXPECT_EQ(std::string(buf.data(), c.status == 0 ? c.backup.size() : 16), c.backup);
    EXPECT_EQ(size, c.size);
  }
}

TEST(LogBackupName, NullArgumentsAndInPlace) {
  char buf[16] = "x.log";
  u32 size = sizeof buf;
  EXPECT_EQ(GetBackupXMLLogPathFileName(nullptr, buf, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(GetBackupXMLLogPathFileName("x.log", buf, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(GetBackupXMLLogPathFileName("x.log", nullptr, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(size, 6u) << "the size is told even without a destination";
  // The call before left 6 here, so the capacity is set again. Source and destination may be the
  // same buffer.
  size = sizeof buf;
  EXPECT_EQ(GetBackupXMLLogPathFileName(buf, buf, &size), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(buf, "x.lo_");
}

TEST_F(LogPathTest, BackupOfTheSelectedLog) {
  std::string text = host_.textLog(), xml = host_.xmlLog();
  struct Case {
    u8 flags;
    u32 capacity;
    s32 status;
    std::string backup;
    u32 size;
  };
  // For a backup the size reported with a short buffer is the real need, xml.size() + 1, where the
  // log's own path would be answered with at least 256.
  const Case cases[] = {
      {SM_LOG_UNI_TXT, 256, SUPT_STATUS_SUCCESS, text.substr(0, text.size() - 1) + "_",
       static_cast<u32>(text.size() + 1)},
      {SM_LOG_UNI_TXT | SM_LOG_XML, 256, SUPT_STATUS_SUCCESS, xml.substr(0, xml.size() - 1) + "_",
       static_cast<u32>(xml.size() + 1)},
      {SM_LOG_XML, 10, SUPT_STATUS_BUFFER_TOO_SMALL, kNothing, static_cast<u32>(xml.size() + 1)},
      {SM_LOG_OS_SYSLOG | SM_LOG_XML, 256, SUPT_STATUS_NOT_SUPPORTED, kNothing, 256},
      {0, 256, SUPT_STATUS_BAD_PARAMETER, kNothing, 256},
      // The look-up succeeds but no file is selected: there is no name to derive a backup of.
      {1, 256, SUPT_STATUS_INVALID_ARGUMENT, kNothing, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << ", capacity " << c.capacity);
    PathAnswer got = BackupPath(c.flags, c.capacity);
    EXPECT_EQ(got.status, c.status);
    // The expected text of a failing row is not used: the marker string is built from the row's
    // capacity, which for 10 is 11 bytes and not the 257 of kNothing.
    EXPECT_EQ(got.path, c.status == 0 ? c.backup : std::string(c.capacity + 1, kUntouched));
    EXPECT_EQ(got.size, c.size);
  }
}

// Success is the answer for a path whose file is absent and for null alike, so it says nothing
// about the file being there.
TEST(ForceXmlLog, ChangesNothing) {
  pyxcfl_test::TempDir dir;
  std::string path = dir.File("pksys32.xml");
  EXPECT_EQ(ForceXMLLogExists(path.data()), SUPT_STATUS_SUCCESS);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ForceXMLLogExists(nullptr), SUPT_STATUS_SUCCESS);
}

// Sets the file-creation mask for a scope.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one, which the destructor puts back. The mask
  // belongs to the whole process, so later tests would otherwise inherit it.
  explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
  ~ScopedUmask() { umask(saved_); }

 private:
  mode_t saved_;
};

TEST(CreateLogDir, MakesOnlyTheLastLevel) {
  pyxcfl_test::TempDir dir;
  // Fixes the mask so that the mode expected at the end, 0755, does not depend on the environment
  // the test is started from.
  ScopedUmask mask(022);
  const std::string root = dir.path();
  mkdir((root + "/exists").c_str(), 0700);
  struct Case {
    std::string path;
    s32 status;
    std::string made;  // a directory that must exist afterwards, or empty
  };
  // The part before the last slash is the directory to make, so a path with a trailing slash is
  // made whole, and a name without a directory or right under "/" needs nothing. The repeated row
  // shows that a directory already there is a success. With two levels missing the call fails and
  // makes neither. The last rows are 255 and 256 bytes long in total, the longest path taken and
  // the first one refused.
  const Case cases[] = {
      {root + "/new/pksys32.log", SUPT_STATUS_SUCCESS, root + "/new"},
      {root + "/new/pksys32.log", SUPT_STATUS_SUCCESS, root + "/new"},
      {root + "/exists/pksys32.log", SUPT_STATUS_SUCCESS, root + "/exists"},
      {root + "/trailing/", SUPT_STATUS_SUCCESS, root + "/trailing"},
      {root + "/missing/log/pksys32.log", SUPT_STATUS_FAILURE, ""},
      {"pksys32.log", SUPT_STATUS_SUCCESS, ""},
      {"/pksys32.log", SUPT_STATUS_SUCCESS, ""},
      {root + "/" + std::string(255 - root.size() - 1, 'l'), SUPT_STATUS_SUCCESS, ""},
      {root + "/" + std::string(256 - root.size() - 1, 'l'), SUPT_STATUS_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CreateLogDir(c.path.c_str()), c.status);
    if (!c.made.empty()) {
      struct stat info;
      ASSERT_EQ(stat(c.made.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode));
    }
  }
  struct stat info;
  ASSERT_EQ(stat((root + "/new").c_str(), &info), 0);
  // 07777 drops the file-type bits and keeps the permissions. The 0700 directory differs from 0755
  // on purpose of the comparison: a changed mode would show.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(stat((root + "/exists").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u) << "an existing directory is left as it is";
  EXPECT_FALSE(Exists(root + "/missing"));
  EXPECT_EQ(CreateLogDir(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

}  // namespace

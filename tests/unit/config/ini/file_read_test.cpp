// The locked file-level read: defaults, backups left by cut-off rewrites, files that cannot be
// read, and the lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "ini_fixture.h"
#include "pyxcfl/filelock.h"
#include "support/process.h"

namespace pyxcfl_ini_test {
namespace {

using pyxcfl_test::Child;
using pyxcfl_test::Pipe;

class FileRead : public IniTest {};

TEST_F(FileRead, DefaultsStandInForEveryMiss) {
  std::string path = Make("d.ini", "[s]\nk=value\n");
  const char* fallback = "fallback";
  const u32 fallbackSize = 9;
  struct Miss {
    std::string path;
    const char* section;
    const char* key;
    s32 status;
  } misses[] = {
      {path, "s", "other", SUPT_STATUS_KEY_NOT_FOUND},
      {path, "t", "k", SUPT_STATUS_SECTION_NOT_FOUND},
      {Path("missing.ini"), "s", "k", SUPT_STATUS_FILE_NOT_FOUND},
      {host().path(), "s", "k", SUPT_STATUS_FILE_NOT_FOUND},  // a directory
  };
  for (const Miss& miss : misses) {
    SCOPED_TRACE(miss.path + " " + miss.section + " " + miss.key);
    Read got = ReadText(miss.path, miss.section, miss.key, 64, fallback, fallbackSize);
    EXPECT_EQ(got.status, miss.status);
    EXPECT_EQ(got.value, "fallback");
    EXPECT_EQ(got.size, fallbackSize);
    // Cut to the capacity and terminated.
    got = ReadText(miss.path, miss.section, miss.key, 4, fallback, fallbackSize);
    EXPECT_EQ(got.value, "fal");
    EXPECT_EQ(got.size, 4u);
    // Without a default: the empty text and size 0; a size of 0 means no default.
    for (u32 size : {0u, fallbackSize}) {
      got = ReadText(miss.path, miss.section, miss.key, 64, size == 0 ? fallback : nullptr, size);
      EXPECT_EQ(got.status, miss.status);
      EXPECT_EQ(got.value, "");
      EXPECT_EQ(got.size, 0u);
    }
  }
  // A value too large for the buffer is reported with its size, not replaced.
  Read small = ReadText(path, "s", "k", 3, fallback, fallbackSize);
  EXPECT_EQ(small.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(small.size, 6u);
}

TEST_F(FileRead, BadArguments) {
  std::string path = Make("a.ini", "[s]\nk=v\n");
  char value[8];
  u32 size = sizeof value;
  u32 zero = 0;
  EXPECT_EQ(ReadINIFileValue_astring("s", "k", nullptr, &size, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_astring("s", "k", value, nullptr, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_astring("s", "k", value, &zero, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_astring("s", "k", value, &size, nullptr, 0, nullptr, TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_astring("s", "k", value, &size, nullptr, 0, "", TRUE), 2);
}

// A backup means a rewrite was cut off after the old file was moved aside: it holds the
// content to keep, whether or not a file stands under the name.
TEST_F(FileRead, BackupIsRestoredBeforeReading) {
  for (bool newFilePresent : {false, true}) {
    SCOPED_TRACE(newFilePresent ? "backup and new file" : "backup alone");
    std::string path = Path("conf.ini");
    std::string backup = Path("conf.bak");
    Spill(backup, "[s]\nk=old\n");
    if (newFilePresent) Spill(path, "[s]\nk=new\n");
    EXPECT_EQ(ReadText(path, "s", "k").value, "old");
    EXPECT_FALSE(Exists(backup));
    EXPECT_EQ(Slurp(path), "[s]\nk=old\n");
  }
  // A directory under the backup name is no backup.
  std::string path = Make("dir.ini", "[s]\nk=file\n");
  ASSERT_EQ(mkdir(Path("dir.bak").c_str(), 0755), 0);
  EXPECT_EQ(ReadText(path, "s", "k").value, "file");
}

TEST_F(FileRead, AWriterHoldingTheFileMakesANonWaitingReadTimeOut) {
  std::string path = Make("busy.ini", "[s]\nk=v\n");
  Pipe held, release;
  Child writer([&] {
    OSFileLockSuptDetach();
    if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) return 10;
    void* lock = SUPTMiscFileLockCreate(path.c_str());
    if (SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE) != SUPT_STATUS_SUCCESS) return 11;
    held.Signal();
    if (!release.Await()) return 12;
    SUPTMiscFileUnLock(lock);
    return 0;
  });
  ASSERT_TRUE(held.Await());
  char value[8];
  u32 size = sizeof value;
  EXPECT_EQ(ReadINIFileValue_astring("s", "k", value, &size, "d", 2, path.c_str(), FALSE),
            SUPT_STATUS_TIMEOUT);
  EXPECT_STREQ(value, "d");
  release.Signal();
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(ReadText(path, "s", "k").value, "v");
}

}  // namespace
}  // namespace pyxcfl_ini_test

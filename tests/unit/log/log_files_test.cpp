#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "log_fixture.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "support/process.h"

namespace {

using pyxcfl_test::Child;
using pyxcfl_test::Content;
using pyxcfl_test::Exists;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::LogHost;
using pyxcfl_test::Pipe;
using pyxcfl_test::WriteFile;

std::string BackupOf(const std::string& path) { return path.substr(0, path.size() - 1) + "_"; }

// Appends text to the file with one write, as a log writer does.
bool Append(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

class LogFileTest : public ::testing::Test {
 protected:
  LogHost host_;
  const std::string log_ = host_.textLog();
  const std::string backup_ = BackupOf(log_);
};

TEST_F(LogFileTest, BackupReplacesTheOldBackupAndLeavesNoLog) {
  WriteFile(log_, "new generation");
  WriteFile(backup_, "old generation");
  EXPECT_EQ(BackupLogFile(log_.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Content(backup_), "new generation");
  EXPECT_FALSE(Exists(log_)) << "the writer makes the next log itself";
}

// Every failure leaves the log, and the backup before it, as they were.
TEST_F(LogFileTest, FailedBackupsLoseNothing) {
  WriteFile(backup_, "old generation");
  EXPECT_EQ(BackupLogFile(log_.c_str()), SUPT_STATUS_FAILURE) << "no log to move";
  EXPECT_EQ(Content(backup_), "old generation");

  // A backup name taken by a directory with something in it cannot be replaced.
  ASSERT_EQ(unlink(backup_.c_str()), 0);
  ASSERT_EQ(mkdir(backup_.c_str(), 0755), 0);
  WriteFile(backup_ + "/kept", "x");
  WriteFile(log_, "current");
  EXPECT_EQ(BackupLogFile(log_.c_str()), SUPT_STATUS_FAILURE);
  EXPECT_EQ(Content(log_), "current");
  booln backedUp = TRUE;
  CheckBackupLogFile(log_.c_str(), 1, 0, &backedUp);
  EXPECT_EQ(backedUp, FALSE) << "a full log that cannot move stays where writers append to it";
  EXPECT_EQ(Content(log_), "current");

  // Without the IPC directory no lock can be had, and nothing moves.
  const std::string other = host_.logDir() + "/log/other.log";
  WriteFile(other, "other");
  OSSyncInfoDetach();
  EXPECT_EQ(BackupLogFile(other.c_str()), SUPT_STATUS_NO_MEMORY);
  CheckBackupLogFile(other.c_str(), 1, 0, &backedUp);
  EXPECT_EQ(backedUp, FALSE);
  EXPECT_EQ(DeleteLogFile(other.c_str()), SUPT_STATUS_NO_MEMORY);
  EXPECT_EQ(Content(other), "other");
  EXPECT_FALSE(Exists(BackupOf(other)));
}

TEST_F(LogFileTest, BackupArguments) {
  EXPECT_EQ(BackupLogFile(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(BackupLogFile("x"), SUPT_STATUS_INVALID_ARGUMENT);
  const std::string tooLong = host_.logDir() + "/" + std::string(256 - host_.logDir().size(), 'l');
  WriteFile(tooLong.substr(0, 255), "kept");
  EXPECT_EQ(BackupLogFile(tooLong.c_str()), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(BackupLogFile(tooLong.substr(0, 255).c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Content(BackupOf(tooLong.substr(0, 255))), "kept");
}

// A log of maxSize - bytesToAdd bytes is full; one byte less is not.
TEST_F(LogFileTest, SizeCheckBacksUpAFullLogOnly) {
  struct Case {
    const char* what;
    u32 fileBytes;  // 0xFFFFFFFF: no file
    u32 maxSize;
    u32 bytesToAdd;
    booln backedUp;
  };
  const Case cases[] = {
      {"exactly full", 900, 1000, 100, TRUE},
      {"one byte short", 899, 1000, 100, FALSE},
      {"full without adding", 1000, 1000, 0, TRUE},
      {"empty log, nothing to add, no maximum", 0, 0, 0, TRUE},
      {"an addition past 4 GiB does not wrap", 10, 0xFFFFFFFFu, 0xFFFFFFFFu, TRUE},
      {"no log", 0xFFFFFFFFu, 0, 100, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(log_.c_str());
    WriteFile(backup_, "old");
    if (c.fileBytes != 0xFFFFFFFFu) WriteFile(log_, std::string(c.fileBytes, 'x'));
    booln backedUp = 7;
    CheckBackupLogFile(log_.c_str(), c.maxSize, c.bytesToAdd, &backedUp);
    EXPECT_EQ(backedUp, c.backedUp);
    if (c.backedUp == TRUE) {
      EXPECT_FALSE(Exists(log_));
      EXPECT_EQ(Content(backup_), std::string(c.fileBytes, 'x'));
    } else {
      EXPECT_EQ(Content(backup_), "old");
      EXPECT_EQ(Exists(log_), c.fileBytes != 0xFFFFFFFFu);
    }
  }
  CheckBackupLogFile(log_.c_str(), 0, 0, nullptr);
  booln backedUp = TRUE;
  CheckBackupLogFile(nullptr, 0, 0, &backedUp);
  EXPECT_EQ(backedUp, FALSE);
}

TEST_F(LogFileTest, DeleteRemovesTheFile) {
  WriteFile(log_, "events");
  EXPECT_EQ(DeleteLogFile(log_.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_FALSE(Exists(log_));
  EXPECT_EQ(DeleteLogFile(log_.c_str()), SUPT_STATUS_FAILURE) << "nothing to remove";
  EXPECT_EQ(DeleteLogFile(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

// Another process writes the log under its lock: a backup, size check or deletion waits for
// the writer and takes the whole file, its last write included.
TEST_F(LogFileTest, OperationsWaitForAWriterHoldingTheLock) {
  struct Operation {
    const char* name;
    s32 (*run)(const std::string& log);
    bool moved;  // the log ends as the backup; otherwise it is deleted
  };
  const Operation operations[] = {
      {"BackupLogFile", [](const std::string& log) { return BackupLogFile(log.c_str()); }, true},
      {"CheckBackupLogFile",
       [](const std::string& log) {
         booln backedUp = FALSE;
         CheckBackupLogFile(log.c_str(), 1, 0, &backedUp);
         return backedUp == TRUE ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
       },
       true},
      {"DeleteLogFile", [](const std::string& log) { return DeleteLogFile(log.c_str()); }, false},
  };
  const std::string written = "line 0\nline 1\nline 2\nline 3\nline 4\nlast line\n";
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    unlink(backup_.c_str());
    WriteFile(log_, written.substr(0, 7));
    Pipe held;
    Child writer([&] {
      void* lock = SUPTMiscFileLockCreate(log_.c_str());
      if (lock == nullptr || SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE) != 0) return 1;
      held.Signal();
      for (std::size_t start = 7; start < written.size(); start += 7) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        if (!Append(log_, written.substr(start, 7))) return 2;
      }
      SUPTMiscFileUnLock(lock);
      return 0;
    });
    ASSERT_TRUE(held.Await());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(op.run(log_), SUPT_STATUS_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_FALSE(Exists(log_));
    EXPECT_EQ(Content(backup_), op.moved ? written : "(absent)");
  }
}

// Two writers find the log full at the same moment while a third holds its lock: only one of
// them moves it, so the full generation survives as the backup and the fresh log stays.
TEST_F(LogFileTest, OneOfTwoWritersThatFindTheLogFullMovesIt) {
  const std::string full(2000, 'o');
  WriteFile(log_, full);
  WriteFile(backup_, "previous");
  Pipe held, release;
  Child holder([&] {
    void* lock = SUPTMiscFileLockCreate(log_.c_str());
    if (lock == nullptr || SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE) != 0) return 1;
    held.Signal();
    if (!release.Await()) return 2;
    SUPTMiscFileUnLock(lock);
    return 0;
  });
  ASSERT_TRUE(held.Await());
  auto writer = [&] {
    booln backedUp = FALSE;
    CheckBackupLogFile(log_.c_str(), 1000, 100, &backedUp);
    if (backedUp != TRUE) return 0;
    // The writer's first record of the fresh log, under the lock as writers take it.
    void* lock = SUPTMiscFileLockCreate(log_.c_str());
    if (lock == nullptr || SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE) != 0) return 3;
    bool written = Append(log_, "backup notice\n");
    SUPTMiscFileUnLock(lock);
    return written ? 1 : 4;
  };
  Child first(writer), second(writer);
  // Both have looked at the size by now and wait for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release.Signal();
  EXPECT_EQ(holder.Wait(), 0);
  int moved = first.Wait() + second.Wait();
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Content(backup_), full);
  EXPECT_EQ(Content(log_), "backup notice\n");
}

}  // namespace

// The formatter's attach pair and its process-wide lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/format.h"
#include "pyxcfl/mutex.h"

namespace {

// Attaches for the length of a test, so that no test leaves the family attached.
class FormatLock : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs. Its detach then comes
  // without an attach, which the first test shows does nothing.
  void SetUp() override { ASSERT_EQ(OSvsnprfAttach(), TRUE); }
  void TearDown() override { OSvsnprfDetach(); }
};

// Uses TEST rather than the fixture because it has to start detached and drives the attach and
// detach calls itself.
TEST(FormatAttach, SecondAttachKeepsTheFirstResultAndDetachUndoesIt) {
  // The flags and the lock pointer are process-wide, so this holds only if whatever ran earlier in
  // the process detached again. Going on from an attached state would make the checks below
  // meaningless.
  ASSERT_EQ(bGOSvsnprfInit, FALSE);
  EXPECT_EQ(pGOSvsnprfLock, nullptr);

  EXPECT_EQ(OSvsnprfAttach(), TRUE);
  EXPECT_EQ(bGOSvsnprfInit, TRUE);
  EXPECT_EQ(bGOSvsnprfInitStatus, TRUE);
  void* lock = pGOSvsnprfLock;
  EXPECT_NE(lock, nullptr);
  EXPECT_EQ(OSvsnprfAttach(), TRUE);
  EXPECT_EQ(pGOSvsnprfLock, lock) << "a second attach must not make another lock";

  OSvsnprfDetach();
  EXPECT_EQ(bGOSvsnprfInit, FALSE);
  EXPECT_EQ(bGOSvsnprfInitStatus, FALSE);
  EXPECT_EQ(pGOSvsnprfLock, nullptr);
  OSvsnprfDetach();  // not attached: nothing to do

  // Without the lock the formatter still works, unserialised.
  char buffer[16];
  EXPECT_EQ(OSsnprintf(buffer, sizeof buffer, "%d-%s", 7, "x"), 3);
  EXPECT_STREQ(buffer, "7-x");

  // The family can be attached afresh after a detach.
  EXPECT_EQ(OSvsnprfAttach(), TRUE);
  EXPECT_NE(pGOSvsnprfLock, nullptr);
  OSvsnprfDetach();
}

TEST_F(FormatLock, CallsWaitWhileTheLockIsHeld) {
  ASSERT_EQ(OSMutexLock(pGOSvsnprfLock, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  std::atomic<bool> done{false};
  // The formatter thread writes this plain array, so the test reads it only after join, which
  // orders the write before the read.
  char buffer[16] = "";
  std::thread formatter([&] {
    OSsnprintf(buffer, sizeof buffer, "%s", "after");
    done = true;
  });
  // Gives the thread time to reach the lock. A thread that starts late also leaves done false, so
  // a slow machine cannot make this check fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done.load()) << "the call ran while the lock was held";
  // The unlock has to come before the join: the formatter is waiting for this lock, and joining
  // first would hang the test.
  EXPECT_EQ(OSMutexUnLock(pGOSvsnprfLock), SUPT_STATUS_SUCCESS);
  formatter.join();
  EXPECT_TRUE(done.load());
  EXPECT_STREQ(buffer, "after");
}

TEST_F(FormatLock, ThreadsFormatCorrectlyUnderTheLock) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. wrong can be a reference
    // because the threads are joined before it goes out of scope.
    threads.emplace_back([t, &wrong] {
      const std::string name = "thread" + std::to_string(t);
      for (int n = 0; n < kCalls; ++n) {
        // Runs from -15830081 (t 0, n 1999) to 7000021 (t 7, n 0), so both signs are formatted and
        // nothing overflows.
        int integer = t * 1000003 - n * 7919;
        double real = (t + 1) * 1234.5678 + n / 7.0;
        char ours[128], expected[128];
        OSsnprintf(ours, sizeof ours, "%d|%-10s|%.3f|%#x|%e|%g", integer, name.c_str(), real,
                   static_cast<unsigned>(n), real, real);
        std::snprintf(expected, sizeof expected, "%d|%-10s|%.3f|%#x|%e|%g", integer, name.c_str(),
                      real, static_cast<unsigned>(n), real, real);
        if (std::string(ours) != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

/*
 * Exercises the table that keeps a maximum size per log path: attaching and detaching it, the
 * limits it enforces, access from several threads, and the callbacks its tree is walked with. The
 * table lives in globals (two flags, a tree and a mutex), so a test that left it attached would
 * disturb the next, and the base fixture detaches it at the end of each test built on it. Some
 * tests compare the tree's records directly besides asking for sizes. Asking is not a pure read: a
 * path not yet known is recorded with the default, which changes later counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pyxcfl/frame.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/mutex.h"
#include "support/process.h"

namespace {

using Record = std::pair<std::string, u32>;

// 1 MiB, which is also the default an unknown path gets while the limits are the host's.
constexpr u32 kHostMin = 1048576;
constexpr u32 kHostMax = 4194304;
// 128 KiB. The vmkernel type lowers the minimum alone; its maximum remains kHostMax.
constexpr u32 kVmkernelMin = 131072;

// The table's records in key order.
std::vector<Record> Records() {
  std::vector<Record> records;
  // No mutex is taken here, so call this only while no other thread changes the table.
  RedBlackTreeDataWalk(
      pEventFileLogSizeRBTree, &records,
      [](const void* context, void* data) -> s32 {
        // The walk passes its context as const, but the vector behind it is not const, so casting
        // that away to append is allowed.
        auto* out = static_cast<std::vector<Record>*>(const_cast<void*>(context));
        const auto* node = static_cast<const EvtLogMaxSizeNode*>(data);
        out->emplace_back(node->logFileName, node->maxSize);
        // A 1 lets the walk go on to the next record; the tests that expect several records depend
        // on it.
        return 1;
      },
      RBT_WALK_IN_ORDER);
  return records;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the caller gets whatever size the call left. An unknown path gains a record through this.
u32 MaxSizeOf(const std::string& path) {
  u32 size = 0;
  EXPECT_EQ(GetSMLogMaxSize(path.c_str(), &size), SUPT_STATUS_SUCCESS) << path;
  return size;
}

// Detaches the table and gives the platform type and the limits back at the end.
class SizeTableTest : public ::testing::Test {
 protected:
  // Detaching without a table is harmless, so this also serves tests that have already detached or
  // never attached.
  ~SizeTableTest() override {
    OSFileLogMaxSizeRBTDetach();
    gOSType = savedType_;
    gSMLogMaxSizeMin = savedMin_;
    gSMLogMaxSizeMax = savedMax_;
  }

 private:
  // Read when the fixture is constructed, before SetUp or the test attaches, because an attach may
  // change the minimum.
  u32 savedType_ = gOSType;
  u32 savedMin_ = gSMLogMaxSizeMin;
  u32 savedMax_ = gSMLogMaxSizeMax;
};

class AttachedSizeTableTest : public SizeTableTest {
 protected:
  // A failed assertion in SetUp keeps the test body from running without a table.
  void SetUp() override { ASSERT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE); }
};

TEST_F(SizeTableTest, AttachOnceDetachFreesEverything) {
  // Holds only if whatever ran earlier in this process gave the table back.
  ASSERT_EQ(bGOSFileLogMaxSizeRBTInit, FALSE);
  EXPECT_EQ(SetSMLogMaxSize("/l/a.log", kHostMin, TRUE), SUPT_STATUS_NOT_INITIALIZED);
  u32 size = 0;
  EXPECT_EQ(GetSMLogMaxSize("/l/a.log", &size), SUPT_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(size, gSMLogMaxSizeMin) << "a writer that goes on gets the default";

  ASSERT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE);
  // Kept to compare after the second attach: a new mutex would mean that the first one was
  // replaced while in use.
  void* lock = pEventFileLogSizeRBTLock;
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(bGOSFileLogMaxSizeRBTInit, TRUE);
  EXPECT_EQ(bGOSFileLogMaxSizeRBTInitStatus, TRUE);
  // Attaching makes the mutex but no tree; the pointer stays null until a first record is added,
  // and null is the empty table.
  EXPECT_EQ(pEventFileLogSizeRBTree, nullptr);
  EXPECT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE);
  EXPECT_EQ(pEventFileLogSizeRBTLock, lock) << "a second attach keeps the first one's table";

  for (const char* path : {"/l/a.log", "/l/b.log", "/l/c.log"}) {
    EXPECT_EQ(SetSMLogMaxSize(path, kHostMin, TRUE), SUPT_STATUS_SUCCESS);
  }
  EXPECT_EQ(Records().size(), 3u);
  OSFileLogMaxSizeRBTDetach();  // the records go with it (the sanitizer build checks for leaks)
  EXPECT_EQ(pEventFileLogSizeRBTree, nullptr);
  EXPECT_EQ(pEventFileLogSizeRBTLock, nullptr);
  EXPECT_EQ(bGOSFileLogMaxSizeRBTInit, FALSE);
  EXPECT_EQ(bGOSFileLogMaxSizeRBTInitStatus, TRUE) << "the last attach's result stays readable";
  OSFileLogMaxSizeRBTDetach();
  EXPECT_EQ(SetSMLogMaxSize("/l/a.log", kHostMin, TRUE), SUPT_STATUS_NOT_INITIALIZED);

  ASSERT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE);
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(MaxSizeOf("/l/a.log"), kHostMin);
}

TEST_F(SizeTableTest, AFailedFirstAttachIsKept) {
  // As a first attach leaves things when it could not make the mutex.
  bGOSFileLogMaxSizeRBTInit = TRUE;
  // With the first flag TRUE an attach returns this stored result and does not try again, so the
  // mutex stays null. The detach below clears the first flag, which is what makes a new try
  // possible.
  bGOSFileLogMaxSizeRBTInitStatus = FALSE;
  EXPECT_EQ(OSFileLogMaxSizeRBTAttach(), FALSE);
  EXPECT_EQ(pEventFileLogSizeRBTLock, nullptr);
  EXPECT_EQ(SetSMLogMaxSize("/l/a.log", kHostMin, TRUE), SUPT_STATUS_NOT_INITIALIZED);
  OSFileLogMaxSizeRBTDetach();
  EXPECT_EQ(bGOSFileLogMaxSizeRBTInit, FALSE);
  EXPECT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE) << "after a detach the next attach tries again";
}

TEST_F(SizeTableTest, LimitsFollowThePlatformType) {
  struct Case {
    u32 osType;
    u32 min;
    u32 max;
  };
  for (const Case& c :
       {Case{OS_TYPE_HOST, kHostMin, kHostMax}, Case{OS_TYPE_VMKERNEL, kVmkernelMin, kHostMax}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.osType);
    gOSType = c.osType;
    // Set in each round, because the vmkernel attach lowers the minimum and a round must not start
    // from another's result.
    gSMLogMaxSizeMin = kHostMin;
    gSMLogMaxSizeMax = kHostMax;
    ASSERT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE);
    EXPECT_EQ(gSMLogMaxSizeMin, c.min);
    EXPECT_EQ(gSMLogMaxSizeMax, c.max);
    // Both limits are themselves allowed. For the vmkernel type 131071 is refused and 131072
    // taken, 4194304 is taken and 4194305 refused.
    const std::pair<u32, s32> sizes[] = {
        {c.min - 1, SUPT_STATUS_INVALID_ARGUMENT},
        {c.min, SUPT_STATUS_SUCCESS},
        {c.max, SUPT_STATUS_SUCCESS},
        {c.max + 1, SUPT_STATUS_INVALID_ARGUMENT},
        {0, SUPT_STATUS_INVALID_ARGUMENT},
        {0xFFFFFFFFu, SUPT_STATUS_INVALID_ARGUMENT},
    };
    for (auto [size, status] : sizes) {
      EXPECT_EQ(SetSMLogMaxSize("/l/a.log", size, TRUE), status) << size;
      if (status == SUPT_STATUS_SUCCESS) {
        EXPECT_EQ(MaxSizeOf("/l/a.log"), size);
      }
    }
    EXPECT_EQ(MaxSizeOf("/l/unknown.log"), c.min);
    // Ends the round's table; with it still attached, the next attach would keep it instead of
    // starting anew for the other type.
    OSFileLogMaxSizeRBTDetach();
  }
}

TEST_F(AttachedSizeTableTest, PathsAreCheckedBeforeAnythingIsRecorded) {
  const std::string longest(255, 'p');
  const std::string tooLong(256, 'p');
  EXPECT_EQ(SetSMLogMaxSize(nullptr, kHostMin, TRUE), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SetSMLogMaxSize("", kHostMin, TRUE), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SetSMLogMaxSize(tooLong.c_str(), kHostMin, TRUE), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SetSMLogMaxSize(longest.c_str(), kHostMax, TRUE), SUPT_STATUS_SUCCESS);
  u32 size = 7;
  EXPECT_EQ(GetSMLogMaxSize(nullptr, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(GetSMLogMaxSize("", &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(GetSMLogMaxSize("/l/a.log", nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  // The refused calls left the caller's value alone, unlike a call on a table not attached, which
  // stores the default.
  EXPECT_EQ(size, 7u);
  // A path too long to record still gets the default, and nothing is recorded for it.
  EXPECT_EQ(MaxSizeOf(tooLong), kHostMin);
  // 255 characters is the longest path recorded. The refused sets and the 256-character query
  // added nothing.
  EXPECT_EQ(Records(), (std::vector<Record>{{longest, kHostMax}}));
}

TEST_F(AttachedSizeTableTest, OneRecordPerPathWithTheLastSize) {
  EXPECT_EQ(MaxSizeOf("/l/b.log"), kHostMin) << "an unknown path gets the default";
  EXPECT_EQ(Records(), (std::vector<Record>{{"/l/b.log", kHostMin}})) << "and keeps it";
  EXPECT_EQ(SetSMLogMaxSize("/l/b.log", 2000000, TRUE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SetSMLogMaxSize("/l/a.log", 3000000, TRUE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SetSMLogMaxSize("/l/a.log", 3500000, TRUE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SetSMLogMaxSize("/l/A.log", kHostMax, TRUE), SUPT_STATUS_SUCCESS);
  // Setting a path twice replaces its size and adds no second record. 'A' (65) sorts before 'a'
  // (97), so the upper-case path comes first.
  EXPECT_EQ(Records(), (std::vector<Record>{
                           {"/l/A.log", kHostMax}, {"/l/a.log", 3500000}, {"/l/b.log", 2000000}}));
  EXPECT_EQ(MaxSizeOf("/l/a.log"), 3500000u);
  EXPECT_EQ(MaxSizeOf("/l/A.log"), kHostMax) << "paths are compared with their case";
}

TEST_F(AttachedSizeTableTest, LockTableTrueWaitsForTheMutexFalseRunsUnderIt) {
  ASSERT_EQ(OSMutexLock(pEventFileLogSizeRBTLock, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  // With TRUE the call takes the mutex itself, so it must still be waiting after 100 ms. With
  // FALSE the call below goes through, as the caller already holds the mutex.
  auto locking = std::async(std::launch::async,
                            [] { return SetSMLogMaxSize("/l/waits.log", kHostMax, TRUE); });
  EXPECT_EQ(locking.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(SetSMLogMaxSize("/l/holder.log", kHostMax, FALSE), SUPT_STATUS_SUCCESS);
  OSMutexUnLock(pEventFileLogSizeRBTLock);
  ASSERT_EQ(locking.wait_for(std::chrono::milliseconds(pyxcfl_test::kBoundMs)),
            std::future_status::ready);
  EXPECT_EQ(locking.get(), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Records().size(), 2u);
}

// Threads that set and read their own paths and one shared path lose no record and see no
// half-made one.
TEST_F(AttachedSizeTableTest, ThreadsShareTheTable) {
  constexpr int kThreads = 8;
  constexpr int kPaths = 100;
  const std::string shared = "/l/shared.log";
  std::vector<std::future<int>> workers;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it. The shared path may be a reference: it is
    // declared before the futures, and a future from std::async waits for its thread when
    // destroyed, even if an assertion ends the test early.
    workers.push_back(std::async(std::launch::async, [t, &shared] {
      int wrong = 0;
      for (int i = 0; i < kPaths; ++i) {
        std::string path = "/l/" + std::to_string(t) + "/" + std::to_string(i) + ".log";
        // Different for each path, so a record stored under the wrong one shows: thread 2 at index
        // 3 uses kHostMin + 203.
        u32 size = kHostMin + static_cast<u32>(t * kPaths + i);
        if (MaxSizeOf(path) != kHostMin) ++wrong;
        if (SetSMLogMaxSize(path.c_str(), size, TRUE) != SUPT_STATUS_SUCCESS) ++wrong;
        if (MaxSizeOf(path) != size) ++wrong;
        if (SetSMLogMaxSize(shared.c_str(), kHostMin + static_cast<u32>(t), TRUE) != 0) ++wrong;
        // The shared path may hold any thread's size, kHostMin to kHostMin + 7. A smaller value
        // would wrap to a huge number in the unsigned subtraction, so one comparison checks both
        // ends.
        if (MaxSizeOf(shared) - kHostMin >= static_cast<u32>(kThreads)) ++wrong;
      }
      return wrong;
    }));
  }
  for (auto& worker : workers) {
    ASSERT_EQ(worker.wait_for(std::chrono::milliseconds(pyxcfl_test::kBoundMs)),
              std::future_status::ready);
    EXPECT_EQ(worker.get(), 0);
  }
  std::vector<Record> records = Records();
  // 8 threads with 100 paths each and the shared one make 801 records.
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kPaths + 1));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPaths; ++i) {
      std::string path = "/l/" + std::to_string(t) + "/" + std::to_string(i) + ".log";
      EXPECT_EQ(MaxSizeOf(path), kHostMin + static_cast<u32>(t * kPaths + i)) << path;
    }
  }
}

// The callbacks answer as strcmp does: negative, zero or positive for a key before, equal to or
// after the held record. A null on either side gives a non-zero result, so it never counts as a
// match.
TEST(SizeTableCallbacks, CompareByPathAndUpdateOnEquality) {
  EvtLogMaxSizeNode held = {"/l/b.log", 100};
  EvtLogMaxSizeNode same = {"/l/b.log", 200};
  EvtLogMaxSizeNode before = {"/l/a.log", 300};
  EXPECT_EQ(EvtLogMaxSizeNodeFindRBTWalk("/l/b.log", &held), 0);
  EXPECT_LT(EvtLogMaxSizeNodeFindRBTWalk("/l/a.log", &held), 0);
  EXPECT_GT(EvtLogMaxSizeNodeFindRBTWalk("/l/c.log", &held), 0);
  EXPECT_LT(EvtLogMaxSizeNodeInsertRBTWalk(&before, &held), 0);
  EXPECT_EQ(held.maxSize, 100u) << "only an equal record's size is taken";
  // Equality is where a repeated set takes effect: the held record takes over the new size, 200
  // for 100.
  EXPECT_EQ(EvtLogMaxSizeNodeInsertRBTWalk(&same, &held), 0);
  EXPECT_EQ(held.maxSize, 200u);
  EXPECT_NE(EvtLogMaxSizeNodeFindRBTWalk(nullptr, &held), 0);
  EXPECT_NE(EvtLogMaxSizeNodeFindRBTWalk("/l/b.log", nullptr), 0);
  EXPECT_NE(EvtLogMaxSizeNodeInsertRBTWalk(nullptr, &held), 0);
  EXPECT_NE(EvtLogMaxSizeNodeInsertRBTWalk(&same, nullptr), 0);

  // The remove callback takes ownership of the record, so it must not be used after the call.
  auto* owned = static_cast<EvtLogMaxSizeNode*>(malloc(sizeof(EvtLogMaxSizeNode)));
  EventFileLogSizeRBTNodeWalkRemove(nullptr, owned);  // freed (the sanitizer build checks)
  EventFileLogSizeRBTNodeWalkRemove(nullptr, nullptr);
}

}  // namespace

// Shared memory on real System V segments and owner semaphores, with real processes. Each test
// runs in a child with an IPC namespace of its own, so that its keys meet no other test's
// objects and whatever it leaves behind can be counted.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ipc/shared_mem_record.h"
#include "net_isolation.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/sharedmem.h"
#include "support/ipc_host.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "sysv_probe.h"

namespace {

using pyxcfl::SharedMemRecord;
using pyxcfl_test::Child;
using pyxcfl_test::CountSegments;
using pyxcfl_test::CountSets;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::Pipe;
using pyxcfl_test::RunIsolated;

// With all rights bits set, a new segment is expected to have mode 0664; rights of 0 are expected
// to give 0600.
constexpr u32 kRights = 0xFFFFFFFFu;
constexpr u32 kSize = 4096;
constexpr char kContents[] = "written by the first creator";

// The cast is unchecked, so the handle must be a non-null shared-memory handle. The tests
// therefore return early when a create they depend on fails.
SharedMemRecord* Record(void* handle) { return static_cast<SharedMemRecord*>(handle); }
char* Bytes(void* handle) { return static_cast<char*>(OSSharedMemGetAddressPtr(handle)); }

// The System V key of a shared-memory name, as the library registers it.
u32 KeyOf(const char* name) {
  // The record is needed only for its pName, the form of the name that the key is computed from,
  // so it is freed here. A failed allocation yields 0, which equals IPC_PRIVATE and so names no
  // shared key.
  OSSyncInfo* record = OSSyncInfoAlloc(name, sizeof(OSSyncInfo), OS_OBJ_SHAREDMEM);
  const u32 key = record != nullptr ? GetUniqueKeyFromStr(record->pName) : 0;
  std::free(record);
  return key;
}

// Leaves name as a creator that has ended leaves it: made and written by a process killed
// while it held the object.
bool LeaveBehindByKilledCreator(const char* name, u32 size) {
  // Declared before the child, the pipe outlives it: destructors run in reverse order, so the
  // creator is killed while the pipe still exists.
  Pipe written;
  Child creator([&] {
    void* mine = OSSharedMemCreate(name, size, kRights);
    if (mine == nullptr) return 1;
    std::strcpy(Bytes(mine), kContents);
    // Signalled after the copy, so the parent cannot kill the creator before the contents are in
    // the segment.
    written.Signal();
    // Keeps the creator holding the object until SIGKILL arrives, so OSSharedMemFree never runs
    // and the segment stays behind.
    pause();
    return 0;
  });
  return written.Await();
}  // ~Child kills the creator with SIGKILL and reaps it

class SharedMemInSandbox : public ::testing::Test {
 protected:
  void SetUp() override { PYXCFL_REQUIRE_SANDBOX(); }
  pyxcfl_test::IpcHost host_;
};

TEST_F(SharedMemInSandbox, ContentsAreSharedWithProcessesThatOpen) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* created = OSSharedMemCreate("shm.shared", kSize, kRights);
    if (created == nullptr) {
      ADD_FAILURE() << "no segment";
      return 1;
    }
    EXPECT_EQ(Record(created)->isCreator, TRUE);
    // Building the string with an explicit length compares all 4096 bytes instead of stopping at
    // the first NUL.
    EXPECT_EQ(std::string(Bytes(created), kSize), std::string(kSize, '\0'));
    std::strcpy(Bytes(created), "from the creator");
    Child opener([] {
      void* mine = OSSharedMemOpen("shm.shared");
      if (mine == nullptr) return 2;
      if (Record(mine)->isCreator != FALSE) return 3;
      if (std::strcmp(Bytes(mine), "from the creator") != 0) return 4;
      // The text is 15 characters plus its NUL, so it fills offsets 4080 to 4095 and ends on the
      // last byte of the segment. This shows that the whole size is mapped, and that sharing works
      // from opener to creator as well.
      std::strcpy(Bytes(mine) + kSize - 16, "from the opener");
      OSSharedMemFree(mine);
      return 0;
    });
    EXPECT_EQ(opener.Wait(), 0) << "2: no open, 3: opener is creator, 4: contents not seen";
    EXPECT_STREQ(Bytes(created) + kSize - 16, "from the opener");
    EXPECT_EQ(pyxcfl_test::SegmentMode(Record(created)->shmID), 0664);
    EXPECT_EQ(pyxcfl_test::SetMode(Record(created)->semID), 0600);
    // Freeing by the process that made the segment removes both the segment and its owner
    // semaphore, unlike the opener's free above, after which the contents were still readable.
    OSSharedMemFree(created);
    EXPECT_EQ(CountSegments(), 0);
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, SecondCreateIsRefusedWhileTheCreatorLives) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* created = OSSharedMemCreate("shm.held", kSize, kRights);
    if (created == nullptr) {
      ADD_FAILURE() << "no segment";
      return 1;
    }
    std::strcpy(Bytes(created), kContents);
    // Ownership is not re-entrant: the process that already holds the object is refused just as
    // another process is.
    EXPECT_EQ(OSSharedMemCreate("shm.held", kSize, kRights), nullptr);
    Child other([] { return OSSharedMemCreate("shm.held", kSize, kRights) == nullptr ? 0 : 1; });
    EXPECT_EQ(other.Wait(), 0) << "another process created it too";
    EXPECT_STREQ(Bytes(created), kContents);
    // The owner semaphore stays at 0 while the object is held, so the refused creates must not
    // have raised it.
    EXPECT_EQ(pyxcfl_test::SemaphoreValue(Record(created)->semID), 0);
    EXPECT_EQ(CountSegments(), 1);
    EXPECT_EQ(CountSets(), 1);
    OSSharedMemFree(created);
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, SegmentOfAKilledCreatorIsTakenOverWithItsContents) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    EXPECT_TRUE(LeaveBehindByKilledCreator("shm.orphan", kSize));
    EXPECT_EQ(OSSharedMemOpen("shm.orphan"), nullptr) << "opened with no live creator";
    // A smaller size takes the segment over; a larger one would reach past its end.
    EXPECT_EQ(OSSharedMemCreate("shm.orphan", kSize + 1, kRights), nullptr);
    // 2048 bytes fit in the 4096-byte segment. This also shows that the refused request for 4097
    // did not keep the ownership, or this create would fail too.
    void* taken = OSSharedMemCreate("shm.orphan", kSize / 2, kRights);
    if (taken == nullptr) {
      ADD_FAILURE() << "not taken over";
      return 1;
    }
    // A takeover returns a handle from create, yet isCreator stays FALSE because the segment
    // already existed. That flag goes with the different outcome of the free below, which keeps
    // the segment.
    EXPECT_EQ(Record(taken)->isCreator, FALSE);
    EXPECT_STREQ(Bytes(taken), kContents);
    EXPECT_EQ(OSSharedMemCreate("shm.orphan", kSize, kRights), nullptr) << "held twice";
    void* opened = OSSharedMemOpen("shm.orphan");
    EXPECT_NE(opened, nullptr) << "the new holder's segment cannot be opened";
    OSSharedMemFree(opened);
    // Freed, the taker leaves the segment to the next create, in this process too.
    OSSharedMemFree(taken);
    EXPECT_EQ(CountSegments(), 1);
    EXPECT_EQ(OSSharedMemOpen("shm.orphan"), nullptr);
    void* again = OSSharedMemCreate("shm.orphan", kSize, kRights);
    if (again == nullptr) {
      ADD_FAILURE() << "not taken over again";
      return 1;
    }
    EXPECT_EQ(Record(again)->isCreator, FALSE);
    EXPECT_STREQ(Bytes(again), kContents);
    OSSharedMemFree(again);
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, OpenIsRefusedOnceTheCreatorHasFreedIt) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* created = OSSharedMemCreate("shm.freed", kSize, kRights);
    if (created == nullptr) {
      ADD_FAILURE() << "no segment";
      return 1;
    }
    std::strcpy(Bytes(created), kContents);
    OSSharedMemFree(created);
    EXPECT_EQ(CountSegments(), 0);
    EXPECT_EQ(CountSets(), 0);
    // A freed name and a name never made must look the same to an opener: null in both cases.
    EXPECT_EQ(OSSharedMemOpen("shm.freed"), nullptr);
    EXPECT_EQ(OSSharedMemOpen("shm.never.made"), nullptr);
    void* fresh = OSSharedMemCreate("shm.freed", kSize, 0);
    if (fresh == nullptr) {
      ADD_FAILURE() << "no new segment";
      return 1;
    }
    EXPECT_EQ(Record(fresh)->isCreator, TRUE);
    // The old contents began with a letter, so a zero first byte shows a new segment and not the
    // earlier one.
    EXPECT_EQ(Bytes(fresh)[0], '\0');
    EXPECT_EQ(pyxcfl_test::SegmentMode(Record(fresh)->shmID), 0600);
    OSSharedMemFree(fresh);
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, OpenersKeepTheirMappingWhenTheSegmentIsRemoved) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (bool byIpcrm : {false, true}) {
      SCOPED_TRACE(byIpcrm ? "removed by ipcrm" : "freed by the creator");
      void* created = OSSharedMemCreate("shm.removed", kSize, kRights);
      if (created == nullptr) {
        ADD_FAILURE() << "no segment";
        return 1;
      }
      std::strcpy(Bytes(created), kContents);
      // Two pipes fix the order: the opener is attached before the removal starts, and it reads
      // its mapping after the removal is done.
      Pipe opened, removed;
      Child opener([&] {
        void* mine = OSSharedMemOpen("shm.removed");
        if (mine == nullptr) return 2;
        opened.Signal();
        if (!removed.Await()) return 3;
        // Compared before the free, because the address must not be used once the handle is
        // released.
        const bool kept = std::strcmp(Bytes(mine), kContents) == 0;
        OSSharedMemFree(mine);
        return kept ? 0 : 1;
      });
      EXPECT_TRUE(opened.Await());
      if (byIpcrm) {
        EXPECT_TRUE(pyxcfl_test::Ipcrm("-m", Record(created)->shmID));
      } else {
        OSSharedMemFree(created);
      }
      removed.Signal();
      EXPECT_EQ(opener.Wait(), 0) << "1: contents lost, 2: no open, 3: no signal";
      // The name is gone for new openers even in the ipcrm round, where the creator still holds
      // its handle and mapping.
      EXPECT_EQ(OSSharedMemOpen("shm.removed"), nullptr);
      // In the other round the creator's handle has already been freed, so it must not be touched
      // again here.
      if (byIpcrm) {
        EXPECT_STREQ(Bytes(created), kContents);
        OSSharedMemFree(created);
      }
      // Linux destroys a removed segment at its last detach, so this count has to come after the
      // opener has ended and the creator has freed its handle.
      EXPECT_EQ(CountSegments(), 0);
      EXPECT_EQ(CountSets(), 0);
    }
    return 0;
  }));
}

// Racers that start together: exactly one gets the object, the others are refused at once, on
// a name never made and on the segment of a creator that has ended alike.
TEST_F(SharedMemInSandbox, ExactlyOneOfRacingCreatesGetsTheObject) {
  constexpr int kRacers = 6;
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (bool leftBehind : {false, true}) {
      SCOPED_TRACE(leftBehind ? "left by a killed creator" : "new name");
      const char* name = leftBehind ? "shm.race.orphan" : "shm.race.new";
      if (leftBehind) {
        EXPECT_TRUE(LeaveBehindByKilledCreator(name, kSize));
      }
      // Racers send one answer byte each through results. Nothing is written to done; closing its
      // write end is what releases the racers.
      int results[2], done[2];
      if (pipe(results) != 0 || pipe(done) != 0) return 1;
      Pipe start;
      std::vector<std::unique_ptr<Child>> racers;
      for (int i = 0; i < kRacers; ++i) {
        racers.push_back(std::make_unique<Child>([&] {
          // Each racer must drop its inherited write end, since a copy left open in any racer
          // would keep the read below from reaching end of file.
          close(done[1]);
          if (!start.Await()) return 2;
          // The parent signals once, so each racer that wakes passes the signal on to the next.
          start.Signal();
          void* mine = OSSharedMemCreate(name, kSize, kRights);
          (void)!write(results[1], mine != nullptr ? "y" : "n", 1);
          char byte;
          (void)!read(done[0], &byte, 1);  // hold the object until every racer has answered
          OSSharedMemFree(mine);
          return 0;
        }));
      }
      close(done[0]);
      start.Signal();
      int winners = 0;
      for (int i = 0; i < kRacers; ++i) {
        pollfd p = {results[0], POLLIN, 0};
        char answer = 0;
        // The winner holds the object until done is closed, so a create that waited for the owner
        // instead of refusing would not answer, and the bounded poll reports it rather than
        // hanging.
        if (poll(&p, 1, kBoundMs) != 1 || read(results[0], &answer, 1) != 1) {
          ADD_FAILURE() << "racer " << i << " did not answer";
          break;
        }
        winners += answer == 'y';
      }
      EXPECT_EQ(winners, 1);
      // Closed after the answers are counted: released earlier, the winner could free the object
      // and let a slow racer win as well. The loop's break also leads here, so the racers are
      // released after a failure too.
      close(done[1]);
      for (auto& racer : racers) EXPECT_EQ(racer->Wait(), 0);
      close(results[0]);
      close(results[1]);
      // The winner on the new name is its creator, and its free removes the segment. The winner on
      // the orphan took it over, so one segment remains. The new name runs first, so that leftover
      // does not disturb its count of 0.
      EXPECT_EQ(CountSegments(), leftBehind ? 1 : 0);
    }
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, FailedCreatesLeaveNothingBehind) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    EXPECT_EQ(OSSharedMemCreate("shm.zero", 0, kRights), nullptr);
    EXPECT_EQ(CountSegments(), 0);
    EXPECT_EQ(CountSets(), 0);
    // A segment under the key that no create of the library made is neither taken over nor
    // changed.
    const int foreign = shmget(static_cast<key_t>(KeyOf("shm.foreign")), kSize, IPC_CREAT | 0600);
    EXPECT_GE(foreign, 0);
    // The key is occupied by a segment with no owner semaphore, so create must refuse. The counts
    // that follow check that it also leaves no semaphore set of its own.
    EXPECT_EQ(OSSharedMemCreate("shm.foreign", kSize, kRights), nullptr);
    EXPECT_EQ(CountSegments(), 1);
    EXPECT_EQ(CountSets(), 0);
    // The test made this segment directly and has no library handle for it, so it removes it with
    // shmctl.
    shmctl(foreign, IPC_RMID, nullptr);
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, OwnerSemaphoreRemovedByIpcrmWhileTheCreatorLives) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* created = OSSharedMemCreate("shm.ownerless", kSize, kRights);
    if (created == nullptr) {
      ADD_FAILURE() << "no segment";
      return 1;
    }
    std::strcpy(Bytes(created), kContents);
    EXPECT_TRUE(pyxcfl_test::Ipcrm("-s", Record(created)->semID));
    // Without the owner semaphore the segment must not pass for an orphan: its creator is still
    // alive. The refused create must not leave a replacement set either.
    EXPECT_EQ(OSSharedMemCreate("shm.ownerless", kSize, kRights), nullptr);
    EXPECT_EQ(CountSets(), 0);
    // Opening still works here, whereas an orphan whose semaphore survives its killed creator is
    // refused.
    void* opened = OSSharedMemOpen("shm.ownerless");
    if (opened == nullptr) {
      ADD_FAILURE() << "no open";
      return 1;
    }
    EXPECT_STREQ(Bytes(opened), kContents);
    OSSharedMemFree(opened);
    OSSharedMemFree(created);
    EXPECT_EQ(CountSegments(), 0);
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(SharedMemInSandbox, HandlesOfOtherKindsAreIgnored) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* created = OSSharedMemCreate("shm.kinds", kSize, kRights);
    // Both objects share one name on purpose, so the two kinds must not collide.
    void* semaphore = OSSemaphoreCreate("shm.kinds", 1, kRights);
    if (created == nullptr || semaphore == nullptr) {
      ADD_FAILURE() << "no objects";
      return 1;
    }
    EXPECT_EQ(OSSharedMemGetAddressPtr(semaphore), nullptr);
    OSSharedMemFree(semaphore);
    OSSemaphoreDestroy(created);
    // The semaphore was created with count 1, so acquiring it with a zero wait succeeds only if
    // OSSharedMemFree left it intact.
    EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 0), SUPT_STATUS_SUCCESS);
    EXPECT_NE(Bytes(created), nullptr);
    // A refusal shows that OSSemaphoreDestroy on the shared-memory handle did not give up its
    // ownership.
    EXPECT_EQ(OSSharedMemCreate("shm.kinds", kSize, kRights), nullptr);
    OSSemaphoreDestroy(semaphore);
    OSSharedMemFree(created);
    EXPECT_EQ(CountSegments(), 0);
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

}  // namespace

// Events on real System V semaphore sets, with real processes. Each test runs in a child with
// an IPC namespace of its own, so that its keys (every test's private registry starts at
// 300001) meet no other test's sets and whatever it leaves behind can be counted.
#include "pyxcfl/event.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ipc/event_record.h"
#include "net_isolation.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/sharedmem.h"
#include "support/ipc_host.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "sysv_probe.h"

namespace {

using pyxcfl::EventRecord;
using pyxcfl_test::Child;
using pyxcfl_test::CountSets;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::RunIsolated;
using pyxcfl_test::SemaphoreValue;

// All bits set; SetModeFollowsTheRights expects mode 0664 from it.
constexpr u32 kRights = 0xFFFFFFFFu;

// The cast is unchecked, so pass only a handle from OSEventCreate or OSEventOpen that has not been
// destroyed yet.
EventRecord* Record(void* event) { return static_cast<EventRecord*>(event); }
int SemID(void* event) { return Record(event)->semID; }

// Milliseconds that a call took.
template <typename Call>
long long MsTaken(Call call) {
  // The steady clock does not jump when the system time is set. The cast below cuts fractions off,
  // so 99.9 ms counts as 99 and a lower bound of 100 is met only by a full 100 ms.
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A pipe that children write one byte to each time something happens to them.
class Reports {
 public:
  // Make the object before the children that use it: they reach the pipe through the descriptors
  // they inherit.
  Reports() { EXPECT_EQ(pipe(fds_), 0); }
  ~Reports() {
    close(fds_[0]);
    close(fds_[1]);
  }
  // The odd cast only quiets the warning about an unused result.
  void Report() const { (void)!write(fds_[1], "r", 1); }
  // True when a report comes within timeoutMs.
  bool Next(int timeoutMs = kBoundMs) const {
    // One byte is read for each call, so reports that arrive together are still counted one by
    // one. This object keeps the write end open itself, so the pipe does not reach end of file
    // when the children exit.
    pollfd p = {fds_[0], POLLIN, 0};
    char byte;
    return poll(&p, 1, timeoutMs) == 1 && read(fds_[0], &byte, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};

class EventInSandbox : public ::testing::Test {
 protected:
  void SetUp() override { PYXCFL_REQUIRE_SANDBOX(); }
  pyxcfl_test::IpcHost host_;
};

// Named and unnamed events keep their state alike; only a named one records its type in the
// size of its set.
const char* const kNames[] = {"evt.state", nullptr};

// A std::string must not be built from a null pointer, so the unnamed case gets a text of its own.
std::string Label(const char* name) { return name != nullptr ? name : "(unnamed)"; }

TEST_F(EventInSandbox, AutoResetEventLetsOneWaitThroughHoweverOftenSet) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (const char* name : kNames) {
      SCOPED_TRACE(Label(name));
      void* event = OSEventCreate(name, FALSE, FALSE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      EXPECT_EQ(Record(event)->isManualReset, FALSE);
      EXPECT_EQ(Record(event)->isCreator, TRUE);
      // An auto-reset event has one semaphore whether named or not; compare the manual-reset test,
      // where the named one has two.
      EXPECT_EQ(GetSemaphoreSetSize(SemID(event)), 1u);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_TIMEOUT);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
      // Sets add up, but one wait takes the whole value: 0, three sets make 3, one wait makes 0,
      // and the next wait times out.
      EXPECT_EQ(SemaphoreValue(SemID(event)), 3);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(SemaphoreValue(SemID(event)), 0);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_TIMEOUT);
      // A pulse with nobody waiting stays until the next wait takes it.
      EXPECT_EQ(OSEventPulse(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_TIMEOUT);
      EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventReset(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_TIMEOUT);
      OSEventDestroy(event);

      // The destroy above removed the set, so this create under the same name starts from its own
      // initial state. Had the set survived, its old state would have been kept.
      void* signalled = OSEventCreate(name, FALSE, TRUE, kRights);
      if (signalled == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      EXPECT_EQ(OSEventWait(signalled, 0), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventWait(signalled, 0), SUPT_STATUS_TIMEOUT);
      OSEventDestroy(signalled);
    }
    // The IPC namespace belongs to this child alone, so a count of 0 shows that every set made
    // here, the unnamed ones included, was removed.
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(EventInSandbox, ManualResetEventStaysSignalledUntilReset) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (const char* name : kNames) {
      SCOPED_TRACE(Label(name));
      void* event = OSEventCreate(name, TRUE, FALSE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      EXPECT_EQ(Record(event)->isManualReset, TRUE);
      // The second semaphore of a named set marks the manual-reset type for those who open it by
      // name. An unnamed event has no such openers, and its type is in the record alone.
      EXPECT_EQ(GetSemaphoreSetSize(SemID(event)), name != nullptr ? 2u : 1u);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_TIMEOUT);
      EXPECT_EQ(OSEventPulse(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(SemaphoreValue(SemID(event)), 1);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_SUCCESS);
      // Five waits went through and the value is still 1: waiting on a manual-reset event takes
      // nothing.
      EXPECT_EQ(SemaphoreValue(SemID(event)), 1);
      // Set twice, the state holds 2; a pulse leaves a signalled event as it is.
      EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventPulse(event), SUPT_STATUS_SUCCESS);
      // From 1 the set made 2, and the pulse added nothing to it.
      EXPECT_EQ(SemaphoreValue(SemID(event)), 2);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(SemaphoreValue(SemID(event)), 2);
      // One reset clears the event however often it was set: here it goes from 2 to not signalled.
      EXPECT_EQ(OSEventReset(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_TIMEOUT);
      OSEventDestroy(event);

      void* signalled = OSEventCreate(name, TRUE, TRUE, kRights);
      if (signalled == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      EXPECT_EQ(OSEventWait(signalled, 0), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(OSEventWait(signalled, 0), SUPT_STATUS_SUCCESS);
      OSEventDestroy(signalled);
    }
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(EventInSandbox, TimedWaitsEndAfterTheirTimeout) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (booln manual : {FALSE, TRUE}) {
      SCOPED_TRACE(manual == TRUE ? "manual reset" : "auto reset");
      void* event = OSEventCreate("evt.timeouts", manual, FALSE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      s32 status = SUPT_STATUS_SUCCESS;
      EXPECT_LT(MsTaken([&] { status = OSEventWait(event, 0); }), 50);
      EXPECT_EQ(status, SUPT_STATUS_TIMEOUT);
      const long long taken = MsTaken([&] { status = OSEventWait(event, 100); });
      EXPECT_EQ(status, SUPT_STATUS_TIMEOUT);
      // The lower bound is strict because a wait may not end early. The upper one is wide, so that
      // a busy machine does not fail the test.
      EXPECT_GE(taken, 100);
      EXPECT_LT(taken, 2000);
      OSEventDestroy(event);
    }
    return 0;
  }));
}

// The handler has nothing to do but must exist: the default action of SIGUSR1 ends the process,
// and an ignored signal would not interrupt the wait.
void NoteSignal(int) {}

TEST_F(EventInSandbox, ASignalDoesNotEndAWaitEarly) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    struct sigaction action = {};
    action.sa_handler = NoteSignal;  // no SA_RESTART: the wait sees EINTR
    sigaction(SIGUSR1, &action, nullptr);
    for (booln manual : {FALSE, TRUE}) {
      SCOPED_TRACE(manual == TRUE ? "manual reset" : "auto reset");
      void* event = OSEventCreate(nullptr, manual, FALSE, 0);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      // Taken here, in the thread that will wait; inside the lambda pthread_self would name the
      // signalling thread.
      const pthread_t waiter = pthread_self();
      std::thread signaller([&] {
        // The signal is sent only once a waiter is seen on the set, so that it lands during the
        // wait and not before it. pthread_kill aims it at that one thread.
        if (pyxcfl_test::AwaitWaiters(SemID(event), 1)) pthread_kill(waiter, SIGUSR1);
      });
      s32 status = SUPT_STATUS_SUCCESS;
      const long long taken = MsTaken([&] { status = OSEventWait(event, 300); });
      // Joined before the destroy, because the thread reads the event's record.
      signaller.join();
      EXPECT_EQ(status, SUPT_STATUS_TIMEOUT);
      // The signal comes as soon as the wait has begun, so a wait that ended on it would take far
      // less than 300 ms.
      EXPECT_GE(taken, 300);
      OSEventDestroy(event);
    }
    return 0;
  }));
}

TEST_F(EventInSandbox, WaiterInAnotherProcessIsReleasedBySet) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (booln manual : {FALSE, TRUE}) {
      SCOPED_TRACE(manual == TRUE ? "manual reset" : "auto reset");
      const char* name = manual == TRUE ? "evt.peer.manual" : "evt.peer.auto";
      void* event = OSEventCreate(name, manual, FALSE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      // The child opens the event by name, so it must learn the type from the set itself. Its exit
      // codes tell the failures apart.
      Child waiter([&] {
        void* mine = OSEventOpen(name);
        if (mine == nullptr) return 2;
        if (Record(mine)->isManualReset != manual) return 3;
        return OSEventWait(mine, kBoundMs) == SUPT_STATUS_SUCCESS ? 0 : 1;
      });
      EXPECT_TRUE(pyxcfl_test::AwaitWaiters(SemID(event), 1));
      // -1 means that the child is still running after 50 ms.
      EXPECT_EQ(waiter.Wait(50), -1) << "the waiter did not wait for the set";
      EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
      EXPECT_EQ(waiter.Wait(), 0) << "2: no open, 3: wrong type, 1: the wait failed";
      // Checked only after the child has ended, when its wait has had its effect: the auto-reset
      // signal is used up, the manual-reset one is still there.
      EXPECT_EQ(OSEventWait(event, 0), manual == TRUE ? SUPT_STATUS_SUCCESS : SUPT_STATUS_TIMEOUT);
      OSEventDestroy(event);
    }
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(EventInSandbox, EachSetReleasesOneAutoResetWaiterAndAllManualResetWaiters) {
  constexpr int kWaiters = 3;
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (booln manual : {FALSE, TRUE}) {
      SCOPED_TRACE(manual == TRUE ? "manual reset" : "auto reset");
      void* event = OSEventCreate("evt.crowd", manual, FALSE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      // Made before the children, so that each of them inherits the pipe.
      Reports released;
      std::vector<std::unique_ptr<Child>> waiters;
      for (int i = 0; i < kWaiters; ++i) {
        waiters.push_back(std::make_unique<Child>([&] {
          void* mine = OSEventOpen("evt.crowd");
          if (mine == nullptr || OSEventWait(mine, kBoundMs) != SUPT_STATUS_SUCCESS) return 1;
          released.Report();
          return 0;
        }));
      }
      // All three must be waiting before the first set. A child that came later could go through a
      // manual-reset event without having waited at all.
      EXPECT_TRUE(pyxcfl_test::AwaitWaiters(SemID(event), kWaiters));
      EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
      if (manual == TRUE) {
        // A single set has to bring all three reports.
        for (int i = 0; i < kWaiters; ++i) EXPECT_TRUE(released.Next()) << "waiter " << i;
      } else {
        // The next set only after the released waiter has reset the event: a set between its
        // wake-up and its reset is consumed with the one it woke for.
        for (int i = 0; i < kWaiters; ++i) {
          EXPECT_TRUE(released.Next()) << "set " << i;
          // The 100 ms of silence does two jobs: it shows that no second waiter got through, and
          // it gives the released one time to finish its reset.
          EXPECT_FALSE(released.Next(100)) << "a second waiter went through set " << i;
          // With the set before the loop this makes three sets for three waiters; the last pass
          // sends none, as nobody is left to take it.
          if (i + 1 < kWaiters) {
            EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
          }
        }
      }
      for (auto& waiter : waiters) EXPECT_EQ(waiter->Wait(), 0);
      OSEventDestroy(event);
    }
    return 0;
  }));
}

// Waiters of a manual-reset event never take its signal away, not even for a moment: a wait at
// the same time as another's sees the event signalled.
TEST_F(EventInSandbox, ManualResetEventIsSignalledForEveryConcurrentWaiter) {
  constexpr int kWaiters = 4;
  constexpr int kWaitsEach = 20000;
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* event = OSEventCreate("evt.busy", TRUE, TRUE, kRights);
    if (event == nullptr) {
      ADD_FAILURE() << "no event";
      return 1;
    }
    // One signal is enough for all waiters, because each passes it on after taking it. They open
    // the event before they wait for the start, so the opening does not eat into the time in which
    // their waits overlap.
    pyxcfl_test::Pipe start;
    std::vector<std::unique_ptr<Child>> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.push_back(std::make_unique<Child>([&] {
        void* mine = OSEventOpen("evt.busy");
        if (mine == nullptr || !start.Await()) return 2;
        start.Signal();  // pass the start on to the next waiter
        for (int wait = 0; wait < kWaitsEach; ++wait) {
          // The timeout of 0 is what makes this test sharp: if another waiter lowered the value
          // even briefly, this wait would fail at once, while a longer timeout could hide it. Four
          // children make 80000 such waits in all.
          if (OSEventWait(mine, 0) != SUPT_STATUS_SUCCESS) return 1;
        }
        return 0;
      }));
    }
    start.Signal();
    for (auto& waiter : waiters) {
      // Each child makes 20000 waits, so it gets three times the usual limit.
      EXPECT_EQ(waiter->Wait(3 * kBoundMs), 0) << "1: a wait found the event not signalled";
    }
    EXPECT_EQ(SemaphoreValue(SemID(event)), 1);
    OSEventDestroy(event);
    return 0;
  }));
}

TEST_F(EventInSandbox, OpenAndCreateOfAnExistingEventTakeItsTypeFromTheSet) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (booln manual : {FALSE, TRUE}) {
      SCOPED_TRACE(manual == TRUE ? "made manual reset" : "made auto reset");
      // Created signalled, so that a second create with the state FALSE would be caught if it
      // cleared the value.
      void* event = OSEventCreate("evt.type", manual, TRUE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      void* opened = OSEventOpen("evt.type");
      if (opened == nullptr) {
        ADD_FAILURE() << "no open";
        return 1;
      }
      EXPECT_EQ(Record(opened)->isManualReset, manual);
      EXPECT_EQ(Record(opened)->isCreator, FALSE);
      EXPECT_EQ(Record(opened)->semID, SemID(event));
      // Made again with the other type and state: the set and its state stay as they are.
      const booln other = manual == TRUE ? FALSE : TRUE;
      void* again = OSEventCreate("evt.type", other, FALSE, kRights);
      if (again == nullptr) {
        ADD_FAILURE() << "no second create";
        return 1;
      }
      EXPECT_EQ(Record(again)->isManualReset, manual);
      // A handle from OSEventCreate counts as a creator even when the set was already there; only
      // OSEventOpen gives FALSE.
      EXPECT_EQ(Record(again)->isCreator, TRUE);
      EXPECT_EQ(Record(again)->semID, SemID(event));
      EXPECT_EQ(SemaphoreValue(SemID(event)), 1);
      EXPECT_EQ(OSEventWait(again, 0), SUPT_STATUS_SUCCESS);
      // All three handles share one set, so in the auto-reset case the wait through the second
      // handle has already taken the signal that this one looks for.
      EXPECT_EQ(OSEventWait(opened, 0), manual == TRUE ? SUPT_STATUS_SUCCESS : SUPT_STATUS_TIMEOUT);
      OSEventDestroy(opened);
      OSEventDestroy(again);
      OSEventDestroy(event);
    }
    // A failed open must not make a set either, which the count below confirms.
    EXPECT_EQ(OSEventOpen("evt.never.made"), nullptr);
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(EventInSandbox, OnlyTheCreatorsDestroyRemovesTheSet) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* event = OSEventCreate("evt.life", TRUE, FALSE, kRights);
    void* first = OSEventOpen("evt.life");
    void* second = OSEventOpen("evt.life");
    if (event == nullptr || first == nullptr || second == nullptr) {
      {
        ADD_FAILURE() << "no event";
        return 1;
      }
    }
    OSEventDestroy(first);
    // Destroying an opened handle frees that handle alone; the set stays, and the other two
    // handles still work together through it.
    EXPECT_EQ(CountSets(), 1);
    EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(OSEventWait(second, 0), SUPT_STATUS_SUCCESS);
    // The creator's destroy removes the set at once, although another handle is still open on it:
    // System V sets keep no count of their users.
    OSEventDestroy(event);
    EXPECT_EQ(CountSets(), 0);
    EXPECT_EQ(OSEventOpen("evt.life"), nullptr);
    // A handle whose set is gone fails and is still freed.
    EXPECT_EQ(OSEventWait(second, 0), SUPT_STATUS_FAILURE);
    EXPECT_EQ(OSEventSet(second), SUPT_STATUS_FAILURE);
    OSEventDestroy(second);
    return 0;
  }));
}

TEST_F(EventInSandbox, SetRemovedByIpcrmWhileAProcessWaits) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    for (booln manual : {FALSE, TRUE}) {
      SCOPED_TRACE(manual == TRUE ? "manual reset" : "auto reset");
      void* event = OSEventCreate("evt.removed", manual, FALSE, kRights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      Child waiter([&] {
        void* mine = OSEventOpen("evt.removed");
        if (mine == nullptr) return 2;
        // With no timeout, only the removal of the set can end this wait, and it must end as a
        // failure.
        s32 status = OSEventWait(mine, OS_WAIT_FOREVER);
        OSEventDestroy(mine);
        return status == SUPT_STATUS_FAILURE ? 0 : 1;
      });
      EXPECT_TRUE(pyxcfl_test::AwaitWaiters(SemID(event), 1));
      EXPECT_TRUE(pyxcfl_test::Ipcrm("-s", SemID(event)));
      EXPECT_EQ(waiter.Wait(), 0) << "1: the wait did not fail, 2: no open";
      EXPECT_EQ(OSEventSet(event), SUPT_STATUS_FAILURE);
      EXPECT_EQ(OSEventReset(event), SUPT_STATUS_FAILURE);
      EXPECT_EQ(OSEventPulse(event), SUPT_STATUS_FAILURE);
      // With the set gone, a wait must report a failure and not a timeout, both when it only looks
      // and when it has time to wait.
      EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_FAILURE);
      EXPECT_EQ(OSEventWait(event, 100), SUPT_STATUS_FAILURE);
      // The destroy has no set left to remove, and still has to free the handle. The next pass
      // then makes a new event under the same name.
      OSEventDestroy(event);
      EXPECT_EQ(CountSets(), 0);
    }
    return 0;
  }));
}

TEST_F(EventInSandbox, SetModeFollowsTheRights) {
  struct ModeCase {
    u32 rights;
    int mode;
  };
  const ModeCase cases[] = {{0xFFFFFFFFu, 0664}, {0, 0600}, {0x01010000u, 0770}};
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [&] {
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(c.rights);
      void* event = OSEventCreate("evt.mode", TRUE, FALSE, c.rights);
      if (event == nullptr) {
        ADD_FAILURE() << "no event";
        return 1;
      }
      // The mode can be compared exactly, because the umask does not apply to System V sets.
      EXPECT_EQ(pyxcfl_test::SetMode(SemID(event)), c.mode);
      // Each case needs a new set, since a create that finds the old one would leave its mode as
      // it was.
      OSEventDestroy(event);
    }
    return 0;
  }));
}

TEST_F(EventInSandbox, HandlesOfOtherKindsAreRefusedOrIgnored) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* event = OSEventCreate("evt.kinds", FALSE, FALSE, kRights);
    // The same name on purpose: an event and a semaphore called alike must get separate sets, as
    // the count of 2 below shows.
    void* semaphore = OSSemaphoreCreate("evt.kinds", 1, kRights);
    if (event == nullptr || semaphore == nullptr) {
      ADD_FAILURE() << "no objects";
      return 1;
    }
    EXPECT_EQ(OSEventWait(semaphore, 0), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(OSEventSet(semaphore), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(OSSharedMemGetAddressPtr(event), nullptr);
    EXPECT_EQ(OSSemaphoreAcquireWait(event, 0), SUPT_STATUS_INVALID_DATA);
    // These three calls return nothing to check. That they left the foreign handles alone shows in
    // the calls that follow, where both objects still work and both sets still exist.
    OSEventDestroy(semaphore);
    OSSharedMemFree(event);
    OSSemaphoreDestroy(event);
    // The semaphore was created with a count of 1, so this acquire succeeds without waiting only
    // if the refused event calls did not change it.
    EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 0), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(OSEventSet(event), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(OSEventWait(event, 0), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(CountSets(), 2);
    OSSemaphoreDestroy(semaphore);
    OSEventDestroy(event);
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

}  // namespace

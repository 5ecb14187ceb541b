// The SM facade on real System V objects: each name reaches its OS function, and the forms
// without explicit rights give named objects mode 0664 and unnamed ones 0600. Each test runs in
// a child with an IPC namespace of its own.
#include "pyxcfl/smfacade.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>

#include "ipc/event_record.h"
#include "ipc/semaphore_record.h"
#include "ipc/shared_mem_record.h"
#include "net_isolation.h"
#include "pyxcfl/semaphore.h"
#include "support/ipc_host.h"
#include "support/sandbox.h"
#include "sysv_probe.h"

namespace {

using pyxcfl_test::CountSegments;
using pyxcfl_test::CountSets;
using pyxcfl_test::RunIsolated;
using pyxcfl_test::SegmentMode;
using pyxcfl_test::SetMode;

// The facade hands out void pointers, so the test casts to the library's own record to learn the
// OS id. The pointer must come from the matching create or open call and must not have been
// destroyed yet. The same holds for the two helpers below.
int SemaphoreSet(void* semaphore) {
  return static_cast<pyxcfl::SemaphoreRecord*>(semaphore)->semID;
}
int EventSet(void* event) { return static_cast<pyxcfl::EventRecord*>(event)->semID; }
int Segment(void* shared) { return static_cast<pyxcfl::SharedMemRecord*>(shared)->shmID; }

class SmFacadeInSandbox : public ::testing::Test {
 protected:
  void SetUp() override { PYXCFL_REQUIRE_SANDBOX(); }
  pyxcfl_test::IpcHost host_;
};

TEST_F(SmFacadeInSandbox, SemaphoresTakeTheirRightsFromTheName) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* named = SMSemaphoreCreate("sm.jobs", 2);
    void* unnamed = SMSemaphoreCreate(nullptr, 0);
    void* explicitRights = SMSemaphoreCreate_s("sm.private", 0, 0);
    // The checks below read the id through these pointers, so a null must end the child here; an
    // EXPECT alone would carry on and crash.
    if (named == nullptr || unnamed == nullptr || explicitRights == nullptr) {
      ADD_FAILURE() << "a semaphore was not made";
      return 1;
    }
    // The modes are read from the kernel while the sets still exist. SetMode gives -1 on failure,
    // which matches neither value. Explicit rights of 0 leave a named object with 0600, the same
    // as an unnamed one.
    EXPECT_EQ(SetMode(SemaphoreSet(named)), 0664);
    EXPECT_EQ(SetMode(SemaphoreSet(unnamed)), 0600);
    EXPECT_EQ(SetMode(SemaphoreSet(explicitRights)), 0600);

    void* opened = SMSemaphoreOpen("sm.jobs");
    EXPECT_NE(opened, nullptr);
    // Both handles must work on one OS semaphore. It starts at 2, the acquire through opened takes
    // it to 1, and the release through named reports that 1 as the previous count.
    EXPECT_EQ(SMSemaphoreAcquireWait(opened, 0), SUPT_STATUS_SUCCESS);
    u32 previous = 0;
    EXPECT_EQ(SMSemaphoreRelease(named, 1, &previous), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(previous, 1u);
    // This one was created with a count of 0, so a wait with a timeout of 0 gives up at once.
    EXPECT_EQ(SMSemaphoreAcquireWait(unnamed, 0), SUPT_STATUS_TIMEOUT);
    SMSemaphoreDestroy(opened);
    SMSemaphoreDestroy(named);
    SMSemaphoreDestroy(unnamed);
    SMSemaphoreDestroy(explicitRights);
    // The namespace started out empty, so zero sets means that the last handle to each semaphore
    // removed its set, the one opened twice included.
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(SmFacadeInSandbox, EventsTakeTheirRightsFromTheName) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    // The first flag chooses manual reset and the second the starting state: sm.ready starts
    // unsignalled and stays signalled once set, while the unnamed event starts signalled and is
    // used up by one wait.
    void* named = SMEventCreate("sm.ready", TRUE, FALSE);
    void* unnamed = SMEventCreate(nullptr, FALSE, TRUE);
    void* explicitRights = SMEventCreate_s("sm.quiet", FALSE, FALSE, 0);
    if (named == nullptr || unnamed == nullptr || explicitRights == nullptr) {
      ADD_FAILURE() << "an event was not made";
      return 1;
    }
    EXPECT_EQ(SetMode(EventSet(named)), 0664);
    EXPECT_EQ(SetMode(EventSet(unnamed)), 0600);
    EXPECT_EQ(SetMode(EventSet(explicitRights)), 0600);

    void* opened = SMEventOpen("sm.ready");
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(SMEventWait(opened, 0), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(SMEventSet(named), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(opened, 0), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(opened, 0), SUPT_STATUS_SUCCESS) << "manual reset stays signalled";
    EXPECT_EQ(SMEventReset(named), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(opened, 0), SUPT_STATUS_TIMEOUT);
    // Nobody is waiting at the pulse, yet the wait that follows must succeed: the pulse is kept
    // for a later waiter.
    EXPECT_EQ(SMEventPulse(named), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(opened, 0), SUPT_STATUS_SUCCESS);
    // The first wait takes the starting signal and resets the event, so the second times out.
    EXPECT_EQ(SMEventWait(unnamed, 0), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(unnamed, 0), SUPT_STATUS_TIMEOUT);
    SMEventDestroy(opened);
    SMEventDestroy(named);
    SMEventDestroy(unnamed);
    SMEventDestroy(explicitRights);
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

TEST_F(SmFacadeInSandbox, SharedMemoryTakesItsRightsFromTheName) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    void* shared = SMSharedMemCreate("sm.table", 4096);
    void* explicitRights = SMSharedMemCreate_s("sm.secret", 4096, 0);
    if (shared == nullptr || explicitRights == nullptr) {
      ADD_FAILURE() << "a segment was not made";
      return 1;
    }
    EXPECT_EQ(SegmentMode(Segment(shared)), 0664);
    EXPECT_EQ(SegmentMode(Segment(explicitRights)), 0600);
    EXPECT_EQ(SMSharedMemCreate(nullptr, 4096), nullptr) << "shared memory is always named";

    // Written through the creator's handle and read back through one opened by name, which shows
    // that both map the same segment.
    std::strcpy(static_cast<char*>(SMSharedMemGetAddressPtr(shared)), "rack 7");
    void* opened = SMSharedMemOpen("sm.table");
    EXPECT_NE(opened, nullptr);
    // EXPECT_NE doesn't stop the test, so the guard keeps a failed open from being dereferenced.
    if (opened != nullptr) {
      EXPECT_STREQ(static_cast<const char*>(SMSharedMemGetAddressPtr(opened)), "rack 7");
      SMSharedMemFree(opened);
    }
    SMSharedMemFree(shared);
    SMSharedMemFree(explicitRights);
    EXPECT_EQ(CountSegments(), 0);
    // Sets are counted too, so a semaphore set left behind along with a segment would show.
    EXPECT_EQ(CountSets(), 0);
    return 0;
  }));
}

}  // namespace

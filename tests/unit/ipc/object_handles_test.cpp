// Handle checks of events and shared memory, and the bad input they refuse before any System V
// object is touched (the objects themselves are tested in tests/sys).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ipc/event_record.h"
#include "ipc/semaphore_record.h"
#include "ipc/shared_mem_record.h"
#include "pyxcfl/event.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/rwlock.h"
#include "pyxcfl/sharedmem.h"

namespace {

// A record of the kind with nothing behind it, as a handle of that kind looks to a check.
struct Fake {
  Fake(u32 size, u32 kind) : record(OSSyncInfoAlloc(nullptr, size, kind)) {}
  ~Fake() { std::free(record); }
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;
  OSSyncInfo* record;
};

struct HandleFunction {
  const char* name;
  std::function<s32(void*)> call;
};

const std::vector<HandleFunction>& EventFunctions() {
  static const std::vector<HandleFunction> functions = {
      {"OSEventWait", [](void* h) { return OSEventWait(h, 0); }},
      {"OSEventWait forever", [](void* h) { return OSEventWait(h, OS_WAIT_FOREVER); }},
      {"OSEventSet", OSEventSet},
      {"OSEventReset", OSEventReset},
      {"OSEventPulse", OSEventPulse},
  };
  return functions;
}

TEST(EventHandles, NullAndOtherKindsAreRefused) {
  Fake semaphore(sizeof(pyxcfl::SemaphoreRecord), OS_OBJ_SEMAPHORE);
  Fake sharedMem(sizeof(pyxcfl::SharedMemRecord), OS_OBJ_SHAREDMEM);
  Fake fileLock(sizeof(OSSyncInfo), OS_OBJ_FILELOCK);
  OSSyncInfo* rwLock = OSRWLCreate(nullptr, sizeof(OSSyncInfo));
  void* mutex = OSMutexCreate(nullptr, 0);
  ASSERT_NE(rwLock, nullptr);
  ASSERT_NE(mutex, nullptr);
  const std::vector<void*> others = {semaphore.record, sharedMem.record, fileLock.record, rwLock,
                                     mutex};
  for (const HandleFunction& function : EventFunctions()) {
    SCOPED_TRACE(function.name);
    EXPECT_EQ(function.call(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
    for (void* other : others) EXPECT_EQ(function.call(other), SUPT_STATUS_INVALID_DATA);
  }
  // Destroy leaves other kinds alone: they are still whole afterwards.
  OSEventDestroy(nullptr);
  OSEventDestroy(rwLock);
  OSEventDestroy(mutex);
  EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(mutex);
  OSRWLDestroy(rwLock);
}

TEST(SharedMemHandles, NullAndOtherKindsHaveNoAddressAndAreNotFreed) {
  Fake event(sizeof(pyxcfl::EventRecord), OS_OBJ_EVENT);
  OSSyncInfo* rwLock = OSRWLCreate(nullptr, sizeof(OSSyncInfo));
  ASSERT_NE(rwLock, nullptr);
  EXPECT_EQ(OSSharedMemGetAddressPtr(nullptr), nullptr);
  EXPECT_EQ(OSSharedMemGetAddressPtr(event.record), nullptr);
  EXPECT_EQ(OSSharedMemGetAddressPtr(rwLock), nullptr);
  OSSharedMemFree(nullptr);
  OSSharedMemFree(event.record);
  OSSharedMemFree(rwLock);
  EXPECT_EQ(event.record->objType, static_cast<u32>(OS_OBJ_EVENT));
  OSRWLDestroy(rwLock);
}

// Without a usable name or a key nothing is made: no System V object is asked for.
TEST(ObjectNames, EventsAndSharedMemoryNeedAUsableNameAndAKey) {
  ASSERT_EQ(p_gIPCINIPathFileName, nullptr) << "a key registry is attached";
  EXPECT_EQ(OSEventOpen(nullptr), nullptr);
  EXPECT_EQ(OSSharedMemCreate(nullptr, 16, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(OSSharedMemOpen(nullptr), nullptr);
  for (const char* name : {"", "evt.detached"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OSEventCreate(name, TRUE, FALSE, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(OSEventCreate(name, FALSE, TRUE, 0), nullptr);
    EXPECT_EQ(OSEventOpen(name), nullptr);
    EXPECT_EQ(OSSharedMemCreate(name, 16, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(OSSharedMemOpen(name), nullptr);
  }
}

}  // namespace

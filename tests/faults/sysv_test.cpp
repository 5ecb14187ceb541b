// Allocation and I/O failures under the named System V objects: semaphores, events and shared
// memory, whose keys come from the key registry. A create or open that fails leaves no set or
// segment behind and no lock held, and the next one works. They run only inside the sandbox,
// each test in a child with an IPC namespace of its own, whose objects can be counted.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "faults/fault_loop.h"
#include "pyxcfl/event.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/sharedmem.h"
#include "support/ipc_host.h"
#include "support/sandbox.h"
#include "sys/net_isolation.h"
#include "sys/sysv_probe.h"

namespace pyxcfl_faults {
namespace {

using pyxcfl_test::CountSegments;
using pyxcfl_test::CountSets;
using pyxcfl_test::IpcHost;
using pyxcfl_test::RunIsolated;

constexpr u32 kRights = 0xFFFFFFFFu;

// How one kind of object is made, opened and let go.
struct Object {
  const char* name;
  std::function<void*(const char*)> create;
  std::function<void*(const char*)> open;
  std::function<void(void*)> destroy;
};

const Object kObjects[] = {
    {"semaphore", [](const char* n) { return OSSemaphoreCreate(n, 1, kRights); },
     [](const char* n) { return OSSemaphoreOpen(n); }, [](void* h) { OSSemaphoreDestroy(h); }},
    {"event", [](const char* n) { return OSEventCreate(n, FALSE, FALSE, kRights); },
     [](const char* n) { return OSEventOpen(n); }, [](void* h) { OSEventDestroy(h); }},
    {"shared memory", [](const char* n) { return OSSharedMemCreate(n, 4096, kRights); },
     [](const char* n) { return OSSharedMemOpen(n); }, [](void* h) { OSSharedMemFree(h); }},
};

// Nothing of a failed or finished run stays in the namespace, and the object can be made anew.
void ExpectNothingLeft(const Object& object) {
  EXPECT_EQ(CountSets(), 0) << "semaphore sets are left";
  EXPECT_EQ(CountSegments(), 0) << "segments are left";
  void* again = object.create("jobs");
  EXPECT_NE(again, nullptr) << "the object cannot be made after the failure";
  object.destroy(again);
  EXPECT_EQ(CountSets() + CountSegments(), 0);
  ExpectLockFree(p_gIPCINISemLockName);
  ExpectLockFree(p_gIPCINIPathFileName);
}

std::vector<std::pair<std::string, Scenario>> Scenarios() {
  std::vector<std::pair<std::string, Scenario>> rows;
  for (const Object& object : kObjects) {
    rows.push_back({std::string(object.name) + " create", [object](FaultRun& run) {
                      IpcHost host;
                      void* handle = run.Armed([&] { return object.create("jobs"); });
                      object.destroy(handle);
                      ExpectNothingLeft(object);
                    }});
    rows.push_back({std::string(object.name) + " open", [object](FaultRun& run) {
                      IpcHost host;
                      void* creator = object.create("jobs");
                      ASSERT_NE(creator, nullptr);
                      void* opened = run.Armed([&] { return object.open("jobs"); });
                      object.destroy(opened);
                      object.destroy(creator);
                      ExpectNothingLeft(object);
                    }});
  }
  return rows;
}

struct Fault {
  Kind kind;
  Mode mode;
  const char* label;
};

const Fault kFaults[] = {
    {Kind::kAlloc, Mode::kOnce, "alloc"},
    {Kind::kAlloc, Mode::kFromThenOn, "alloc from then on"},
    {Kind::kWrite, Mode::kFromThenOn, "write ENOSPC"},
    {Kind::kWrite, Mode::kShortWrite, "short write"},
    {Kind::kSync, Mode::kOnce, "fsync EIO"},
    {Kind::kRename, Mode::kOnce, "rename EIO"},
    {Kind::kOpen, Mode::kOnce, "open EMFILE"},
    {Kind::kFcntl, Mode::kOnce, "fcntl ENOLCK"},
    {Kind::kRead, Mode::kOnce, "read EIO"},
};

TEST(SystemObjectFailure, CreateAndOpen) {
  PYXCFL_REQUIRE_SANDBOX();
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWIPC, [] {
    unsigned allocations = 0, sites = 0;
    for (const auto& [name, scenario] : Scenarios()) {
      for (const Fault& fault : kFaults) {
        const unsigned cases =
            RunLoop(name + " / " + fault.label, fault.kind, scenario, fault.mode);
        (fault.kind == Kind::kAlloc ? allocations : sites) += cases;
      }
    }
    // The child's figures; the parent's totals never see them.
    std::printf("fault injection: %u (function, allocation N) cases ran (System V objects)\n",
                allocations);
    std::printf("fault injection: %u (function, I/O call site) cases ran (System V objects)\n",
                sites);
    std::fflush(stdout);
    return 0;
  }));
}

}  // namespace
}  // namespace pyxcfl_faults

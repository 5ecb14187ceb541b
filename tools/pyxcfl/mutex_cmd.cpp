// pyxcfl mutex lock NAME [--hold MS] [--timeout MS]
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

constexpr u32 kDefaultTimeoutMs = 5000;
constexpr u32 kAllRights = 0xFFFFFFFFu;  // lock file mode 0664

// Prints the lock file's path once the lock is held, sleeps for holdMs, then unlocks. The handle
// is destroyed on each path after a successful create, and a failed lock is not unlocked.
int LockHoldUnlock(const std::string& name, u32 holdMs, u32 timeoutMs) {
  void* mutex = OSMutexCreate(name.c_str(), kAllRights);
  if (mutex == nullptr) {
    return Fail(SUPT_STATUS_FAILURE,
                "cannot open the lock file of mutex '" + name + "' in " + p_gIPCPathName);
  }
  SUPT_STATUS status = OSMutexLock(mutex, timeoutMs);
  if (status != SUPT_STATUS_SUCCESS) {
    OSMutexDestroy(mutex);
    return Fail(status, "lock of mutex '" + name + "'");
  }
  // The handle of a named mutex is its object record, whose name is the lock file's path.
  std::printf("%s\n", static_cast<const OSSyncInfo*>(mutex)->pName);
  // Without the flush a piped stdout could hold the path back until after the sleep, when the lock
  // is gone.
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  OSMutexUnLock(mutex);
  OSMutexDestroy(mutex);
  return 0;
}

}  // namespace

int RunMutexLock(const Options& options, const Args& args) {
  constexpr char kTakes[] = "mutex lock takes NAME [--hold MS] [--timeout MS]";
  if (args.empty()) return Usage(kTakes);
  u32 holdMs = 0;
  u32 timeoutMs = kDefaultTimeoutMs;
  // Options come in pairs after NAME; when one is repeated, the last value wins.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    u32* target = args[i] == "--hold" ? &holdMs : args[i] == "--timeout" ? &timeoutMs : nullptr;
    // The test for a missing value comes before args[i + 1] is read.
    if (target == nullptr || i + 1 == args.size() || !ParseMilliseconds(args[i + 1], target)) {
      return Usage(kTakes);
    }
  }
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  // The result is kept so that DetachIpc runs whether or not the lock succeeded.
  int result = LockHoldUnlock(args[0], holdMs, timeoutMs);
  DetachIpc();
  return result;
}

}  // namespace pyxcfl_tool

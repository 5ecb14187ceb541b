// pyxcfl filelock {shared|exclusive} PATH [--hold MS] [--nowait]
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

// Takes a file lock through the suite's library, holds it for a chosen time and releases it.
// RunFileLock checks its arguments before it attaches to IPC, then LockHoldUnlock creates, locks,
// unlocks and destroys the handle while attached, so DetachIpc must come last.
int LockHoldUnlock(const std::string& path, u32 mode, booln wait, u32 holdMs) {
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  if (lock == nullptr) {
    return Fail(SUPT_STATUS_FAILURE, "no file lock for '" + path + "' in " + p_gIPCPathName);
  }
  SUPT_STATUS status = SUPTMiscFileLock(lock, mode, wait);
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, "file lock of '" + path + "'");
  // The handle is the lock record, whose name is the lock file's path.
  std::printf("%s\n", static_cast<const OSSyncInfo*>(lock)->pName);
  // Stdout to a pipe is fully buffered, so without the flush a waiting script would see the path
  // only after the hold.
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  SUPTMiscFileUnLock(lock);
  SUPTMiscFileLockDestroy(lock);
  return 0;
}

}  // namespace

int RunFileLock(const Options& options, const Args& args) {
  constexpr char kTakes[] = "filelock takes {shared|exclusive} PATH [--hold MS] [--nowait]";
  if (args.size() < 2) return Usage(kTakes);
  u32 mode = args[0] == "shared" ? OS_FILELOCK_SHARED
             : args[0] == "exclusive" ? OS_FILELOCK_EXCLUSIVE
                                      : 0;
  if (mode == 0) return Usage(kTakes);
  u32 holdMs = 0;
  booln wait = TRUE;
  // PATH is args[1], so options start at 2; --hold moves i on to its number, and a missing number
  // fails before args[i] is read.
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--nowait") {
      wait = FALSE;
    } else if (args[i] != "--hold" || ++i == args.size() || !ParseMilliseconds(args[i], &holdMs)) {
      return Usage(kTakes);
    }
  }
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  int result = LockHoldUnlock(args[1], mode, wait, holdMs);
  DetachIpc();
  return result;
}

}  // namespace pyxcfl_tool

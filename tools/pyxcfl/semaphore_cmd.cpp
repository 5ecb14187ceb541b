// pyxcfl semaphore create|wait|release|destroy NAME ...
//
// A named counting semaphore across the tool's runs, as the suite's programs share one: create
// leaves the set behind for others, wait and release open it, destroy removes it (its key stays
// registered for good).
#include <sys/sem.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

constexpr u32 kAllRights = 0xFFFFFFFFu;  // mode 0664
constexpr u32 kDefaultTimeoutMs = 5000;
constexpr char kTakes[] =
    "semaphore takes create NAME [--count N], wait NAME [--timeout MS], release NAME [--count N] "
    "or destroy NAME";

bool ParseCount(const std::string& text, s32* count) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *count = static_cast<s32>(parsed);
  return true;
}

// The set of a handle's name, found through its registered key (read, never registered).
s32 SetOf(void* handle, u32* key) {
  *key = 0;
  if (ReadRegisteredKey(static_cast<OSSyncInfo*>(handle)->pName, key) != SUPT_STATUS_SUCCESS) {
    return 0;
  }
  return OpenSemaphore(*key);
}

int Create(const std::string& name, s32 count) {
  void* semaphore = OSSemaphoreCreate(name.c_str(), count, kAllRights);
  if (semaphore == nullptr) return Fail(SUPT_STATUS_FAILURE, "cannot create semaphore '" + name + "'");
  u32 key = 0;
  const s32 semID = SetOf(semaphore, &key);
  std::printf("semaphore '%s': key %u, set %d, count %d\n", name.c_str(), key, semID,
              semID != 0 ? semctl(semID, 0, GETVAL) : -1);
  // Freed, not destroyed: the set stays for the other programs.
  std::free(semaphore);
  return 0;
}

int Wait(const std::string& name, u32 timeoutMs) {
  void* semaphore = OSSemaphoreOpen(name.c_str());
  if (semaphore == nullptr) return Fail(SUPT_STATUS_NOT_FOUND, "no semaphore '" + name + "'");
  SUPT_STATUS status = OSSemaphoreAcquireWait(semaphore, timeoutMs);
  u32 key = 0;
  const s32 semID = SetOf(semaphore, &key);
  OSSemaphoreDestroy(semaphore);
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, "wait for semaphore '" + name + "'");
  std::printf("took a unit of '%s': count now %d\n", name.c_str(), semctl(semID, 0, GETVAL));
  return 0;
}

int Release(const std::string& name, s32 count) {
  void* semaphore = OSSemaphoreOpen(name.c_str());
  if (semaphore == nullptr) return Fail(SUPT_STATUS_NOT_FOUND, "no semaphore '" + name + "'");
  u32 previous = 0;
  SUPT_STATUS status = OSSemaphoreRelease(semaphore, count, &previous);
  OSSemaphoreDestroy(semaphore);
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, "release of semaphore '" + name + "' (count " + std::to_string(previous) + ")");
  }
  std::printf("released %d of '%s': count was %u, is %d\n", count, name.c_str(), previous,
              static_cast<int>(previous) + count);
  return 0;
}

int Destroy(const std::string& name) {
  void* semaphore = OSSemaphoreOpen(name.c_str());
  if (semaphore == nullptr) return Fail(SUPT_STATUS_NOT_FOUND, "no semaphore '" + name + "'");
  u32 key = 0;
  const s32 semID = SetOf(semaphore, &key);
  OSSemaphoreDestroy(semaphore);
  DestroySemaphore(semID);
  std::printf("removed set %d of '%s' (key %u stays registered)\n", semID, name.c_str(), key);
  return 0;
}

}  // namespace

int RunSemaphore(const Options& options, const Args& args) {
  if (args.size() != 2 && args.size() != 4) return Usage(kTakes);
  const std::string& action = args[0];
  const std::string& name = args[1];
  const std::string option = args.size() == 4 ? args[2] : "";
  s32 count = action == "create" ? 0 : 1;
  u32 timeoutMs = kDefaultTimeoutMs;
  if (action == "wait" && !option.empty()) {
    if (option != "--timeout" || !ParseMilliseconds(args[3], &timeoutMs)) return Usage(kTakes);
  } else if ((action == "create" || action == "release") && !option.empty()) {
    if (option != "--count" || !ParseCount(args[3], &count)) return Usage(kTakes);
  } else if (!option.empty() || (action != "wait" && action != "destroy" && action != "create" &&
                                 action != "release")) {
    return Usage(kTakes);
  }
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  int result = action == "create"    ? Create(name, count)
               : action == "wait"    ? Wait(name, timeoutMs)
               : action == "release" ? Release(name, count)
                                     : Destroy(name);
  DetachIpc();
  return result;
}

}  // namespace pyxcfl_tool

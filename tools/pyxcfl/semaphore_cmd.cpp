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

// NAME, then at most the one option the subcommand takes, with its value (null without it).
bool ParseLine(const Args& args, const char* option, const std::string** value) {
  *value = nullptr;
  if (args.size() == 1) return true;
  if (args.size() != 3 || option == nullptr || args[1] != option) return false;
  *value = &args[2];
  return true;
}

// One action on a named semaphore, with the IPC paths attached around it.
template <typename Action>
int Attached(const Options& options, Action action) {
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  int result = action();
  DetachIpc();
  return result;
}

}  // namespace

int RunSemaphoreCreate(const Options& options, const Args& args) {
  const std::string* value = nullptr;
  s32 count = 0;
  if (!ParseLine(args, "--count", &value) || (value != nullptr && !ParseCount(*value, &count))) {
    return Usage(kTakes);
  }
  return Attached(options, [&] { return Create(args[0], count); });
}

int RunSemaphoreWait(const Options& options, const Args& args) {
  const std::string* value = nullptr;
  u32 timeoutMs = kDefaultTimeoutMs;
  if (!ParseLine(args, "--timeout", &value) ||
      (value != nullptr && !ParseMilliseconds(*value, &timeoutMs))) {
    return Usage(kTakes);
  }
  return Attached(options, [&] { return Wait(args[0], timeoutMs); });
}

int RunSemaphoreRelease(const Options& options, const Args& args) {
  const std::string* value = nullptr;
  s32 count = 1;
  if (!ParseLine(args, "--count", &value) || (value != nullptr && !ParseCount(*value, &count))) {
    return Usage(kTakes);
  }
  return Attached(options, [&] { return Release(args[0], count); });
}

int RunSemaphoreDestroy(const Options& options, const Args& args) {
  const std::string* value = nullptr;
  if (!ParseLine(args, nullptr, &value)) return Usage(kTakes);
  return Attached(options, [&] { return Destroy(args[0]); });
}

}  // namespace pyxcfl_tool

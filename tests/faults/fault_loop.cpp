/*
 * Drives a scenario through a counting run and then one failing run per counted call, comparing
 * live blocks and open descriptors around each failing run. FaultRun arms the interposed C calls,
 * and the number its counting run reports bounds the loop, so a scenario must make the same calls
 * every time. CountCases feeds a global test environment that also attaches the network family
 * before the first test. The remaining functions are checks for scenarios to use while the fault
 * is disarmed or paused.
 */
#include "faults/fault_loop.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "pyxcfl/filelock.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/xmllog.h"
#include "support/process.h"

// Weak, so the binary links without a leak checker; the address is then null and must be tested
// before the call.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace pyxcfl_faults {
namespace {

// The result includes ".", ".." and the descriptor of the directory stream itself, so descriptors
// 0 to 2 alone give 6. Only the difference between two results means anything.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// The figures of the whole binary, printed when it ends.
class Totals : public ::testing::Environment {
 public:
  void Add(const std::string& group, unsigned cases) {
    std::lock_guard<std::mutex> hold(mutex_);
    cases_[group] += cases;
  }
  // The event logs take the computer name from the network family.
  void SetUp() override { ASSERT_EQ(IPSuptAttach(), TRUE); }
  void TearDown() override {
    IPSuptDetach();
    for (const auto& [group, cases] : cases_) {
      std::printf("fault injection: %u (function, %s) cases ran\n", cases, group.c_str());
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::string, unsigned> cases_;
};

// GoogleTest owns the environment and deletes it; this pointer only lets CountCases reach it while
// tests run.
Totals* gTotals = static_cast<Totals*>(::testing::AddGlobalTestEnvironment(new Totals));

}  // namespace

void CountCases(const std::string& group, unsigned cases) { gTotals->Add(group, cases); }

unsigned RunLoop(const std::string& name, Kind kind, const Scenario& scenario, Mode mode) {
  // With an unknown range no call counts as the library's, so the loop would run no cases and
  // still look successful.
  EXPECT_TRUE(LibraryRangeKnown()) << "the library's code was not found among the loaded objects";
  unsigned calls = 0;
  {
    SCOPED_TRACE(name + ": counting run");
    // No call is numbered 0, so failing call 0 only counts.
    FaultRun counting(kind, 0, mode);
    scenario(counting);
    calls = counting.count();
  }
  std::printf("  %s: %u %s calls\n", name.c_str(), calls, KindName(kind));
  unsigned cases = 0;
  for (unsigned n = 1; n <= calls; ++n) {
    SCOPED_TRACE(name + ": " + KindName(kind) + " call " + std::to_string(n) + " of " +
                 std::to_string(calls) + " fails");
    // Taken after the counting run, so what the library allocates once and keeps is already in the
    // figure.
    const std::size_t blocks = LiveLibraryBlocks();
    const std::size_t descriptors = OpenDescriptors();
    FaultRun run(kind, n, mode);
    scenario(run);
    // False when this run made fewer than n matching calls, so its path differed from the counting
    // run.
    EXPECT_TRUE(run.failed()) << "the call did not come a second time";
    EXPECT_EQ(LiveLibraryBlocks(), blocks) << "blocks the library allocated are left";
    EXPECT_EQ(OpenDescriptors(), descriptors) << "descriptors are left open";
    ++cases;
    if (::testing::Test::HasFatalFailure()) break;
  }
  if (__lsan_do_recoverable_leak_check != nullptr) {
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << name << ": LeakSanitizer found leaks";
  }
  return cases;
}

void ExpectLockFree(const std::string& path) {
  // Keeps the lock calls below from being counted or failed when the caller is still armed.
  Pause pause;
  // The child goes first, while this process does not yet hold the lock. Its result tells the
  // cases apart: 2 for no lock object, 1 for a lock refused, 0 for success.
  pyxcfl_test::Child child([&] {
    void* lock = SUPTMiscFileLockCreate(path.c_str());
    if (lock == nullptr) return 2;
    s32 status = SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, FALSE);
    if (status == SUPT_STATUS_SUCCESS) SUPTMiscFileUnLock(lock);
    return status == SUPT_STATUS_SUCCESS ? 0 : 1;
  });
  EXPECT_EQ(child.Wait(), 0) << "another process cannot take the lock of " << path;
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, FALSE), SUPT_STATUS_SUCCESS)
      << "this process cannot take the lock of " << path;
  SUPTMiscFileUnLock(lock);
}

std::set<std::string> Listing(const std::string& path) {
  std::set<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file thus compares unequal to an empty one.
  if (!in) return "(absent)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool Exists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link exists too.
  return lstat(path.c_str(), &info) == 0;
}

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWithEndTag(const std::string& text) {
  // sizeof counts the terminating zero, which the file does not hold.
  const std::size_t tag = sizeof xmlLogEndTag - 1;
  return text.size() >= tag && text.compare(text.size() - tag, tag, xmlLogEndTag) == 0;
}

}  // namespace

void ExpectLogGoesOn(const std::string& path, const std::string& kept, s32 status, bool xml,
                     const std::function<s32()>& append) {
  // The backup's name has the last character replaced: "app.log" gives "app.lo_".
  const std::string backup = path.substr(0, path.size() - 1) + "_";
  std::string now = Content(path);
  EXPECT_TRUE(StartsWith(now, kept) || StartsWith(Content(backup), kept))
      << "the old records did not survive";
  // After a failed append the tag may be cut off, so it is required here only on success; the next
  // append must restore it.
  if (status == SUPT_STATUS_SUCCESS && xml) {
    EXPECT_TRUE(EndsWithEndTag(now));
  }
  ExpectLockFree(path);
  EXPECT_EQ(append(), SUPT_STATUS_SUCCESS) << "the log cannot be written after the failure";
  now = Content(path);
  // That append may have moved a full log to its backup.
  EXPECT_TRUE(StartsWith(now, kept) || StartsWith(Content(backup), kept))
      << "the old records did not survive";
  if (xml) {
    EXPECT_TRUE(EndsWithEndTag(now)) << now.substr(0, 200);
  }
}

::testing::AssertionResult StatusIn(s32 status, std::initializer_list<s32> allowed) {
  for (s32 one : allowed) {
    if (status == one) return ::testing::AssertionSuccess();
  }
  std::string list;
  for (s32 one : allowed) list += (list.empty() ? "" : ", ") + std::to_string(one);
  return ::testing::AssertionFailure() << "status " << status << " is none of " << list;
}

}  // namespace pyxcfl_faults

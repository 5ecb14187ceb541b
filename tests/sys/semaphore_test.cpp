// Semaphore sets and counting semaphores on real System V objects. Every test moves into an IPC
// namespace of its own first, so that it starts where the kernel hands out identifier 0 and
// never meets the sets of the sandbox's other tests; the processes it forks share it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/semaphore.h"
#include "support/ipc_host.h"
#include "support/process.h"
#include "support/sandbox.h"

// Set creation that fails with the errno a test chooses: this executable's semget comes before
// libc's in every lookup the library makes. The kernel gives no sound way to run out of memory
// for one set.
namespace {
std::atomic<int> gSemgetCreateError{0};
}  // namespace

extern "C" int semget(key_t key, int nsems, int flags) noexcept {
  static auto real = reinterpret_cast<int (*)(key_t, int, int)>(dlsym(RTLD_NEXT, "semget"));
  const int error = gSemgetCreateError.load();
  if (error != 0 && (flags & IPC_CREAT) != 0) {
    errno = error;
    return -1;
  }
  return real(key, nsems, flags);
}

namespace {

using pyxcfl_test::Child;
using pyxcfl_test::IpcHost;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::Pipe;

constexpr u32 kDefaultRights = 0xFFFFFFFFu;  // mode 0664
constexpr u32 kJobsKey = 300001;
const std::string kJobsObject = "pksupsmp6241EE6331A54BBEA95D2C52D61D6B83";

union SemArg {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

s32 SemIdOf(void* handle) {
  // The handle record: objType, pName, semID, isCreator.
  struct Record {
    u32 objType;
    astring* pName;
    s32 semID;
    booln isCreator;
  };
  return static_cast<Record*>(handle)->semID;
}

booln IsCreator(void* handle) {
  struct Record {
    u32 objType;
    astring* pName;
    s32 semID;
    booln isCreator;
  };
  return static_cast<Record*>(handle)->isCreator;
}

int CountOf(s32 semID) { return semctl(semID, 0, GETVAL); }

bool SetExists(s32 semID) {
  struct semid_ds st;
  SemArg arg;
  arg.buf = &st;
  return semctl(semID, 0, IPC_STAT, arg) == 0;
}

// The sets of the namespace as /proc/sysvipc/sem lists them: key and identifier.
std::vector<std::pair<key_t, int>> ListedSets() {
  std::vector<std::pair<key_t, int>> sets;
  std::ifstream in("/proc/sysvipc/sem");
  std::string line;
  std::getline(in, line);
  long long key;
  int id;
  while (in >> key >> id) {
    sets.emplace_back(static_cast<key_t>(key), id);
    std::getline(in, line);
  }
  return sets;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// In a forked child: a client of its own, with an empty file-lock registry.
void StartAsAnotherClient() {
  OSFileLockSuptDetach();
  if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) _exit(90);
}

// Each test in an IPC namespace of its own, with a key registry of its own.
class SemaphoreTest : public testing::Test {
 protected:
  void SetUp() override {
    PYXCFL_REQUIRE_SANDBOX();
    ASSERT_EQ(unshare(CLONE_NEWIPC), 0) << std::strerror(errno);
    host_ = std::make_unique<IpcHost>();
  }
  void TearDown() override { host_.reset(); }

  std::unique_ptr<IpcHost> host_;
};

// ---- The typical road ------------------------------------------------------------------------

TEST_F(SemaphoreTest, TypicalRoadEveryProcessReachesTheSameKeyAndSet) {
  void* jobs = OSSemaphoreCreate("jobs", 1, kDefaultRights);
  ASSERT_NE(jobs, nullptr);
  EXPECT_STREQ(static_cast<OSSyncInfo*>(jobs)->pName, kJobsObject.c_str());
  const s32 semID = SemIdOf(jobs);
  EXPECT_NE(semID, 0);

  // The registry holds both directions of the name's key.
  const std::string registry = ReadFile(p_gIPCINIPathFileName);
  EXPECT_NE(registry.find("[" IPC_KEY_NUMBER_SECTION "]\n300001=" + kJobsObject + "\n"),
            std::string::npos)
      << registry;
  EXPECT_NE(registry.find("[" IPC_KEY_NAME_SECTION "]\n" + kJobsObject + "=300001\n"),
            std::string::npos)
      << registry;

  // One semaphore at 1 under the key, mode 0664, whatever the umask.
  struct semid_ds st;
  SemArg arg;
  arg.buf = &st;
  ASSERT_EQ(semctl(semID, 0, IPC_STAT, arg), 0);
  EXPECT_EQ(st.sem_perm.__key, static_cast<key_t>(kJobsKey));
  EXPECT_EQ(st.sem_perm.mode & 0777, 0664u);
  EXPECT_EQ(st.sem_nsems, 1u);
  EXPECT_EQ(CountOf(semID), 1);
  EXPECT_EQ(semget(kJobsKey, 0, 0), semID);

  // Another process that opens or creates 'jobs' reaches the same set, unchanged.
  Child other([&] {
    StartAsAnotherClient();
    if (GetUniqueKeyFromStr(kJobsObject.c_str()) != kJobsKey) return 10;
    void* opened = OSSemaphoreOpen("jobs");
    if (opened == nullptr || SemIdOf(opened) != semID || IsCreator(opened) == TRUE) return 11;
    if (semctl(semID, 0, GETVAL) != 1) return 12;
    void* created = OSSemaphoreCreate("jobs", 7, kDefaultRights);
    if (created == nullptr || SemIdOf(created) != semID || CountOf(semID) != 1) return 13;
    if (OSSemaphoreAcquireWait(opened, 0) != SUPT_STATUS_SUCCESS) return 14;
    OSSemaphoreDestroy(opened);
    std::free(created);  // not destroyed: that would remove the set
    return 0;
  });
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(CountOf(semID), 0) << "the other process took the unit from the same set";

  // ipcs lists the set under the key with mode 0664.
  const std::string listing = RunCommand("ipcs -s");
  std::istringstream lines(listing);
  std::string line;
  bool listed = false;
  while (std::getline(lines, line)) {
    char key[32], owner[64];
    int id = 0, nsems = 0;
    unsigned perms = 0;
    if (std::sscanf(line.c_str(), "%31s %d %63s %o %d", key, &id, owner, &perms, &nsems) == 5 &&
        std::string(key) == "0x000493e1") {
      listed = id == semID && perms == 0664 && nsems == 1;
    }
  }
  EXPECT_TRUE(listed) << listing;

  OSSemaphoreDestroy(jobs);
  EXPECT_FALSE(SetExists(semID));
  // The key stays with the name: made again, the semaphore gets the same key.
  void* again = OSSemaphoreCreate("jobs", 2, kDefaultRights);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(semget(kJobsKey, 0, 0), SemIdOf(again));
  EXPECT_EQ(CountOf(SemIdOf(again)), 2);
  OSSemaphoreDestroy(again);
}

// ---- Identifier 0 ------------------------------------------------------------------------------

TEST_F(SemaphoreTest, IdentifierZeroIsNeverHandedOut) {
  // In a fresh namespace the kernel's first set is number 0.
  Child probe([] {
    if (unshare(CLONE_NEWIPC) != 0) return 10;
    return semget(IPC_PRIVATE, 1, 0600) == 0 ? 0 : 11;
  });
  ASSERT_EQ(probe.Wait(), 0) << "the kernel's first set was not identifier 0";

  void* first = OSSemaphoreCreate(nullptr, 3, kDefaultRights);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(SemIdOf(first), 0);
  EXPECT_EQ(CountOf(SemIdOf(first)), 3);
  // The set numbered 0 and the placeholder are gone again.
  auto sets = ListedSets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].second, SemIdOf(first));

  // The kernel can be told to hand out 0 next; a named set is then moved off it too.
  std::ofstream("/proc/sys/kernel/sem_next_id") << 0;
  void* named = OSSemaphoreCreate("zero", 1, kDefaultRights);
  ASSERT_NE(named, nullptr);
  EXPECT_NE(SemIdOf(named), 0);
  EXPECT_EQ(semget(kJobsKey, 0, 0), SemIdOf(named));
  EXPECT_EQ(ListedSets().size(), 2u);
  OSSemaphoreDestroy(named);
  OSSemaphoreDestroy(first);
  EXPECT_TRUE(ListedSets().empty());
}

// ---- System-log records of failed creations ----------------------------------------------------

struct SysLogRun {
  int exit = -1;
  std::vector<std::string> datagrams;
};

// Runs body in a child with a mount namespace of its own whose /dev holds only a datagram socket
// at /dev/log, and collects what reached it. body returns 0 when all went as expected.
SysLogRun CaptureSysLog(const std::function<int()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  Child child([&] {
    close(fds[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("pyxcfl-sem-test", "/dev", "tmpfs", 0, "mode=0755") != 0) {
      return 80;
    }
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      return 81;
    }
    int status = body();
    char buffer[4096];
    ssize_t got;
    while ((got = recv(sock, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0) {
      u32 length = static_cast<u32>(got);
      if (write(fds[1], &length, sizeof length) != sizeof length ||
          write(fds[1], buffer, length) != got) {
        return 82;
      }
    }
    return status;
  });
  close(fds[1]);
  SysLogRun run;
  u32 length;
  while (read(fds[0], &length, sizeof length) == sizeof length) {
    std::string datagram(length, '\0');
    if (read(fds[0], datagram.data(), length) != static_cast<ssize_t>(length)) break;
    run.datagrams.push_back(datagram);
  }
  close(fds[0]);
  run.exit = child.Wait();
  return run;
}

// "<PRI>Mmm dd hh:mm:ss IDENT: TEXT" with the ident and text of the suite's record.
void ExpectRecord(const std::string& datagram, const std::string& message) {
  const std::string tail = "Quillmark (Shared Library): Data Broker EventID: 0  " + message;
  EXPECT_EQ(datagram.compare(0, 4, "<30>"), 0) << datagram;  // daemon, information
  ASSERT_GE(datagram.size(), tail.size()) << datagram;
  EXPECT_EQ(datagram.substr(datagram.size() - tail.size()), tail) << datagram;
}

TEST_F(SemaphoreTest, TheSetLimitIsReportedToTheSystemLog) {
  gOSType = 3;
  SysLogRun run = CaptureSysLog([] {
    // One set already takes identifier 0; then no room for another.
    if (semget(IPC_PRIVATE, 1, 0600) != 0) return 10;
    std::ofstream("/proc/sys/kernel/sem") << "250 32000 32 1";
    if (OSSemaphoreCreate("limited", 1, kDefaultRights) != nullptr) return 11;
    if (OSSemaphoreCreate(nullptr, 1, kDefaultRights) != nullptr) return 12;
    if (ListedSets().size() != 1) return 13;
    return 0;
  });
  EXPECT_EQ(run.exit, 0);
  ASSERT_EQ(run.datagrams.size(), 2u);
  for (const std::string& datagram : run.datagrams) {
    ExpectRecord(datagram,
                 "A semaphore set has to be created but the system limit for the maximum number "
                 "of semaphore sets has been exceeded\n");
  }
}

TEST_F(SemaphoreTest, LackOfMemoryIsReportedToTheSystemLog) {
  gOSType = 3;
  SysLogRun run = CaptureSysLog([] {
    gSemgetCreateError = ENOMEM;
    void* semaphore = OSSemaphoreCreate("no memory", 1, kDefaultRights);
    gSemgetCreateError = EACCES;  // other failures are silent
    void* refused = OSSemaphoreCreate("refused", 1, kDefaultRights);
    gSemgetCreateError = 0;
    return semaphore == nullptr && refused == nullptr && ListedSets().empty() ? 0 : 10;
  });
  EXPECT_EQ(run.exit, 0);
  ASSERT_EQ(run.datagrams.size(), 1u);
  ExpectRecord(run.datagrams[0],
               "A semaphore set could not be created because the system has not enough memory "
               "for the new data structure\n");
}

// ---- Waits ---------------------------------------------------------------------------------------

TEST_F(SemaphoreTest, TimedWaitsEndAtTheirTimeout) {
  void* semaphore = OSSemaphoreCreate(nullptr, 0, kDefaultRights);
  ASSERT_NE(semaphore, nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 0), SUPT_STATUS_TIMEOUT);
  EXPECT_LT(MsSince(start), 50);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 100), SUPT_STATUS_TIMEOUT);
  const long long took = MsSince(start);
  EXPECT_GE(took, 100);
  EXPECT_LT(took, 1000);
  // A unit there is taken at once, also with timeout 0.
  ASSERT_EQ(OSSemaphoreRelease(semaphore, 2, nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 100), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(CountOf(SemIdOf(semaphore)), 0);
  OSSemaphoreDestroy(semaphore);
}

void CountSignal(int) {}

// Interrupts the calling thread's waits with SIGUSR1 every 20 ms while in scope.
class Interrupter {
 public:
  Interrupter() : target_(pthread_self()) {
    struct sigaction action = {};
    action.sa_handler = CountSignal;  // no SA_RESTART: every signal interrupts the wait
    sigaction(SIGUSR1, &action, &saved_);
    thread_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pthread_kill(target_, SIGUSR1);
        ++sent_;
      }
    });
  }
  ~Interrupter() {
    stop_ = true;
    thread_.join();
    sigaction(SIGUSR1, &saved_, nullptr);
  }
  int sent() const { return sent_; }

 private:
  pthread_t target_;
  struct sigaction saved_ = {};
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

TEST_F(SemaphoreTest, SignalsDoNotEndAWaitEarly) {
  void* semaphore = OSSemaphoreCreate(nullptr, 0, kDefaultRights);
  ASSERT_NE(semaphore, nullptr);
  {
    Interrupter interrupter;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 300), SUPT_STATUS_TIMEOUT);
    const long long took = MsSince(start);
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 2000);
    EXPECT_GE(interrupter.sent(), 5);
  }
  // A blocking wait goes on through signals until another process gives a unit.
  const s32 semID = SemIdOf(semaphore);
  Child releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ReleaseSemaphore(semID) == SUPT_STATUS_SUCCESS ? 0 : 10;
  });
  {
    Interrupter interrupter;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
    EXPECT_GE(MsSince(start), 150);
    EXPECT_GE(interrupter.sent(), 3);
  }
  EXPECT_EQ(releaser.Wait(), 0);
  OSSemaphoreDestroy(semaphore);
}

TEST_F(SemaphoreTest, ABlockingWaitEndsWhenAnotherProcessReleases) {
  void* semaphore = OSSemaphoreCreate("gate", 0, kDefaultRights);
  ASSERT_NE(semaphore, nullptr);
  Pipe waiting, done;
  Child waiter([&] {
    StartAsAnotherClient();
    void* opened = OSSemaphoreOpen("gate");
    if (opened == nullptr) return 10;
    waiting.Signal();
    s32 status = OSSemaphoreAcquireWait(opened, OS_WAIT_FOREVER);
    done.Signal();
    return status == SUPT_STATUS_SUCCESS ? 0 : 11;
  });
  ASSERT_TRUE(waiting.Await());
  EXPECT_FALSE(done.Await(200)) << "the wait ended without a unit";
  u32 previous = 99;
  EXPECT_EQ(OSSemaphoreRelease(semaphore, 1, &previous), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(previous, 0u);
  EXPECT_TRUE(done.Await());
  EXPECT_EQ(waiter.Wait(), 0);
  EXPECT_EQ(CountOf(SemIdOf(semaphore)), 0);
  OSSemaphoreDestroy(semaphore);
}

// A set removed under a waiting process (by ipcrm here) ends its wait with a failure, at once.
TEST_F(SemaphoreTest, ASetRemovedUnderAWaitEndsItWithAFailure) {
  for (u32 timeout : {OS_WAIT_FOREVER, 60000u}) {
    SCOPED_TRACE(testing::Message() << "timeout " << timeout);
    void* semaphore = OSSemaphoreCreate("removed", 0, kDefaultRights);
    ASSERT_NE(semaphore, nullptr);
    const s32 semID = SemIdOf(semaphore);
    Pipe waiting;
    Child waiter([&] {
      waiting.Signal();
      auto start = std::chrono::steady_clock::now();
      s32 status = OSSemaphoreAcquireWait(semaphore, timeout);
      if (MsSince(start) > 5000) return 10;
      return status == SUPT_STATUS_FAILURE ? 0 : 11;
    });
    ASSERT_TRUE(waiting.Await());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(RunCommand("ipcrm -s " + std::to_string(semID)), "");
    EXPECT_EQ(waiter.Wait(), 0);
    // Every operation on the handle fails now; destroying it is harmless.
    EXPECT_EQ(OSSemaphoreAcquireWait(semaphore, 0), SUPT_STATUS_FAILURE);
    EXPECT_EQ(OSSemaphoreRelease(semaphore, 1, nullptr), SUPT_STATUS_FAILURE);
    EXPECT_EQ(ResetSemaphore(semID), SUPT_STATUS_FAILURE);
    EXPECT_EQ(GetSemaphoreSetSize(semID), 0u);
    OSSemaphoreDestroy(semaphore);
  }
}

TEST_F(SemaphoreTest, AUnitTakenWithUndoComesBackWhenTheProcessEnds) {
  void* semaphore = OSSemaphoreCreate(nullptr, 2, kDefaultRights);
  ASSERT_NE(semaphore, nullptr);
  const s32 semID = SemIdOf(semaphore);
  for (booln undo : {TRUE, FALSE}) {
    Child taker([&] { return WaitForSemaphore(semID, 0, undo) == SUPT_STATUS_SUCCESS ? 0 : 10; });
    EXPECT_EQ(taker.Wait(), 0);
  }
  EXPECT_EQ(CountOf(semID), 1) << "only the unit taken without undo stays taken";
  OSSemaphoreDestroy(semaphore);
}

// ---- Counting semaphores --------------------------------------------------------------------------

TEST_F(SemaphoreTest, CountsUpTo32767) {
  struct CreateCase {
    s32 count;
    bool made;
  };
  for (const CreateCase& c : {CreateCase{32767, true}, CreateCase{0, true},
                              CreateCase{32768, false}, CreateCase{-1, false},
                              CreateCase{INT32_MIN, false}}) {
    void* semaphore = OSSemaphoreCreate(nullptr, c.count, kDefaultRights);
    EXPECT_EQ(semaphore != nullptr, c.made) << c.count;
    if (semaphore != nullptr) {
      EXPECT_EQ(CountOf(SemIdOf(semaphore)), c.count);
    }
    OSSemaphoreDestroy(semaphore);
  }
  EXPECT_TRUE(ListedSets().empty());

  void* full = OSSemaphoreCreate(nullptr, 32767, kDefaultRights);
  ASSERT_NE(full, nullptr);
  u32 previous = 0;
  EXPECT_EQ(OSSemaphoreRelease(full, 1, &previous), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(previous, 32767u);
  EXPECT_EQ(CountOf(SemIdOf(full)), 32767);
  // Without the previous count asked for, the same limits hold.
  EXPECT_EQ(OSSemaphoreRelease(full, 1, nullptr), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(OSSemaphoreRelease(full, -32767, nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSSemaphoreRelease(full, -1, nullptr), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSSemaphoreRelease(full, 0, nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSSemaphoreRelease(full, 32767, nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSSemaphoreRelease(full, 32767, nullptr), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(CountOf(SemIdOf(full)), 32767);
  DestroySemaphore(SemIdOf(full));
  EXPECT_EQ(OSSemaphoreRelease(full, 0, nullptr), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSSemaphoreRelease(full, 1, nullptr), SUPT_STATUS_FAILURE);
  OSSemaphoreDestroy(full);
}

TEST_F(SemaphoreTest, ReleaseAddsOrTakesAwayInOneStepAndTellsThePreviousCount) {
  void* semaphore = OSSemaphoreCreate(nullptr, 5, kDefaultRights);
  ASSERT_NE(semaphore, nullptr);
  const s32 semID = SemIdOf(semaphore);
  struct ReleaseCase {
    s32 releaseCount;
    s32 status;
    u32 previous;
    int countAfter;
  };
  const ReleaseCase cases[] = {
      {3, SUPT_STATUS_SUCCESS, 5, 8},
      {0, SUPT_STATUS_SUCCESS, 8, 8},
      {-8, SUPT_STATUS_SUCCESS, 8, 0},
      {-1, SUPT_STATUS_FAILURE, 0, 0},  // never below 0, and never waiting for it
      {32767, SUPT_STATUS_SUCCESS, 0, 32767},
      {-32767, SUPT_STATUS_SUCCESS, 32767, 0},
      {32767, SUPT_STATUS_SUCCESS, 0, 32767},
      {1, SUPT_STATUS_BUFFER_TOO_SMALL, 32767, 32767},
      {-32767, SUPT_STATUS_SUCCESS, 32767, 0},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "release " << c.releaseCount);
    u32 previous = 12345;
    EXPECT_EQ(OSSemaphoreRelease(semaphore, c.releaseCount, &previous), c.status);
    EXPECT_EQ(previous, c.previous);
    EXPECT_EQ(CountOf(semID), c.countAfter);
  }
  // Counts that one semaphore operation cannot carry are refused before anything is read.
  for (s32 count : {32768, -32768, INT32_MAX, INT32_MIN}) {
    u32 previous = 12345;
    EXPECT_EQ(OSSemaphoreRelease(semaphore, count, &previous), SUPT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(previous, 12345u);
  }
  EXPECT_EQ(OSSemaphoreRelease(semaphore, 1, nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(CountOf(semID), 1);
  OSSemaphoreDestroy(semaphore);
}

TEST_F(SemaphoreTest, HandlesOfOtherKindsAndNullHandles) {
  void* mutex = OSMutexCreate(nullptr, kDefaultRights);
  ASSERT_NE(mutex, nullptr);
  u32 previous = 7;
  EXPECT_EQ(OSSemaphoreAcquireWait(mutex, 0), SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(OSSemaphoreRelease(mutex, 1, &previous), SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(OSSemaphoreAcquireWait(nullptr, 0), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSSemaphoreRelease(nullptr, 1, &previous), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(previous, 7u);
  OSSemaphoreDestroy(mutex);  // ignored: still a working mutex
  EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
  OSMutexUnLock(mutex);
  OSMutexDestroy(mutex);
  OSSemaphoreDestroy(nullptr);
}

TEST_F(SemaphoreTest, NamedSemaphoresOpenedCreatedAgainAndDestroyed) {
  EXPECT_EQ(OSSemaphoreOpen("spool"), nullptr);
  EXPECT_EQ(OSSemaphoreOpen(nullptr), nullptr);
  EXPECT_EQ(OSSemaphoreOpen(""), nullptr);
  EXPECT_EQ(OSSemaphoreCreate("", 1, kDefaultRights), nullptr);

  void* made = OSSemaphoreCreate("spool", 3, 0);
  ASSERT_NE(made, nullptr);
  const s32 semID = SemIdOf(made);
  struct semid_ds st;
  SemArg arg;
  arg.buf = &st;
  ASSERT_EQ(semctl(semID, 0, IPC_STAT, arg), 0);
  EXPECT_EQ(st.sem_perm.mode & 0777, 0600u) << "rights 0 give mode 0600";

  // Created again: the same set, its count kept; the second handle counts as a creator too.
  void* again = OSSemaphoreCreate("spool", 9, kDefaultRights);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SemIdOf(again), semID);
  EXPECT_EQ(IsCreator(again), TRUE);
  EXPECT_EQ(CountOf(semID), 3);

  // An opened handle never removes the set.
  void* opened = OSSemaphoreOpen("spool");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(SemIdOf(opened), semID);
  EXPECT_EQ(IsCreator(opened), FALSE);
  OSSemaphoreDestroy(opened);
  EXPECT_TRUE(SetExists(semID));

  // Destroying either creating handle removes the set; the other then fails.
  OSSemaphoreDestroy(again);
  EXPECT_FALSE(SetExists(semID));
  EXPECT_EQ(OSSemaphoreAcquireWait(made, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSSemaphoreOpen("spool"), nullptr);
  OSSemaphoreDestroy(made);
}

TEST_F(SemaphoreTest, UnnamedSemaphoresAreSetsOfTheirOwnOutsideTheRegistry) {
  void* a = OSSemaphoreCreate(nullptr, 1, kDefaultRights);
  void* b = OSSemaphoreCreate(nullptr, 1, kDefaultRights);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(SemIdOf(a), SemIdOf(b));
  EXPECT_EQ(static_cast<OSSyncInfo*>(a)->pName, nullptr);
  EXPECT_EQ(access(p_gIPCINIPathFileName, F_OK), -1) << "an unnamed semaphore registered a key";
  for (const auto& [key, id] : ListedSets()) EXPECT_EQ(key, IPC_PRIVATE) << id;
  OSSemaphoreDestroy(a);
  OSSemaphoreDestroy(b);
  EXPECT_TRUE(ListedSets().empty());
}

TEST_F(SemaphoreTest, WithoutAKeyNoSetIsMade) {
  // A damaged registry gives no key, and so no set.
  std::ofstream(p_gIPCINIPathFileName) << "[broken\n";
  EXPECT_EQ(OSSemaphoreCreate("jobs", 1, kDefaultRights), nullptr);
  EXPECT_EQ(OSSemaphoreOpen("jobs"), nullptr);
  EXPECT_EQ(ReadFile(p_gIPCINIPathFileName), "[broken\n");
  // Detached: no registry at all.
  OSSyncInfoDetach();
  EXPECT_EQ(OSSemaphoreCreate("jobs", 1, kDefaultRights), nullptr);
  EXPECT_EQ(OSSemaphoreOpen("jobs"), nullptr);
  ASSERT_TRUE(OSSyncInfoAttach() == TRUE);
  EXPECT_TRUE(ListedSets().empty());
}

// ---- The set layer -----------------------------------------------------------------------------

TEST_F(SemaphoreTest, SetLayerOnSetsItDidNotMake) {
  EXPECT_EQ(OpenSemaphore(0), 0);
  EXPECT_EQ(OpenSemaphore(424242), 0);
  EXPECT_EQ(WaitForSemaphore(0, 0, FALSE), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ReleaseSemaphore(0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ResetSemaphore(0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(GetSemaphoreSetSize(0), 0u);
  DestroySemaphore(0);

  // Identifier 0 taken by a set of its own, so that the next set has a number the layer accepts.
  ASSERT_EQ(semget(IPC_PRIVATE, 1, 0600), 0);
  const int semID = semget(424242, 3, 0600 | IPC_CREAT);
  ASSERT_GT(semID, 0);
  EXPECT_EQ(OpenSemaphore(424242), semID);
  EXPECT_EQ(GetSemaphoreSetSize(semID), 3u);
  EXPECT_EQ(ReleaseSemaphore(semID), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ReleaseSemaphore(semID), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(CountOf(semID), 2);
  EXPECT_EQ(WaitForSemaphore(semID, OS_WAIT_FOREVER, FALSE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ResetSemaphore(semID), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(CountOf(semID), 0);
  EXPECT_EQ(WaitForSemaphore(semID, 0, FALSE), SUPT_STATUS_TIMEOUT);
  // Only semaphore 0 is ever touched.
  EXPECT_EQ(semctl(semID, 1, GETVAL), 0);
  EXPECT_EQ(semctl(semID, 2, GETVAL), 0);
  DestroySemaphore(semID);
  EXPECT_EQ(OpenSemaphore(424242), 0);
  EXPECT_EQ(ReleaseSemaphore(semID), SUPT_STATUS_FAILURE);
  EXPECT_EQ(WaitForSemaphore(semID, 10, TRUE), SUPT_STATUS_FAILURE);
}

}  // namespace

/*
 * Exercises the library's locks from the inside out: the rights mapping, local mutexes, critical
 * sections, unnamed mutexes, and named mutexes that pair a local mutex with a lock on a file in
 * the IPC directory. Own definitions of usleep and pthread_mutex_trylock pass calls on to libc and
 * count them while a CallCount lives, so timeouts are checked by number of polls rather than by
 * the clock. Tests of named mutexes create an IpcHost first, because a lock file path needs an
 * attached IPC directory. Threads and child processes act as rival holders and signal through
 * promises or pipes before the other side checks.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "ipc/mutex_record.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"
#include "support/ipc_host.h"
#include "support/process.h"
#include "support/temp_dir.h"

// The library's pauses and lock attempts, counted on the calling thread while a test asks for
// it: this executable's definitions come before libc's in every lookup the library makes.
namespace {
// The counters are per thread, so pauses made by helper threads do not disturb the numbers a test
// reads on its own thread.
thread_local bool tCounting = false;
thread_local int tSleeps = 0;
thread_local int tTryLocks = 0;
thread_local useconds_t tLastSleep = 0;
}  // namespace

// C linkage gives the definition the plain symbol name that the library's calls resolve to.
// RTLD_NEXT then finds the libc function behind it; calling usleep by name here would recurse. The
// real pause still happens, so other threads and processes get their time to run.
extern "C" int usleep(useconds_t microseconds) {
  static auto real = reinterpret_cast<int (*)(useconds_t)>(dlsym(RTLD_NEXT, "usleep"));
  if (tCounting) {
    ++tSleeps;
    tLastSleep = microseconds;
  }
  return real(microseconds);
}

// The noexcept repeats the exception specification of glibc's own declaration. Attempts are
// counted whether or not they get the lock.
extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
  static auto real =
      reinterpret_cast<int (*)(pthread_mutex_t*)>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
  if (tCounting) ++tTryLocks;
  return real(mutex);
}

namespace {

using pyxcfl_test::Child;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::Pipe;

// With all bits set the mapping gives mode 0664, the first case of the table in MapsEachClassByte.
constexpr u32 kDefaultRights = 0xFFFFFFFFu;

// Counts the calling thread's pauses and lock attempts for one scope.
struct CallCount {
  // The counts live in the thread's variables, not in the object. Scopes must therefore not nest
  // on one thread: an inner one would zero the outer one's counts and switch counting off when it
  // ends.
  CallCount() {
    tSleeps = tTryLocks = 0;
    tLastSleep = 0;
    tCounting = true;
  }
  ~CallCount() { tCounting = false; }
  int sleeps() const { return tSleeps; }
  int tryLocks() const { return tTryLocks; }
};

// The cast checks nothing: the handle must be a mutex record, as OSMutexCreate and OSMutexOpen
// return it.
pyxcfl::MutexRecord* Record(void* handle) { return static_cast<pyxcfl::MutexRecord*>(handle); }

// Rebuilds the path from the name alone, without asking a record, so it also works before a mutex
// exists. The buffer holds 32 key characters and the NUL, and keySize passes its capacity in.
std::string LockFileOf(const pyxcfl_test::IpcHost& host, const char* name) {
  char key[33];
  u32 keySize = sizeof key;
  SUPTMiscGetUTF8MD5KeyFromStr(name, key, &keySize);
  return host.ipcDir() + "/.pksupmtx" + key;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type. A file that
// cannot be examined gives a value no masked mode can equal, so a comparison with an expected mode
// fails.
u32 ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

struct RightsCase {
  u32 rights;
  u32 mode;
};

TEST(AccessRights, MapsEachClassByte) {
  // The top three bytes stand for owner, group and others. In each, bit 1 gives 7, bit 2 gives
  // read, 4 gives write and 8 gives execute: 0x0E0C0A00 splits into 0E (2+4+8, so 7), 0C (4+8, so
  // 3) and 0A (2+8, so 5), hence 0735. The high four bits of a byte and the whole lowest byte add
  // nothing. Two values are matched as a whole before that: all ones gives 0664 and zero gives
  // 0600, although 0xFFFFFFFE gives 0777 and 1 gives 0000.
  const RightsCase cases[] = {
      {0xFFFFFFFFu, 0664}, {0x00000000u, 0600}, {0x01010000u, 0770}, {0x02020200u, 0444},
      {0x01010100u, 0777}, {0x010101FFu, 0777}, {0xFFFFFFFEu, 0777}, {0x000000FFu, 0000},
      {0x00000001u, 0000}, {0x06020200u, 0644}, {0x0E0C0A00u, 0735}, {0xF0F0F000u, 0000},
      {0x08000000u, 0100}, {0x00080000u, 0010}, {0x00000800u, 0001}, {0x04000000u, 0200},
  };
  for (const RightsCase& c : cases) {
    EXPECT_EQ(OSAccessRightsToFileMode(c.rights), c.mode) << std::hex << "rights 0x" << c.rights;
  }
}

struct PollCase {
  u32 timeout;
  int attempts;
};

// Every pause sleeps 1 ms and counts 4 ms, so timeout 10 gives four attempts and three pauses.
TEST(LocalMutex, TimedWaitCountsFourMillisecondsPerPause) {
  // The last attempt comes once the counted time has reached the timeout, so attempts are 1 plus
  // the timeout divided by 4, rounded up. Timeout 12 tries at 0, 4, 8 and 12; timeout 13 needs a
  // fifth try at 16.
  const PollCase cases[] = {{0, 1}, {1, 2}, {4, 2}, {5, 3}, {10, 4}, {12, 4}, {13, 5}};
  void* mutex = CreateLocalMutex();
  ASSERT_NE(mutex, nullptr);
  // The test thread holds the mutex itself and then fails to take it again, so the mutex is not
  // recursive. Waiting on the same thread also keeps the polls within reach of the per-thread
  // counters.
  ASSERT_EQ(WaitForLocalMutex(mutex, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  for (const PollCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "timeout " << c.timeout);
    CallCount count;
    EXPECT_EQ(WaitForLocalMutex(mutex, c.timeout), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(count.tryLocks(), c.attempts);
    EXPECT_EQ(count.sleeps(), c.attempts - 1);
    if (c.attempts > 1) {
      EXPECT_EQ(tLastSleep, 1000u);
    }
  }
  EXPECT_EQ(ReleaseLocalMutex(mutex), SUPT_STATUS_SUCCESS);
  {
    CallCount count;
    // A free mutex is taken on the first attempt, so a timeout costs no pause unless there is
    // contention.
    EXPECT_EQ(WaitForLocalMutex(mutex, 10), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count.tryLocks(), 1);
    EXPECT_EQ(count.sleeps(), 0);
  }
  EXPECT_EQ(ReleaseLocalMutex(mutex), SUPT_STATUS_SUCCESS);
  DestroyLocalMutex(mutex);
}

TEST(LocalMutex, WaitsForAnotherThreadAndRejectsNull) {
  void* mutex = CreateLocalMutex();
  ASSERT_NE(mutex, nullptr);
  std::promise<void> held;
  std::atomic<bool> released{false};
  std::thread holder([&] {
    WaitForLocalMutex(mutex, OS_WAIT_FOREVER);
    held.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Set before the release: once the unlimited wait below returns, the flag must read true,
    // which proves that the wait did not end early.
    released = true;
    ReleaseLocalMutex(mutex);
  });
  held.get_future().wait();
  // The promise was fulfilled with the mutex already locked, so this single attempt is certain to
  // meet a holder unless 30 ms have passed.
  EXPECT_EQ(WaitForLocalMutex(mutex, 0), SUPT_STATUS_TIMEOUT);
  EXPECT_EQ(WaitForLocalMutex(mutex, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(released);
  holder.join();
  EXPECT_EQ(ReleaseLocalMutex(mutex), SUPT_STATUS_SUCCESS);
  DestroyLocalMutex(mutex);

  // Null is refused on both the timed and the unlimited path, while destroying null is simply
  // ignored.
  EXPECT_EQ(WaitForLocalMutex(nullptr, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(WaitForLocalMutex(nullptr, OS_WAIT_FOREVER), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ReleaseLocalMutex(nullptr), SUPT_STATUS_FAILURE);
  DestroyLocalMutex(nullptr);
}

TEST(CriticalSection, OrdersThreadsAndIgnoresNull) {
  void* section = OSInitCriticalSection();
  ASSERT_NE(section, nullptr);
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      OSEnterCriticalSection(section);
      // Reading and writing in two steps widens the window for lost updates. The counter is a
      // plain long, so the section alone must order the threads; two threads of 20000 rounds give
      // 40000 when no update is lost.
      long seen = counter;
      counter = seen + 1;
      OSExitCriticalSection(section);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
  OSDeleteCriticalSection(section);
  OSEnterCriticalSection(nullptr);
  OSExitCriticalSection(nullptr);
  OSDeleteCriticalSection(nullptr);
}

TEST(Mutex, UnnamedMutexOrdersThreads) {
  void* mutex = OSMutexCreate(nullptr, 0);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(Record(mutex)->objType, u32{OS_OBJ_MUTEX});
  EXPECT_EQ(Record(mutex)->pName, nullptr);
  // An unnamed mutex keeps its lock in pUnnamedLocalMutex and leaves pLocalMutex, which named ones
  // use, null.
  EXPECT_EQ(Record(mutex)->pLocalMutex, nullptr);
  EXPECT_NE(Record(mutex)->pUnnamedLocalMutex, nullptr);
  ASSERT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
  // The attempt needs a second thread to model a rival. Joining at once guarantees that it has
  // finished before the unlock below.
  std::thread([&] { EXPECT_EQ(OSMutexLock(mutex, 10), SUPT_STATUS_TIMEOUT); }).join();
  EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
  std::thread([&] {
    EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
  }).join();
  // The building blocks of named mutexes refuse it.
  EXPECT_EQ(OSMutexFileLock(mutex, 0), SUPT_STATUS_FAILURE);
  OSMutexDestroy(mutex);
  // A null name creates an unnamed mutex but opens nothing, as there is no name to look up.
  EXPECT_EQ(OSMutexOpen(nullptr), nullptr);
}

TEST(Mutex, NullAndWrongKindHandles) {
  EXPECT_EQ(OSMutexLock(nullptr, 0), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSMutexUnLock(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  OSMutexDestroy(nullptr);
  // Allocated at the size of a mutex record but marked as a semaphore, so the refusals below rest
  // on objType and not on the block being too small.
  OSSyncInfo* semaphore = OSSyncInfoAlloc(nullptr, sizeof(pyxcfl::MutexRecord), OS_OBJ_SEMAPHORE);
  ASSERT_NE(semaphore, nullptr);
  // The public calls tell the two errors apart, invalid argument for null and invalid data for the
  // wrong kind. The file building blocks answer both with a plain failure, except that closing
  // counts as success when there is nothing to close.
  EXPECT_EQ(OSMutexLock(semaphore, 0), SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(OSMutexUnLock(semaphore), SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(OSMutexFileOpen(semaphore, TRUE, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSMutexFileLock(semaphore, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSMutexFileUnLock(semaphore), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSMutexFileClose(semaphore), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexFileLock(nullptr, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSMutexFileClose(nullptr), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(semaphore);  // ignored: the record is still there to free
  EXPECT_EQ(semaphore->objType, u32{OS_OBJ_SEMAPHORE});
  std::free(semaphore);
}

TEST(Mutex, NamedMutexLockFileAndOpen) {
  // Both handles belong to one process. Classic POSIX record locks are owned by the process and
  // would not conflict between them; exclusion through the file needs locks owned by the open file
  // description.
  REQUIRE_DESCRIPTION_LOCKS();
  pyxcfl_test::IpcHost host;
  EXPECT_EQ(OSMutexOpen("jobs"), nullptr);  // no lock file yet
  void* created = OSMutexCreate("jobs", kDefaultRights);
  ASSERT_NE(created, nullptr);
  // The key is spelled out here instead of coming from LockFileOf, so a change in how names are
  // hashed or prefixed shows up. Processes must derive the same path from a name to meet at one
  // lock.
  std::string lockFile = host.ipcDir() + "/.pksupmtx6241EE6331A54BBEA95D2C52D61D6B83";
  EXPECT_EQ(Record(created)->pName, lockFile);
  EXPECT_GE(Record(created)->fd, 0);
  EXPECT_NE(Record(created)->pLocalMutex, nullptr);
  EXPECT_EQ(Record(created)->lockType, pyxcfl::kMutexWriteLock);
  EXPECT_EQ(access(lockFile.c_str(), F_OK), 0);

  void* opened = OSMutexOpen("jobs");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(Record(opened)->lockType, pyxcfl::kMutexWriteLock);
  // Each handle has a descriptor of its own, which lets the two compete for the lock as the steps
  // below require.
  EXPECT_NE(Record(opened)->fd, Record(created)->fd);
  // Creating a name that exists opens it.
  void* again = OSMutexCreate("jobs", kDefaultRights);
  ASSERT_NE(again, nullptr);

  ASSERT_EQ(OSMutexLock(created, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexLock(opened, 0), SUPT_STATUS_TIMEOUT);
  EXPECT_EQ(OSMutexUnLock(created), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexLock(opened, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(opened), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(created);
  OSMutexDestroy(opened);
  OSMutexDestroy(again);
  EXPECT_EQ(access(lockFile.c_str(), F_OK), 0);  // the lock file stays
}

TEST(Mutex, LockFileGetsTheMappedModeWhateverTheUmask) {
  pyxcfl_test::IpcHost host;
  const RightsCase cases[] = {{kDefaultRights, 0664}, {0, 0600}, {0x01010000u, 0770},
                              {0x02020200u, 0444}};
  // Under umask 0777 a mode passed to open would be stripped to 0000, so this case shows that the
  // mapped mode does not depend on what open leaves.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    for (const RightsCase& c : cases) {
      SCOPED_TRACE(testing::Message() << std::oct << "umask " << mask << " mode " << c.mode);
      // A file that exists keeps its mode, so each combination needs a fresh name. The numbers are
      // printed in decimal: umask 022 with mode 0664 gives "mode18-436".
      std::string name = "mode" + std::to_string(mask) + "-" + std::to_string(c.mode);
      mode_t saved = umask(mask);
      void* mutex = OSMutexCreate(name.c_str(), c.rights);
      // The umask belongs to the whole process, so it is put back before an assertion can leave
      // the test.
      umask(saved);
      ASSERT_NE(mutex, nullptr);
      EXPECT_EQ(ModeOf(LockFileOf(host, name.c_str())), c.mode);
      OSMutexDestroy(mutex);
    }
  }
  // A lock file that exists keeps its mode.
  std::string existing = LockFileOf(host, "existing");
  close(open(existing.c_str(), O_CREAT | O_WRONLY, 0600));
  // chmod is not subject to the umask, so the file surely has 0640, which differs from the 0664
  // that the default rights would give.
  chmod(existing.c_str(), 0640);
  void* mutex = OSMutexCreate("existing", kDefaultRights);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(ModeOf(existing), 0640u);
  OSMutexDestroy(mutex);
}

TEST(Mutex, RecordLockPollsAndTimesOutWithThree) {
  REQUIRE_DESCRIPTION_LOCKS();
  pyxcfl_test::IpcHost host;
  void* holder = OSMutexCreate("poll", kDefaultRights);
  void* waiter = OSMutexOpen("poll");
  ASSERT_TRUE(holder != nullptr && waiter != nullptr);
  ASSERT_EQ(OSMutexLock(holder, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  {
    CallCount count;
    // This calls the record lock without the local mutex; timeout 10 gives tries at 0, 4, 8 and 12
    // with three pauses, the same count as for a local mutex.
    EXPECT_EQ(OSMutexFileLock(waiter, 10), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(count.sleeps(), 3);
  }
  {
    // The local mutex comes at once; the record lock polls at counted 0, 4, ... 20.
    CallCount count;
    EXPECT_EQ(OSMutexLock(waiter, 20), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(count.sleeps(), 5);
  }
  {
    CallCount count;
    EXPECT_EQ(OSMutexLock(waiter, 0), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(count.sleeps(), 0);
  }
  // The failed waits gave the waiter's local mutex back.
  EXPECT_EQ(WaitForLocalMutex(Record(waiter)->pLocalMutex, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ReleaseLocalMutex(Record(waiter)->pLocalMutex), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(holder), SUPT_STATUS_SUCCESS);
  // The same handle succeeds after its timeouts, so a failed wait leaves nothing behind that
  // blocks later use.
  EXPECT_EQ(OSMutexLock(waiter, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(waiter), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(holder);
  OSMutexDestroy(waiter);
}

TEST(Mutex, FileBuildingBlocksReopenAClosedDescriptor) {
  pyxcfl_test::IpcHost host;
  void* mutex = OSMutexCreate("reopen", kDefaultRights);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(OSMutexFileClose(mutex), SUPT_STATUS_SUCCESS);
  // A descriptor of -1 marks the file as closed. A second close is then a success, and the next
  // lock reopens the file by the record's name.
  EXPECT_EQ(Record(mutex)->fd, -1);
  EXPECT_EQ(OSMutexFileClose(mutex), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexFileLock(mutex, 0), SUPT_STATUS_SUCCESS);
  EXPECT_GE(Record(mutex)->fd, 0);
  EXPECT_EQ(OSMutexFileUnLock(mutex), SUPT_STATUS_SUCCESS);

  // Without the lock file a reopen without create fails.
  ASSERT_EQ(unlink(LockFileOf(host, "reopen").c_str()), 0);
  // The second argument asks for creation. The record still had a descriptor from the lock above,
  // yet the failed open leaves -1, and locking then fails too because its own reopen does not
  // create the file.
  EXPECT_EQ(OSMutexFileOpen(mutex, FALSE, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(Record(mutex)->fd, -1);
  EXPECT_EQ(OSMutexFileLock(mutex, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSMutexFileUnLock(mutex), SUPT_STATUS_FAILURE);
  EXPECT_EQ(OSMutexFileOpen(mutex, TRUE, kDefaultRights), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexFileLock(mutex, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexFileUnLock(mutex), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(mutex);
}

// Two threads, each with its own handle of one name, exclude each other; closing one handle
// leaves the lock of the other in place.
TEST(Mutex, TwoHandlesOfOneNameInOneProcessExcludeEachOther) {
  REQUIRE_DESCRIPTION_LOCKS();
  pyxcfl_test::IpcHost host;
  // Creates the lock file before the threads start, since they use OSMutexOpen, which needs it to
  // exist. Later the same handle tests the lock from this thread.
  void* probe = OSMutexCreate("shared", kDefaultRights);
  ASSERT_NE(probe, nullptr);
  std::promise<void> held, release;
  std::thread owner([&] {
    void* mutex = OSMutexOpen("shared");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(OSMutexLock(mutex, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
    held.set_value();
    release.get_future().wait_for(std::chrono::milliseconds(kBoundMs));
    EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
    OSMutexDestroy(mutex);
  });
  ASSERT_EQ(held.get_future().wait_for(std::chrono::milliseconds(kBoundMs)),
            std::future_status::ready);
  std::thread([] {
    void* mutex = OSMutexOpen("shared");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(OSMutexLock(mutex, 20), SUPT_STATUS_TIMEOUT);
    OSMutexDestroy(mutex);  // closes this thread's descriptor of the lock file
  }).join();

  // With process-owned record locks, closing any descriptor of the file would have released the
  // owner's lock. The lock is therefore tested twice, from this process and from a child with a
  // handle of its own.
  EXPECT_EQ(OSMutexLock(probe, 0), SUPT_STATUS_TIMEOUT);
  Child other([] {
    void* mutex = OSMutexOpen("shared");
    return mutex != nullptr && OSMutexLock(mutex, 0) == SUPT_STATUS_TIMEOUT ? 0 : 1;
  });
  EXPECT_EQ(other.Wait(), 0) << "another process got the lock";

  release.set_value();
  owner.join();
  EXPECT_EQ(OSMutexLock(probe, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(probe), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(probe);
}

TEST(Mutex, WaitWithoutLimitBlocksUntilTheOtherHandleUnlocks) {
  REQUIRE_DESCRIPTION_LOCKS();
  pyxcfl_test::IpcHost host;
  void* first = OSMutexCreate("blocking", kDefaultRights);
  void* second = OSMutexOpen("blocking");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  // Only the holder may unlock: the other thread both takes and gives back the first handle.
  std::atomic<bool> unlocked{false};
  pyxcfl_test::Pipe locked;
  std::thread unlocker([&] {
    // Leaving without a signal makes Await fail in the main thread, so a lock that was not taken
    // is reported there.
    if (OSMutexLock(first, 0) != SUPT_STATUS_SUCCESS) return;
    locked.Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    unlocked = true;
    OSMutexUnLock(first);
  });
  ASSERT_TRUE(locked.Await()) << "the other thread could not take the first handle";
  EXPECT_EQ(OSMutexLock(second, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(unlocked);
  unlocker.join();
  EXPECT_EQ(OSMutexUnLock(second), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(first);
  OSMutexDestroy(second);
}

TEST(Mutex, ExcludesAnotherProcess) {
  pyxcfl_test::IpcHost host;
  void* mutex = OSMutexCreate("jobs", kDefaultRights);
  ASSERT_NE(mutex, nullptr);
  Pipe held, release;
  // The exit code names the step that failed: 10 for opening or locking, 11 for a release signal
  // that did not come.
  Child child([&] {
    void* own = OSMutexOpen("jobs");
    if (own == nullptr || OSMutexLock(own, OS_WAIT_FOREVER) != SUPT_STATUS_SUCCESS) return 10;
    held.Signal();
    if (!release.Await()) return 11;
    OSMutexUnLock(own);
    OSMutexDestroy(own);
    return 0;
  });
  ASSERT_TRUE(held.Await());
  EXPECT_EQ(OSMutexLock(mutex, 20), SUPT_STATUS_TIMEOUT);
  EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_TIMEOUT);
  release.Signal();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);

  // A holder that ends without unlocking leaves the lock free; a blocked waiter gets it.
  Pipe locked;
  Child holder([&] {
    void* own = OSMutexOpen("jobs");
    if (own == nullptr || OSMutexLock(own, 0) != SUPT_STATUS_SUCCESS) return 10;
    locked.Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The child ends with the lock held. The kernel closes its descriptors at exit, which frees
    // the file lock without a call from the holder.
    return 0;
  });
  ASSERT_TRUE(locked.Await());
  EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_TIMEOUT);
  EXPECT_EQ(OSMutexLock(mutex, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(mutex);
}

// A handle that a child of fork inherits shares the parent's open lock file: the child must
// still be excluded by the parent and must not be able to drop the parent's lock.
TEST(Mutex, HandleInheritedAcrossForkStillExcludesTheParent) {
  REQUIRE_DESCRIPTION_LOCKS();
  pyxcfl_test::IpcHost host;
  void* mutex = OSMutexCreate("inherited", kDefaultRights);
  ASSERT_NE(mutex, nullptr);
  {
    Pipe held, release;
    Child child([&] {
      // After fork both processes refer to the same open file description, and locks owned by it
      // would not conflict between them. Exclusion thus requires the child to lock through a
      // description of its own.
      if (OSMutexLock(mutex, 0) != SUPT_STATUS_SUCCESS) return 10;
      held.Signal();
      if (!release.Await()) return 11;
      OSMutexUnLock(mutex);
      return 0;
    });
    ASSERT_TRUE(held.Await());
    EXPECT_EQ(OSMutexLock(mutex, 20), SUPT_STATUS_TIMEOUT);
    release.Signal();
    EXPECT_EQ(child.Wait(), 0);
  }
  ASSERT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
  Child child([&] {
    // The file calls are used directly because the parent held the mutex at the fork: the child's
    // copy of the local mutex is locked too, and OSMutexLock would time out on it without testing
    // the file. The unlock reports success, but the following timeout shows that the parent's lock
    // is still there.
    if (OSMutexFileUnLock(mutex) != SUPT_STATUS_SUCCESS) return 10;
    return OSMutexFileLock(mutex, 0) == SUPT_STATUS_TIMEOUT ? 0 : 11;
  });
  EXPECT_EQ(child.Wait(), 0);
  void* probe = OSMutexOpen("inherited");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(OSMutexLock(probe, 0), SUPT_STATUS_TIMEOUT) << "the child dropped the parent's lock";
  EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexLock(probe, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(probe), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(probe);
  OSMutexDestroy(mutex);
}

// In the child: a process that may not write the lock file (as root, one that gives up root).
bool DropWriteAccess() {
  // Root passes file permission checks, so it must give up its identity before the read-only mode
  // has an effect.
  if (geteuid() != 0) return true;
  // The user id goes last: once it is changed, the process may no longer change its groups or
  // group id.
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// Opens the read-only lock file of name as a reader, locks it and reports: 0 when it got a
// read lock.
int LockAsReader(const char* name, const Pipe* held, const Pipe* release) {
  // Codes 20 to 24 tell the steps apart in the parent's failure message.
  if (!DropWriteAccess()) return 20;
  void* mutex = OSMutexOpen(name);
  if (mutex == nullptr) return 21;
  // A write lock on a file range needs a descriptor open for writing, so a process that can only
  // read the file must settle for a read lock.
  if (Record(mutex)->lockType != pyxcfl::kMutexReadLock) return 22;
  if (OSMutexLock(mutex, 0) != SUPT_STATUS_SUCCESS) return 23;
  // Both pipes are optional: the first reader uses them to keep its lock while others try, and the
  // second passes null to lock and leave at once.
  if (held != nullptr) held->Signal();
  if (release != nullptr && !release->Await()) return 24;
  OSMutexUnLock(mutex);
  OSMutexDestroy(mutex);
  return 0;
}

TEST(Mutex, ReadOnlyLockFileGivesASharedReadLock) {
  pyxcfl_test::IpcHost host;
  // Readers that give up root must reach the IPC directory.
  ASSERT_EQ(chmod(host.path().c_str(), 0755), 0);
  void* writer = OSMutexCreate("readers", 0x02020200u);  // mode 0444
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(ModeOf(LockFileOf(host, "readers")), 0444u);
  // The creator gets a write lock despite mode 0444, since the mode given at creation restricts
  // later opens and not the descriptor that creates the file.
  EXPECT_EQ(Record(writer)->lockType, pyxcfl::kMutexWriteLock);

  Pipe held, release;
  Child first([&] { return LockAsReader("readers", &held, &release); });
  ASSERT_TRUE(held.Await()) << "first reader ended with " << first.Wait(0);
  Child second([] { return LockAsReader("readers", nullptr, nullptr); });
  EXPECT_EQ(second.Wait(), 0) << "readers share the lock";
  // The first reader still waits for its release, so its read lock alone keeps the writer out
  // here.
  EXPECT_EQ(OSMutexLock(writer, 0), SUPT_STATUS_TIMEOUT);
  release.Signal();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(OSMutexLock(writer, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(writer), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(writer);
}

}  // namespace

/*
 * Checks a lock kept per path text: a mutex inside the process paired with a record lock on a
 * separate lock file in the IPC directory. An acquire must get past both, and a release or a
 * failed acquire has to leave the mutex free and the descriptor closed. Records sit in a
 * process-wide tree with the last one found cached, and handles stay valid until the registry is
 * detached. Forked children play the other processes: they keep step with the parent through pipes
 * and report by exit code, while plain fcntl probes look at the lock file from outside the
 * library.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ipc/filelock_record.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/registry.h"
#include "support/ipc_host.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using pyxcfl::FileLockRecord;
using pyxcfl_test::Child;
using pyxcfl_test::IpcHost;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::Pipe;

constexpr u32 kShared = OS_FILELOCK_SHARED;
constexpr u32 kExclusive = OS_FILELOCK_EXCLUSIVE;

// The cast is unchecked, so the handle must be a file lock record; the tests use it to look at
// fields the public calls do not expose.
FileLockRecord* Record(void* handle) { return static_cast<FileLockRecord*>(handle); }

// The buffer takes 32 hex digits and the terminating zero, and keySize tells the call how much
// room there is.
std::string Md5Key(const std::string& text) {
  char key[33];
  u32 keySize = sizeof key;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(text.c_str(), key, &keySize), SUPT_STATUS_SUCCESS);
  return key;
}

// Rebuilds the expected name from the text alone: nothing is resolved or normalised, so the
// argument has to be spelled exactly as it was given to the create call.
std::string LockFileOf(const IpcHost& host, const std::string& path) {
  return host.ipcDir() + "/.pksupflk" + Md5Key(path);
}

// The mask 07777 keeps the setuid, setgid and sticky bits, so a stray one fails a comparison. The
// failure value lies above anything the mask can give and so never looks like a mode. stat follows
// symbolic links, so a link reports its target's bits.
u32 ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

// True when the local mutex of a record is free: nobody of this process holds the path.
bool LocalMutexFree(void* handle) {
  // A timeout of 0 makes this a single try, and a mutex obtained here is given straight back, so
  // the check leaves the record as it was.
  void* local = Record(handle)->pLocalMutex;
  if (OSMutexLock(local, 0) != SUPT_STATUS_SUCCESS) return false;
  OSMutexUnLock(local);
  return true;
}

// What another process gets when it asks for a record lock of type on the whole lock file
// without waiting, with a classic lock or an open-file-description lock.
enum class Probe { kGranted = 0, kBusy = 1, kError = 2 };

// Runs in a child because a process's own classic locks never conflict with each other. The child
// never unlocks: a granted lock ends when it exits, so probes do not disturb later steps.
Probe ProbeFromAnotherProcess(const std::string& lockFile, short type, bool classic) {
  Child child([&] {
    // fcntl grants a write lock only on a descriptor open for writing and a read lock only on one
    // open for reading.
    int fd = open(lockFile.c_str(), type == F_WRLCK ? O_WRONLY : O_RDONLY);
    if (fd < 0) return static_cast<int>(Probe::kError);
    // Zeroed start and length cover the whole file, however long it grows, and description locks
    // require l_pid to be 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, classic ? F_SETLK : F_OFD_SETLK, &lock) == 0) return 0;
    // A conflicting lock may be reported as either EAGAIN or EACCES; any other errno means that
    // the probe itself failed.
    return static_cast<int>(errno == EAGAIN || errno == EACCES ? Probe::kBusy : Probe::kError);
  });
  return static_cast<Probe>(child.Wait());
}

// Neither kind of lock of another process may get past a lock this process holds.
void ExpectExcludedElsewhere(const std::string& lockFile, short type) {
  EXPECT_EQ(ProbeFromAnotherProcess(lockFile, type, true), Probe::kBusy) << "classic lock";
  EXPECT_EQ(ProbeFromAnotherProcess(lockFile, type, false), Probe::kBusy) << "description lock";
}

void ExpectFreeElsewhere(const std::string& lockFile) {
  // One probe is enough here: a write lock conflicts with read and write locks of both kinds, so
  // being granted it means nobody holds any.
  EXPECT_EQ(ProbeFromAnotherProcess(lockFile, F_WRLCK, true), Probe::kGranted);
}

// In a forked child: drops the records inherited from the parent (whose local mutexes may be
// held) and starts with an empty registry, as a process of its own would.
void StartAsAnotherClient() {
  // The detach has to come first, because an attach keeps a registry that already exists and the
  // child would go on with the parent's records. On failure _exit leaves at once, without running
  // the exit handlers copied from the parent.
  OSFileLockSuptDetach();
  if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) _exit(99);
}

// A forked child that takes a path's lock in mode, signals held and holds it until release.
int HoldInChild(const std::string& path, u32 mode, booln wait, const Pipe& held,
                const Pipe& release) {
  // The exit codes name the step that failed: 10 for no handle, 11 for a refused lock, 12 for a
  // release that never came. The held signal is sent only once the lock is owned, so a parent that
  // has seen it can count on the conflict.
  StartAsAnotherClient();
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  if (lock == nullptr) return 10;
  s32 status = SUPTMiscFileLock(lock, mode, wait);
  if (status != SUPT_STATUS_SUCCESS) return 11;
  held.Signal();
  if (!release.Await()) return 12;
  SUPTMiscFileUnLock(lock);
  return 0;
}

// A child that tries to take the lock once and reports the status it got.
s32 TryInAnotherProcess(const std::string& path, u32 mode) {
  // The child does not unlock, since its exit closes the descriptor and so drops the lock. An exit
  // code carries only eight bits: SUPT_STATUS_FAILURE travels as 255 and is turned back below, and
  // other statuses need to be under 255 to arrive unchanged.
  Child child([&] {
    StartAsAnotherClient();
    s32 status = SUPTMiscFileLock(SUPTMiscFileLockCreate(path.c_str()), mode, FALSE);
    return status == SUPT_STATUS_FAILURE ? 255 : static_cast<int>(status);
  });
  int exit = child.Wait();
  return exit == 255 ? SUPT_STATUS_FAILURE : exit;
}

// Neither destroy call frees a registered record: the handle is looked up again afterwards and
// must be the same pointer. The cached pointer follows each create or lookup, so asking for the
// two texts in turn tests both the cache and the tree search behind it.
TEST(FileLockRegistry, OneRecordPerPathText) {
  IpcHost host;
  std::string guarded = host.path() + "/settings.ini";
  void* first = SUPTMiscFileLockCreate(guarded.c_str());
  ASSERT_NE(first, nullptr);
  SUPTMiscFileLockDestroy(first);
  OSFileLockDestroy(first);
  EXPECT_EQ(SUPTMiscFileLockCreate(guarded.c_str()), first);
  EXPECT_EQ(OSFileLockCreate(guarded.c_str()), first);
  EXPECT_EQ(g_pLXFLICached, first);

  // Another text, even for the same file, is another record; the tree finds the first again.
  std::string relative = "./settings.ini";
  void* other = SUPTMiscFileLockCreate(relative.c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(g_pLXFLICached, other);
  EXPECT_EQ(OSFileLockInfoGet(guarded.c_str()), first);
  EXPECT_EQ(g_pLXFLICached, first);

  FileLockRecord* record = Record(first);
  EXPECT_EQ(record->objType, u32{OS_OBJ_FILELOCK});
  EXPECT_EQ(record->pName, LockFileOf(host, guarded));
  EXPECT_STREQ(record->pOrigPath, guarded.c_str());
  EXPECT_NE(record->pOrigPath, guarded.c_str());  // a copy of the caller's text
  EXPECT_NE(record->pLocalMutex, nullptr);
  EXPECT_EQ(record->lockMode, 0u);
  EXPECT_EQ(record->fd, -1);
  EXPECT_EQ(access(record->pName, F_OK), 0) << "the lock file is made with the record";
  EXPECT_EQ(access(guarded.c_str(), F_OK), -1) << "the guarded file is never made";

  EXPECT_EQ(SUPTMiscFileLockCreate(nullptr), nullptr);
  EXPECT_EQ(SUPTMiscFileLockCreate(""), nullptr);
  EXPECT_EQ(OSFileLockCreate(nullptr), nullptr);
  EXPECT_EQ(OSFileLockInfoGet(nullptr), nullptr);
  EXPECT_EQ(OSFileLockInfoCreate(nullptr), nullptr);
  EXPECT_EQ(OSFileLockInfoCreate(""), nullptr);
}

// The digits are written out instead of being computed with Md5Key, which calls the library
// itself. A change in the key would make processes with different builds lock different files for
// the same path, and this test catches it.
TEST(FileLockRegistry, LockFileIsNamedByTheMd5KeyOfThePath) {
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("jobs");
  ASSERT_NE(lock, nullptr);
  std::string lockFile = host.ipcDir() + "/.pksupflk6241EE6331A54BBEA95D2C52D61D6B83";
  EXPECT_EQ(Record(lock)->pName, lockFile);
  EXPECT_EQ(access(lockFile.c_str(), F_OK), 0);
}

TEST(FileLockRegistry, NoHandleWithoutTheAttachSteps) {
  pyxcfl_test::TempDir dir;
  std::string registry = dir.Write("ztreg.cfg", "basekit.vardatapath=" + dir.path() + "\n");
  // These globals are pointed at the text of a local string, so they must be put back before the
  // test returns and the string is gone.
  const char* saved[2] = {p_gZTRegPFNames[0], p_gZTRegPFNames[1]};
  const char* savedPath = p_gZTRegPathFileName;
  p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = registry.c_str();
  ASSERT_EQ(OSSuptAttach(), TRUE);
  ASSERT_EQ(p_gIPCPathName, nullptr);
  EXPECT_EQ(SUPTMiscFileLockCreate("x"), nullptr) << "no IPC directory is known";
  // The refused create must not leave a half-made record behind in the tree.
  EXPECT_EQ(RedBlackTreeIsEmpty(g_pLXFileLockRBTRootNode), 1u);
  OSSuptDetach();
  p_gZTRegPFNames[0] = saved[0];
  p_gZTRegPFNames[1] = saved[1];
  p_gZTRegPathFileName = savedPath;

  IpcHost host;
  OSFileLockSuptDetach();
  EXPECT_EQ(g_pLXFileLockRBTLock, nullptr);
  EXPECT_EQ(SUPTMiscFileLockCreate("x"), nullptr) << "no registry";
  void* loose = OSFileLockInfoCreate("x");  // a record outside any registry still works
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(OSFileLockAcquire(loose, kExclusive, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSFileLockRelease(loose), SUPT_STATUS_SUCCESS);
  // With no registry to own it, the loose record is freed by its creator.
  OSFileLockInfoDestroy(loose);
  OSFileLockSuptDetach();  // nothing to free
}

// Fills the tree with enough records to force rebalancing, then checks that each path still leads
// to its own record, that a repeated attach is harmless and that a detach closes what is still
// locked.
TEST(FileLockRegistry, ManyPathsAndDetachFreesEveryRecord) {
  IpcHost host;
  std::vector<std::string> paths;
  std::vector<void*> handles;
  for (int i = 0; i < 2000; ++i) {
    // 2003 is prime and does not divide 7919, so the 2000 values are all different, yet not in
    // rising order: i = 0, 1, 2, 3 gives 0, 1910, 1817, 1724.
    paths.push_back(host.path() + "/file" + std::to_string(i * 7919 % 2003) + ".ini");
    handles.push_back(SUPTMiscFileLockCreate(paths.back().c_str()));
    ASSERT_NE(handles.back(), nullptr) << paths.back();
  }
  // Sorting a copy brings equal pointers side by side, so adjacent_find would reveal two paths
  // sharing one record. The handles vector itself must keep its order, because it is matched with
  // paths by index below.
  std::vector<void*> sorted = handles;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed makes the order repeatable, and an order unlike that of insertion keeps the
  // cached record from answering most lookups.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (std::size_t i : order) {
    ASSERT_EQ(SUPTMiscFileLockCreate(paths[i].c_str()), handles[i]) << paths[i];
  }

  // A second attach keeps the registry, so that handles given out stay valid.
  void* registryLock = g_pLXFileLockRBTLock;
  EXPECT_EQ(OSFileLockSuptAttach(), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(g_pLXFileLockRBTLock, registryLock);
  EXPECT_EQ(SUPTMiscFileLockCreate(paths[0].c_str()), handles[0]);

  // A lock still held at detach is freed with its record and its lock file closed.
  ASSERT_EQ(SUPTMiscFileLock(handles[5], kExclusive, FALSE), SUPT_STATUS_SUCCESS);
  // Copied now because the detach frees the record and its name. After it, all pointers in handles
  // are dangling and only this string may be used.
  std::string heldLockFile = Record(handles[5])->pName;
  ExpectExcludedElsewhere(heldLockFile, F_RDLCK);
  OSSuptDetach();
  EXPECT_EQ(g_pLXFileLockRBTLock, nullptr);
  EXPECT_EQ(g_pLXFileLockRBTRootNode, nullptr);
  EXPECT_EQ(g_pLXFLICached, nullptr);
  ExpectFreeElsewhere(heldLockFile);

  // Attached afresh, the registry starts empty.
  ASSERT_EQ(OSSuptAttach(), TRUE);
  void* again = SUPTMiscFileLockCreate(paths[0].c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Record(again)->lockMode, 0u);
}

// A handle is told apart by its objType, so a mutex must be refused like null. The calls without a
// result are checked by the test running on, and by the mutex still being intact afterwards.
TEST(FileLock, NullAndWrongKindHandles) {
  IpcHost host;
  // Allocated at the size of a file lock record, so that reading a record's fields through the
  // wrong handle would still stay inside the block.
  OSSyncInfo* mutex = OSSyncInfoAlloc(nullptr, sizeof(FileLockRecord), OS_OBJ_MUTEX);
  ASSERT_NE(mutex, nullptr);
  for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(mutex)}) {
    SCOPED_TRACE(bad == nullptr ? "null" : "mutex");
    EXPECT_EQ(SUPTMiscFileLock(bad, kShared, TRUE), SUPT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(SUPTMiscFileLock(bad, kExclusive, FALSE), SUPT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(OSFileLockAcquire(bad, kShared, 0), SUPT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(OSFileLockRelease(bad), SUPT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(OSFileLockGlobalLockAcquire(bad, kShared, 0), SUPT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(OSFileLockGlobalLockRelease(bad), SUPT_STATUS_INVALID_ARGUMENT);
    SUPTMiscFileUnLock(bad);
    SUPTMiscFileLockDestroy(bad);
    OSFileLockDestroy(bad);
    OSFileLockInfoDestroy(bad);
    OSFileLockCheckFilePerm(bad);
  }
  EXPECT_EQ(mutex->objType, u32{OS_OBJ_MUTEX});  // still there to free
  std::free(mutex);
}

TEST(FileLock, BadModeGives271AndLeavesTheLocalMutexFree) {
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("modes");
  ASSERT_NE(lock, nullptr);
  // The value 0x101 differs from 1 only above the low byte, so a check that cut the mode down to a
  // byte would take it for 1.
  for (u32 mode : {0u, 3u, 4u, 0x101u, 0xFFFFFFFFu}) {
    for (booln wait : {booln{TRUE}, booln{FALSE}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " wait " << wait);
      EXPECT_EQ(SUPTMiscFileLock(lock, mode, wait), SUPT_STATUS_INVALID_ARGUMENT);
      // The mode may be refused before or after the mutex is taken; what counts is that it is free
      // afterwards, or the next caller would wait for nobody.
      EXPECT_TRUE(LocalMutexFree(lock));
      EXPECT_EQ(Record(lock)->fd, -1);
      EXPECT_EQ(Record(lock)->lockMode, 0u);
    }
    EXPECT_EQ(OSFileLockGlobalLockAcquire(lock, mode, 0), SUPT_STATUS_INVALID_ARGUMENT);
  }
  // Any wait value but TRUE tries once.
  ASSERT_EQ(SUPTMiscFileLock(lock, kExclusive, FALSE), SUPT_STATUS_SUCCESS);
  std::thread([&] {
    // Asked from a second thread while the first holds the lock. Were 2 treated as TRUE, this call
    // would never return, since the unlock comes only after the join.
    EXPECT_EQ(SUPTMiscFileLock(lock, kExclusive, 2), SUPT_STATUS_TIMEOUT);
  }).join();
  SUPTMiscFileUnLock(lock);
}

// A lock file descriptor is open only while the lock is held, and the release relies on that
// state: with nothing held it reports success and must not unlock the local mutex a second time.
TEST(FileLock, ReleaseOfAFreeRecordChangesNothing) {
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("twice");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(OSFileLockRelease(lock), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(SUPTMiscFileLock(lock, kShared, TRUE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Record(lock)->lockMode, kShared);
  EXPECT_GE(Record(lock)->fd, 0);
  EXPECT_EQ(OSFileLockRelease(lock), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSFileLockRelease(lock), SUPT_STATUS_SUCCESS);
  SUPTMiscFileUnLock(lock);
  EXPECT_TRUE(LocalMutexFree(lock));
  EXPECT_EQ(Record(lock)->fd, -1);
  // The building block reports a lock file that is not open.
  EXPECT_EQ(OSFileLockGlobalLockRelease(lock), SUPT_STATUS_BAD_PARAMETER);
}

TEST(FileLock, ProcessesShareReadersAndExcludeAWriter) {
  IpcHost host;
  std::string path = host.path() + "/readers.ini";
  // The pipes are made before the forks so that parent and children share them; the one release
  // pipe serves both readers.
  Pipe heldA, heldB, release;
  Child readerA([&] { return HoldInChild(path, kShared, TRUE, heldA, release); });
  ASSERT_TRUE(heldA.Await()) << "first reader ended with " << readerA.Wait(0);
  // This reader does not wait, so it succeeds only if it really shares the lock with the first
  // one, which is still holding it.
  Child readerB([&] { return HoldInChild(path, kShared, FALSE, heldB, release); });
  ASSERT_TRUE(heldB.Await()) << "second reader ended with " << readerB.Wait(0);

  EXPECT_EQ(TryInAnotherProcess(path, kExclusive), SUPT_STATUS_TIMEOUT);
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  ASSERT_NE(lock, nullptr);
  // Here the local mutex is free and is obtained, and the readers' record locks cause the timeout.
  // The acquire then has to undo its first half, which the checks of the mutex and the descriptor
  // confirm.
  EXPECT_EQ(SUPTMiscFileLock(lock, kExclusive, FALSE), SUPT_STATUS_TIMEOUT);
  EXPECT_EQ(OSFileLockAcquire(lock, kExclusive, 20), SUPT_STATUS_TIMEOUT);
  EXPECT_TRUE(LocalMutexFree(lock)) << "a timeout gives the local mutex back";
  EXPECT_EQ(Record(lock)->fd, -1);
  EXPECT_EQ(SUPTMiscFileLock(lock, kShared, FALSE), SUPT_STATUS_SUCCESS) << "a third reader";
  SUPTMiscFileUnLock(lock);

  // Signalled twice because each reader consumes one signal; with a single one the other reader
  // would stay blocked.
  release.Signal();
  release.Signal();
  EXPECT_EQ(readerA.Wait(), 0);
  EXPECT_EQ(readerB.Wait(), 0);
  EXPECT_EQ(TryInAnotherProcess(path, kExclusive), SUPT_STATUS_SUCCESS);
}

TEST(FileLock, WriterExcludesReadersAndWritersOfOtherProcesses) {
  IpcHost host;
  std::string path = host.path() + "/writer.ini";
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  ASSERT_NE(lock, nullptr);
  {
    // The inner scope ends the writer and its pipes before this process takes its turn as the
    // reader.
    Pipe held, release;
    Child writer([&] { return HoldInChild(path, kExclusive, TRUE, held, release); });
    ASSERT_TRUE(held.Await()) << "writer ended with " << writer.Wait(0);
    EXPECT_EQ(SUPTMiscFileLock(lock, kShared, FALSE), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(SUPTMiscFileLock(lock, kExclusive, FALSE), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(OSFileLockAcquire(lock, kShared, 20), SUPT_STATUS_TIMEOUT);
    // Waiting without limit ends when the writer lets go.
    std::thread releaser([&] {
      // The pause gives the main thread time to block in its acquire. If it is slower than that,
      // the lock is simply free when it asks and the test still passes.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      release.Signal();
    });
    EXPECT_EQ(SUPTMiscFileLock(lock, kShared, TRUE), SUPT_STATUS_SUCCESS);
    releaser.join();
    EXPECT_EQ(writer.Wait(), 0);
  }
  // Now this process reads: another may read, nobody may write.
  EXPECT_EQ(TryInAnotherProcess(path, kShared), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TryInAnotherProcess(path, kExclusive), SUPT_STATUS_TIMEOUT);
  SUPTMiscFileUnLock(lock);
  EXPECT_EQ(TryInAnotherProcess(path, kExclusive), SUPT_STATUS_SUCCESS);
}

// The record lock alone would let two readers in, but the local mutex knows no modes, so a second
// thread is refused even when both ask for the shared mode.
TEST(FileLock, ThreadsOfOneProcessExcludeEachOtherEvenWhenShared) {
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("threads");
  ASSERT_NE(lock, nullptr);
  for (u32 mode : {kShared, kExclusive}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    // A promise can be fulfilled only once, so each mode gets a fresh pair.
    std::promise<void> held, release;
    std::thread holder([&] {
      EXPECT_EQ(SUPTMiscFileLock(lock, mode, TRUE), SUPT_STATUS_SUCCESS);
      held.set_value();
      // The wait is bounded so that the holder still unlocks and ends if the release is never
      // given.
      release.get_future().wait_for(std::chrono::milliseconds(kBoundMs));
      SUPTMiscFileUnLock(lock);
    });
    ASSERT_EQ(held.get_future().wait_for(std::chrono::milliseconds(kBoundMs)),
              std::future_status::ready);
    // Both modes are tried against a shared request: with a shared holder no record lock
    // conflicts, so this timeout can come only from the local mutex.
    EXPECT_EQ(SUPTMiscFileLock(lock, kShared, FALSE), SUPT_STATUS_TIMEOUT);
    EXPECT_EQ(OSFileLockAcquire(lock, kShared, 20), SUPT_STATUS_TIMEOUT);
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      release.set_value();
    });
    EXPECT_EQ(SUPTMiscFileLock(lock, kShared, TRUE), SUPT_STATUS_SUCCESS);
    SUPTMiscFileUnLock(lock);
    releaser.join();
    holder.join();
  }
}

// One file to be guarded and the umask in force while its record is made, with the bits the new
// lock file must end up with.
struct PermissionCase {
  const char* what;
  int guardedMode;  // -1: no guarded file
  mode_t umask;
  u32 lockFileMode;
};

// The expected bits are the guarded file's mode & 0666: 01755 gives 0644 and 04660 gives 0660. The
// umask must not cut them, and a missing file gives 0644. An existing file of mode 0000 gives
// 0000, which keeps it apart from a missing one.
TEST(FileLockPermissions, LockFileTakesTheGuardedFilesReadAndWriteBitsAtCreation) {
  IpcHost host;
  const PermissionCase cases[] = {
      {"0640", 0640, 022, 0640},         {"0600 under umask 0", 0600, 0, 0600},
      {"0666 under umask 077", 0666, 077, 0666}, {"exec and sticky bits dropped", 01755, 022, 0644},
      {"setuid dropped", 04660, 022, 0660}, {"no guarded file", -1, 077, 0644},
      {"no guarded file, umask 0777", -1, 0777, 0644}, {"0000", 0, 022, 0000},
  };
  int n = 0;
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new path, since a path seen before would return its existing record and
    // create no lock file.
    std::string guarded = host.path() + "/guarded" + std::to_string(n++);
    if (c.guardedMode >= 0) {
      close(open(guarded.c_str(), O_CREAT | O_WRONLY, 0600));
      // The mode passed to open is cut by the umask and chmod's is not, so the exact bits are set
      // in a second step.
      ASSERT_EQ(chmod(guarded.c_str(), static_cast<mode_t>(c.guardedMode)), 0);
    }
    // The umask belongs to the whole process, so it is changed for this one call only and restored
    // before an assertion can leave the test.
    mode_t saved = umask(c.umask);
    void* lock = SUPTMiscFileLockCreate(guarded.c_str());
    umask(saved);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(ModeOf(LockFileOf(host, guarded)), c.lockFileMode) << std::oct << c.lockFileMode;
  }
  // A lock file that exists is aligned too.
  std::string guarded = host.path() + "/existing";
  close(open(guarded.c_str(), O_CREAT | O_WRONLY, 0600));
  chmod(guarded.c_str(), 0664);
  std::string lockFile = LockFileOf(host, guarded);
  // The lock file is put there before the record exists, as if another process had made it, with
  // bits that differ from the guarded file's 0664.
  close(open(lockFile.c_str(), O_CREAT | O_WRONLY, 0600));
  chmod(lockFile.c_str(), 0600);
  ASSERT_NE(SUPTMiscFileLockCreate(guarded.c_str()), nullptr);
  EXPECT_EQ(ModeOf(lockFile), 0664u);
}

TEST(FileLockPermissions, EachExclusiveReleaseAlignsTheLockFileAgain) {
  IpcHost host;
  std::string guarded = host.path() + "/settings.ini";
  close(open(guarded.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(chmod(guarded.c_str(), 0640), 0);
  void* lock = SUPTMiscFileLockCreate(guarded.c_str());
  ASSERT_NE(lock, nullptr);
  std::string lockFile = LockFileOf(host, guarded);
  EXPECT_EQ(ModeOf(lockFile), 0640u);

  // The bits are spoiled before each acquire, and the second round shows that the alignment is
  // repeated at each exclusive release and not done just once.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(chmod(lockFile.c_str(), 0666), 0);
    ASSERT_EQ(SUPTMiscFileLock(lock, kExclusive, TRUE), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(ModeOf(lockFile), 0666u) << "aligned at release, not while held";
    SUPTMiscFileUnLock(lock);
    EXPECT_EQ(ModeOf(lockFile), 0640u) << "round " << round;
  }
  // A shared release leaves the bits alone.
  ASSERT_EQ(chmod(lockFile.c_str(), 0600), 0);
  ASSERT_EQ(SUPTMiscFileLock(lock, kShared, TRUE), SUPT_STATUS_SUCCESS);
  SUPTMiscFileUnLock(lock);
  EXPECT_EQ(ModeOf(lockFile), 0600u);

  // A writer that replaces the guarded file with one of other bits passes them on.
  ASSERT_EQ(SUPTMiscFileLock(lock, kExclusive, TRUE), SUPT_STATUS_SUCCESS);
  std::string replacement = host.path() + "/settings.tmp";
  close(open(replacement.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(chmod(replacement.c_str(), 0660), 0);
  // The rename puts a different file under the guarded name, so the release has to look the bits
  // up by path again; bits remembered from creation would still give 0640.
  ASSERT_EQ(rename(replacement.c_str(), guarded.c_str()), 0);
  SUPTMiscFileUnLock(lock);
  EXPECT_EQ(ModeOf(lockFile), 0660u);
  // And one that removes it leaves 0644.
  ASSERT_EQ(SUPTMiscFileLock(lock, kExclusive, TRUE), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(unlink(guarded.c_str()), 0);
  SUPTMiscFileUnLock(lock);
  EXPECT_EQ(ModeOf(lockFile), 0644u);
}

// The alignment of a record that holds no descriptor goes through the name, which may have
// been replaced since the record was made: a link there, or a second name of a file elsewhere,
// must not pass the bits on.
TEST(FileLockPermissions, AlignmentByNameChangesNothingPlantedThereLater) {
  IpcHost host;
  pyxcfl_test::TempDir elsewhere;
  // The guarded file has 0600 and the target 0644, so any bits passed on would show up as a change
  // of the target.
  std::string guarded = host.path() + "/settings.ini";
  close(open(guarded.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(chmod(guarded.c_str(), 0600), 0);
  void* lock = SUPTMiscFileLockCreate(guarded.c_str());
  ASSERT_NE(lock, nullptr);
  std::string lockFile = LockFileOf(host, guarded);
  std::string target = elsewhere.Write("target", "x");
  for (bool hardLink : {false, true}) {
    SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    // Removes the real lock file in the first round and the symbolic link in the second, freeing
    // the name for the next link.
    ASSERT_EQ(unlink(lockFile.c_str()), 0);
    ASSERT_EQ(hardLink ? link(target.c_str(), lockFile.c_str())
                       : symlink(target.c_str(), lockFile.c_str()),
              0);
    OSFileLockCheckFilePerm(lock);
    EXPECT_EQ(ModeOf(target), 0644u);
    // An exclusive release aligns through its descriptor, which a link never gives.
    s32 status = SUPTMiscFileLock(lock, kExclusive, FALSE);
    // The symbolic link makes the acquire itself fail. A hard link opens like any regular file, so
    // the lock is granted, and it is the release that must leave the target's 0644 alone.
    EXPECT_EQ(status, hardLink ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE);
    if (status == SUPT_STATUS_SUCCESS) SUPTMiscFileUnLock(lock);
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_TRUE(LocalMutexFree(lock));
  }
}

// The bits a file has, the flags passed and the bits expected back; bit 0 of the flags asks for
// the sticky bit to be kept.
struct GetPermissionsCase {
  mode_t fileMode;
  u8 flags;
  u32 result;
};

// Without the flag the result is mode & 0666, with it mode & 01666: 01755 gives 0644 or 01644.
// Other flag bits change nothing, so 2 acts like 0 and 0xFF like 1. The setuid and setgid bits are
// dropped either way.
TEST(FileLockPermissions, GetFilePermissions) {
  pyxcfl_test::TempDir dir;
  const GetPermissionsCase cases[] = {
      {01755, 0, 0644}, {01755, 1, 01644}, {01755, 0xFF, 01644}, {01755, 2, 0644},
      {04666, 1, 0666}, {02640, 1, 0640},  {0600, 1, 0600},     {0, 0, 0},
  };
  std::string file = dir.Write("file", "");
  for (const GetPermissionsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "mode " << c.fileMode << " flags "
                                    << int{c.flags});
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    // The second argument is the answer for a path that cannot be examined. No case expects 0123,
    // so it would show at once if it were returned for a file that exists.
    EXPECT_EQ(GetFilePermissions(file.c_str(), 0123, c.flags), c.result);
  }
  EXPECT_EQ(GetFilePermissions(dir.File("missing").c_str(), 0123, 0), 0123u);
  EXPECT_EQ(GetFilePermissions(dir.File("missing").c_str(), 0644, 1), 0644u);
  EXPECT_EQ(GetFilePermissions(nullptr, 0600, 0), 0600u);
  // Directories are examined like files.
  ASSERT_EQ(chmod(dir.path().c_str(), 0751), 0);
  EXPECT_EQ(GetFilePermissions(dir.path().c_str(), 0, 0), 0640u);
  chmod(dir.path().c_str(), 0700);
}

// In a child: gives up root for an unprivileged user, for whom file modes count.
bool BecomeNobody() {
  // The order matters: groups and group ids go first, because a process that has given up uid 0
  // may no longer change them. Setting the real, effective and saved ids leaves no way back to
  // root.
  return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
         setresuid(65534, 65534, 65534) == 0 && geteuid() == 65534;
}

TEST(FileLock, LockFileThatMayNotBeOpenedGives270) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  IpcHost host;
  ASSERT_EQ(chmod(host.path().c_str(), 0755), 0);  // the other user must reach the IPC directory
  std::string secret = host.path() + "/secret.ini";
  close(open(secret.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  std::string missing = host.path() + "/missing.ini";  // its lock file gets 0644
  // Both records are made while still root, so the lock files belong to root: the first with 0600,
  // closed to the other user, the second with 0644, readable only.
  void* secretLock = SUPTMiscFileLockCreate(secret.c_str());
  void* readOnlyLock = SUPTMiscFileLockCreate(missing.c_str());
  ASSERT_TRUE(secretLock != nullptr && readOnlyLock != nullptr);

  // The child goes on with the inherited records instead of making its own, and nothing is locked
  // at the fork. Code 77 stands for a failed switch of user, which the parent turns into a skip;
  // the other codes name the failing check.
  Child child([&] {
    if (!BecomeNobody()) return 77;
    for (u32 mode : {kShared, kExclusive}) {
      if (SUPTMiscFileLock(secretLock, mode, FALSE) != SUPT_STATUS_ACCESS_DENIED) return 10;
      if (!LocalMutexFree(secretLock) || Record(secretLock)->fd != -1) return 11;
    }
    // Waiting cannot help when the file may not be opened, so the waiting form has to return the
    // same status at once.
    if (SUPTMiscFileLock(secretLock, kExclusive, TRUE) != SUPT_STATUS_ACCESS_DENIED) return 12;
    // Readable only: the caller may fall back to the shared mode.
    if (SUPTMiscFileLock(readOnlyLock, kExclusive, FALSE) != SUPT_STATUS_ACCESS_DENIED) return 13;
    if (SUPTMiscFileLock(readOnlyLock, kShared, FALSE) != SUPT_STATUS_SUCCESS) return 14;
    SUPTMiscFileUnLock(readOnlyLock);
    return LocalMutexFree(readOnlyLock) ? 0 : 15;
  });
  int result = child.Wait();
  if (result == 77) GTEST_SKIP() << "cannot switch to uid 65534 here";
  EXPECT_EQ(result, 0);
}

TEST(FileLock, MissingIpcDirectoryFailsEveryAcquire) {
  IpcHost host;
  ASSERT_TRUE(host.Reattach("basekit.vardatapath=" + host.path() + "/gone\n"));
  void* lock = SUPTMiscFileLockCreate("orphan");
  ASSERT_NE(lock, nullptr) << "the record is made without its lock file";
  for (u32 mode : {kShared, kExclusive}) {
    // The lock file cannot be opened, which is a failure and not a conflict, so even the waiting
    // form must return instead of trying for ever.
    EXPECT_EQ(SUPTMiscFileLock(lock, mode, TRUE), SUPT_STATUS_FAILURE);
    EXPECT_EQ(SUPTMiscFileLock(lock, mode, FALSE), SUPT_STATUS_FAILURE);
    EXPECT_TRUE(LocalMutexFree(lock));
  }
  EXPECT_EQ(access((host.path() + "/gone").c_str(), F_OK), -1) << "the library makes no directory";

  // An IPC directory too long for a lock-file name gives no handle at all.
  ASSERT_TRUE(host.Reattach("basekit.vardatapath=/" + std::string(208, 'd') + "\n"));
  // The name adds 42 characters to the directory: 10 for "/.pksupflk" and 32 for the key. A path
  // that does not fit must be refused, because a shortened one could stand for several paths.
  EXPECT_EQ(SUPTMiscFileLockCreate("too long"), nullptr);
}

// The record lock is an open-file-description lock: it belongs to the descriptor the acquire
// opened, not to the process.

TEST(FileLockDescriptionLocks, ThreadsHoldingDifferentPathsDoNotInterfere) {
  // Each path has its own local mutex and its own descriptor, so two threads can hold their locks
  // at once, and releasing one must leave the other in force.
  IpcHost host;
  void* first = SUPTMiscFileLockCreate("first");
  void* second = SUPTMiscFileLockCreate("second");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  std::string firstFile = Record(first)->pName, secondFile = Record(second)->pName;
  std::promise<void> secondHeld, firstReleased, secondRelease;
  std::thread other([&] {
    EXPECT_EQ(SUPTMiscFileLock(second, kExclusive, FALSE), SUPT_STATUS_SUCCESS);
    secondHeld.set_value();
    secondRelease.get_future().wait_for(std::chrono::milliseconds(kBoundMs));
    SUPTMiscFileUnLock(second);
  });
  ASSERT_EQ(SUPTMiscFileLock(first, kExclusive, FALSE), SUPT_STATUS_SUCCESS);
  // Waits until both locks are held together; otherwise the probe of the second file could run
  // before its lock exists.
  ASSERT_EQ(secondHeld.get_future().wait_for(std::chrono::milliseconds(kBoundMs)),
            std::future_status::ready);
  ExpectExcludedElsewhere(firstFile, F_RDLCK);
  ExpectExcludedElsewhere(secondFile, F_RDLCK);
  SUPTMiscFileUnLock(first);
  ExpectFreeElsewhere(firstFile);
  ExpectExcludedElsewhere(secondFile, F_RDLCK);
  secondRelease.set_value();
  other.join();
  ExpectFreeElsewhere(secondFile);
}

TEST(FileLockDescriptionLocks, ConflictWithClassicLocksOfOtherProcesses) {
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("classic");
  ASSERT_NE(lock, nullptr);
  std::string lockFile = Record(lock)->pName;

  ASSERT_EQ(SUPTMiscFileLock(lock, kExclusive, FALSE), SUPT_STATUS_SUCCESS);
  ExpectExcludedElsewhere(lockFile, F_RDLCK);
  SUPTMiscFileUnLock(lock);
  ASSERT_EQ(SUPTMiscFileLock(lock, kShared, FALSE), SUPT_STATUS_SUCCESS);
  // Classic and description locks follow the same sharing rules with each other, so a reader of
  // either kind gets in beside a shared holder and a writer does not.
  EXPECT_EQ(ProbeFromAnotherProcess(lockFile, F_RDLCK, true), Probe::kGranted);
  ExpectExcludedElsewhere(lockFile, F_WRLCK);
  SUPTMiscFileUnLock(lock);

  // The other way round: a classic lock of another process holds this one off.
  for (short type : {short{F_RDLCK}, short{F_WRLCK}}) {
    SCOPED_TRACE(type == F_RDLCK ? "classic read lock" : "classic write lock");
    Pipe held, release;
    Child holder([&] {
      // The descriptor stays open on purpose: a classic lock lasts until its process closes the
      // file or exits, here after the release signal.
      int fd = open(lockFile.c_str(), type == F_WRLCK ? O_WRONLY : O_RDONLY);
      struct flock classic = {};
      classic.l_type = type;
      classic.l_whence = SEEK_SET;
      if (fd < 0 || fcntl(fd, F_SETLK, &classic) != 0) return 10;
      held.Signal();
      return release.Await() ? 0 : 11;
    });
    ASSERT_TRUE(held.Await()) << "holder ended with " << holder.Wait(0);
    EXPECT_EQ(SUPTMiscFileLock(lock, kExclusive, FALSE), SUPT_STATUS_TIMEOUT);
    s32 shared = SUPTMiscFileLock(lock, kShared, FALSE);
    // A classic read lock leaves room for another reader, while a write lock refuses both modes.
    EXPECT_EQ(shared, type == F_RDLCK ? SUPT_STATUS_SUCCESS : SUPT_STATUS_TIMEOUT);
    if (shared == SUPT_STATUS_SUCCESS) SUPTMiscFileUnLock(lock);
    release.Signal();
    EXPECT_EQ(holder.Wait(), 0);
  }
}

TEST(FileLockDescriptionLocks, OtherDescriptorsOfTheLockFileLeaveTheLockInPlace) {
  // The steps below hold for description locks only, as a process using classic locks would lose
  // its own at the first close.
  REQUIRE_DESCRIPTION_LOCKS();
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("descriptors");
  ASSERT_NE(lock, nullptr);
  std::string lockFile = Record(lock)->pName;
  ASSERT_EQ(SUPTMiscFileLock(lock, kExclusive, FALSE), SUPT_STATUS_SUCCESS);
  // Under classic locks, closing any descriptor of the file would drop the process's lock.
  close(open(lockFile.c_str(), O_RDONLY));
  void* loose = OSFileLockInfoCreate("descriptors");  // a second record of the same lock file
  ASSERT_NE(loose, nullptr);
  // The two records have separate local mutexes and belong to the same process, so only the lock
  // tied to the first record's descriptor can refuse this one.
  EXPECT_EQ(OSFileLockAcquire(loose, kShared, 0), SUPT_STATUS_TIMEOUT);
  OSFileLockInfoDestroy(loose);
  ExpectExcludedElsewhere(lockFile, F_RDLCK);
  SUPTMiscFileUnLock(lock);
  ExpectFreeElsewhere(lockFile);
}

// A forked child's descriptor refers to the same open file description as the parent's. An
// explicit unlock through it would free the parent's lock too, while closing it leaves the lock
// until the last copy is closed. The release must therefore only close.
TEST(FileLockDescriptionLocks, ForkedChildCannotDropTheParentsLock) {
  IpcHost host;
  void* lock = SUPTMiscFileLockCreate("inherited");
  ASSERT_NE(lock, nullptr);
  std::string lockFile = Record(lock)->pName;
  for (u32 mode : {kExclusive, kShared}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    ASSERT_EQ(SUPTMiscFileLock(lock, mode, FALSE), SUPT_STATUS_SUCCESS);
    Child child([&] {
      // The child inherited the held record: its release gives back only its own copies.
      SUPTMiscFileUnLock(lock);
      if (Record(lock)->fd != -1 || Record(lock)->lockMode != 0) return 10;
      if (!LocalMutexFree(lock)) return 11;
      // Its own lock now conflicts with the parent's like any other process's.
      s32 exclusive = SUPTMiscFileLock(lock, kExclusive, FALSE);
      // The exclusive mode is asked for in both rounds because it conflicts with the parent's lock
      // whether that one is exclusive or shared.
      return exclusive == SUPT_STATUS_TIMEOUT ? 0 : 12;
    });
    EXPECT_EQ(child.Wait(), 0);
    // The building block is called directly in a second child, since it is the part that gives up
    // the descriptor and must not unlock the shared description either.
    Child blocks([&] { return OSFileLockGlobalLockRelease(lock) == SUPT_STATUS_SUCCESS ? 0 : 20; });
    EXPECT_EQ(blocks.Wait(), 0);
    // A write probe fits both rounds: a read probe would be granted beside the parent's shared
    // lock and prove nothing.
    ExpectExcludedElsewhere(lockFile, F_WRLCK);
    EXPECT_EQ(Record(lock)->lockMode, mode);
    SUPTMiscFileUnLock(lock);
    ExpectFreeElsewhere(lockFile);
  }
}

}  // namespace

// Threads: the start function and its argument, the stack size and detach state the thread
// really has, the export context, joins, detached starts, kills and failed starts.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"
#include "support/process.h"

namespace {

// ThreadSanitizer raises every new thread's stack to its thread-local storage plus 128 KiB.
#if defined(__SANITIZE_THREAD__)
#define EXPECT_SUITE_STACK_SIZE(size) EXPECT_GE(size, std::size_t{131072})
#else
#define EXPECT_SUITE_STACK_SIZE(size) EXPECT_EQ(size, std::size_t{131072})
#endif

// What a started thread saw of itself; the thread fills it and then signals done.
struct ThreadView {
  std::atomic<bool> done{false};
  u32 id = 0;
  std::size_t stackSize = 0;
  int detachState = -1;
  OSExportContext context = 0xDEADBEEF;
  pyxcfl_test::Pipe finished;
};

u32 LookAtSelf(OSThreadArg arg) {
  auto* view = reinterpret_cast<ThreadView*>(arg);
  view->id = OSThreadGetID();
  OSGetExportContext(&view->context);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &view->stackSize);
    pthread_attr_getdetachstate(&attr, &view->detachState);
    pthread_attr_destroy(&attr);
  }
  // The join must wait for this.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  view->done = true;
  view->finished.Signal();  // the last touch of view: the test may end now
  return 7;
}

TEST(Threads, JoinableThreadRunsWithItsArgumentStackAndContext) {
  ThreadView view;
  OSThreadHandle* thread = OSThreadStart(LookAtSelf, reinterpret_cast<OSThreadArg>(&view));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->pfnStart, &LookAtSelf);
  EXPECT_EQ(thread->pArg, reinterpret_cast<OSThreadArg>(&view));
  ASSERT_NE(thread->pExportContext, nullptr);
  EXPECT_EQ(*thread->pExportContext, 0u) << "the creator's context, captured";
  const u32 handleId = static_cast<u32>(thread->threadID);
  EXPECT_EQ(OSThreadStop(thread), SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(view.done) << "OSThreadStop returned before the thread ended";
  EXPECT_EQ(view.id, handleId);
  EXPECT_NE(view.id, OSThreadGetID());
  EXPECT_SUITE_STACK_SIZE(view.stackSize);
  EXPECT_EQ(view.detachState, PTHREAD_CREATE_JOINABLE);
  EXPECT_EQ(view.context, 0u);
}

TEST(Threads, ReleasedThreadRunsDetached) {
  ThreadView view;
  ASSERT_EQ(OSThreadStartAndRelease(LookAtSelf, reinterpret_cast<OSThreadArg>(&view)),
            SUPT_STATUS_SUCCESS);
  ASSERT_TRUE(view.finished.Await()) << "the detached thread did not run";
  EXPECT_SUITE_STACK_SIZE(view.stackSize);
  EXPECT_EQ(view.detachState, PTHREAD_CREATE_DETACHED);
  EXPECT_NE(view.id, OSThreadGetID());
}

TEST(Threads, NullFunctionsAndHandles) {
  EXPECT_EQ(OSThreadStart(nullptr, 1), nullptr);
  EXPECT_EQ(OSThreadStartAndRelease(nullptr, 1), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSThreadStop(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSThreadKill(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

TEST(Threads, IdAndYield) {
  EXPECT_EQ(OSThreadGetID(), static_cast<u32>(pthread_self()));
  EXPECT_EQ(OSThreadYield(), 0);
}

// A thread that tries to stop itself, then waits to be stopped by its creator.
struct SelfStop {
  std::atomic<OSThreadHandle*> handle{nullptr};
  std::atomic<s32> status{1};
};

u32 StopSelf(OSThreadArg arg) {
  auto* self = reinterpret_cast<SelfStop*>(arg);
  for (int i = 0; i < pyxcfl_test::kBoundMs && self->handle == nullptr; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (self->handle != nullptr) self->status = OSThreadStop(self->handle);
  return 0;
}

TEST(Threads, ThreadCannotStopItselfAndItsHandleStaysValid) {
  SelfStop self;
  OSThreadHandle* thread = OSThreadStart(StopSelf, reinterpret_cast<OSThreadArg>(&self));
  ASSERT_NE(thread, nullptr);
  self.handle = thread;
  EXPECT_EQ(OSThreadStop(thread), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(self.status, SUPT_STATUS_FAILURE);
}

u32 SleepLong(OSThreadArg) {
  std::this_thread::sleep_for(std::chrono::milliseconds(pyxcfl_test::kBoundMs));
  return 0;
}

// Forks a child that runs body; the child's end as waitpid reports it, or -1 after the bound.
int ChildWaitStatus(int (*body)()) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  for (int waited = 0; pid > 0 && waited < pyxcfl_test::kBoundMs; ++waited) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

TEST(Threads, KillEndsTheWholeProcess) {
  int status = ChildWaitStatus([] {
    OSThreadHandle* thread = OSThreadStart(SleepLong, 0);
    if (thread == nullptr) return 2;
    OSThreadKill(thread);
    // The signal may need a moment to reach the process; it must not get past this.
    std::this_thread::sleep_for(std::chrono::milliseconds(pyxcfl_test::kBoundMs / 2));
    return 0;
  });
  ASSERT_NE(status, -1) << "the child did not end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// The address space this process has mapped, in bytes.
rlim_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    unsigned long kib = 0;
    if (std::sscanf(line.c_str(), "VmSize: %lu kB", &kib) == 1) return rlim_t{kib} * 1024;
  }
  return 0;
}

u32 DoNothing(OSThreadArg) { return 0; }

void* BlockOnPipe(void* fd) {
  char byte;
  (void)!read(*static_cast<int*>(fd), &byte, 1);
  return nullptr;
}

// Starts threads that block until no more can be made, so that neither the address space nor
// the C library's cache of old stacks has room for another 128 KiB stack.
bool ExhaustThreadStacks(int* blockFd) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 131072);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  bool exhausted = false;
  for (int i = 0; i < 4096 && !exhausted; ++i) {
    pthread_t id;
    exhausted = pthread_create(&id, &attr, BlockOnPipe, blockFd) != 0;
  }
  pthread_attr_destroy(&attr);
  return exhausted;
}

TEST(Threads, StartsThatFailLeaveNothingAllocated) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs address space of its own for every thread";
#endif
  pyxcfl_test::Child child([] {
    int fds[2];
    if (pipe(fds) != 0) return 10;
    rlim_t mapped = MappedBytes();
    if (mapped == 0) return 10;
    struct rlimit limit = {mapped + 4 * 1024 * 1024, mapped + 4 * 1024 * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    if (!ExhaustThreadStacks(&fds[0])) return 12;
    // Many failures, so that what each leaks would outgrow the allocator's per-thread caches,
    // which count as used.
    struct mallinfo2 before = mallinfo2();
    for (int i = 0; i < 1000; ++i) {
      if (OSThreadStart(DoNothing, 0) != nullptr) return 13;
      if (OSThreadStartAndRelease(DoNothing, 0) != SUPT_STATUS_FAILURE) return 14;
    }
    struct mallinfo2 after = mallinfo2();
    return after.uordblks < before.uordblks + 1000 ? 0 : 15;
  });
  int status = child.Wait();
  EXPECT_EQ(status, 0) << "child status " << status
                       << " (13, 14: a start did not fail; 15: it left memory allocated)";
}

}  // namespace

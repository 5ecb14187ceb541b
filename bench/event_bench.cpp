// Events and shared memory: a set and a wait of an event against the same semaphore operations
// written by hand, and a create and free of a shared-memory object (key lookup included) against
// the bare segment and semaphore calls. System V objects are made only inside the test sandbox,
// in an IPC namespace of the run's own; anywhere else these benchmarks skip.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "bench_host.h"
#include "pyxcfl/event.h"
#include "pyxcfl/sharedmem.h"

namespace {

constexpr u32 kRights = 0xFFFFFFFFu;
constexpr u32 kSegmentSize = 4096;

bool InPrivateIpc() {
  static const bool ready = [] {
    char host[64] = {};
    return std::getenv("PYXCFL_SANDBOX") != nullptr && gethostname(host, sizeof host - 1) == 0 &&
           std::strcmp(host, "pyxcfl-sandbox") == 0 && unshare(CLONE_NEWIPC) == 0;
  }();
  return ready;
}

bool Ready(benchmark::State& state) {
  if (InPrivateIpc() && pyxcfl_bench::Host().attached()) return true;
  state.SkipWithError("System V objects only inside tests/sandbox/run-in-sandbox.sh");
  return false;
}

void EventSetWait(benchmark::State& state, booln manualReset) {
  if (!Ready(state)) return;
  void* event = OSEventCreate("bench.event", manualReset, FALSE, kRights);
  if (event == nullptr) {
    state.SkipWithError("no event");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(OSEventSet(event));
    benchmark::DoNotOptimize(OSEventWait(event, 0));
    if (manualReset == TRUE) benchmark::DoNotOptimize(OSEventReset(event));
  }
  OSEventDestroy(event);
}

void BM_AutoResetEventSetWait_Library(benchmark::State& state) { EventSetWait(state, FALSE); }
BENCHMARK(BM_AutoResetEventSetWait_Library);

void BM_ManualResetEventSetWaitReset_Library(benchmark::State& state) { EventSetWait(state, TRUE); }
BENCHMARK(BM_ManualResetEventSetWaitReset_Library);

union SemaphoreArg {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

int SetValue(int semID, int value) {
  SemaphoreArg arg;
  arg.val = value;
  return semctl(semID, 0, SETVAL, arg);
}

// What an auto-reset set and wait come to: a release, a take that does not wait, a reset.
void BM_AutoResetEventSetWait_Posix(benchmark::State& state) {
  if (!Ready(state)) return;
  const int semID = semget(IPC_PRIVATE, 1, 0600);
  for (auto _ : state) {
    struct sembuf give = {0, 1, IPC_NOWAIT};
    struct sembuf take = {0, -1, IPC_NOWAIT};
    benchmark::DoNotOptimize(semop(semID, &give, 1));
    benchmark::DoNotOptimize(semop(semID, &take, 1));
    benchmark::DoNotOptimize(SetValue(semID, 0));
  }
  semctl(semID, 0, IPC_RMID);
}
BENCHMARK(BM_AutoResetEventSetWait_Posix);

void BM_SharedMemCreateFree_Library(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    void* segment = OSSharedMemCreate("bench.segment", kSegmentSize, kRights);
    benchmark::DoNotOptimize(segment);
    OSSharedMemFree(segment);
  }
}
BENCHMARK(BM_SharedMemCreateFree_Library);

// The same objects by hand under a fixed key: owner semaphore made and taken with undo, segment
// made and attached, then all of it undone.
void BM_SharedMemCreateFree_Posix(benchmark::State& state) {
  if (!Ready(state)) return;
  constexpr key_t kKey = 0x5eed;
  for (auto _ : state) {
    const int semID = semget(kKey, 1, 0600 | IPC_CREAT | IPC_EXCL);
    SetValue(semID, 1);
    struct sembuf take = {0, -1, SEM_UNDO | IPC_NOWAIT};
    semop(semID, &take, 1);
    const int shmID = shmget(kKey, kSegmentSize, 0664 | IPC_CREAT | IPC_EXCL);
    void* address = shmat(shmID, nullptr, 0);
    benchmark::DoNotOptimize(address);
    shmdt(address);
    shmctl(shmID, IPC_RMID, nullptr);
    semctl(semID, 0, IPC_RMID);
  }
}
BENCHMARK(BM_SharedMemCreateFree_Posix);

}  // namespace

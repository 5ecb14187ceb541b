// An uncontended semaphore: OSSemaphoreAcquireWait and OSSemaphoreRelease of one unit against the
// raw semop pair on a set of the same kind. The library adds its handle checks and, for the
// release, the count read that tells the previous count and guards the 32767 limit.
//
// The benchmarks make System V sets, so the run moves into an IPC namespace of its own first
// (once, needs root) and leaves nothing on the host; without root both skip.
//
// Run: pyxcfl_bench --benchmark_filter=Semaphore --benchmark_repetitions=20
//      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "bench_host.h"
#include "pyxcfl/semaphore.h"

namespace {

using pyxcfl_bench::Host;

// The process's IPC namespace of its own; errno's text when it cannot be had.
const std::string& PrivateIpcNamespace() {
  static const std::string why = [] {
    if (unshare(CLONE_NEWIPC) != 0) return std::string("unshare: ") + std::strerror(errno);
    return std::string();
  }();
  return why;
}

bool SkipWithoutPrivateIpc(benchmark::State& state) {
  if (PrivateIpcNamespace().empty()) return false;
  state.SkipWithError(("no private IPC namespace (needs root), so no set is made: " +
                       PrivateIpcNamespace()).c_str());
  return true;
}

void BM_SemaphoreAcquireRelease_Library(benchmark::State& state) {
  if (SkipWithoutPrivateIpc(state)) return;
  void* semaphore = Host().attached() ? OSSemaphoreCreate("bench", 1, 0xFFFFFFFFu) : nullptr;
  if (semaphore == nullptr) {
    state.SkipWithError("no semaphore");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(OSSemaphoreAcquireWait(semaphore, OS_WAIT_FOREVER));
    benchmark::DoNotOptimize(OSSemaphoreRelease(semaphore, 1, nullptr));
  }
  OSSemaphoreDestroy(semaphore);
}
BENCHMARK(BM_SemaphoreAcquireRelease_Library);

void BM_SemaphoreAcquireRelease_Semop(benchmark::State& state) {
  if (SkipWithoutPrivateIpc(state)) return;
  const int semID = semget(IPC_PRIVATE, 1, 0664 | IPC_CREAT);
  struct sembuf release = {0, 1, IPC_NOWAIT};
  if (semID < 0 || semop(semID, &release, 1) != 0) {
    state.SkipWithError("no set");
    return;
  }
  struct sembuf acquire = {0, -1, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(semop(semID, &acquire, 1));
    benchmark::DoNotOptimize(semop(semID, &release, 1));
  }
  semctl(semID, 0, IPC_RMID);
}
BENCHMARK(BM_SemaphoreAcquireRelease_Semop);

}  // namespace

// Uncontended lock and unlock: a named mutex against the same pair of locks written by hand (a
// thread mutex and a whole-file description lock), and a process-local mutex against a bare
// pthread mutex.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <string>

#include "bench_host.h"
#include "pyxcfl/mutex.h"

namespace {

// The named mutex's lock file lies in the run's private IPC directory.
const std::string& IpcDirectory() { return pyxcfl_bench::Host().ipcDir(); }

void BM_NamedMutexLockUnlock_Library(benchmark::State& state) {
  IpcDirectory();
  void* mutex = OSMutexCreate("bench.named", 0xFFFFFFFFu);
  if (mutex == nullptr) {
    state.SkipWithError("no named mutex");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(OSMutexLock(mutex, 0));
    benchmark::DoNotOptimize(OSMutexUnLock(mutex));
  }
  OSMutexDestroy(mutex);
}
BENCHMARK(BM_NamedMutexLockUnlock_Library);

int SetWholeFileLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock);
}

void BM_NamedMutexLockUnlock_Posix(benchmark::State& state) {
  std::string path = IpcDirectory() + "/.bench-by-hand";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pthread_mutex_trylock(&mutex));
    benchmark::DoNotOptimize(SetWholeFileLock(fd, F_WRLCK));
    benchmark::DoNotOptimize(SetWholeFileLock(fd, F_UNLCK));
    benchmark::DoNotOptimize(pthread_mutex_unlock(&mutex));
  }
  close(fd);
}
BENCHMARK(BM_NamedMutexLockUnlock_Posix);

void BM_LocalMutexLockUnlock_Library(benchmark::State& state) {
  void* mutex = CreateLocalMutex();
  for (auto _ : state) {
    benchmark::DoNotOptimize(WaitForLocalMutex(mutex, 0));
    benchmark::DoNotOptimize(ReleaseLocalMutex(mutex));
  }
  DestroyLocalMutex(mutex);
}
BENCHMARK(BM_LocalMutexLockUnlock_Library);

void BM_LocalMutexLockUnlock_Pthread(benchmark::State& state) {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pthread_mutex_trylock(&mutex));
    benchmark::DoNotOptimize(pthread_mutex_unlock(&mutex));
  }
}
BENCHMARK(BM_LocalMutexLockUnlock_Pthread);

}  // namespace

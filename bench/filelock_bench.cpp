// Uncontended file locks: SUPTMiscFileLock and SUPTMiscFileUnLock of one path against the same
// work written by hand on a file in the same directory (open, whole-file description lock,
// unlock, close). The library adds its local mutex and, after an exclusive lock, the two stats
// that align the lock file's permissions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench_host.h"
#include "pyxcfl/filelock.h"

namespace {

using pyxcfl_bench::Host;

void LibraryLockUnlock(benchmark::State& state, u32 mode) {
  void* lock = Host().attached() ? SUPTMiscFileLockCreate(Host().guarded().c_str()) : nullptr;
  if (lock == nullptr) {
    state.SkipWithError("no file lock");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(SUPTMiscFileLock(lock, mode, TRUE));
    SUPTMiscFileUnLock(lock);
  }
}

int SetWholeFileLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLKW, &lock);
}

void HandWrittenLockUnlock(benchmark::State& state, bool exclusive) {
  std::string path = Host().ipcDir() + "/.bench-by-hand";
  close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  for (auto _ : state) {
    int fd = open(path.c_str(), (exclusive ? O_WRONLY : O_RDONLY) | O_CREAT | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(SetWholeFileLock(fd, exclusive ? F_WRLCK : F_RDLCK));
    benchmark::DoNotOptimize(SetWholeFileLock(fd, F_UNLCK));
    close(fd);
  }
}

void BM_FileLockShared_Library(benchmark::State& state) {
  LibraryLockUnlock(state, OS_FILELOCK_SHARED);
}
BENCHMARK(BM_FileLockShared_Library);

void BM_FileLockShared_Posix(benchmark::State& state) { HandWrittenLockUnlock(state, false); }
BENCHMARK(BM_FileLockShared_Posix);

void BM_FileLockExclusive_Library(benchmark::State& state) {
  LibraryLockUnlock(state, OS_FILELOCK_EXCLUSIVE);
}
BENCHMARK(BM_FileLockExclusive_Library);

void BM_FileLockExclusive_Posix(benchmark::State& state) { HandWrittenLockUnlock(state, true); }
BENCHMARK(BM_FileLockExclusive_Posix);

}  // namespace

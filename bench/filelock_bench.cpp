// Uncontended file locks: SUPTMiscFileLock and SUPTMiscFileUnLock of one path against the same
// work written by hand on a file in the same directory (open, whole-file description lock,
// unlock, close). The library adds its local mutex and, at an exclusive release, the look at
// the guarded file's bits (stat of its path) and at the lock file's (fstat) that keep the two
// alike. The _PosixWithBitsCheck benchmark is that least an exclusive release can do, written
// by hand: what remains between it and the library is the library's own overhead.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// The guarded file's read and write bits given to the lock file when they differ.
void AlignBits(int fd, const char* guarded) {
  struct stat guardedStat, lockStat;
  mode_t want = stat(guarded, &guardedStat) == 0 ? guardedStat.st_mode & 0666 : 0644;
  mode_t have = fstat(fd, &lockStat) == 0 ? lockStat.st_mode & 0666 : 0644;
  if (have != want) fchmod(fd, want);
}

void HandWrittenLockUnlock(benchmark::State& state, bool exclusive, bool alignBits = false) {
  std::string path = Host().ipcDir() + "/.bench-by-hand";
  close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  const char* guarded = Host().guarded().c_str();
  for (auto _ : state) {
    int fd = open(path.c_str(), (exclusive ? O_WRONLY : O_RDONLY) | O_CREAT | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(SetWholeFileLock(fd, exclusive ? F_WRLCK : F_RDLCK));
    if (alignBits) AlignBits(fd, guarded);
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

void BM_FileLockExclusive_PosixWithBitsCheck(benchmark::State& state) {
  HandWrittenLockUnlock(state, true, true);
}
BENCHMARK(BM_FileLockExclusive_PosixWithBitsCheck);

}  // namespace

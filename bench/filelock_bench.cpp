// Uncontended file locks: SUPTMiscFileLock and SUPTMiscFileUnLock of one path against the same
// work written by hand on a file in the same directory (open, whole-file description lock,
// unlock, close). The library adds its local mutex and, after an exclusive lock, the two stats
// that align the lock file's permissions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"

namespace {

// A private host attached once for the whole run (OSSuptAttach, OSSyncInfoAttach) and removed
// at exit.
class BenchHost {
 public:
  BenchHost() {
    char dir[] = "/tmp/pyxcfl-filelock-bench.XXXXXX";
    base_ = mkdtemp(dir);
    registry_ = base_ + "/ztreg.cfg";
    std::string var = base_ + "/var";
    ipcDir_ = var + "/.ipc";
    mkdir(var.c_str(), 0755);
    mkdir(ipcDir_.c_str(), 0755);
    FILE* out = std::fopen(registry_.c_str(), "w");
    std::fprintf(out, "basekit.vardatapath=%s\n", var.c_str());
    std::fclose(out);
    guarded_ = base_ + "/guarded.ini";
    std::fclose(std::fopen(guarded_.c_str(), "w"));
    p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = registry_.c_str();
    attached_ = OSSuptAttach() == TRUE && OSSyncInfoAttach() == TRUE;
  }
  ~BenchHost() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  bool attached() const { return attached_; }
  const std::string& ipcDir() const { return ipcDir_; }
  const std::string& guarded() const { return guarded_; }

 private:
  std::string base_, registry_, ipcDir_, guarded_;
  bool attached_ = false;
};

const BenchHost& Host() {
  static const BenchHost host;
  return host;
}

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

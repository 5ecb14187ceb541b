// What every append to an event log pays before it writes: the file's maximum size from the
// size table (with 1 and 1,000 files recorded), and the size check, which looks at a log with
// room without taking its lock; the same check with the lock taken and released is its peer.
// Last, one backup of a small log, lock and rename included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench_host.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/logfiles.h"

namespace {

using pyxcfl_bench::Host;

void WriteSmallLog(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    benchmark::DoNotOptimize(write(fd, "event\n", 6));
    close(fd);
  }
}

void BM_LogMaxSize(benchmark::State& state) {
  if (OSFileLogMaxSizeRBTAttach() != TRUE) {
    state.SkipWithError("no size table");
    return;
  }
  const auto files = state.range(0);
  for (int64_t i = 0; i < files; ++i) {
    std::string path = "/var/log/suite/" + std::to_string(i) + "/pksys32.log";
    SetSMLogMaxSize(path.c_str(), gSMLogMaxSizeMax, TRUE);
  }
  const std::string wanted = "/var/log/suite/" + std::to_string(files / 2) + "/pksys32.log";
  for (auto _ : state) {
    u32 size = 0;
    benchmark::DoNotOptimize(GetSMLogMaxSize(wanted.c_str(), &size));
    benchmark::DoNotOptimize(size);
  }
  OSFileLogMaxSizeRBTDetach();
}
BENCHMARK(BM_LogMaxSize)->Arg(1)->Arg(1000);

void BM_SizeCheckWithRoom_Library(benchmark::State& state) {
  const std::string log = Host().File("room.log");
  WriteSmallLog(log);
  for (auto _ : state) {
    booln backedUp = FALSE;
    CheckBackupLogFile(log.c_str(), 1048576, 2214, &backedUp);
    benchmark::DoNotOptimize(backedUp);
  }
}
BENCHMARK(BM_SizeCheckWithRoom_Library);

void BM_SizeCheckWithRoom_UnderLock(benchmark::State& state) {
  const std::string log = Host().File("room-locked.log");
  WriteSmallLog(log);
  void* lock = Host().attached() ? SUPTMiscFileLockCreate(log.c_str()) : nullptr;
  if (lock == nullptr) {
    state.SkipWithError("no file lock");
    return;
  }
  for (auto _ : state) {
    SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE);
    booln backedUp = FALSE;
    CheckBackupLogFile(log.c_str(), 1048576, 2214, &backedUp);
    benchmark::DoNotOptimize(backedUp);
    SUPTMiscFileUnLock(lock);
  }
}
BENCHMARK(BM_SizeCheckWithRoom_UnderLock);

void BM_BackupSmallLog(benchmark::State& state) {
  if (!Host().attached()) {
    state.SkipWithError("no IPC directory");
    return;
  }
  const std::string log = Host().File("full.log");
  for (auto _ : state) {
    state.PauseTiming();
    WriteSmallLog(log);
    state.ResumeTiming();
    benchmark::DoNotOptimize(BackupLogFile(log.c_str()));
  }
}
BENCHMARK(BM_BackupSmallLog);

}  // namespace

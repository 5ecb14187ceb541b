// The key of a registered name: GetUniqueKeyFromStr with 1,000 names in the key registry,
// against the least a program could do to find the same line itself: one shared-locked read of
// the registry file (open, fcntl lock, read, unlock, close) and a search for the name's line.
// The library also takes the registry's own lock and the INI layer's lock of the file, looks for
// a backup left by a cut-off rewrite, and searches the file as the INI readers read it.
//
// Run: pyxcfl_bench --benchmark_filter=KeyLookup --benchmark_repetitions=20
//      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench_host.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"

namespace {

using pyxcfl_bench::Host;

constexpr int kNames = 1000;
constexpr u32 kFirstKey = 300001;

// The registered names, with the registry file written as the library writes it: the numeric
// section first, then the names.
const std::vector<std::string>& RegisteredNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    for (int i = 0; i < kNames; ++i) {
      char key[33];
      u32 keySize = sizeof key;
      SUPTMiscGetUTF8MD5KeyFromStr(("bench object " + std::to_string(i)).c_str(), key, &keySize);
      made.push_back(std::string("pksupsmp") + key);
    }
    if (!Host().attached()) return made;
    std::string text = "[" IPC_KEY_NUMBER_SECTION "]\n";
    for (int i = 0; i < kNames; ++i) text += std::to_string(kFirstKey + i) + "=" + made[i] + "\n";
    text += "\n[" IPC_KEY_NAME_SECTION "]\n";
    for (int i = 0; i < kNames; ++i) text += made[i] + "=" + std::to_string(kFirstKey + i) + "\n";
    if (FILE* out = std::fopen(p_gIPCINIPathFileName, "w")) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
    return made;
  }();
  return names;
}

bool SkipWithoutRegistry(benchmark::State& state) {
  const std::vector<std::string>& names = RegisteredNames();
  if (Host().attached() && GetUniqueKeyFromStr(names[kNames / 2].c_str()) == kFirstKey + kNames / 2) {
    return false;
  }
  state.SkipWithError("no key registry in the benchmark's private host");
  return true;
}

void BM_KeyLookup_Library(benchmark::State& state) {
  if (SkipWithoutRegistry(state)) return;
  const std::vector<std::string>& names = RegisteredNames();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetUniqueKeyFromStr(names[next].c_str()));
    next = (next + 1) % names.size();
  }
}
BENCHMARK(BM_KeyLookup_Library);

int SetWholeFileLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLKW, &lock);
}

// The number after "\nNAME=" in the file, read whole under a shared lock on the file.
u32 FindKeyByHand(const char* path, const std::string& needle, std::string* buffer) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  SetWholeFileLock(fd, F_RDLCK);
  struct stat st;
  u32 key = 0;
  if (fstat(fd, &st) == 0) {
    buffer->resize(static_cast<std::size_t>(st.st_size));
    ssize_t got = read(fd, buffer->data(), buffer->size());
    std::string_view text(buffer->data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    std::size_t at = text.find(needle);
    if (at != std::string_view::npos) key = std::strtoul(text.data() + at + needle.size(), nullptr, 10);
  }
  SetWholeFileLock(fd, F_UNLCK);
  close(fd);
  return key;
}

void BM_KeyLookup_Posix(benchmark::State& state) {
  if (SkipWithoutRegistry(state)) return;
  std::vector<std::string> needles;
  for (const std::string& name : RegisteredNames()) needles.push_back("\n" + name + "=");
  std::string buffer;
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindKeyByHand(p_gIPCINIPathFileName, needles[next], &buffer));
    next = (next + 1) % needles.size();
  }
}
BENCHMARK(BM_KeyLookup_Posix);

}  // namespace

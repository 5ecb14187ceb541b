// Appending a 200-byte event to each event log against its peer: a process that opens the same
// file, takes an exclusive fcntl lock on it, writes the same bytes the log writer adds with one
// write(2), lets go and closes it. The library's append also checks the size, takes the log's
// lock through its lock file, builds the record (time, host name, UTF-16 or XML text) and, for
// the XML log, finds the closing tag it writes over. Both logs move to their backup at 4 MiB,
// and the peers start their file again at the same size.
//
// Run: pyxcfl_bench --benchmark_filter=LogAppend --benchmark_repetitions=20
//      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//      (compare the medians; the interleaving keeps the order of the runs out of the figures).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench_host.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"

namespace {

using pyxcfl_bench::Host;

constexpr u32 kMaxSize = 4194304;
const std::string kDescription(200, 'e');
constexpr char kSource[] = "bench";

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Ready(benchmark::State& state) {
  if (!Host().attached()) {
    state.SkipWithError("no IPC directory");
    return false;
  }
  if (IPSuptAttach() != TRUE) {
    state.SkipWithError("no network family");
    return false;
  }
  return true;
}

s32 AppendXml(const std::string& path) {
  return AppendToXMLLog(path.c_str(), 4, 1, 42, nullptr, kSource, kDescription.c_str(), nullptr,
                        nullptr, 0, kMaxSize);
}

s32 AppendText(const std::string& path) {
  return AppendToUNITXTLog(path.c_str(), 4, 1, 42, kSource, kDescription.c_str(), nullptr, 0,
                           kMaxSize);
}

// What one append adds to the file: the entry and the closing tag after the tag it replaces,
// or the record after the header.
std::string XmlAddition() {
  const std::string path = Host().File("sample.xml");
  AppendXml(path);
  const std::string document = Content(path);
  unlink(path.c_str());
  return document.substr(sizeof xmlLogFileHdr - 1 + sizeof xmlLogBeginTag - 1);
}

std::string TextAddition() {
  const std::string path = Host().File("sample.log");
  AppendText(path);
  const std::string log = Content(path);
  unlink(path.c_str());
  return log.substr(sizeof uniTXTFileHdr);
}

void LockedWrite(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
  if (fd < 0) return;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, F_SETLKW, &lock);
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_size + static_cast<off_t>(bytes.size()) >= static_cast<off_t>(kMaxSize)) {
    benchmark::DoNotOptimize(ftruncate(fd, 0));
  }
  benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
  lock.l_type = F_UNLCK;
  fcntl(fd, F_SETLK, &lock);
  close(fd);
}

void BM_XmlLogAppend_Library(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string log = Host().File("pksys32.xml");
  for (auto _ : state) benchmark::DoNotOptimize(AppendXml(log));
}
BENCHMARK(BM_XmlLogAppend_Library);

void BM_XmlLogAppend_LockedWrite(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string bytes = XmlAddition();
  const std::string file = Host().File("peer.xml");
  for (auto _ : state) LockedWrite(file, bytes);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_XmlLogAppend_LockedWrite);

void BM_TextLogAppend_Library(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string log = Host().File("pksys32.log");
  for (auto _ : state) benchmark::DoNotOptimize(AppendText(log));
}
BENCHMARK(BM_TextLogAppend_Library);

void BM_TextLogAppend_LockedWrite(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string bytes = TextAddition();
  const std::string file = Host().File("peer.log");
  for (auto _ : state) LockedWrite(file, bytes);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_TextLogAppend_LockedWrite);

}  // namespace

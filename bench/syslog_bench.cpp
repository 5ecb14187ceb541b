// One event record to the system log: OSAppendToSysLog, which builds the record and opens and
// closes the log around it, against the C library's openlog, syslog and closelog of the same
// record text.
//
// No record may reach the host's log: the benchmark's thread moves into a mount namespace of its
// own (once), and for each benchmark mounts a fresh /dev there holding a datagram socket at
// /dev/log that a thread drains; the mount goes again when the benchmark ends, so the other
// benchmarks see the usual /dev. Without root there is no such namespace and both skip.
//
// Run: pyxcfl_bench --benchmark_filter=SysLog --benchmark_repetitions=20
//      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//      (compare the medians; the interleaving keeps the order of the two out of the figures).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/osservices.h"

namespace {

constexpr char kIdent[] = "pyxcfl-bench";
constexpr char kMessage[] = "Disk full on /var/opt/volmar: 0 of 10240 MiB free";
// What OSAppendToSysLog makes of category 1, event 42 and kMessage.
const std::string kRecord = std::string("Data Broker EventID: 42  ") + kMessage;

// The calling thread's mount namespace of its own; errno's text when it cannot be had.
const std::string& PrivateMountNamespace() {
  static const std::string why = [] {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount: ") + std::strerror(errno);
    }
    return std::string();
  }();
  return why;
}

// A fresh /dev in the private namespace with a drained datagram socket at /dev/log.
class PrivateDevLog {
 public:
  PrivateDevLog() {
    why_ = PrivateMountNamespace();
    if (!why_.empty()) return;
    if (mount("pyxcfl-bench-dev", "/dev", "tmpfs", 0, "mode=0755") != 0) {
      why_ = std::string("mount /dev: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
    sock_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (sock_ < 0 || bind(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      why_ = std::string("/dev/log: ") + std::strerror(errno);
      return;
    }
    drain_ = std::thread([this] { Drain(); });
  }

  ~PrivateDevLog() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (sock_ >= 0) close(sock_);
    if (mounted_) umount2("/dev", MNT_DETACH);
  }

  PrivateDevLog(const PrivateDevLog&) = delete;
  PrivateDevLog& operator=(const PrivateDevLog&) = delete;

  bool ready() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  void Drain() {
    std::vector<char> buffer(65536);
    while (!stop_) {
      pollfd p = {sock_, POLLIN, 0};
      if (poll(&p, 1, 20) == 1) recv(sock_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    }
  }

  std::string why_;
  bool mounted_ = false;
  int sock_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

bool SkipWithoutPrivateLog(benchmark::State& state, const PrivateDevLog& devLog) {
  if (devLog.ready()) return false;
  state.SkipWithError(
      ("no private /dev/log (needs root), so no record is written: " + devLog.why()).c_str());
  return true;
}

void BM_SysLogRecord_Library(benchmark::State& state) {
  PrivateDevLog devLog;
  if (SkipWithoutPrivateLog(state, devLog)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(OSAppendToSysLog(1, 1, 42, kIdent, kMessage, 0, 0));
  }
}
BENCHMARK(BM_SysLogRecord_Library);

void BM_SysLogRecord_Glibc(benchmark::State& state) {
  PrivateDevLog devLog;
  if (SkipWithoutPrivateLog(state, devLog)) return;
  for (auto _ : state) {
    openlog(kIdent, LOG_NDELAY, LOG_DAEMON);
    syslog(LOG_ERR, "%s", kRecord.c_str());
    closelog();
  }
}
BENCHMARK(BM_SysLogRecord_Glibc);

}  // namespace

// System-log records as the system log receives them: each case runs in a child with a mount
// namespace of its own, whose /dev holds nothing but the test's datagram socket at /dev/log.
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

struct Capture {
  bool ran = false;  // the child made its private /dev/log and reported
  s32 status = 0;    // what the body returned
  std::vector<std::string> datagrams;
};

// A private /dev, with a socket at /dev/log when withSocket; the socket, or -1.
int MakePrivateDevLog(bool withSocket) {
  if (unshare(CLONE_NEWNS) != 0) return -1;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return -1;
  if (mount("pyxcfl-syslog-test", "/dev", "tmpfs", 0, "mode=0755") != 0) return -1;
  if (!withSocket) return 0;
  int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return -1;
  }
  return sock;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  return write(fd, data, size) == static_cast<ssize_t>(size);
}

// Child side: collects the datagrams while the body runs, since a sender blocks once the
// socket's queue is full.
class Drain {
 public:
  explicit Drain(int sock) : sock_(sock), thread_([this] { Run(); }) {}
  ~Drain() { Stop(); }

  // Stops collecting once everything queued is read.
  std::vector<std::string> Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    return std::move(datagrams_);
  }

 private:
  void Run() {
    std::vector<char> buffer(65536);
    for (;;) {
      pollfd p = {sock_, POLLIN, 0};
      bool last = stopping_;
      if (poll(&p, 1, last ? 0 : 10) == 1) {
        ssize_t got = recv(sock_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got >= 0) datagrams_.emplace_back(buffer.data(), static_cast<std::size_t>(got));
      } else if (last) {
        return;
      }
    }
  }

  int sock_;
  std::atomic<bool> stopping_{false};
  std::vector<std::string> datagrams_;
  std::thread thread_;
};

// Child side: each datagram as its length and its bytes.
bool ReportDatagrams(const std::vector<std::string>& datagrams, int out) {
  for (const std::string& datagram : datagrams) {
    u32 length = static_cast<u32>(datagram.size());
    if (!WriteAll(out, &length, sizeof length) || !WriteAll(out, datagram.data(), length)) {
      return false;
    }
  }
  return true;
}

// Parent side: reads exactly size bytes within the bound.
bool ReadExactly(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, pyxcfl_test::kBoundMs) != 1) return false;
    ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Runs body in a child with a private /dev (a socket at /dev/log when withSocket). The system
// log sends each record before syslog returns, so all of them have come when body ends.
Capture CaptureSysLog(const std::function<s32()>& body, bool withSocket = true) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pyxcfl_test::Child child([&] {
    close(fds[0]);
    int sock = MakePrivateDevLog(withSocket);
    if (sock < 0) return 20;
    std::vector<std::string> datagrams;
    s32 status;
    if (withSocket) {
      Drain drain(sock);
      status = body();
      datagrams = drain.Stop();
    } else {
      status = body();
    }
    if (!WriteAll(fds[1], &status, sizeof status)) return 21;
    if (!ReportDatagrams(datagrams, fds[1])) return 22;
    return 0;
  });
  close(fds[1]);
  Capture capture;
  bool reported = ReadExactly(fds[0], &capture.status, sizeof capture.status);
  u32 length;
  while (reported && ReadExactly(fds[0], &length, sizeof length)) {
    std::string datagram(length, '\0');
    if (!ReadExactly(fds[0], datagram.data(), length)) break;
    capture.datagrams.push_back(datagram);
  }
  close(fds[0]);
  int exitStatus = child.Wait();
  capture.ran = reported && exitStatus == 0;
  EXPECT_TRUE(capture.ran) << "the child exited with " << exitStatus
                           << " (20: no private /dev/log, 21 or 22: no report)";
  return capture;
}

// A datagram of the C library's syslog: "<PRI>Mmm dd hh:mm:ss IDENT: TEXT".
struct Record {
  int facility = -1;
  int priority = -1;
  std::string ident;
  std::string text;
};

Record Parse(const std::string& datagram) {
  Record record;
  int pri = 0;
  int consumed = 0;
  const std::size_t kTimestamp = std::strlen("Mmm dd hh:mm:ss ");
  if (std::sscanf(datagram.c_str(), "<%d>%n", &pri, &consumed) != 1 || consumed == 0) {
    return record;
  }
  record.facility = pri & ~7;
  record.priority = pri & 7;
  std::size_t identAt = static_cast<std::size_t>(consumed) + kTimestamp;
  std::size_t colon = datagram.find(": ", identAt);
  if (identAt > datagram.size() || colon == std::string::npos) return record;
  record.ident = datagram.substr(identAt, colon - identAt);
  record.text = datagram.substr(colon + 2);
  return record;
}

struct RecordCase {
  u32 osType;
  u16 eventType;
  u16 category;
  u32 eventNumber;
  std::string message;
  int priority;
  std::string text;
};

TEST(SysLogInSandbox, RecordsInTheSuitesLayoutWithTheirPriorities) {
  PYXCFL_REQUIRE_SANDBOX();
  const std::string prefix = "Data Broker EventID: 42  ";
  const std::vector<RecordCase> cases = {
      {3, 1, 1, 42, "Disk full", LOG_ERR, "Data Broker EventID: 42  Disk full"},
      {3, 2, 2, 0, "w", LOG_WARNING, "Probeworks Service EventID: 0  w"},
      {3, 4, 3, 4294967295u, "i", LOG_INFO, "Volume Service EventID: 4294967295  i"},
      {3, 0, 4, 7, "", LOG_INFO, "Console Link Service EventID: 7  "},
      {3, 8, 5, 8, "audit", LOG_INFO, "Node Agent Framework EventID: 8  audit"},
      {3, 16, 6, 9, "x", LOG_INFO, "Revision Ledger EventID: 9  x"},
      {3, 65535, 1, 1, "y", LOG_INFO, "Data Broker EventID: 1  y"},
      // Every record of a type 4 host is an alert.
      {4, 1, 1, 42, "e", LOG_ALERT, "Data Broker EventID: 42  e"},
      {4, 4, 2, 42, "i", LOG_ALERT, "Probeworks Service EventID: 42  i"},
      // Carriage returns become spaces; line feeds and other bytes stay.
      {3, 4, 1, 42, "a\rb\r\nc\td", LOG_INFO, prefix + "a b \nc\td"},
      {3, 4, 1, 42, "Grüße", LOG_INFO, prefix + "Grüße"},
      // At most 2047 bytes of record.
      {3, 4, 1, 42, std::string(2047 - prefix.size(), 'x'), LOG_INFO,
       prefix + std::string(2047 - prefix.size(), 'x')},
      {3, 4, 1, 42, std::string(2048 - prefix.size(), 'x'), LOG_INFO,
       prefix + std::string(2047 - prefix.size(), 'x')},
      {3, 4, 1, 42, std::string(5000, '\r'), LOG_INFO,
       prefix + std::string(2047 - prefix.size(), ' ')},
  };
  Capture capture = CaptureSysLog([&] {
    for (const RecordCase& c : cases) {
      gOSType = c.osType;
      s32 status = OSAppendToSysLog(c.eventType, c.category, c.eventNumber, "pyxcfl-test",
                                    c.message.c_str(), 0xFFFFFFFF, 0);
      if (status != SUPT_STATUS_SUCCESS) return status;
    }
    return SUPT_STATUS_SUCCESS;
  });
  ASSERT_TRUE(capture.ran);
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  ASSERT_EQ(capture.datagrams.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << capture.datagrams[i]);
    Record record = Parse(capture.datagrams[i]);
    EXPECT_EQ(record.facility, LOG_DAEMON);
    EXPECT_EQ(record.priority, cases[i].priority);
    EXPECT_EQ(record.ident, "pyxcfl-test");
    EXPECT_EQ(record.text, cases[i].text);
    EXPECT_LE(record.text.size(), 2047u);
  }
}

TEST(SysLogInSandbox, RefusedRecordsLogNothing) {
  PYXCFL_REQUIRE_SANDBOX();
  struct Case {
    u16 category;
    const char* message;
    s32 status;
  };
  const Case cases[] = {
      {0, "m", SUPT_STATUS_FAILURE},
      {7, "m", SUPT_STATUS_FAILURE},
      {65535, "m", SUPT_STATUS_FAILURE},
      {0, nullptr, SUPT_STATUS_FAILURE},
      {1, nullptr, SUPT_STATUS_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "category " << c.category);
    Capture capture = CaptureSysLog(
        [&] { return OSAppendToSysLog(1, c.category, 1, "pyxcfl-test", c.message, 0, 0); });
    EXPECT_EQ(capture.status, c.status);
    EXPECT_TRUE(capture.datagrams.empty());
  }
}

TEST(SysLogInSandbox, WithoutIdentTheProgramNamesTheRecord) {
  PYXCFL_REQUIRE_SANDBOX();
  Capture capture = CaptureSysLog([] { return OSAppendToSysLog(2, 3, 5, nullptr, "m", 0, 0); });
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  ASSERT_EQ(capture.datagrams.size(), 1u);
  Record record = Parse(capture.datagrams[0]);
  EXPECT_EQ(record.ident, program_invocation_short_name);
  EXPECT_EQ(record.text, "Volume Service EventID: 5  m");
}

TEST(SysLogInSandbox, WithoutDevLogTheRecordIsDroppedAtOnce) {
  PYXCFL_REQUIRE_SANDBOX();
  auto started = std::chrono::steady_clock::now();
  Capture capture = CaptureSysLog([] { return OSAppendToSysLog(1, 1, 1, "t", "lost", 0, 0); },
                                  /*withSocket=*/false);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(capture.ran);
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace

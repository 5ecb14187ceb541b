/*
 * Runs a body in a child whose /dev is private and carries what it logged back to the parent
 * through a pipe. In the child a thread empties the /dev/log socket while the body runs;
 * afterwards the body's status goes out first, then each datagram behind its length. The parent
 * reads until the pipe closes and only then collects the exit status. A separate parser splits one
 * such datagram into priority, ident and text.
 */
#include "syslog_capture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace pyxcfl_test {
namespace {

// A private /dev, with a socket at /dev/log when withSocket; the socket, or -1.
int MakePrivateDevLog(bool withSocket) {
  if (unshare(CLONE_NEWNS) != 0) return -1;
  // The new namespace inherits shared propagation, so without this step the tmpfs mounted next
  // could spread to the host's own /dev. It has to come between the unshare and that mount.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return -1;
  if (mount("pyxcfl-syslog-test", "/dev", "tmpfs", 0, "mode=0755") != 0) return -1;
  // Zero only means success here; the caller tests for a negative value and uses the result as a
  // socket only when it asked for one.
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
  // The destructor may call Stop a second time; by then the thread is no longer joinable, so there
  // is nothing left to wait for.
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
      // The flag is read before the poll. A stop that arrives during the poll therefore gives
      // another pass with no timeout, and the thread ends only when such a pass finds the queue
      // empty.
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
  // Declared last because members are built in order: Run uses the socket, the flag and the vector
  // as soon as the thread starts.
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
    // The bound applies to each wait, not to the whole read. A closed pipe also wakes the poll,
    // and the read then returns 0, which ends the caller's loop.
    if (poll(&p, 1, kBoundMs) != 1) return false;
    ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

SysLogCapture CaptureSysLog(const std::function<s32()>& body, bool withSocket) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  Child child([&] {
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
  // While the parent held this end open, the pipe would never report its end, and the loop below
  // would sit out the full bound after the last datagram.
  close(fds[1]);
  SysLogCapture capture;
  bool reported = ReadExactly(fds[0], &capture.status, sizeof capture.status);
  u32 length;
  while (reported && ReadExactly(fds[0], &length, sizeof length)) {
    std::string datagram(length, '\0');
    if (!ReadExactly(fds[0], datagram.data(), length)) break;
    capture.datagrams.push_back(datagram);
  }
  close(fds[0]);
  // Waiting comes after reading, since a child with more to report than the pipe holds can't exit
  // until it is read.
  int exitStatus = child.Wait();
  capture.ran = reported && exitStatus == 0;
  EXPECT_TRUE(capture.ran) << "the child exited with " << exitStatus
                           << " (20: no private /dev/log, 21 or 22: no report)";
  return capture;
}

SysLogRecord ParseSysLogDatagram(const std::string& datagram) {
  SysLogRecord record;
  int pri = 0;
  int consumed = 0;
  const std::size_t kTimestamp = std::strlen("Mmm dd hh:mm:ss ");
  // sscanf doesn't count %n, so "<30" without the bracket still returns 1; consumed staying 0
  // tells that the '>' was missing.
  if (std::sscanf(datagram.c_str(), "<%d>%n", &pri, &consumed) != 1 || consumed == 0) {
    return record;
  }
  // The low three bits are the priority: 30 splits into facility 24 and priority 6.
  record.facility = pri & ~7;
  record.priority = pri & 7;
  std::size_t identAt = static_cast<std::size_t>(consumed) + kTimestamp;
  // Starting after the 16-character timestamp skips the colons of the time. The first match ends
  // the ident, so a later ": " stays in the text. If none is found, the record keeps its numbers
  // and has empty strings.
  std::size_t colon = datagram.find(": ", identAt);
  if (identAt > datagram.size() || colon == std::string::npos) return record;
  record.ident = datagram.substr(identAt, colon - identAt);
  record.text = datagram.substr(colon + 2);
  return record;
}

}  // namespace pyxcfl_test

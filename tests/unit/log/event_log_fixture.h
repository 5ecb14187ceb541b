// A host for the event-log writers' tests: the log host (registry, file locks, install paths,
// size table) and the network family, which gives the records their computer name.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <string>

#include "log_fixture.h"
#include "pyxcfl/ipaddr.h"
#include "support/event_logs.h"
#include "support/process.h"

namespace pyxcfl_test {

class EventLogTest : public ::testing::Test {
 protected:
  EventLogTest() {
    if (IPSuptAttach() != TRUE) ADD_FAILURE() << "IPSuptAttach failed";
  }
  ~EventLogTest() override { IPSuptDetach(); }

  // The host's name as the logs write it: at most 63 bytes.
  static std::string HostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return std::string(name).substr(0, 63);
  }

  static std::string BackupOf(const std::string& path) {
    return path.substr(0, path.size() - 1) + "_";
  }

  static unsigned ModeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  LogHost host_;
  const std::string textLog_ = host_.textLog();
  const std::string xmlLog_ = host_.xmlLog();
};

// The process's umask for a scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
  ~ScopedUmask() { umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

// Lowers (or raises) the smallest maximum size a log may be given for a scope.
class ScopedLogMaxSizeMin {
 public:
  explicit ScopedLogMaxSizeMin(u32 size) : saved_(gSMLogMaxSizeMin) { gSMLogMaxSizeMin = size; }
  ~ScopedLogMaxSizeMin() { gSMLogMaxSizeMin = saved_; }
  ScopedLogMaxSizeMin(const ScopedLogMaxSizeMin&) = delete;
  ScopedLogMaxSizeMin& operator=(const ScopedLogMaxSizeMin&) = delete;

 private:
  u32 saved_;
};

// Runs body in a child whose files may grow no further than limit bytes, so that a write past
// it is cut short (SIGXFSZ ignored: the write then fails with EFBIG); returns body's status,
// or 999 when the child did not report one.
inline s32 WithFileSizeLimit(rlim_t limit, const std::function<s32()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return 999;
  Child child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 1;
    s32 status = body();
    return write(fds[1], &status, sizeof status) == sizeof status ? 0 : 1;
  });
  close(fds[1]);
  s32 status = 999;
  if (child.Wait() != 0 || read(fds[0], &status, sizeof status) != sizeof status) status = 999;
  close(fds[0]);
  return status;
}

}  // namespace pyxcfl_test

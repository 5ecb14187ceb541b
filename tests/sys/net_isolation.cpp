/*
 * Gives each test a forked child with kernel namespaces of its own, plus the helpers a test body
 * calls inside it. Checks that fail in the child cannot reach the parent's gtest state, so the
 * exit code alone carries the outcome back. The helpers act on whatever namespace the caller is
 * in, so they belong inside the body.
 */
#include "net_isolation.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "pyxcfl/addrlist.h"
#include "support/process.h"

namespace pyxcfl_test {

int RunIsolated(int cloneFlags, const std::function<int()>& body) {
  Child child([&] {
    if (unshare(cloneFlags) != 0) return kCannotIsolate;
    // Mounts may be shared with the parent namespace; without this step a later bind mount could
    // propagate out of the child.
    if ((cloneFlags & CLONE_NEWNS) != 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return kCannotIsolate;
    }
    int result = body();
    // A failed check outranks the body's own result, so 77 after a failure becomes 1 and is not
    // skipped.
    return ::testing::Test::HasFailure() ? 1 : result;
  });
  return child.Wait(3 * kBoundMs);
}

bool Shell(const std::string& script) {
  std::string command = "PATH=/usr/sbin:/sbin:/usr/bin:/bin; set -e; " + script;
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "failed: " << script;
  return status == 0;
}

int InterfaceFlags(const std::string& name) {
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  struct ifreq request = {};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  // The mask undoes sign extension of the short field: 0x8000 stays 32768, leaving -1 for errors
  // only.
  int flags = ioctl(sock, SIOCGIFFLAGS, &request) == 0 ? request.ifr_flags & 0xFFFF : -1;
  close(sock);
  return flags;
}

bool WaitUntilRunning(const std::string& name) {
  // The kernel sets the running state a moment after the link comes up.
  for (int waited = 0; waited < kBoundMs; waited += 10) {
    int flags = InterfaceFlags(name);
    if (flags >= 0 && (flags & IFF_RUNNING) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << name << " never runs";
  return false;
}

bool MountFileOver(const std::string& path, const std::string& content, const std::string& dir) {
  std::string source = dir + "/" + std::to_string(std::hash<std::string>()(path));
  // The temporary stream closes at the semicolon, so the content is written out before the mount.
  std::ofstream(source) << content;
  bool mounted = mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
  EXPECT_TRUE(mounted) << "cannot mount over " << path;
  return mounted;
}

std::vector<std::string> SlotTexts(const char* slots, unsigned count) {
  std::vector<std::string> texts;
  for (unsigned i = 0; i < count; ++i) texts.emplace_back(slots + i * IP_ADDR_STR_SLOT_SIZE);
  return texts;
}

}  // namespace pyxcfl_test

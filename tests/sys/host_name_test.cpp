// The host name in a UTS namespace of the test's own, and the DNS suffix and named-host lists
// through a resolver that reads only a private /etc/hosts: the child's mount namespace puts its
// own hosts file and an nsswitch.conf with "hosts: files" in place, and its empty network
// namespace has nowhere to send a query.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net_isolation.h"
#include "pyxcfl/addrlist.h"
#include "support/sandbox.h"
#include "support/temp_dir.h"

namespace {

using pyxcfl_test::RunIsolated;
using Texts = std::vector<std::string>;

const std::string kLongName(64, 'h');  // the longest name the kernel keeps

class HostName : public ::testing::Test {
 protected:
  void SetUp() override {
    PYXCFL_REQUIRE_SANDBOX();
    ASSERT_EQ(IPSuptAttach(), TRUE);
  }
};

bool NameHost(const std::string& name) {
  bool named = sethostname(name.c_str(), name.size()) == 0;
  EXPECT_TRUE(named) << name;
  return named;
}

TEST_F(HostName, NameOfThisHostCutToTheCapacity) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWUTS, [] {
    if (!NameHost("pyxcfl-box")) return 1;
    char name[128];
    u32 size = sizeof name;
    EXPECT_EQ(GetIPHostName(name, &size), SUPT_STATUS_SUCCESS);
    EXPECT_STREQ(name, "pyxcfl-box");
    EXPECT_EQ(size, 11u);
    size = 7;
    EXPECT_EQ(GetIPHostName(name, &size), SUPT_STATUS_SUCCESS);
    EXPECT_STREQ(name, "pyxcfl");
    EXPECT_EQ(size, 7u);

    // The longest name: cut in the event logs' 64 bytes, whole with room for it, and whole in
    // UCS-2 too.
    if (!NameHost(kLongName)) return 1;
    size = 64;
    EXPECT_EQ(GetIPHostName(name, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(std::string(name), kLongName.substr(0, 63));
    EXPECT_EQ(size, 64u);
    size = 65;
    EXPECT_EQ(GetIPHostName(name, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(std::string(name), kLongName);
    ustring wide[65];
    size = sizeof wide;
    EXPECT_EQ(UCS2GetIPHostName(wide, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(size, sizeof wide);
    EXPECT_EQ(wide[63], 'h');
    EXPECT_EQ(wide[64], 0);
    return 0;
  }));
  char ours[64] = {};
  gethostname(ours, sizeof ours - 1);
  EXPECT_STREQ(ours, "pyxcfl-sandbox");  // the child's names stayed in its namespace
}

// The child's private resolver configuration: only files, only this hosts file.
bool PrivateResolver(const std::string& dir) {
  const std::string hosts =
      "198.51.100.7 box.example.test box\n"
      "198.51.100.8 box.example.test box\n"
      "198.51.100.9 plain\n"
      "198.51.100.10 deep.sub.example.test deep\n"
      "198.51.100.11 " + kLongName + ".example.test " + kLongName + "\n"
      "2001:db8::7 six.example.test six\n";
  bool mounted = pyxcfl_test::MountFileOver("/etc/hosts", hosts, dir) &&
                 pyxcfl_test::MountFileOver("/etc/nsswitch.conf", "hosts: files\n", dir);
  // A name-service cache would answer from the host's configuration.
  for (const char* cache : {"/run/nscd", "/var/run/nscd"}) {
    struct stat info;
    if (stat(cache, &info) == 0 && mount("none", cache, "tmpfs", 0, nullptr) != 0) return false;
  }
  return mounted;
}

constexpr int kResolverNamespaces = CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWNET;

struct SuffixCase {
  std::string host;
  s32 status;
  const char* suffix;
};

TEST_F(HostName, DNSSuffixOfTheOfficialName) {
  pyxcfl_test::TempDir dir;
  EXPECT_ISOLATED_OK(RunIsolated(kResolverNamespaces, [&] {
    if (!PrivateResolver(dir.path())) return 1;
    const SuffixCase cases[] = {
        {"box", SUPT_STATUS_SUCCESS, "example.test"},
        {"box.example.test", SUPT_STATUS_SUCCESS, "example.test"},
        {"deep", SUPT_STATUS_SUCCESS, "sub.example.test"},
        {"plain", SUPT_STATUS_SUCCESS, ""},
        {kLongName, SUPT_STATUS_SUCCESS, "example.test"},  // resolved by its whole name
        {"six", SUPT_STATUS_FAILURE, nullptr},              // no IPv4 address
        {"nowhere", SUPT_STATUS_FAILURE, nullptr},
    };
    for (const SuffixCase& c : cases) {
      SCOPED_TRACE(c.host);
      if (!NameHost(c.host)) return 1;
      char suffix[64] = "unchanged";
      u32 size = sizeof suffix;
      EXPECT_EQ(GetDNSSuffixName(suffix, &size), c.status);
      if (c.suffix == nullptr) {
        EXPECT_EQ(size, sizeof suffix);
        continue;
      }
      EXPECT_STREQ(suffix, c.suffix);
      EXPECT_EQ(size, std::string(c.suffix).size() + 1);
    }

    // Sizes: asked for, short, exact.
    if (!NameHost("box")) return 1;
    u32 size = 0;
    EXPECT_EQ(GetDNSSuffixName(nullptr, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(size, 13u);
    char suffix[13] = "unchanged";
    size = 12;
    EXPECT_EQ(GetDNSSuffixName(suffix, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 13u);
    EXPECT_STREQ(suffix, "unchanged");
    EXPECT_EQ(GetDNSSuffixName(suffix, &size), SUPT_STATUS_SUCCESS);
    EXPECT_STREQ(suffix, "example.test");
    return 0;
  }));
}

struct NamedHostCase {
  const char* name;
  u32 capacity;
  s32 status;
  u32 count;
  Texts slots;  // what the slots hold
};

TEST_F(HostName, AddressesOfNamedHosts) {
  pyxcfl_test::TempDir dir;
  EXPECT_ISOLATED_OK(RunIsolated(kResolverNamespaces, [&] {
    if (!PrivateResolver(dir.path())) return 1;
    const NamedHostCase cases[] = {
        {"box", 4, SUPT_STATUS_SUCCESS, 2, {"198.51.100.7", "198.51.100.8"}},
        {"box", 1, SUPT_STATUS_BUFFER_TOO_SMALL, 2, {"198.51.100.7"}},
        {"plain", 4, SUPT_STATUS_SUCCESS, 1, {"198.51.100.9"}},
        {"198.51.100.20", 4, SUPT_STATUS_SUCCESS, 1, {"198.51.100.20"}},
        // Not a name the resolver knows, but an address in one of inet_addr's forms.
        {"0xc6336415", 4, SUPT_STATUS_SUCCESS, 1, {"198.51.100.21"}},
        {"nowhere", 4, SUPT_STATUS_FAILURE, 4, {}},
        {"six", 4, SUPT_STATUS_FAILURE, 4, {}},
    };
    for (const NamedHostCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.capacity));
      char slots[4 * IP_ADDR_STR_SLOT_SIZE] = {};
      u32 count = c.capacity;
      EXPECT_EQ(StdGetIPAddrStrList(c.name, &count, slots), c.status);
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(pyxcfl_test::SlotTexts(slots, static_cast<unsigned>(c.slots.size())), c.slots);
    }
    u32 count = 0;
    EXPECT_EQ(StdGetIPAddrStrList("box", &count, nullptr), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, 2u);
    return 0;
  }));
}

}  // namespace

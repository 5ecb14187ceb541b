// Interface address lists against real interfaces: each test makes its own network namespace
// with virtual interfaces (veth pairs, a tun device) carrying documentation addresses, and,
// where it needs one, a mount namespace that puts its own /proc/net/if_inet6 in place or hides
// it. Nothing leaves the namespaces: no address is routed anywhere.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net_isolation.h"
#include "pyxcfl/addrlist.h"
#include "support/sandbox.h"
#include "support/temp_dir.h"

namespace {

using pyxcfl_test::RunIsolated;
using pyxcfl_test::Shell;
using pyxcfl_test::SlotTexts;
using pyxcfl_test::WaitUntilRunning;
using Texts = std::vector<std::string>;

class AddrListNet : public ::testing::Test {
 protected:
  void SetUp() override {
    PYXCFL_REQUIRE_SANDBOX();
    ASSERT_EQ(IPSuptAttach(), TRUE);
  }
};

// Interfaces named after what they show: a0/a1 a running pair (a0 with a second address, a1
// with forty more, past the first interface-list buffer), b0 down, c0 up without carrier (its
// peer is down), n0 running without ARP.
constexpr char kIPv4Interfaces[] = R"(
ip link set lo up
for pair in a b c n; do
  ip link add ${pair}0 type veth peer name ${pair}1
  ip link set ${pair}0 addrgenmode none
  ip link set ${pair}1 addrgenmode none
done
ip addr add 198.51.100.1/24 dev a0
ip addr add 198.51.100.11/24 dev a0
ip addr add 198.51.100.2/24 dev a1
i=100; while [ $i -lt 140 ]; do ip addr add 198.51.100.$i/24 dev a1; i=$((i + 1)); done
ip addr add 198.51.100.3/24 dev b0
ip addr add 198.51.100.5/24 dev c0
ip addr add 198.51.100.7/24 dev n0
ip link set n0 arp off
for dev in a0 a1 b1 c0 n0 n1; do ip link set $dev up; done
)";

Texts ExpectedIPv4() {
  Texts expected = {"198.51.100.1", "198.51.100.11", "198.51.100.2", "198.51.100.7"};
  for (int i = 100; i < 140; ++i) expected.push_back("198.51.100." + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  return expected;
}

Texts Sorted(Texts texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

Texts EntryTexts(const InetAddrStr* list, u32 count, u16 family) {
  Texts texts;
  for (u32 i = 0; i < count; ++i) {
    EXPECT_EQ(list[i].family, family) << list[i].addr;
    EXPECT_EQ(list[i].reserved, 0);
    texts.emplace_back(list[i].addr);
  }
  return texts;
}

TEST_F(AddrListNet, IPv4ListHasRunningInterfacesOnly) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET, [] {
    if (!Shell(kIPv4Interfaces)) return 1;
    for (const char* dev : {"a0", "a1", "n0", "n1"}) {
      if (!WaitUntilRunning(dev)) return 1;
    }
    const Texts expected = ExpectedIPv4();
    const u32 found = static_cast<u32>(expected.size());

    std::vector<char> slots(64 * IP_ADDR_STR_SLOT_SIZE);
    u32 count = 64;
    EXPECT_EQ(OSGetIPAddrStrList(nullptr, &count, slots.data()), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, found);
    const Texts full = SlotTexts(slots.data(), count);
    EXPECT_EQ(Sorted(full), expected);
    count = 64;
    EXPECT_EQ(GetIPAddrStrList("not-read", &count, slots.data()), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SlotTexts(slots.data(), count), full);  // the same order every time

    // Capacity 1: the first address, the whole count, and the slot behind left alone.
    std::fill(slots.begin(), slots.end(), 'x');
    count = 1;
    EXPECT_EQ(GetIPAddrStrList(nullptr, &count, slots.data()), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, found);
    EXPECT_EQ(std::string(slots.data()), full[0]);
    EXPECT_EQ(slots[IP_ADDR_STR_SLOT_SIZE], 'x');
    slots[0] = 'x';
    count = 0;
    EXPECT_EQ(GetIPAddrStrList(nullptr, &count, slots.data()), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, found);
    EXPECT_EQ(slots[0], 'x');
    count = 0;
    EXPECT_EQ(GetIPAddrStrList(nullptr, &count, nullptr), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, found);

    // The tagged IPv4 list, also added behind entries already there.
    std::vector<InetAddrStr> list(64);
    count = 64;
    EXPECT_EQ(GetInetAddrStrList(IP_FAMILY_IPV4, &count, list.data()), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, found);
    EXPECT_EQ(EntryTexts(list.data(), count, IP_FAMILY_IPV4), full);
    count = 2;
    EXPECT_EQ(GetInetAddrStrListIPv4(list.data(), 64, &count), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, found + 2);
    EXPECT_EQ(std::string(list[2].addr), full[0]);
    count = 3;
    EXPECT_EQ(GetInetAddrStrList(IP_FAMILY_IPV4, &count, list.data()),
              SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, found);
    return 0;
  }));
}

// A tun device is point-to-point; opening it keeps it running.
int OpenTun(const std::string& dir, const char* name) {
  std::string node = dir + "/tun";
  if (mknod(node.c_str(), S_IFCHR | 0600, makedev(10, 200)) != 0) return -1;
  int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct ifreq request = {};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  if (ioctl(fd, TUNSETIFF, &request) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(AddrListNet, PointToPointInterfacesAreLeftOut) {
  pyxcfl_test::TempDir dir;
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET, [&] {
    int tun = OpenTun(dir.path(), "pt0");
    if (tun < 0) return pyxcfl_test::kCannotIsolate;
    if (!Shell("ip link add e0 type veth peer name e1 && ip link set e0 up && ip link set e1 up"
               " && ip addr add 198.51.100.1/24 dev e0"
               " && ip addr add 198.51.100.9 peer 198.51.100.10 dev pt0"
               " && ip link set pt0 up")) {
      return 1;
    }
    if (!WaitUntilRunning("e0") || !WaitUntilRunning("pt0")) return 1;
    EXPECT_NE(pyxcfl_test::InterfaceFlags("pt0") & IFF_POINTOPOINT, 0);
    char slots[4 * IP_ADDR_STR_SLOT_SIZE];
    u32 count = 4;
    EXPECT_EQ(OSGetIPAddrStrList(nullptr, &count, slots), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(SlotTexts(slots, count), Texts{"198.51.100.1"});
    close(tun);
    return 0;
  }));
}

// Two running pairs with addresses of every scope, given in an order that is none of the
// list's; n0 (no ARP) has one too.
constexpr char kIPv6Interfaces[] = R"(
ip link set lo up
for pair in v n; do
  ip link add ${pair}0 type veth peer name ${pair}1
  ip link set ${pair}0 addrgenmode none
  ip link set ${pair}1 addrgenmode none
  ip link set ${pair}0 up
  ip link set ${pair}1 up
done
ip link set n0 arp off
ip addr add 198.51.100.1/24 dev v0
ip -6 addr add fe80::1:1/64 dev v0 nodad
ip -6 addr add fec0::1/64 dev v0 nodad
ip -6 addr add 2001:db8::1/64 dev v0 nodad
ip -6 addr add fec0::2/64 dev v1 nodad
ip -6 addr add fe80::2:1/64 dev v1 nodad
ip -6 addr add 2001:db8::2/64 dev v1 nodad
ip -6 addr add 2001:db8:1::7/64 dev n0 nodad
)";

// The text of an address of /proc/net/if_inet6 (32 hex digits).
std::string TextOfHex(const std::string& hex) {
  unsigned char addr[16];
  for (int i = 0; i < 16; ++i) {
    addr[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  char text[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, addr, text, sizeof text);
  return text;
}

// The addresses of the v interfaces in the kernel's file order, each scope in its own list.
void FileOrder(Texts* global, Texts* site, Texts* link) {
  std::ifstream file("/proc/net/if_inet6");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string hex, index, prefix, scope, flags, name;
    fields >> hex >> index >> prefix >> scope >> flags >> name;
    if (name != "v0" && name != "v1") continue;
    std::string text = TextOfHex(hex);
    (text.rfind("fe80:", 0) == 0 ? link : text.rfind("fec0:", 0) == 0 ? site : global)
        ->push_back(text);
  }
}

TEST_F(AddrListNet, IPv6GlobalThenSiteLocalThenLinkLocal) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET, [] {
    if (!Shell(kIPv6Interfaces) || !WaitUntilRunning("v0")) return 1;
    Texts global, site, link;
    FileOrder(&global, &site, &link);
    EXPECT_EQ(Sorted(global), (Texts{"2001:db8::1", "2001:db8::2"}));
    EXPECT_EQ(Sorted(site), (Texts{"fec0::1", "fec0::2"}));
    EXPECT_EQ(Sorted(link), (Texts{"fe80::1:1", "fe80::2:1"}));
    Texts expected = global;
    expected.insert(expected.end(), site.begin(), site.end());
    expected.insert(expected.end(), link.begin(), link.end());

    InetAddrStr list[16];
    u32 count = 16;
    EXPECT_EQ(GetInetAddrStrList(IP_FAMILY_IPV6, &count, list), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(EntryTexts(list, count, IP_FAMILY_IPV6), expected);  // no ::1, no n0

    // Both families: IPv4 first; past the capacity the count goes on.
    count = 16;
    EXPECT_EQ(GetInetAddrStrList(0, &count, list), SUPT_STATUS_SUCCESS);
    if (count != 7u) {
      ADD_FAILURE() << "count " << count;
      return 1;
    }
    EXPECT_EQ(list[0].family, IP_FAMILY_IPV4);
    EXPECT_STREQ(list[0].addr, "198.51.100.1");
    EXPECT_EQ(EntryTexts(list + 1, 6, IP_FAMILY_IPV6), expected);
    count = 3;
    EXPECT_EQ(GetInetAddrStrList(0, &count, list), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(EntryTexts(list + 1, 2, IP_FAMILY_IPV6), Texts(global.begin(), global.end()));
    count = 0;
    EXPECT_EQ(GetInetAddrStrList(0, &count, nullptr), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, 7u);

    struct addrinfo* head = nullptr;
    EXPECT_EQ(OSGetAddrInfoListIPv6(&head), SUPT_STATUS_SUCCESS);
    int nodes = 0;
    for (struct addrinfo* node = head; node != nullptr; node = node->ai_next) ++nodes;
    EXPECT_EQ(nodes, 6);
    OSFreeAddrInfoList(head);
    return 0;
  }));
}

// /proc in this child's mount namespace is a tmpfs of the test's own, so /proc/net/if_inet6 says
// what the test wants or is missing. Interfaces: v0 and v1, a running pair with one IPv4
// address each, and n0 without ARP.
class CraftedInet6File {
 public:
  static bool SetUp() {
    return Shell(
               "ip link set lo up"
               " && ip link add v0 type veth peer name v1 && ip link add n0 type veth peer name n1"
               " && ip link set n0 arp off"
               " && ip addr add 198.51.100.1/24 dev v0 && ip addr add 198.51.100.2/24 dev v1"
               " && ip link set v0 up && ip link set v1 up") &&
           WaitUntilRunning("v0") && WaitUntilRunning("v1") &&
           mount("pyxcfl-proc", "/proc", "tmpfs", 0, "mode=0755") == 0 &&
           mkdir("/proc/net", 0755) == 0;
  }
  static void Write(const std::string& content) {
    std::ofstream("/proc/net/if_inet6", std::ios::trunc) << content;
  }
};

constexpr char kGoodLines[] =
    "fe800000000000000000000000000001 03 40 20 80       v0\n"
    "20010db8000000000000000000000005 03 40 00 80       v0\n"
    "zz0d0b80000000000000000000000006 03 40 00 80       v0\n"  // not hex: passed over
    "fec00000000000000000000000000005 03 40 40 80       v0\n"
    "00000000000000000000000000000001 01 80 10 80       lo\n"  // loopback
    "20010db8000000000000000000000007 05 40 00 80       n0\n"  // no ARP
    "20010db8000000000000000000000006 09 40 00 80 pyxnosuch0\n"  // flags unreadable: in use
    "a line of another form\n"
    "20010db800000000000000000000 03 40 00 80       v0\n"  // 28 digits: passed over
    "-1010db8000000000000000000000008 03 40 00 80       v0\n"  // a sign: passed over
    "fe800000000000000000000000000009 03 40 20 80       v1\n";

TEST_F(AddrListNet, IPv6FileLinesInUseOnly) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET | CLONE_NEWNS, [] {
    if (!CraftedInet6File::SetUp()) return 1;
    CraftedInet6File::Write(kGoodLines);

    struct addrinfo* head = nullptr;
    EXPECT_EQ(OSGetAddrInfoListIPv6(&head), SUPT_STATUS_SUCCESS);
    Texts nodes;
    for (struct addrinfo* node = head; node != nullptr; node = node->ai_next) {
      char text[INET6_ADDRSTRLEN];
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(node->ai_addr)->sin6_addr, text,
                sizeof text);
      nodes.emplace_back(text);
    }
    OSFreeAddrInfoList(head);
    EXPECT_EQ(nodes, (Texts{"fe80::1", "2001:db8::5", "fec0::5", "2001:db8::6", "fe80::9"}));

    InetAddrStr list[8];
    u32 count = 8;
    EXPECT_EQ(GetInetAddrStrList(IP_FAMILY_IPV6, &count, list), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(EntryTexts(list, count, IP_FAMILY_IPV6),
              (Texts{"2001:db8::5", "2001:db8::6", "fec0::5", "fe80::1", "fe80::9"}));
    count = 2;
    EXPECT_EQ(GetInetAddrStrListIPv6(list, 2, &count), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 7u);
    return 0;
  }));
}

TEST_F(AddrListNet, IPv6FileWhoseLastLineDoesNotDecodeGivesNoList) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET | CLONE_NEWNS, [] {
    if (!CraftedInet6File::SetUp()) return 1;
    CraftedInet6File::Write(std::string(kGoodLines) +
                            "20010db80000000000000000000000zz 03 40 00 80       v0\n");
    struct addrinfo* head = reinterpret_cast<struct addrinfo*>(&head);
    EXPECT_EQ(OSGetAddrInfoListIPv6(&head), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(head, nullptr);
    InetAddrStr list[8];
    u32 count = 8;
    EXPECT_EQ(GetInetAddrStrList(0, &count, list), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(count, 8u);
    // A last line that is skipped before decoding (loopback) fails nothing.
    CraftedInet6File::Write(std::string(kGoodLines) +
                            "00000000000000000000000000000001 01 80 10 80       lo\n");
    EXPECT_EQ(GetInetAddrStrList(IP_FAMILY_IPV6, &count, list), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, 5u);
    return 0;
  }));
}

TEST_F(AddrListNet, HostWithoutIPv6StillListsIPv4) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET | CLONE_NEWNS, [] {
    if (!CraftedInet6File::SetUp()) return 1;  // and no /proc/net/if_inet6
    struct addrinfo* head = reinterpret_cast<struct addrinfo*>(&head);
    EXPECT_EQ(OSGetAddrInfoListIPv6(&head), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(head, nullptr);

    InetAddrStr list[4];
    u32 count = 4;
    EXPECT_EQ(GetInetAddrStrList(0, &count, list), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(Sorted(EntryTexts(list, count, IP_FAMILY_IPV4)),
              (Texts{"198.51.100.1", "198.51.100.2"}));
    count = 4;
    EXPECT_EQ(GetInetAddrStrList(IP_FAMILY_IPV6, &count, list), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, 0u);
    // IPv4 addresses that do not fit stay reported though the empty IPv6 half comes last.
    count = 1;
    EXPECT_EQ(GetInetAddrStrList(0, &count, list), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 2u);
    return 0;
  }));
}

}  // namespace

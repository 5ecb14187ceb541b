// The size-query property (tests/unit/sizequery) for the functions whose answers come from the
// host: host names in a UTS namespace of the test's own, DNS suffixes and named hosts through a
// resolver that reads only a private /etc/hosts, and interface address lists in a network
// namespace with virtual interfaces carrying documentation addresses. Nothing leaves the
// namespaces.
#include "unit/sizequery/size_query.h"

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

using namespace sizequery;
using pyxcfl_test::RunIsolated;

constexpr s32 kOk = SUPT_STATUS_SUCCESS;
constexpr s32 kTooSmall = SUPT_STATUS_BUFFER_TOO_SMALL;

// The fixture attaches in the parent before a test body starts. A failed ASSERT in SetUp keeps the
// body from running, so no test measures sizes against a library that isn't attached.
class SizeQueryHost : public ::testing::Test {
 protected:
  void SetUp() override {
    PYXCFL_REQUIRE_SANDBOX();
    ASSERT_EQ(IPSuptAttach(), TRUE);
  }
};

// Turns the library's in-out size parameter into an Answer. The capacity goes in through size, and
// what the function leaves there comes back with its status. The unit is the callee's own: bytes
// for the names, entries for the address lists.
template <typename F>
Answer Sized(u32 capacity, F f) {
  u32 size = capacity;
  const s32 status = f(&size);
  return {status, size};
}

// A host name of letters, digits and inner hyphens.
std::string HostLabel(Rng& rng, u32 length) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string label;
  // sizeof counts the terminator, so it is 37 here and the last index drawn is 35, the '9'.
  for (u32 i = 0; i < length; ++i) label += kChars[Uniform(rng, 0, sizeof kChars - 2)];
  // The hyphen lands between index 1 and length - 2, so a label never starts or ends with one. The
  // length test must come first: for a length of 1 the unsigned length - 2 would wrap to a huge
  // bound.
  if (length > 2 && Uniform(rng, 0, 1) == 0) label[Uniform(rng, 1, length - 2)] = '-';
  return label;
}

// Runs the row over inputs, one at a time after its own preparation (naming the host).
void CheckEach(const Row& row,
               const std::vector<std::pair<std::string, std::function<bool()>>>& named,
               const Call& call) {
  for (const auto& entry : named) {
    // The host name is state of the whole namespace, so each one is set just before its own check
    // and not in a batch beforehand. The first false from either step ends the row, which keeps
    // one broken rule from repeating over all later inputs.
    if (!entry.second()) return;
    if (!CheckInput(row, {entry.first, call})) return;
  }
}

TEST_F(SizeQueryHost, HostNamesOfEveryLength) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWUTS, [] {
    Rng rng(SeedOf("host names"));
    std::vector<std::pair<std::string, std::function<bool()>>> names;
    // Linux allows host names of up to 64 bytes. Four names for each length make 256 inputs, and
    // both rows below use the same ones.
    for (u32 length = 1; length <= 64; ++length) {
      for (int i = 0; i < 4; ++i) {
        const std::string name = HostLabel(rng, length);
        // The closure holds its own copy of the name, because it runs in CheckEach after this
        // iteration's string is gone.
        names.push_back({name, [name] {
                           const bool named = sethostname(name.c_str(), name.size()) == 0;
                           EXPECT_TRUE(named) << name;
                           return named;
                         }});
      }
    }
    Row cut;
    cut.name = "GetIPHostName (cuts to the capacity)";
    cut.queryStatuses = {kOk};
    cut.minCapacity = 1;
    // Too little room is still a success here: the name is cut and the size stays as it was
    // passed.
    cut.shortAnswer = {kOk, ShortSize::kUnchanged, true};
    CheckEach(cut, names, [](void* dest, u32 capacity) {
      return Sized(capacity,
                   [&](u32* size) { return GetIPHostName(static_cast<astring*>(dest), size); });
    });
    Row wide;
    wide.name = "UCS2GetIPHostName";
    wide.queryStatuses = {kOk};
    wide.shortBy = {1, 2};
    // Unlike the narrow form, this one must refuse a short buffer, and it leaves the size as
    // passed instead of storing the need.
    wide.shortAnswer = {kTooSmall, ShortSize::kUnchanged};
    CheckEach(wide, names, [](void* dest, u32 capacity) {
      return Sized(capacity,
                   [&](u32* size) { return UCS2GetIPHostName(static_cast<ustring*>(dest), size); });
    });
    return 0;
  }));
}

// The child's private resolver: only files, only this hosts file, no name-service cache.
bool PrivateResolver(const std::string& dir, const std::string& hosts) {
  // These mounts cover files under /etc, so the caller must already be in a mount namespace of its
  // own.
  bool mounted = pyxcfl_test::MountFileOver("/etc/hosts", hosts, dir) &&
                 pyxcfl_test::MountFileOver("/etc/nsswitch.conf", "hosts: files\n", dir);
  for (const char* cache : {"/run/nscd", "/var/run/nscd"}) {
    struct stat info;
    // An empty tmpfs over the directory hides the cache daemon's socket, which could otherwise
    // answer lookups from the real host's data. A directory that doesn't exist needs no cover.
    // Where /var/run links to /run, the second pass just stacks another tmpfs on the same place.
    if (stat(cache, &info) == 0 && mount("none", cache, "tmpfs", 0, nullptr) != 0) return false;
  }
  return mounted;
}

// The mount namespace holds the private files under /etc, the UTS one takes the host names, and
// the network one cuts the resolver off from real name servers.
constexpr int kResolverNamespaces = CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWNET;

TEST_F(SizeQueryHost, DnsSuffixesAndNamedHostLists) {
  pyxcfl_test::TempDir dir;
  EXPECT_ISOLATED_OK(RunIsolated(kResolverNamespaces, [&] {
    Rng rng(SeedOf("resolver"));
    // Host hN has an official name with a suffix of random length (or none) and N % 24 + 1
    // addresses.
    std::string hosts;
    std::vector<std::string> aliases;
    for (u32 n = 0; n < 120; ++n) {
      const std::string alias = "h" + std::to_string(n);
      std::string official = alias;
      const u32 labels = Uniform(rng, 0, 4);
      // With four labels of 60 the longest name is "h119" plus 4 * 61, 248 characters, which stays
      // within the DNS limits of 63 for a label and 253 for a name. Zero labels leave the official
      // name equal to the alias, the case without a suffix.
      for (u32 l = 0; l < labels; ++l) official += "." + HostLabel(rng, Uniform(rng, 1, 60));
      for (u32 a = 0; a <= n % 24; ++a) {
        hosts += "198.51." + std::to_string(n) + "." + std::to_string(a + 1) + " " + official +
                 " " + alias + "\n";
      }
      aliases.push_back(alias);
    }
    if (!PrivateResolver(dir.path(), hosts)) return 1;

    std::vector<std::pair<std::string, std::function<bool()>>> named;
    for (const std::string& alias : aliases) {
      named.push_back({alias, [alias] {
                         // The host takes the bare alias, which has no dot, so a suffix can only
                         // come from the official name in the hosts file.
                         const bool done = sethostname(alias.c_str(), alias.size()) == 0;
                         EXPECT_TRUE(done) << alias;
                         return done;
                       }});
    }
    Row suffix;
    suffix.name = "GetDNSSuffixName";
    suffix.queryStatuses = {kOk};
    suffix.shortAnswer = {kTooSmall, ShortSize::kNeed};
    CheckEach(suffix, named, [](void* dest, u32 capacity) {
      return Sized(capacity,
                   [&](u32* size) { return GetDNSSuffixName(static_cast<astring*>(dest), size); });
    });

    // Counts in 16-byte slots: a null list only counts.
    Row list;
    list.name = "StdGetIPAddrStrList (entries)";
    list.unitBytes = IP_ADDR_STR_SLOT_SIZE;
    list.queryStatuses = {kOk};
    list.shortAnswer = {kTooSmall, ShortSize::kNeed};
    // The alias is an argument of the function here, so each input carries a call of its own and
    // the host needs no renaming, which is why CheckEach isn't used.
    for (const std::string& alias : aliases) {
      if (!CheckInput(list, {alias, [alias](void* dest, u32 capacity) {
                               return Sized(capacity, [&](u32* count) {
                                 return StdGetIPAddrStrList(alias.c_str(), count,
                                                            static_cast<astring*>(dest));
                               });
                             }})) {
        break;
      }
    }
    return 0;
  }));
}

// Rounds of addresses on a running veth pair: each round gives a0 and a1 a random number of IPv4
// and IPv6 addresses, then every list is checked.
TEST_F(SizeQueryHost, InterfaceAddressListsOfEveryLength) {
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWNET, [] {
    // addrgenmode none must come before the links go up, since that is when the kernel would add a
    // link-local IPv6 address of its own. Such an address would be listed even in a round with no
    // IPv6.
    const std::string setup = R"(
ip link set lo up
ip link add a0 type veth peer name a1
ip link set a0 addrgenmode none
ip link set a1 addrgenmode none
ip link set a0 up
ip link set a1 up
)";
    if (!pyxcfl_test::Shell(setup)) return 1;
    // A veth end has a carrier only once both ends are up, so both are awaited before the first
    // round.
    if (!pyxcfl_test::WaitUntilRunning("a0") || !pyxcfl_test::WaitUntilRunning("a1")) return 1;
    Rng rng(SeedOf("interfaces"));

    Row ipv4;
    ipv4.name = "GetIPAddrStrList (entries)";
    ipv4.unitBytes = IP_ADDR_STR_SLOT_SIZE;
    ipv4.queryStatuses = {kOk};
    ipv4.shortAnswer = {kTooSmall, ShortSize::kNeed};
    const Call ipv4Call = [](void* dest, u32 capacity) {
      return Sized(capacity, [&](u32* count) {
        return GetIPAddrStrList(nullptr, count, static_cast<astring*>(dest));
      });
    };
    // Same statuses and short answer as the plain list; only the entry's size differs.
    Row tagged = ipv4;
    tagged.name = "GetInetAddrStrList (entries)";
    tagged.unitBytes = sizeof(InetAddrStr);

    for (int round = 0; round < 8; ++round) {
      // At least one IPv4 address keeps the plain list from being empty, while IPv6 may be absent.
      const u32 v4 = Uniform(rng, 1, 70);
      const u32 v6 = Uniform(rng, 0, 30);
      // The flush removes the last round's addresses of both families, so rounds don't add up.
      std::string script = "ip addr flush dev a0; ip addr flush dev a1\n";
      for (u32 i = 0; i < v4; ++i) {
        script += "ip addr add 198.51." + std::to_string(100 + i / 200) + "." +
                  std::to_string(i % 200 + 1) + "/16 dev a" + std::to_string(i % 2) + "\n";
      }
      for (u32 i = 0; i < v6; ++i) {
        // The prefixes take turns so that link-local, site-local and global addresses are all
        // mixed in. The decimal i + 1 is read as hex digits, which still keeps the addresses
        // distinct.
        const char* prefix = i % 3 == 0 ? "fe80::" : i % 3 == 1 ? "fec0::" : "2001:db8::";
        // nodad makes an address usable at once; otherwise it would stay tentative while the
        // kernel looks for duplicates.
        script += std::string("ip -6 addr add ") + prefix + std::to_string(i + 1) +
                  "/64 nodad dev a" + std::to_string(i % 2) + "\n";
      }
      if (!pyxcfl_test::Shell(script)) return 1;
      const std::string label = "round " + std::to_string(round) + ": " + std::to_string(v4) +
                                " IPv4, " + std::to_string(v6) + " IPv6";
      if (!CheckInput(ipv4, {label, ipv4Call})) return 1;
      for (u32 families : {0u, 1u, 2u}) {
        if (families == 2 && v6 == 0) continue;  // an empty list has nothing to size
        const Call call = [families](void* dest, u32 capacity) {
          return Sized(capacity, [&](u32* count) {
            return GetInetAddrStrList(families, count, static_cast<InetAddrStr*>(dest));
          });
        };
        if (!CheckInput(tagged, {label + ", families " + std::to_string(families), call})) {
          return 1;
        }
      }
    }
    return 0;
  }));
}

}  // namespace

// Address-list builders, IPv6 nodes, the host name and the argument checks of the list
// functions. The lists of real interfaces are tested in private network namespaces
// (tests/sys/addrlist_test.cpp).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pyxcfl/addrlist.h"
#include "support/process.h"

namespace {

// Each test starts with the IP support attached, because the list functions answer
// SUPT_STATUS_NOT_INITIALIZED without it. There is no TearDown, so a test that detaches has to
// attach again before its next ordinary check.
class AddrList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(IPSuptAttach(), TRUE); }
};

// The empty initializer zeroes the port and the padding. inet_addr already gives network byte
// order, so the value goes into s_addr without a swap.
struct sockaddr_in SocketAddress(const char* dotted) {
  struct sockaddr_in in = {};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = inet_addr(dotted);
  return in;
}

// The result points into the caller's object and is valid only as long as that object lives.
const struct sockaddr* AsSockaddr(const struct sockaddr_in& in) {
  return reinterpret_cast<const struct sockaddr*>(&in);
}

// One builder behind a common face: adds the address i of its own kind.
struct Builder {
  const char* name;
  // The count is both input and output: it names the index the next entry goes to, and goes up by
  // one when an address is counted.
  std::function<s32(void* list, u32 capacity, u32* count)> add;
  // Bytes from one entry to the next. The test sizes its raw buffer and finds the byte behind the
  // list with it.
  std::size_t entrySize;
  std::function<std::string(const void* list, u32 index)> textAt;
  const char* text;  // what the entry holds
};

// The lambdas capture nothing and are called after this function has returned, so the addresses
// they use must be static.
std::vector<Builder> Builders() {
  static const struct sockaddr_in v4 = SocketAddress("198.51.100.7");
  static const unsigned char v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  // Slots are plain text at a fixed stride, so the index is scaled by hand. The tagged entries
  // below are structures, and indexing scales for them.
  auto slot = [](const void* list, u32 i) {
    return std::string(static_cast<const char*>(list) + i * IP_ADDR_STR_SLOT_SIZE);
  };
  auto tagged = [](const void* list, u32 i) {
    return std::string(static_cast<const InetAddrStr*>(list)[i].addr);
  };
  return {
      {"IPAddrStrListAddAddr",
       [](void* list, u32 capacity, u32* count) {
         return IPAddrStrListAddAddr(AsSockaddr(v4), static_cast<astring*>(list), capacity,
                                     count);
       },
       IP_ADDR_STR_SLOT_SIZE, slot, "198.51.100.7"},
      {"InetAddrStrListAddAddrStr",
       [](void* list, u32 capacity, u32* count) {
         return InetAddrStrListAddAddrStr(IP_FAMILY_IPV4, "198.51.100.8",
                                          static_cast<InetAddrStr*>(list), capacity, count);
       },
       sizeof(InetAddrStr), tagged, "198.51.100.8"},
      {"InetAddrStrListAddAddrBin",
       [](void* list, u32 capacity, u32* count) {
         return InetAddrStrListAddAddrBin(IP_FAMILY_IPV6, v6, sizeof v6,
                                          static_cast<InetAddrStr*>(list), capacity, count);
       },
       sizeof(InetAddrStr), tagged, "2001:db8::9"},
  };
}

TEST_F(AddrList, BuildersFillToCapacityAndCountEveryAddress) {
  for (const Builder& builder : Builders()) {
    SCOPED_TRACE(builder.name);
    const u32 capacity = 2;
    // Room for three entries while the builder is told of two. The third is a guard: a write past
    // the capacity would change the 0xAA at offset 2 * entrySize.
    std::vector<unsigned char> list((capacity + 1) * builder.entrySize, 0xAA);
    u32 count = 0;
    EXPECT_EQ(builder.add(list.data(), capacity, &count), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(builder.add(list.data(), capacity, &count), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(builder.textAt(list.data(), 0), builder.text);
    EXPECT_EQ(builder.textAt(list.data(), 1), builder.text);
    // Past the capacity: counted, reported, and the memory behind the list untouched.
    EXPECT_EQ(builder.add(list.data(), capacity, &count), SUPT_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(list[capacity * builder.entrySize], 0xAA);
    // A null list only counts.
    EXPECT_EQ(builder.add(nullptr, capacity, &count), SUPT_STATUS_SUCCESS);
    // The count was already 3, above the capacity of 2, and the call still succeeded. Without a
    // list the capacity is not compared, so a caller can count first and allocate afterwards.
    EXPECT_EQ(count, 4u);
    // Entries go at the index the count names.
    count = 1;
    // Refilling wipes the earlier texts, so the 0xAA at the start shows that a count of 1 left
    // entry 0 alone and wrote only entry 1.
    std::fill(list.begin(), list.end(), 0xAA);
    EXPECT_EQ(builder.add(list.data(), capacity, &count), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(list[0], 0xAA);
    EXPECT_EQ(builder.textAt(list.data(), 1), builder.text);
    // A null count, or the family detached, refuse without counting.
    EXPECT_EQ(builder.add(list.data(), capacity, nullptr), SUPT_STATUS_BAD_PARAMETER);
    IPSuptDetach();
    count = 0;
    // List, capacity and count are all valid here, so the missing attach is the only thing that
    // can explain the refusal.
    EXPECT_EQ(builder.add(list.data(), capacity, &count), SUPT_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(count, 0u);
    // The next builder in the loop expects to start attached.
    ASSERT_EQ(IPSuptAttach(), TRUE);
  }
}

// Leaves the stack below the caller full of a byte that no slot may show.
__attribute__((noinline)) void DirtyStack() {
  // Volatile keeps the writes from being dropped as dead stores, and noinline above gives the
  // array a frame of its own, in the stack area the next call will reuse.
  volatile char junk[8192];
  for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = 'y';
}

// A slot holds its text and zeros after it, never bytes the library did not mean to give.
TEST_F(AddrList, IPv4SlotsAreZeroAfterTheirText) {
  const struct sockaddr_in in = SocketAddress("1.2.3.4");
  char slots[2 * IP_ADDR_STR_SLOT_SIZE];
  // Filled with a byte that is neither text nor zero, so every zero found later must have been
  // written by the call.
  std::memset(slots, 'x', sizeof slots);
  u32 count = 0;
  DirtyStack();
  ASSERT_EQ(IPAddrStrListAddAddr(AsSockaddr(in), slots, 2, &count), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(slots, "1.2.3.4");
  // The text has 7 characters, so the check starts at index 7, the terminator, and runs to the end
  // of the slot.
  for (std::size_t i = std::strlen("1.2.3.4"); i < IP_ADDR_STR_SLOT_SIZE; ++i) {
    EXPECT_EQ(slots[i], '\0') << "byte " << i;
  }
  EXPECT_EQ(slots[IP_ADDR_STR_SLOT_SIZE], 'x') << "the next slot is left alone";
}

// One list may mix families and builders. The first call raises the count from 0 to 1, which puts
// the second entry at index 1.
TEST_F(AddrList, TaggedEntriesCarryFamilyAndZeroReserved) {
  InetAddrStr list[2];
  // With 0xAA everywhere beforehand, a reserved field that reads 0 must have been set by the
  // builder.
  std::memset(list, 0xAA, sizeof list);
  u32 count = 0;
  ASSERT_EQ(InetAddrStrListAddAddrStr(IP_FAMILY_IPV6, "fe80::1", list, 2, &count), 0);
  const unsigned char v4[4] = {198, 51, 100, 1};
  ASSERT_EQ(InetAddrStrListAddAddrBin(IP_FAMILY_IPV4, v4, 4, list, 2, &count), 0);
  EXPECT_EQ(list[0].family, IP_FAMILY_IPV6);
  EXPECT_EQ(list[0].reserved, 0);
  EXPECT_STREQ(list[0].addr, "fe80::1");
  EXPECT_EQ(list[1].family, IP_FAMILY_IPV4);
  EXPECT_EQ(list[1].reserved, 0);
  EXPECT_STREQ(list[1].addr, "198.51.100.1");
}

TEST_F(AddrList, BuildersRefuseWhatIsNoAddressWithoutCounting) {
  InetAddrStr list[1];
  char slots[IP_ADDR_STR_SLOT_SIZE];
  u32 count = 0;
  // The longest text that fits with its terminator. It is no address at all and is still taken:
  // the text builder checks the length, not whether the text parses for the family.
  const std::string longest(INET_ADDR_STR_TEXT_SIZE - 1, 'a');
  EXPECT_EQ(InetAddrStrListAddAddrStr(IP_FAMILY_IPV4, longest.c_str(), list, 1, &count), 0);
  EXPECT_EQ(std::string(list[0].addr), longest);
  const std::string tooLong(INET_ADDR_STR_TEXT_SIZE, 'a');
  // The list is null, so this would only count, yet the length is checked all the same. Otherwise
  // a counting pass could promise an entry that the filling pass refuses.
  EXPECT_EQ(InetAddrStrListAddAddrStr(IP_FAMILY_IPV4, tooLong.c_str(), nullptr, 1, &count),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(InetAddrStrListAddAddrStr(IP_FAMILY_IPV4, nullptr, list, 1, &count),
            SUPT_STATUS_BAD_PARAMETER);

  const unsigned char addr[16] = {};
  // The list is already full, with count 1 and capacity 1, but the answer concerns the argument
  // and not the room: the arguments are checked before the capacity. The length must be the
  // family's own, so 4 bytes do not pass for IPv6.
  EXPECT_EQ(InetAddrStrListAddAddrBin(IP_FAMILY_IPV6, addr, 4, list, 1, &count),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(InetAddrStrListAddAddrBin(3, addr, 16, nullptr, 1, &count),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(InetAddrStrListAddAddrBin(IP_FAMILY_IPV4, nullptr, 4, list, 1, &count),
            SUPT_STATUS_BAD_PARAMETER);

  struct sockaddr_in6 v6 = {};
  v6.sin6_family = AF_INET6;
  // The plain slots take IPv4 only, and the family is read from the socket address itself.
  EXPECT_EQ(IPAddrStrListAddAddr(reinterpret_cast<struct sockaddr*>(&v6), slots, 1, &count),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IPAddrStrListAddAddr(nullptr, slots, 1, &count), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(count, 1u);  // only the 255-byte text counted
}

TEST(AddrInfoNode, OneBlockWithItsSocketAddress) {
  const u8 addr[16] = {0x20, 0x01, 0x0d, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct addrinfo* node = OSAllocAddrInfoIPv6(addr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->ai_flags, 0);
  EXPECT_EQ(node->ai_family, AF_INET6);
  EXPECT_EQ(node->ai_socktype, 0);
  EXPECT_EQ(node->ai_protocol, 0);
  // The length covers the socket address alone, not the node in front of it.
  EXPECT_EQ(node->ai_addrlen, sizeof(struct sockaddr_in6));
  EXPECT_EQ(node->ai_canonname, nullptr);
  EXPECT_EQ(node->ai_next, nullptr);
  // The socket address lies right behind the node, in the same block.
  EXPECT_EQ(reinterpret_cast<char*>(node->ai_addr), reinterpret_cast<char*>(node + 1));
  const auto* in6 = reinterpret_cast<const struct sockaddr_in6*>(node->ai_addr);
  EXPECT_EQ(in6->sin6_family, AF_INET6);
  EXPECT_EQ(in6->sin6_port, 0);
  EXPECT_EQ(in6->sin6_flowinfo, 0u);
  EXPECT_EQ(in6->sin6_scope_id, 0u);
  EXPECT_EQ(std::memcmp(&in6->sin6_addr, addr, 16), 0);
#if defined(__i386__)
  // On 32-bit x86 the node takes 32 bytes and the socket address 28, which makes a block of 60.
  EXPECT_EQ(sizeof(struct addrinfo) + sizeof(struct sockaddr_in6), 60u);
#endif

  // A chain is freed node by node (the leak checker of the sanitizer build watches this).
  struct addrinfo* tail = node;
  // The assignment runs from right to left: the new node is linked behind the tail and then
  // becomes the tail. After 100 rounds node still heads a chain of 101.
  for (int i = 0; i < 100; ++i) tail = tail->ai_next = OSAllocAddrInfoIPv6(addr);
  OSFreeAddrInfoList(node);
  // An empty list is accepted and there is nothing to free.
  OSFreeAddrInfoList(nullptr);
  EXPECT_EQ(OSAllocAddrInfoIPv6(nullptr), nullptr);
}

// The answer leans towards TRUE: whenever the flags cannot be read, the interface counts as in
// use. Only a successful read, as for the loopback, can give FALSE.
TEST(InterfaceUse, LoopbackIsNotInUseAndUnreadableFlagsAre) {
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  EXPECT_EQ(OSCheckInterfaceIPv6AddrUse(sock, "lo"), FALSE);
  EXPECT_EQ(OSCheckInterfaceIPv6AddrUse(sock, "pyxnosuch0"), TRUE);
  // 26 characters, where Linux interface names have room for 15 and a terminator.
  EXPECT_EQ(OSCheckInterfaceIPv6AddrUse(sock, "an-interface-name-too-long"), TRUE);
  EXPECT_EQ(OSCheckInterfaceIPv6AddrUse(sock, nullptr), TRUE);
  close(sock);
  EXPECT_EQ(OSCheckInterfaceIPv6AddrUse(-1, "lo"), TRUE);
}

TEST_F(AddrList, HostNameFitsOrIsCut) {
  char expected[256] = {};
  // One byte is held back from gethostname, so the zeroed array stays terminated even if the name
  // were cut.
  ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
  // Sizes include the terminator: a host called "node1" needs 6.
  const u32 need = static_cast<u32>(std::strlen(expected)) + 1;

  char name[256];
  u32 size = sizeof name;
  ASSERT_EQ(GetIPHostName(name, &size), 0);
  EXPECT_STREQ(name, expected);
  EXPECT_EQ(size, need);
  size = 0;
  EXPECT_EQ(GetIPHostName(nullptr, &size), 0);  // size query
  EXPECT_EQ(size, need);
  // No room even for the terminator: refused with the size needed, nothing written.
  name[0] = 'x';
  size = 0;
  EXPECT_EQ(GetIPHostName(name, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, need);
  EXPECT_EQ(name[0], 'x');
  // Room for one character and the terminator. The narrow form cuts the name and reports success,
  // so a caller sees the cut only by comparing with the size query.
  size = 2;
  EXPECT_EQ(GetIPHostName(name, &size), 0);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(name[0], expected[0]);
  EXPECT_EQ(name[1], '\0');

  ustring wide[256];
  size = 0;
  ASSERT_EQ(UCS2GetIPHostName(nullptr, &size), 0);
  // The wide form counts bytes, not characters: "node1" needs 2 * 6 = 12.
  EXPECT_EQ(size, 2 * need);
  // One byte short is refused. Unlike the narrow form, this one neither cuts the name nor puts the
  // needed size into the variable, which keeps the caller's value.
  size = 2 * need - 1;
  EXPECT_EQ(UCS2GetIPHostName(wide, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 2 * need - 1);
  size = sizeof wide;
  ASSERT_EQ(UCS2GetIPHostName(wide, &size), 0);
  EXPECT_EQ(size, 2 * need);
  EXPECT_EQ(wide[0], static_cast<ustring>(expected[0]));
  EXPECT_EQ(wide[need - 1], 0);
}

// Every checked function of the family: a missing count or size, and the family detached.
TEST_F(AddrList, CheckedFunctionsShareTheIPPrologue) {
  char text[64];
  ustring wide[64];
  InetAddrStr list[1];
  u32 size = sizeof text;
  // The lambdas bring the differing signatures down to one that takes only the count or size
  // pointer. They hold references to the local buffers, so they must not outlive this test.
  const std::vector<std::pair<const char*, std::function<s32(u32*)>>> calls = {
      {"GetIPHostName", [&](u32* s) { return GetIPHostName(text, s); }},
      {"UCS2GetIPHostName", [&](u32* s) { return UCS2GetIPHostName(wide, s); }},
      {"GetDNSSuffixName", [&](u32* s) { return GetDNSSuffixName(text, s); }},
      {"GetIPAddrStrList", [&](u32* s) { return GetIPAddrStrList("h", s, text); }},
      {"GetInetAddrStrList", [&](u32* s) { return GetInetAddrStrList(0, s, list); }},
      {"GetInetAddrStrListIPv4", [&](u32* s) { return GetInetAddrStrListIPv4(list, 1, s); }},
      {"GetInetAddrStrListIPv6", [&](u32* s) { return GetInetAddrStrListIPv6(list, 1, s); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(nullptr), SUPT_STATUS_BAD_PARAMETER);
    IPSuptDetach();
    // A known value, to show that the refusal leaves the caller's variable as it was.
    size = 1;
    EXPECT_EQ(call(&size), SUPT_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(size, 1u);
    ASSERT_EQ(IPSuptAttach(), TRUE);
  }
  size = 1;
  EXPECT_EQ(GetInetAddrStrList(3, &size, list), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(size, 1u);
}

// These forms report a missing pointer as SUPT_STATUS_INVALID_ARGUMENT, where the checked forms
// say SUPT_STATUS_BAD_PARAMETER.
TEST(AddrListOS, UncheckedFunctionsRefuseMissingPointers) {
  char text[IP_ADDR_STR_SLOT_SIZE];
  u32 count = 1;
  EXPECT_EQ(OSGetIPAddrStrList(nullptr, nullptr, text), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSGetAddrInfoListIPv6(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(StdGetIPAddrStrList(nullptr, &count, text), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(StdGetIPAddrStrList("198.51.100.1", nullptr, text), SUPT_STATUS_INVALID_ARGUMENT);
}

#if defined(__i386__)
// Slots for a capacity past the address space cannot be had; the size must not wrap around.
TEST_F(AddrList, OversizedCapacityIsNoMemory) {
  InetAddrStr list[1];
  // An entry holds a text of up to 255 bytes and its terminator, so 0x10000000 entries need at
  // least 2^36 bytes, far past 32 bits. A product that wrapped could look small enough to
  // allocate.
  for (u32 capacity : {0x10000000u, 0xFFFFFFFFu}) {
    u32 count = 0;
    EXPECT_EQ(GetInetAddrStrListIPv4(list, capacity, &count), SUPT_STATUS_NO_MEMORY);
    EXPECT_EQ(count, 0u);
  }
}
#endif

// Without the privilege to open a packet socket the interface lists fail, and nothing of a
// half-made list is handed out.
TEST_F(AddrList, ListsNeedThePacketSocket) {
  // Giving up root cannot be undone, so it happens in a child process. Each step has its own exit
  // code, which tells from the failed comparison where the child stopped.
  pyxcfl_test::Child child([] {
    // The group goes first, because after setuid the process may no longer change it.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
    char slots[4 * IP_ADDR_STR_SLOT_SIZE];
    u32 count = 4;
    if (OSGetIPAddrStrList(nullptr, &count, slots) != SUPT_STATUS_FAILURE) return 11;
    if (count != 4) return 12;
    InetAddrStr list[4];
    count = 4;
    if (GetInetAddrStrList(IP_FAMILY_IPV4, &count, list) != SUPT_STATUS_FAILURE) return 13;
    // Starts as a non-null pointer that is no list, so a null afterwards proves that the call
    // cleared it.
    struct addrinfo* head = reinterpret_cast<struct addrinfo*>(&count);
    s32 status = OSGetAddrInfoListIPv6(&head);
    if (head != nullptr) return 14;
    // Where the kernel offers no IPv6 interface table, the list is simply empty and the call
    // succeeds. The packet socket matters only when there is something to list.
    bool hasIPv6 = access("/proc/net/if_inet6", R_OK) == 0;
    if (status != (hasIPv6 ? SUPT_STATUS_FAILURE : SUPT_STATUS_SUCCESS)) return 15;
    return 0;
  });
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace

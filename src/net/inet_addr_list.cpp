// The host's IPv4 and IPv6 addresses in one list of tagged texts.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "net/address_lists.h"
#include "net/ip_support.h"

namespace pyxcfl {
namespace {

// Gathers the host's IPv4 and IPv6 addresses into one array of family-tagged texts, or only counts
// them when the array is null. GetInetAddrStrList hands a single running count first to the IPv4
// step and then to the IPv6 step, so the second goes on where the first stopped. The IPv4 step
// tags texts it gets from GetIPAddrStrList; the IPv6 step walks a node list and adds its binary
// addresses by scope. The family must be attached before these calls.
enum class IPv6Scope { kGlobal, kSiteLocal, kLinkLocal };

// fe80::/10 is link-local, fec0::/10 site-local; everything else is listed first.
IPv6Scope ScopeOf(const struct in6_addr& addr) {
  if (addr.s6_addr[0] != 0xFE) return IPv6Scope::kGlobal;
  // The top two bits of the second byte finish the 10-bit prefix: fe9f gives 0x9F & 0xC0 = 0x80,
  // link-local, while feff gives 0xC0, site-local.
  switch (addr.s6_addr[1] & 0xC0) {
    case 0x80:
      return IPv6Scope::kLinkLocal;
    case 0xC0:
      return IPv6Scope::kSiteLocal;
    default:
      return IPv6Scope::kGlobal;
  }
}

const struct in6_addr& AddressOf(const struct addrinfo& node) {
  // The cast holds because OSAllocAddrInfoIPv6 puts a sockaddr_in6 behind every node's ai_addr.
  return reinterpret_cast<const struct sockaddr_in6*>(node.ai_addr)->sin6_addr;
}

// Frees a node list on every path out of a scope.
class NodeListOwner {
 public:
  explicit NodeListOwner(struct addrinfo* head) : head_(head) {}
  ~NodeListOwner() { OSFreeAddrInfoList(head_); }
  NodeListOwner(const NodeListOwner&) = delete;
  NodeListOwner& operator=(const NodeListOwner&) = delete;
  const struct addrinfo* get() const { return head_; }

 private:
  struct addrinfo* head_;
};

}  // namespace
}  // namespace pyxcfl

extern "C" {

// Adds to *pCount rather than setting it, so the caller must give it a starting value.
s32 GetInetAddrStrListIPv4(InetAddrStr* pList, u32 capacity, u32* pCount) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pCount != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  IPApiScope api;
  if (api.status() != 0) return api.status();
  char hostName[kHostNameBufferSize] = "";
  u32 hostNameSize = sizeof hostName;
  (void)GetIPHostName(hostName, &hostNameSize);  // the interface list does not read it
  // calloc refuses a capacity whose slots would not fit in memory rather than wrap around.
  MallocPtr<astring> slots;
  if (pList != nullptr) {
    // A capacity of 0 still asks for one slot, since calloc may answer a zero request with null,
    // which would pass for lack of memory.
    slots.reset(static_cast<astring*>(std::calloc(capacity > 0 ? capacity : 1,
                                                  IP_ADDR_STR_SLOT_SIZE)));
    if (!slots) return SUPT_STATUS_NO_MEMORY;
  }
  u32 found = capacity;
  s32 status = GetIPAddrStrList(hostName, &found, slots.get());
  if (status == SUPT_STATUS_SUCCESS && pList != nullptr) {
    s32 last = SUPT_STATUS_SUCCESS;
    for (u32 i = 0; i < found; ++i) {
      last = AddTaggedText(IP_FAMILY_IPV4, slots.get() + i * IP_ADDR_STR_SLOT_SIZE, pList,
                           capacity, pCount);
    }
    return last;
  }
  // Here the count grows without any text being copied to pList.
  if (status == SUPT_STATUS_BUFFER_TOO_SMALL || (status == SUPT_STATUS_SUCCESS && !pList)) {
    *pCount += found;
  }
  return status;
}

s32 GetInetAddrStrListIPv6(InetAddrStr* pList, u32 capacity, u32* pCount) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pCount != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  IPApiScope api;
  if (api.status() != 0) return api.status();
  struct addrinfo* head = nullptr;
  if (s32 status = OSGetAddrInfoListIPv6(&head); status != SUPT_STATUS_SUCCESS) return status;
  NodeListOwner nodes(head);
  s32 status = SUPT_STATUS_SUCCESS;
  // One walk per scope groups the addresses and keeps the list's own order within each group. A
  // null head, as on a host without IPv6, adds nothing and gives success.
  for (IPv6Scope pass : {IPv6Scope::kGlobal, IPv6Scope::kSiteLocal, IPv6Scope::kLinkLocal}) {
    for (const struct addrinfo* node = nodes.get(); node != nullptr; node = node->ai_next) {
      const struct in6_addr& addr = AddressOf(*node);
      if (ScopeOf(addr) != pass) continue;
      status = InetAddrStrListAddAddrBin(IP_FAMILY_IPV6, &addr, sizeof addr, pList, capacity,
                                         pCount);
    }
  }
  return status;
}

s32 GetInetAddrStrList(u32 families, u32* pCount, InetAddrStr* pList) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pCount != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  IPApiScope api;
  if (api.status() != 0) return api.status();
  if (families > IP_FAMILY_IPV6) return SUPT_STATUS_INVALID_ARGUMENT;
  // The caller's count is the capacity on entry and is overwritten only at the end, so an early
  // error leaves it as it was.
  u32 capacity = *pCount;
  u32 count = 0;
  s32 status = SUPT_STATUS_SUCCESS;
  if (families != IP_FAMILY_IPV6) {
    status = GetInetAddrStrListIPv4(pList, capacity, &count);
    // A full list does not stop the work, so the IPv6 addresses are still counted.
    if (status != SUPT_STATUS_SUCCESS && status != SUPT_STATUS_BUFFER_TOO_SMALL) return status;
  }
  if (families != IP_FAMILY_IPV4) {
    status = GetInetAddrStrListIPv6(pList, capacity, &count);
    if (status != SUPT_STATUS_SUCCESS && status != SUPT_STATUS_BUFFER_TOO_SMALL) return status;
  }
  *pCount = count;
  // IPv4 addresses that did not fit stay reported when no IPv6 address follows them.
  if (pList != nullptr && count > capacity) return SUPT_STATUS_BUFFER_TOO_SMALL;
  return status;
}

}  // extern "C"

// The IPv4 addresses of the host's interfaces, from the kernel's interface list.
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "net/address_lists.h"
#include "net/ip_support.h"

namespace pyxcfl {
namespace {

constexpr int kFirstListBytes = 960;
constexpr int kListGrowthBytes = 640;

// The kernel's interface list, one record per IPv4 address (name, or alias label, and address).
class InterfaceList {
 public:
  // False when the list cannot be had.
  bool Fetch(int sock) {
    for (int bytes = kFirstListBytes;; bytes += kListGrowthBytes) {
      void* grown = std::realloc(buffer_.get(), bytes);
      if (grown == nullptr) return false;
      buffer_.release();
      buffer_.reset(static_cast<struct ifreq*>(grown));
      struct ifconf request = {};
      request.ifc_len = bytes;
      request.ifc_req = buffer_.get();
      if (::ioctl(sock, SIOCGIFCONF, &request) != 0) return false;
      // A full buffer may have cut the list short: ask again with more room.
      if (request.ifc_len < bytes) {
        count_ = static_cast<std::size_t>(request.ifc_len) / sizeof(struct ifreq);
        return true;
      }
    }
  }

  std::size_t size() const { return count_; }
  const struct ifreq& operator[](std::size_t i) const { return buffer_.get()[i]; }

 private:
  MallocPtr<struct ifreq> buffer_;
  std::size_t count_ = 0;
};

// Loopback and point-to-point interfaces and those not running have no address of the host's
// own to give; an interface whose flags cannot be read keeps its address.
bool SkipInterface(int sock, const struct ifreq& record) {
  struct ifreq request = record;
  if (::ioctl(sock, SIOCGIFFLAGS, &request) != 0) return false;
  short flags = request.ifr_flags;
  return (flags & (IFF_LOOPBACK | IFF_POINTOPOINT)) != 0 || (flags & IFF_RUNNING) == 0;
}

// The address of one record. The request carries the record's own address, so that the kernel
// answers for that address of the interface and not its first one (an interface with several
// addresses has one record for each, all under one name).
bool RecordAddress(int sock, const struct ifreq& record, struct in_addr* addr) {
  struct ifreq request = record;
  if (::ioctl(sock, SIOCGIFADDR, &request) != 0) return false;
  if (request.ifr_addr.sa_family != AF_INET) return false;
  struct sockaddr_in in;
  std::memcpy(&in, &request.ifr_addr, sizeof in);
  *addr = in.sin_addr;
  return true;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 OSGetIPAddrStrList(const astring*, u32* pCount, astring* pList) {
  using namespace pyxcfl;
  if (pCount == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  UniqueFd sock = OpenPacketSocket();
  if (!sock.valid()) return SUPT_STATUS_FAILURE;
  InterfaceList interfaces;
  if (!interfaces.Fetch(sock.get())) return SUPT_STATUS_FAILURE;
  u32 capacity = *pCount;
  u32 count = 0;
  s32 status = SUPT_STATUS_SUCCESS;
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    struct in_addr addr;
    if (SkipInterface(sock.get(), interfaces[i]) ||
        !RecordAddress(sock.get(), interfaces[i], &addr)) {
      continue;
    }
    status = AddDottedAddress(addr, pList, capacity, &count);
  }
  *pCount = count;
  return status;
}

s32 GetIPAddrStrList(const astring* pHostName, u32* pCount, astring* pList) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pCount != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  IPApiScope api;
  if (api.status() != 0) return api.status();
  return OSGetIPAddrStrList(pHostName, pCount, pList);
}

}  // extern "C"

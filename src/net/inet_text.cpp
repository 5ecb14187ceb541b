// IPv4 and IPv6 address text in the system's standard forms.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "net/ip_support.h"

namespace pyxcfl {
namespace {

// The system family and address size of one of the library's family codes; false if unknown.
bool SystemFamily(u32 family, int* af, u32* addrSize) {
  switch (family) {
    case IP_FAMILY_IPV4:
      *af = AF_INET;
      *addrSize = sizeof(struct in_addr);
      return true;
    case IP_FAMILY_IPV6:
      *af = AF_INET6;
      *addrSize = sizeof(struct in6_addr);
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

// Does no attach or null test, so the pointers must be valid. *pSize is the capacity on entry and,
// on success, the text's size with its terminator: ::1 gives 4.
s32 StdInetAddrNetworkToUTF8(u32 family, const void* pAddr, s32 addrSize, astring* pText,
                             u32* pSize) {
  int af;
  u32 expectedSize;
  // The size must match the family exactly, 4 bytes for IPv4 or 16 for IPv6.
  if (!pyxcfl::SystemFamily(family, &af, &expectedSize) || addrSize < 0 ||
      static_cast<u32>(addrSize) != expectedSize) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  if (inet_ntop(af, pAddr, pText, *pSize) == nullptr) {
    // The needed size is not reported here; *pSize keeps the capacity.
    if (errno == ENOSPC) return SUPT_STATUS_BUFFER_TOO_SMALL;
    if (errno == EAFNOSUPPORT) return SUPT_STATUS_INVALID_ARGUMENT;
    return SUPT_STATUS_FAILURE;
  }
  *pSize = static_cast<u32>(std::strlen(pText)) + 1;
  return SUPT_STATUS_SUCCESS;
}

// The checked form: pointers, attach state and API hook are tested before the conversion.
s32 InetAddrNetworkToUTF8(u32 family, const void* pAddr, s32 addrSize, astring* pText,
                          u32* pSize) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pAddr != nullptr && pText != nullptr && pSize != nullptr);
      status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  IPApiScope api;
  if (api.status() != 0) return api.status();
  return StdInetAddrNetworkToUTF8(family, pAddr, addrSize, pText, pSize);
}

s32 StdInetAddrUTF8ToNetwork(u32 family, const astring* pText, void* pAddr, u32* pSize) {
  int af;
  u32 addrSize;
  if (!pyxcfl::SystemFamily(family, &af, &addrSize)) return SUPT_STATUS_INVALID_ARGUMENT;
  // Decoding goes to a local buffer with room for either family, so pAddr stays untouched when the
  // text is malformed or the caller's buffer is too short.
  unsigned char addr[sizeof(struct in6_addr)];
  // inet_pton wants all four decimal parts for IPv4, so 10.1 is refused here although inet_addr
  // would take it.
  if (inet_pton(af, pText, addr) != 1) return SUPT_STATUS_INVALID_ARGUMENT;
  // Tested after the text, so malformed text is reported as such even with a short buffer.
  if (addrSize > *pSize) return SUPT_STATUS_BUFFER_TOO_SMALL;
  std::memcpy(pAddr, addr, addrSize);
  *pSize = addrSize;
  return SUPT_STATUS_SUCCESS;
}

s32 InetAddrUTF8ToNetwork(u32 family, const astring* pText, void* pAddr, u32* pSize) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pText != nullptr && pAddr != nullptr && pSize != nullptr);
      status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  IPApiScope api;
  if (api.status() != 0) return api.status();
  return StdInetAddrUTF8ToNetwork(family, pText, pAddr, pSize);
}

}  // extern "C"

// The IPv4 addresses of a named host, by the resolver.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "net/address_lists.h"
#include "net/resolver.h"

extern "C" {

s32 StdGetIPAddrStrList(const astring* pHostName, u32* pCount, astring* pList) {
  using namespace pyxcfl;
  if (pHostName == nullptr || pCount == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  u32 capacity = *pCount;
  u32 count = 0;
  s32 status = SUPT_STATUS_SUCCESS;
  HostLookup lookup;
  if (lookup.Resolve(pHostName) && lookup.host().h_addrtype == AF_INET) {
    for (char* const* entry = lookup.host().h_addr_list; entry != nullptr && *entry != nullptr;
         ++entry) {
      struct in_addr addr;
      std::memcpy(&addr, *entry, sizeof addr);
      status = AddDottedAddress(addr, pList, capacity, &count);
    }
  } else {
    // A name the resolver does not know may still be an address in one of inet_addr's forms.
    struct in_addr addr;
    if (::inet_aton(pHostName, &addr) == 0) return SUPT_STATUS_FAILURE;
    status = AddDottedAddress(addr, pList, capacity, &count);
  }
  *pCount = count;
  return status;
}

}  // extern "C"

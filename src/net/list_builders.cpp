// One entry more in an IPv4 text list or a tagged address list. Every builder counts the
// address, also when it does not fit, so that a caller learns the capacity it needs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstring>

#include "net/address_lists.h"
#include "net/ip_support.h"

// Clients index lists of these records, so the layout is part of the interface.
static_assert(sizeof(InetAddrStr) == 260);
static_assert(offsetof(InetAddrStr, family) == 0);
static_assert(offsetof(InetAddrStr, reserved) == 2);
static_assert(offsetof(InetAddrStr, addr) == 4);
static_assert(IP_ADDR_STR_SLOT_SIZE == INET_ADDRSTRLEN);

namespace pyxcfl {
namespace {

// The slot or entry at *pCount when the list has room for it; null otherwise (also for a null
// list). Counts the address either way.
template <typename Entry>
Entry* NextEntry(Entry* pList, u32 capacity, u32* pCount, s32* status) {
  u32 index = (*pCount)++;
  if (pList == nullptr) {
    *status = SUPT_STATUS_SUCCESS;
    return nullptr;
  }
  if (index >= capacity) {
    *status = SUPT_STATUS_BUFFER_TOO_SMALL;
    return nullptr;
  }
  *status = SUPT_STATUS_SUCCESS;
  return pList + index;
}

struct Slot {
  astring text[IP_ADDR_STR_SLOT_SIZE];
};

}  // namespace

s32 AddDottedAddress(struct in_addr addr, astring* pList, u32 capacity, u32* pCount) {
  // inet_ntop gives inet_ntoa's text without its static buffer. The whole slot is copied, so
  // the bytes after the text are zeros rather than whatever the stack held.
  char text[IP_ADDR_STR_SLOT_SIZE] = {};
  if (inet_ntop(AF_INET, &addr, text, sizeof text) == nullptr) return SUPT_STATUS_FAILURE;
  s32 status;
  Slot* slot = NextEntry(reinterpret_cast<Slot*>(pList), capacity, pCount, &status);
  if (slot != nullptr) std::memcpy(slot->text, text, sizeof text);
  return status;
}

s32 AddTaggedText(u16 family, const astring* pText, InetAddrStr* pList, u32 capacity,
                  u32* pCount) {
  std::size_t size = strnlen(pText, INET_ADDR_STR_TEXT_SIZE) + 1;
  if (size > INET_ADDR_STR_TEXT_SIZE) return SUPT_STATUS_INVALID_ARGUMENT;
  s32 status;
  InetAddrStr* entry = NextEntry(pList, capacity, pCount, &status);
  if (entry != nullptr) {
    entry->family = family;
    entry->reserved = 0;
    std::memcpy(entry->addr, pText, size);
  }
  return status;
}

}  // namespace pyxcfl

extern "C" {

s32 IPAddrStrListAddAddr(const struct sockaddr* pAddr, astring* pList, u32 capacity,
                         u32* pCount) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pAddr != nullptr && pCount != nullptr);
      status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  IPApiScope api;
  if (api.status() != 0) return api.status();
  if (pAddr->sa_family != AF_INET) return SUPT_STATUS_INVALID_ARGUMENT;
  struct sockaddr_in in;
  std::memcpy(&in, pAddr, sizeof in);
  return AddDottedAddress(in.sin_addr, pList, capacity, pCount);
}

s32 InetAddrStrListAddAddrStr(u16 family, const astring* pText, InetAddrStr* pList,
                              u32 capacity, u32* pCount) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pText != nullptr && pCount != nullptr);
      status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  IPApiScope api;
  if (api.status() != 0) return api.status();
  return AddTaggedText(family, pText, pList, capacity, pCount);
}

s32 InetAddrStrListAddAddrBin(u32 family, const void* pAddr, s32 addrSize, InetAddrStr* pList,
                              u32 capacity, u32* pCount) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pAddr != nullptr && pCount != nullptr);
      status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  IPApiScope api;
  if (api.status() != 0) return api.status();
  // The text is made whether or not it fits, so that an address the list could not take is
  // refused the same way as one it could.
  astring text[INET_ADDR_STR_TEXT_SIZE];
  u32 size = sizeof text;
  s32 status = InetAddrNetworkToUTF8(family, pAddr, addrSize, text, &size);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return AddTaggedText(static_cast<u16>(family), text, pList, capacity, pCount);
}

}  // extern "C"

// Pieces the host-name and address-list functions share.
#pragma once

#include <limits.h>
#include <netinet/in.h>

#include "common/unique_fd.h"
#include "pyxcfl/addrlist.h"

namespace pyxcfl {

// Room for any host name the kernel keeps, with its terminator.
constexpr u32 kHostNameBufferSize = HOST_NAME_MAX + 1;

// The raw packet socket through which the interface lists ask the kernel (needs the privilege
// to open one); not valid when it cannot be had.
UniqueFd OpenPacketSocket();

// The builders without the attach test, for the OS layer and the checked list functions.
s32 AddDottedAddress(struct in_addr addr, astring* pList, u32 capacity, u32* pCount);
s32 AddTaggedText(u16 family, const astring* pText, InetAddrStr* pList, u32 capacity,
                  u32* pCount);

}  // namespace pyxcfl

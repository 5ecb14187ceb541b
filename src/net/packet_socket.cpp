// The socket through which the interface lists put their requests to the kernel.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <sys/socket.h>

#include "net/address_lists.h"

namespace pyxcfl {

// A packet socket of the old SOCK_PACKET kind, as the suite has always opened it: the lists are
// refused to callers without the privilege to open one. It is closed again before the list
// function returns and never reads or sends a frame.
UniqueFd OpenPacketSocket() {
  return UniqueFd(::socket(AF_PACKET, SOCK_PACKET | SOCK_CLOEXEC, htons(ETH_P_ALL)));
}

}  // namespace pyxcfl

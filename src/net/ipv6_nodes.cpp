// The host's IPv6 addresses as a list of addrinfo nodes, from the kernel's /proc/net/if_inet6.
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "net/address_lists.h"
#include "pyxcfl/xlt.h"

namespace pyxcfl {
namespace {

constexpr char kInet6File[] = "/proc/net/if_inet6";
constexpr u32 kIPv6AddrBytes = 16;

// A node and its socket address share one heap block, so that one free releases both.
struct AddrInfoBlock {
  struct addrinfo node;
  struct sockaddr_in6 address;
};

// The block ends with the socket address, without the padding the record type may have after it.
constexpr std::size_t kNodeBlockBytes = sizeof(struct addrinfo) + sizeof(struct sockaddr_in6);

// Clients walk the nodes and free them with OSFreeAddrInfoList, which frees one block each.
#if defined(__i386__)
static_assert(sizeof(struct addrinfo) == 32);
static_assert(sizeof(struct sockaddr_in6) == 28);
static_assert(kNodeBlockBytes == 60);
#endif
static_assert(offsetof(AddrInfoBlock, address) == sizeof(struct addrinfo));

class FileCloser {
 public:
  explicit FileCloser(std::FILE* file) : file_(file) {}
  ~FileCloser() {
    if (file_ != nullptr) std::fclose(file_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// Reads a file line by line into a buffer of its own, whatever the lines' lengths.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  ~LineReader() { std::free(line_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or null at the end of the file.
  const char* Next() { return ::getline(&line_, &capacity_, file_) >= 0 ? line_ : nullptr; }

 private:
  std::FILE* file_;
  char* line_ = nullptr;
  std::size_t capacity_ = 0;
};

// A node list under construction, freed unless handed out.
class NodeList {
 public:
  NodeList() = default;
  ~NodeList() { OSFreeAddrInfoList(head_); }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  void Append(struct addrinfo* node) {
    if (tail_ == nullptr) {
      head_ = node;
    } else {
      tail_->ai_next = node;
    }
    tail_ = node;
  }
  struct addrinfo* Release() {
    struct addrinfo* head = head_;
    head_ = tail_ = nullptr;
    return head;
  }

 private:
  struct addrinfo* head_ = nullptr;
  struct addrinfo* tail_ = nullptr;
};

// One line of the file: the address as 32 hex digits and the interface's name; the index,
// prefix length, scope and flags are read past. False for a line of another form.
struct Inet6Line {
  char hexAddress[33];
  char ifName[16];
};

bool ParseLine(const char* line, Inet6Line* parsed) {
  unsigned index, prefixLength, scope, flags;
  return std::sscanf(line, "%32s %2x %2x %2x %2x %15s\n", parsed->hexAddress, &index,
                     &prefixLength, &scope, &flags, parsed->ifName) == 6;
}

// The 16 address bytes of exactly 32 hex digits. Other text would decode to fewer bytes, or to
// bytes that are not the line's (the pair reader takes signs and 0x prefixes), and is refused.
s32 DecodeAddress(Inet6Line* line, u8 addr[kIPv6AddrBytes]) {
  const char* digits = line->hexAddress;
  if (std::strlen(digits) != 2 * kIPv6AddrBytes ||
      std::strspn(digits, "0123456789abcdefABCDEF") != 2 * kIPv6AddrBytes) {
    return SUPT_STATUS_INVALID_DATA;
  }
  u32 size = kIPv6AddrBytes;
  s32 status = XLTUTF8ToTypeValue(line->hexAddress, addr, &size, XLT_TYPE_BINARY);
  if (status == SUPT_STATUS_SUCCESS && size != kIPv6AddrBytes) return SUPT_STATUS_INVALID_DATA;
  return status;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

struct addrinfo* OSAllocAddrInfoIPv6(const u8 addr[16]) {
  using namespace pyxcfl;
  if (addr == nullptr) return nullptr;
  auto* block = static_cast<AddrInfoBlock*>(std::calloc(1, kNodeBlockBytes));
  if (block == nullptr) return nullptr;
  block->address.sin6_family = AF_INET6;
  std::memcpy(&block->address.sin6_addr, addr, kIPv6AddrBytes);
  block->node.ai_family = AF_INET6;
  block->node.ai_addrlen = sizeof(struct sockaddr_in6);
  block->node.ai_addr = reinterpret_cast<struct sockaddr*>(&block->address);
  return &block->node;
}

void OSFreeAddrInfoList(struct addrinfo* pHead) {
  while (pHead != nullptr) {
    struct addrinfo* next = pHead->ai_next;
    std::free(pHead);
    pHead = next;
  }
}

booln OSCheckInterfaceIPv6AddrUse(s32 sock, const astring* pIfName) {
  if (pIfName == nullptr) return TRUE;
  struct ifreq request = {};
  std::size_t length = strnlen(pIfName, IFNAMSIZ);
  if (length >= IFNAMSIZ) return TRUE;  // no such interface name: its flags cannot be read
  std::memcpy(request.ifr_name, pIfName, length);
  if (::ioctl(sock, SIOCGIFFLAGS, &request) != 0) return TRUE;
  return (request.ifr_flags & (IFF_LOOPBACK | IFF_NOARP)) != 0 ? FALSE : TRUE;
}

s32 OSGetAddrInfoListIPv6(struct addrinfo** ppHead) {
  using namespace pyxcfl;
  if (ppHead == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  *ppHead = nullptr;
  FileCloser file(std::fopen(kInet6File, "re"));
  if (file.get() == nullptr) return SUPT_STATUS_SUCCESS;  // a host without IPv6
  UniqueFd sock = OpenPacketSocket();
  if (!sock.valid()) return SUPT_STATUS_FAILURE;

  NodeList nodes;
  LineReader lines(file.get());
  // Only a last line that does not decode fails the list, as it always has; others are
  // passed over.
  s32 lastDecoding = SUPT_STATUS_SUCCESS;
  for (const char* line = lines.Next(); line != nullptr; line = lines.Next()) {
    lastDecoding = SUPT_STATUS_SUCCESS;
    Inet6Line parsed;
    if (!ParseLine(line, &parsed)) continue;
    if (OSCheckInterfaceIPv6AddrUse(sock.get(), parsed.ifName) != TRUE) continue;
    u8 addr[kIPv6AddrBytes];
    lastDecoding = DecodeAddress(&parsed, addr);
    if (lastDecoding != SUPT_STATUS_SUCCESS) continue;
    struct addrinfo* node = OSAllocAddrInfoIPv6(addr);
    if (node == nullptr) return SUPT_STATUS_NO_MEMORY;
    nodes.Append(node);
  }
  if (lastDecoding != SUPT_STATUS_SUCCESS) return lastDecoding;
  *ppHead = nodes.Release();
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"

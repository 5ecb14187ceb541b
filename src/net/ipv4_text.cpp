// IPv4 dotted text, read so that a leading zero never turns a part octal.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstring>

#include "common/heap.h"
#include "net/ip_support.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

// Drops every 'x' and the leading zeros of each dot-separated part (a part of zeros only keeps
// one), in place: 010.001.000.7 becomes 10.1.0.7.
void NormaliseDottedParts(char* text) {
  char* out = text;
  bool partStart = true;
  for (const char* in = text; *in != '\0'; ++in) {
    char c = *in;
    if (c == 'x') continue;
    if (partStart && c == '0') {
      const char* next = in + 1;
      while (*next == 'x') ++next;
      if (*next != '\0' && *next != '.') continue;  // a zero before more of the part
    }
    partStart = c == '.';
    *out++ = c;
  }
  *out = '\0';
}

bool IsBroadcastText(const char* text) {
  return strcasecmp(text, "255.255.255.255") == 0 || strcasecmp(text, "0xff.0xff.0xff.0xff") == 0;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 IPAddrNetworkToASCII(u32 addr, astring* pText, u32* pSize) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pSize != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  IPApiScope api;
  if (api.status() != 0) return api.status();
  // inet_ntop gives inet_ntoa's text without its static buffer.
  char text[INET_ADDRSTRLEN];
  struct in_addr in;
  in.s_addr = addr;
  if (inet_ntop(AF_INET, &in, text, sizeof text) == nullptr) return SUPT_STATUS_FAILURE;
  u32 size = static_cast<u32>(std::strlen(text)) + 1;
  u32 capacity = *pSize;
  *pSize = size;
  if (pText == nullptr) return SUPT_STATUS_SUCCESS;
  if (capacity < size) return SUPT_STATUS_BUFFER_TOO_SMALL;
  std::memcpy(pText, text, size);
  return SUPT_STATUS_SUCCESS;
}

s32 IPAddrASCIIToNetwork(const astring* pText, u32* pAddr) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pText != nullptr && pAddr != nullptr);
      status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  IPApiScope api;
  if (api.status() != 0) return api.status();
  MallocPtr<char> work(UTF8Strdup(pText));
  if (!work) return SUPT_STATUS_NO_MEMORY;
  NormaliseDottedParts(work.get());
  in_addr_t addr = inet_addr(work.get());
  if (addr == INADDR_NONE && !IsBroadcastText(pText)) return SUPT_STATUS_FAILURE;
  *pAddr = addr;
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"

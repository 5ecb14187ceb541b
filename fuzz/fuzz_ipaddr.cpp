// The IP address text parsers and renderers. Checked: the family parser agrees with the
// system's inet_pton, a parsed address renders and parses back to itself, the dotted reader's
// address renders and reads back to itself, and no result passes the capacity given.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/ipaddr.h"
#include "support.h"

namespace {

void Dotted(const char* text) {
  // A marker value that a refused text must leave in place.
  u32 addr = 0x12345678;
  const s32 status = IPAddrASCIIToNetwork(text, &addr);
  FUZZ_CHECK(status == 0 || status == -1);
  if (status != 0) {
    FUZZ_CHECK(addr == 0x12345678);
    return;
  }
  char back[16];
  u32 size = sizeof back;
  FUZZ_CHECK(IPAddrNetworkToASCII(addr, back, &size) == 0 && size == strlen(back) + 1);
  u32 again = 0;
  FUZZ_CHECK(IPAddrASCIIToNetwork(back, &again) == 0 && again == addr);
}

void Family(const char* text, u32 family, u32 room) {
  // The bytes past the longest address hold 0xEE like the rest, so a write beyond the address
  // shows up. They also cover the largest room the caller passes, 20.
  unsigned char addr[16 + 8];
  memset(addr, 0xEE, sizeof addr);
  u32 size = room;
  const s32 status = InetAddrUTF8ToNetwork(family, text, addr, &size);
  unsigned char expected[16];
  const int af = family == 1 ? AF_INET : AF_INET6;
  const bool known = family == 1 || family == 2;
  // For an unknown family inet_pton isn't asked at all and the text counts as unparsable, so af
  // doesn't matter then.
  const bool parses = known && inet_pton(af, text, expected) == 1;
  const u32 addrSize = family == 1 ? 4 : 16;
  // Tested before the room, because bad text must give 271 even when the address wouldn't fit
  // either.
  if (!parses) {
    FUZZ_CHECK(status == 271);
    return;
  }
  if (addrSize > room) {
    // A refusal for lack of room leaves the size as given: room 10 is enough for family 1 but
    // gives 16 for family 2, with size still 10.
    FUZZ_CHECK(status == 16 && size == room);
    return;
  }
  FUZZ_CHECK(status == 0 && size == addrSize && memcmp(addr, expected, addrSize) == 0);
  FUZZ_CHECK(addr[addrSize] == 0xEE);
  char textBack[64];
  u32 textSize = sizeof textBack;
  FUZZ_CHECK(InetAddrNetworkToUTF8(family, addr, static_cast<s32>(addrSize), textBack, &textSize) == 0);
  FUZZ_CHECK(textSize == strlen(textBack) + 1);
  unsigned char again[16];
  u32 againSize = sizeof again;
  FUZZ_CHECK(InetAddrUTF8ToNetwork(family, textBack, again, &againSize) == 0);
  FUZZ_CHECK(againSize == addrSize && memcmp(again, addr, addrSize) == 0);
  // A short text buffer is refused, never overrun.
  const u32 shortSize = textSize - 1;
  char* shortBuf = static_cast<char*>(malloc(shortSize == 0 ? 1 : shortSize));
  u32 given = shortSize;
  FUZZ_CHECK(InetAddrNetworkToUTF8(family, addr, static_cast<s32>(addrSize), shortBuf, &given) == 16);
  free(shortBuf);
}

void Render(FuzzedDataProvider& in) {
  const u32 family = in.ConsumeIntegralInRange<u32>(0, 3);
  // The range includes a negative length and lengths that fit neither family, so a refusal is a
  // normal outcome here and only successful results are checked.
  const s32 addrSize = in.ConsumeIntegralInRange<s32>(-1, 17);
  const u32 capacity = in.ConsumeIntegralInRange<u32>(0, 64);
  // Zeroed because the input may supply fewer than 17 bytes; the rest of the address is then
  // defined.
  unsigned char addr[17] = {};
  const std::string bytes = in.ConsumeBytesAsString(17);
  memcpy(addr, bytes.data(), bytes.size());
  char* text = static_cast<char*>(malloc(capacity == 0 ? 1 : capacity));
  u32 size = capacity;
  const s32 status = InetAddrNetworkToUTF8(family, addr, addrSize, text, &size);
  if (status == 0) FUZZ_CHECK(size <= capacity && strlen(text) + 1 == size);
  u32 v4;
  memcpy(&v4, addr, 4);
  // Set again because the call above may have changed it.
  size = capacity;
  if (IPAddrNetworkToASCII(v4, text, &size) == 0) FUZZ_CHECK(size <= capacity && strlen(text) + 1 == size);
  free(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  IPSuptAttach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Families 0 and 3 are included so that the refusal of unknown ones is exercised too.
  const u32 family = in.ConsumeIntegralInRange<u32>(0, 3);
  const u32 room = in.ConsumeIntegralInRange<u32>(0, 20);
  Render(in);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  Dotted(rest.c_str());
  Family(rest.c_str(), family, room);
  return 0;
}

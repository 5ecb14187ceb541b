/*
 * Checks the conversions between network-order addresses and text. One pair of functions handles
 * dotted IPv4 only and reads it leniently; the other takes a family and accepts just the standard
 * IPv4 and IPv6 forms. Both report through a status and a size that goes in as the room and comes
 * out as the bytes used, terminator included for text. The checked functions need IPSuptAttach
 * first, which the fixture calls before each test, while the Std form works without it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pyxcfl/ipaddr.h"

namespace {

class IPAddr : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(IPSuptAttach(), TRUE); }
};

// Network byte order, as the functions under test take and give it, so comparisons hold on any
// host.
u32 Dotted(const char* text) { return inet_addr(text); }

TEST_F(IPAddr, AttachTwiceAndDetach) {
  EXPECT_EQ(IPSuptAttach(), TRUE);
  EXPECT_EQ(bGIPSuptInit, TRUE);
  EXPECT_EQ(bGIPSuptInitStatus, TRUE);
  EXPECT_EQ(OSIPSuptAttach(), 0);
  EXPECT_EQ(OSIPSuptAPIAttach(), 0);
  // Attaches are not counted: after several of them a single detach clears the flag.
  IPSuptDetach();
  EXPECT_EQ(bGIPSuptInit, FALSE);
  IPSuptDetach();  // a second detach does nothing
  EXPECT_EQ(IPSuptAttach(), TRUE);
}

TEST_F(IPAddr, EveryCheckedFunctionNeedsTheAttach) {
  IPSuptDetach();
  char text[64];
  u32 size = sizeof text;
  u32 addr = 0;
  // All zeros is the unspecified address, which is written "::" further down.
  unsigned char addr6[16] = {};
  EXPECT_EQ(IPAddrNetworkToASCII(0, text, &size), SUPT_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(IPAddrASCIIToNetwork("1.2.3.4", &addr), SUPT_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV6, addr6, 16, text, &size),
            SUPT_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV4, "1.2.3.4", &addr, &size),
            SUPT_STATUS_NOT_INITIALIZED);
  // The unchecked forms work without it.
  size = sizeof text;
  EXPECT_EQ(StdInetAddrNetworkToUTF8(IP_FAMILY_IPV6, addr6, 16, text, &size), 0);
  EXPECT_STREQ(text, "::");
}

TEST_F(IPAddr, MissingPointersAreBadParameters) {
  char text[16];
  u32 size = sizeof text;
  // Left unset on purpose: the calls given its address must refuse before they read or write it.
  u32 addr;
  EXPECT_EQ(IPAddrNetworkToASCII(0, text, nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(IPAddrASCIIToNetwork(nullptr, &addr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(IPAddrASCIIToNetwork("1.2.3.4", nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV4, nullptr, 4, text, &size),
            SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV4, &addr, 4, nullptr, &size),
            SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV4, "1.2.3.4", &addr, nullptr),
            SUPT_STATUS_BAD_PARAMETER);
}

TEST_F(IPAddr, DottedTextFromAddress) {
  char text[16] = "unchanged";
  u32 size = 8;
  EXPECT_EQ(IPAddrNetworkToASCII(Dotted("10.0.0.1"), text, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 9u);
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(IPAddrNetworkToASCII(Dotted("10.0.0.1"), text, &size), 0);
  EXPECT_STREQ(text, "10.0.0.1");
  size = 0;
  EXPECT_EQ(IPAddrNetworkToASCII(0xFFFFFFFFu, nullptr, &size), 0);  // size query
  EXPECT_EQ(size, 16u);
}

struct ReadCase {
  const char* text;
  s32 status;
  const char* address;  // dotted form of the expected address
};

TEST_F(IPAddr, DottedTextToAddress) {
  // Leading zeros are dropped and do not mean octal: "010" gives 10, where inet_addr alone would
  // read 8. A part written as hexadecimal ff in either case gives 255, but "0x1a" fails, since
  // "1a" is no decimal number. The all-ones address must succeed although inet_addr returns the
  // same value for an error.
  const ReadCase cases[] = {
      {"192.168.001.010", 0, "192.168.1.10"},
      {"010.001.000.7", 0, "10.1.0.7"},
      {"255.255.255.255", 0, "255.255.255.255"},
      {"0XFF.0XFF.0XFF.0XFF", 0, "255.255.255.255"},
      {"0xff.0xff.0xff.0xff", 0, "255.255.255.255"},
      {"0x10.0.0.1", 0, "10.0.0.1"},  // the x goes, so the part reads as decimal
      {"000.0.00.0", 0, "0.0.0.0"},
      {"10.1", 0, "10.0.0.1"},  // the system's shorter dotted forms
      {"300.1.1.1", SUPT_STATUS_FAILURE, nullptr},
      {"0x1a.0.0.1", SUPT_STATUS_FAILURE, nullptr},
      {"1.2.3.4.5", SUPT_STATUS_FAILURE, nullptr},
      {"", SUPT_STATUS_FAILURE, nullptr},
      {"host", SUPT_STATUS_FAILURE, nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker that a failed conversion must leave in place.
    u32 addr = 0x12345678;
    EXPECT_EQ(IPAddrASCIIToNetwork(c.text, &addr), c.status);
    EXPECT_EQ(addr, c.address != nullptr ? Dotted(c.address) : 0x12345678u);
  }
}

TEST_F(IPAddr, StandardTextFromAddress) {
  unsigned char loopback6[16] = {};
  loopback6[15] = 1;
  char text[64];
  u32 size = sizeof text;
  // The length has to match the family, so 4 bytes are refused for IPv6 even though the buffer
  // behind them is large enough.
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV6, loopback6, 4, text, &size),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV6, loopback6, 16, text, &size), 0);
  EXPECT_STREQ(text, "::1");
  EXPECT_EQ(size, 4u);

  u32 v4 = Dotted("198.51.100.7");
  size = sizeof text;
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV4, &v4, 4, text, &size), 0);
  EXPECT_STREQ(text, "198.51.100.7");
  EXPECT_EQ(size, 13u);
  // The text has 12 characters and needs 13 bytes. Here the refusal leaves size at 12, where
  // IPAddrNetworkToASCII would store the size needed.
  size = 12;
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV4, &v4, 4, text, &size),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(InetAddrNetworkToUTF8(3, &v4, 4, text, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(InetAddrNetworkToUTF8(IP_FAMILY_IPV4, &v4, -4, text, &size),
            SUPT_STATUS_INVALID_ARGUMENT);
}

TEST_F(IPAddr, StandardTextToAddress) {
  unsigned char addr[16];
  u32 size = sizeof addr;
  // The family decides how the text is read; it is not guessed from the text.
  EXPECT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV4, "fe80::1", addr, &size),
            SUPT_STATUS_INVALID_ARGUMENT);
  // An IPv6 address takes 16 bytes. The refusal does not update size, so it is set again before
  // the next call.
  size = 8;
  EXPECT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV6, "fe80::1", addr, &size),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 8u);
  size = sizeof addr;
  ASSERT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV6, "2001:db8::5", addr, &size), 0);
  EXPECT_EQ(size, 16u);
  const unsigned char expected[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(std::memcmp(addr, expected, 16), 0);
  size = 4;
  ASSERT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV4, "198.51.100.7", addr, &size), 0);
  EXPECT_EQ(size, 4u);
  u32 v4;
  // Copied out because a byte array need not be aligned for a u32.
  std::memcpy(&v4, addr, 4);
  EXPECT_EQ(v4, Dotted("198.51.100.7"));
  // The standard form only: no leading-zero or short dotted forms.
  size = 4;
  EXPECT_EQ(InetAddrUTF8ToNetwork(IP_FAMILY_IPV4, "10.1", addr, &size),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(InetAddrUTF8ToNetwork(0, "10.0.0.1", addr, &size), SUPT_STATUS_INVALID_ARGUMENT);
}

}  // namespace

/**
 * @file
 * The host's name, its DNS suffix and the addresses of its network interfaces: IPv4 addresses
 * from the kernel's interface list, IPv6 addresses from /proc/net/if_inet6, or both in one list
 * of tagged texts.
 *
 * The functions without an Std or OS prefix need IPSuptAttach (pyxcfl/ipaddr.h): they give
 * SUPT_STATUS_BAD_PARAMETER (2) for a missing required pointer and
 * SUPT_STATUS_NOT_INITIALIZED (17) until the family is attached. The Std and OS functions work
 * without the attach and give SUPT_STATUS_INVALID_ARGUMENT (271) for a missing required
 * pointer.
 *
 * Address lists and their counts: *pCount (or the capacity argument) is the number of entries
 * the list holds; the functions store in *pCount the number of addresses found, also those that
 * did not fit, and then give SUPT_STATUS_BUFFER_TOO_SMALL (16). A null list only counts.
 *
 * The interface lists open a raw packet socket, so they need the privilege to open one (root):
 * without it they give SUPT_STATUS_FAILURE (-1).
 *
 * Threads: all functions are reentrant; no state is shared, and each call opens and closes its
 * own socket and file.
 */
#ifndef PYXCFL_ADDRLIST_H
#define PYXCFL_ADDRLIST_H

#include "pyxcfl/ipaddr.h"
#include "pyxcfl/types.h"

/* The system's records (<sys/socket.h>, <netdb.h>); only pointers to them pass here. */
struct sockaddr;
struct addrinfo;

PYXCFL_BEGIN_DECLS

/** Bytes of one slot of an IPv4 text list: a dotted decimal address with its terminator. */
#define IP_ADDR_STR_SLOT_SIZE 16

/** Bytes of the address text of a tagged entry, terminator included. */
#define INET_ADDR_STR_TEXT_SIZE 256

/** One entry of a tagged address list (260 bytes). */
typedef struct InetAddrStr {
  u16 family;                            /**< IP_FAMILY_IPV4 (1) or IP_FAMILY_IPV6 (2) */
  u16 reserved;                          /**< 0 */
  astring addr[INET_ADDR_STR_TEXT_SIZE]; /**< the address text with its terminator */
} InetAddrStr;

/* ---- Host name and DNS suffix --------------------------------------------------------------- */

/**
 * Writes the host name. A name longer than the capacity is cut to capacity - 1 bytes (success,
 * with the size of the cut name).
 * @param pName destination, or null to ask for the size of the whole name.
 * @param pSize capacity of pName on entry; the name's size with its terminator on return.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with the size needed and
 *   nothing written for a pName with a capacity of 0; SUPT_STATUS_FAILURE (-1) when the system
 *   has no name to give; SUPT_STATUS_BAD_PARAMETER (2) for a null pSize;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 GetIPHostName(astring *pName, u32 *pSize);

/**
 * Writes the host name in UCS-2, with the size rules of UTF8StrToUCS2Str.
 * @param pName destination, or null to ask only for the size.
 * @param pSize capacity of pName in bytes on entry; the size with the terminating unit on
 *   success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16), size unchanged, for a
 *   short destination; SUPT_STATUS_FAILURE (-1) when the system has no name to give;
 *   SUPT_STATUS_BAD_PARAMETER (2) for a null pSize; SUPT_STATUS_NOT_INITIALIZED (17) before
 *   IPSuptAttach; another status of UTF8StrToUCS2Str when the name does not convert.
 */
PYXCFL_API s32 UCS2GetIPHostName(ustring *pName, u32 *pSize);

/**
 * Writes the DNS suffix of the host: the text after the first '.' of the official name the
 * resolver gives for the host name, or the empty text when that name has no dot.
 * @param pSuffix destination, or null to ask only for the size.
 * @param pSize capacity of pSuffix on entry; the suffix's size with its terminator on return,
 *   also when it does not fit.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when the suffix does not
 *   fit; SUPT_STATUS_FAILURE (-1) when the host name does not resolve or cannot be had;
 *   SUPT_STATUS_NO_MEMORY (272) when no work buffer can be had; SUPT_STATUS_BAD_PARAMETER (2)
 *   for a null pSize; SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 GetDNSSuffixName(astring *pSuffix, u32 *pSize);

/* ---- IPv4 text lists (slots of IP_ADDR_STR_SLOT_SIZE bytes) --------------------------------- */

/**
 * Lists the dotted addresses of the host's running interfaces that are neither loopback nor
 * point-to-point, in the kernel's order. Needs the privilege to open a packet socket.
 * @param pHostName not read; may be null.
 * @param pCount slots of pList on entry; the addresses found on return.
 * @param pList slots of IP_ADDR_STR_SLOT_SIZE bytes, or null to count only.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when some did not fit (the
 *   first ones fill the slots); SUPT_STATUS_FAILURE (-1) when the socket or the interface list
 *   cannot be had; SUPT_STATUS_BAD_PARAMETER (2) for a null pCount;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 GetIPAddrStrList(const astring *pHostName, u32 *pCount, astring *pList);

/**
 * Lists the IPv4 addresses the resolver gives for a host name, as GetIPAddrStrList fills them;
 * a name that does not resolve is read as a dotted address (inet_addr forms) and is then the
 * only entry.
 * @param pHostName the host name or dotted address.
 * @param pCount slots of pList on entry; the addresses found on return.
 * @param pList slots of IP_ADDR_STR_SLOT_SIZE bytes, or null to count only.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when some did not fit;
 *   SUPT_STATUS_FAILURE (-1) when the name neither resolves nor is an address;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pHostName or pCount.
 */
PYXCFL_API s32 StdGetIPAddrStrList(const astring *pHostName, u32 *pCount, astring *pList);

/**
 * The system layer of GetIPAddrStrList, without the attach test.
 * @param pHostName not read; may be null.
 * @param pCount slots of pList on entry; the addresses found on return.
 * @param pList slots of IP_ADDR_STR_SLOT_SIZE bytes, or null to count only.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when some did not fit;
 *   SUPT_STATUS_FAILURE (-1) when the socket or the interface list cannot be had;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pCount.
 */
PYXCFL_API s32 OSGetIPAddrStrList(const astring *pHostName, u32 *pCount, astring *pList);

/* ---- Tagged address lists ------------------------------------------------------------------- */

/**
 * Lists the host's addresses as tagged entries, IPv4 first. IPv6 addresses come global first,
 * then site-local (fec0::/10), then link-local (fe80::/10); loopback and no-ARP interfaces are
 * left out. A host without IPv6 has an empty IPv6 half.
 * @param families 0 for both, IP_FAMILY_IPV4 or IP_FAMILY_IPV6.
 * @param pCount entries of pList on entry; the addresses found on return.
 * @param pList the entries, or null to count only.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when the addresses found do
 *   not all fit; SUPT_STATUS_INVALID_ARGUMENT (271) for families above 2; the failure of a half
 *   otherwise (SUPT_STATUS_FAILURE (-1) without the packet socket, SUPT_STATUS_NO_MEMORY (272));
 *   SUPT_STATUS_BAD_PARAMETER (2) for a null pCount; SUPT_STATUS_NOT_INITIALIZED (17) before
 *   IPSuptAttach.
 */
PYXCFL_API s32 GetInetAddrStrList(u32 families, u32 *pCount, InetAddrStr *pList);

/**
 * The IPv4 half of GetInetAddrStrList: adds the host's IPv4 addresses at index *pCount of the
 * list, each counted in *pCount. When the host has more addresses than capacity, none is
 * written and their number is added to *pCount.
 * @param pList the entries, or null to count only.
 * @param capacity entries of pList.
 * @param pCount index of the first free entry on entry; raised by the addresses found.
 * @return the status of the last entry added: SUPT_STATUS_SUCCESS (0) or
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16); SUPT_STATUS_BUFFER_TOO_SMALL (16) also when the host has
 *   more addresses than capacity; SUPT_STATUS_NO_MEMORY (272) when the work slots cannot be
 *   had; SUPT_STATUS_FAILURE (-1) when the interface list cannot be had;
 *   SUPT_STATUS_BAD_PARAMETER (2) for a null pCount; SUPT_STATUS_NOT_INITIALIZED (17) before
 *   IPSuptAttach.
 */
PYXCFL_API s32 GetInetAddrStrListIPv4(InetAddrStr *pList, u32 capacity, u32 *pCount);

/**
 * The IPv6 half of GetInetAddrStrList: adds the host's IPv6 addresses at index *pCount of the
 * list, in the order of GetInetAddrStrList, each counted in *pCount.
 * @param pList the entries, or null to count only.
 * @param capacity entries of pList.
 * @param pCount index of the first free entry on entry; raised by the addresses found.
 * @return the status of the last entry added: SUPT_STATUS_SUCCESS (0) (also with no address) or
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16); the failure of OSGetAddrInfoListIPv6;
 *   SUPT_STATUS_BAD_PARAMETER (2) for a null pCount; SUPT_STATUS_NOT_INITIALIZED (17) before
 *   IPSuptAttach.
 */
PYXCFL_API s32 GetInetAddrStrListIPv6(InetAddrStr *pList, u32 capacity, u32 *pCount);

/* ---- List builders ---------------------------------------------------------------------------
 * Each adds one entry at index *pCount when pList is given and *pCount is below capacity, and
 * adds one to *pCount either way. An address it refuses is not counted. */

/**
 * Adds the dotted text of an AF_INET socket address to a slot of an IPv4 text list.
 * @param pAddr the socket address.
 * @param pList slots of IP_ADDR_STR_SLOT_SIZE bytes, or null to count only.
 * @param capacity slots of pList.
 * @param pCount index of the next slot; one is added to it.
 * @return SUPT_STATUS_SUCCESS (0) when added or counted with a null pList;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16) when the list is full; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   for another family; SUPT_STATUS_BAD_PARAMETER (2) for a null pAddr or pCount;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 IPAddrStrListAddAddr(const struct sockaddr *pAddr, astring *pList, u32 capacity,
                                    u32 *pCount);

/**
 * Adds a tagged entry of the family with a copy of a text (reserved 0).
 * @param family the entry's family code.
 * @param pText zero-terminated address text of at most INET_ADDR_STR_TEXT_SIZE - 1 bytes.
 * @param pList the entries, or null to count only.
 * @param capacity entries of pList.
 * @param pCount index of the next entry; one is added to it.
 * @return SUPT_STATUS_SUCCESS (0) when added or counted with a null pList;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16) when the list is full; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   for a longer text; SUPT_STATUS_BAD_PARAMETER (2) for a null pText or pCount;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 InetAddrStrListAddAddrStr(u16 family, const astring *pText, InetAddrStr *pList,
                                         u32 capacity, u32 *pCount);

/**
 * Adds a tagged entry with the text of an address (InetAddrNetworkToUTF8).
 * @param family IP_FAMILY_IPV4 (with 4 bytes) or IP_FAMILY_IPV6 (with 16).
 * @param pAddr the address in network byte order.
 * @param addrSize 4 or 16, as the family needs.
 * @param pList the entries, or null to count only.
 * @param capacity entries of pList.
 * @param pCount index of the next entry; one is added to it.
 * @return SUPT_STATUS_SUCCESS (0) when added or counted with a null pList;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16) when the list is full; the failure of
 *   InetAddrNetworkToUTF8 otherwise (SUPT_STATUS_INVALID_ARGUMENT (271) for another family or
 *   size); SUPT_STATUS_BAD_PARAMETER (2) for a null pAddr or pCount;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 InetAddrStrListAddAddrBin(u32 family, const void *pAddr, s32 addrSize,
                                         InetAddrStr *pList, u32 capacity, u32 *pCount);

/* ---- IPv6 node lists (system layer) ----------------------------------------------------------
 * A node is a struct addrinfo (flags 0, AF_INET6, socket type 0, protocol 0) whose ai_addr points
 * to a sockaddr_in6 (port, flow and scope 0) in the same heap block (60 bytes on i386);
 * ai_canonname is null. Free lists only with OSFreeAddrInfoList. */

/**
 * Lists the addresses of /proc/net/if_inet6, in file order, whose interfaces are in use
 * (OSCheckInterfaceIPv6AddrUse). Needs the privilege to open a packet socket.
 * @param ppHead receives the list, freed with OSFreeAddrInfoList; null on every return without
 *   one.
 * @return SUPT_STATUS_SUCCESS (0), also with no list when the host has no IPv6 (the file is
 *   missing); SUPT_STATUS_FAILURE (-1) without the packet socket; SUPT_STATUS_NO_MEMORY (272);
 *   the decoding status when the last line's address cannot be decoded
 *   (SUPT_STATUS_INVALID_DATA (257) for one that is not 16 bytes of hex digits);
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null ppHead.
 */
PYXCFL_API s32 OSGetAddrInfoListIPv6(struct addrinfo **ppHead);

/**
 * Tells whether an interface's IPv6 addresses are listed.
 * @param sock an open socket to ask the interface's flags (SIOCGIFFLAGS) on.
 * @param pIfName the interface's name.
 * @return FALSE when the flags mark the interface loopback or no-ARP; TRUE otherwise, also when
 *   they cannot be read (a null or unknown name, a closed socket).
 */
PYXCFL_API booln OSCheckInterfaceIPv6AddrUse(s32 sock, const astring *pIfName);

/**
 * Makes a list node for an IPv6 address.
 * @param addr the 16 address bytes in network byte order.
 * @return the node (next null), freed with OSFreeAddrInfoList; null for a null addr or
 *   without memory.
 */
PYXCFL_API struct addrinfo *OSAllocAddrInfoIPv6(const u8 addr[16]);

/**
 * Frees every node of a list.
 * @param pHead the first node; null is ignored.
 */
PYXCFL_API void OSFreeAddrInfoList(struct addrinfo *pHead);

PYXCFL_END_DECLS

#endif /* PYXCFL_ADDRLIST_H */

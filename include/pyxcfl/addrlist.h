/*
 * The host's name, its DNS suffix and the addresses of its network interfaces: IPv4 addresses
 * from the kernel's interface list, IPv6 addresses from /proc/net/if_inet6, or both in one list
 * of tagged texts.
 *
 * The functions without an Std or OS prefix need IPSuptAttach (pyxcfl/ipaddr.h): they give
 * SUPT_STATUS_BAD_PARAMETER for a missing required pointer and SUPT_STATUS_NOT_INITIALIZED until
 * the family is attached. The Std and OS functions work without the attach and give
 * SUPT_STATUS_INVALID_ARGUMENT for a missing required pointer.
 *
 * Address lists and their counts: *pCount (or the capacity argument) is the number of entries
 * the list holds; the functions store in *pCount the number of addresses found, also those that
 * did not fit, and then give SUPT_STATUS_BUFFER_TOO_SMALL. A null list only counts.
 *
 * The interface lists open a raw packet socket, so they need the privilege to open one (root):
 * without it they give SUPT_STATUS_FAILURE.
 */
#ifndef PYXCFL_ADDRLIST_H
#define PYXCFL_ADDRLIST_H

#include "pyxcfl/ipaddr.h"
#include "pyxcfl/types.h"

/* The system's records (<sys/socket.h>, <netdb.h>); only pointers to them pass here. */
struct sockaddr;
struct addrinfo;

PYXCFL_BEGIN_DECLS

/* Bytes of one slot of an IPv4 text list: a dotted decimal address with its terminator. */
#define IP_ADDR_STR_SLOT_SIZE 16

/* Bytes of the address text of a tagged entry, terminator included. */
#define INET_ADDR_STR_TEXT_SIZE 256

/* One entry of a tagged address list (260 bytes). */
typedef struct InetAddrStr {
  u16 family;                            /* IP_FAMILY_IPV4 (1) or IP_FAMILY_IPV6 (2) */
  u16 reserved;                          /* 0 */
  astring addr[INET_ADDR_STR_TEXT_SIZE]; /* the address text with its terminator */
} InetAddrStr;

/* ---- Host name and DNS suffix --------------------------------------------------------------- */

/* The host name into pName. *pSize: capacity in, name size with terminator out. A name longer
 * than the capacity is cut to capacity - 1 bytes (success, with the size of the cut name).
 * A null pName asks for the size of the whole name; a capacity of 0 with a pName gives
 * SUPT_STATUS_BUFFER_TOO_SMALL with that size and writes nothing. SUPT_STATUS_FAILURE when the
 * system has no name to give. */
PYXCFL_API s32 GetIPHostName(astring *pName, u32 *pSize);

/* The host name in UCS-2. *pSize and a null pName follow UTF8StrToUCS2Str: capacity in bytes
 * in, size with terminator out; SUPT_STATUS_BUFFER_TOO_SMALL leaves the size unchanged. */
PYXCFL_API s32 UCS2GetIPHostName(ustring *pName, u32 *pSize);

/* The DNS suffix of the host: the text after the first '.' of the official name the resolver
 * gives for the host name, or the empty text when that name has no dot. *pSize: capacity in,
 * suffix size with terminator out (also when it does not fit: SUPT_STATUS_BUFFER_TOO_SMALL).
 * A null pSuffix asks for the size. SUPT_STATUS_FAILURE when the host name does not resolve;
 * SUPT_STATUS_NO_MEMORY when no work buffer can be had. */
PYXCFL_API s32 GetDNSSuffixName(astring *pSuffix, u32 *pSize);

/* ---- IPv4 text lists (slots of IP_ADDR_STR_SLOT_SIZE bytes) --------------------------------- */

/* The dotted addresses of the host's running interfaces that are neither loopback nor
 * point-to-point, in the kernel's order. pHostName is not read and may be null. *pCount: slots
 * of pList in, addresses found out. Returns SUPT_STATUS_SUCCESS, SUPT_STATUS_BUFFER_TOO_SMALL
 * when some did not fit (the first ones fill the slots), SUPT_STATUS_FAILURE when the socket or
 * the interface list cannot be had. */
PYXCFL_API s32 GetIPAddrStrList(const astring *pHostName, u32 *pCount, astring *pList);

/* The IPv4 addresses the resolver gives for pHostName, as GetIPAddrStrList fills them; a name
 * that does not resolve is read as a dotted address (inet_addr forms) and is then the only
 * entry. SUPT_STATUS_FAILURE when it is neither; SUPT_STATUS_INVALID_ARGUMENT for a null
 * pHostName or pCount. */
PYXCFL_API s32 StdGetIPAddrStrList(const astring *pHostName, u32 *pCount, astring *pList);

/* The OS layer of GetIPAddrStrList, without the attach test; the host name is not read. */
PYXCFL_API s32 OSGetIPAddrStrList(const astring *pHostName, u32 *pCount, astring *pList);

/* ---- Tagged address lists ------------------------------------------------------------------- */

/* The host's addresses as tagged entries: families 0 both (IPv4 first), IP_FAMILY_IPV4 or
 * IP_FAMILY_IPV6. *pCount: entries of pList in, addresses found out. IPv6 addresses come global
 * first, then site-local (fec0::/10), then link-local (fe80::/10); loopback and no-ARP
 * interfaces are left out. Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_BUFFER_TOO_SMALL when the
 * addresses found do not all fit; SUPT_STATUS_INVALID_ARGUMENT for families above 2; the
 * failure of a half otherwise (SUPT_STATUS_FAILURE without the packet socket). A host without
 * IPv6 has an empty IPv6 half. */
PYXCFL_API s32 GetInetAddrStrList(u32 families, u32 *pCount, InetAddrStr *pList);

/* The IPv4 half: adds the host's IPv4 addresses at index *pCount of pList (capacity entries),
 * each counted in *pCount; the status of the last one. When the host has more addresses than
 * capacity, none is written, their number is added to *pCount and the result is
 * SUPT_STATUS_BUFFER_TOO_SMALL. SUPT_STATUS_NO_MEMORY when the work slots cannot be had. */
PYXCFL_API s32 GetInetAddrStrListIPv4(InetAddrStr *pList, u32 capacity, u32 *pCount);

/* The IPv6 half: adds the host's IPv6 addresses at index *pCount of pList (capacity entries),
 * in the order of GetInetAddrStrList, each counted in *pCount; the status of the last one. */
PYXCFL_API s32 GetInetAddrStrListIPv6(InetAddrStr *pList, u32 capacity, u32 *pCount);

/* ---- List builders ---------------------------------------------------------------------------
 * Each adds one entry at index *pCount when pList is given and *pCount is below capacity
 * (SUPT_STATUS_SUCCESS), else gives SUPT_STATUS_BUFFER_TOO_SMALL (SUPT_STATUS_SUCCESS for a null
 * pList); either way it adds one to *pCount. An address it refuses is not counted. */

/* The dotted text of an AF_INET socket address into a slot of an IPv4 text list;
 * SUPT_STATUS_INVALID_ARGUMENT for another family. */
PYXCFL_API s32 IPAddrStrListAddAddr(const struct sockaddr *pAddr, astring *pList, u32 capacity,
                                    u32 *pCount);

/* A tagged entry of the family with a copy of pText (reserved 0); SUPT_STATUS_INVALID_ARGUMENT
 * for a text of more than INET_ADDR_STR_TEXT_SIZE - 1 bytes. */
PYXCFL_API s32 InetAddrStrListAddAddrStr(u16 family, const astring *pText, InetAddrStr *pList,
                                         u32 capacity, u32 *pCount);

/* A tagged entry with the text of the address (InetAddrNetworkToUTF8: family 1 with 4 bytes,
 * 2 with 16); that function's failure otherwise (SUPT_STATUS_INVALID_ARGUMENT for another
 * family or size). */
PYXCFL_API s32 InetAddrStrListAddAddrBin(u32 family, const void *pAddr, s32 addrSize,
                                         InetAddrStr *pList, u32 capacity, u32 *pCount);

/* ---- IPv6 node lists (OS layer) ----------------------------------------------------------------
 * A node is a struct addrinfo (flags 0, AF_INET6, socket type 0, protocol 0) whose ai_addr points
 * to a sockaddr_in6 (port, flow and scope 0) in the same heap block (60 bytes on i386);
 * ai_canonname is null. Free lists only with OSFreeAddrInfoList. */

/* The addresses of /proc/net/if_inet6, in file order, whose interfaces are in use
 * (OSCheckInterfaceIPv6AddrUse). *ppHead gets the list, or null on every return without one.
 * Returns SUPT_STATUS_SUCCESS (also with no list when the host has no IPv6: the file is
 * missing); SUPT_STATUS_FAILURE without the packet socket; SUPT_STATUS_NO_MEMORY; the decoding
 * status when the last line's address cannot be decoded (SUPT_STATUS_INVALID_DATA for one that
 * is not 16 bytes of hex digits); SUPT_STATUS_INVALID_ARGUMENT for a null ppHead. */
PYXCFL_API s32 OSGetAddrInfoListIPv6(struct addrinfo **ppHead);

/* FALSE when the interface's flags (SIOCGIFFLAGS on sock) mark it loopback or no-ARP; TRUE
 * otherwise, also when they cannot be read (a null or unknown name, a closed socket). */
PYXCFL_API booln OSCheckInterfaceIPv6AddrUse(s32 sock, const astring *pIfName);

/* A node for the 16 address bytes (next null), or null for a null addr or without memory. */
PYXCFL_API struct addrinfo *OSAllocAddrInfoIPv6(const u8 addr[16]);

/* Frees every node of the list from pHead on; a null pHead is ignored. */
PYXCFL_API void OSFreeAddrInfoList(struct addrinfo *pHead);

PYXCFL_END_DECLS

#endif /* PYXCFL_ADDRLIST_H */

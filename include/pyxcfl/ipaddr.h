/*
 * IPv4 and IPv6 address text.
 *
 * Addresses are in network byte order: an IPv4 address is a u32 as it lies in memory, an IPv6
 * address 16 bytes. Family codes are the library's own: IP_FAMILY_IPV4 (1), IP_FAMILY_IPV6 (2).
 * The checked functions give SUPT_STATUS_BAD_PARAMETER for a missing pointer and
 * SUPT_STATUS_NOT_INITIALIZED until IPSuptAttach has run.
 */
#ifndef PYXCFL_IPADDR_H
#define PYXCFL_IPADDR_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

#define IP_FAMILY_IPV4 1
#define IP_FAMILY_IPV6 2

extern PYXCFL_API booln bGIPSuptInit;       /* the family is attached */
extern PYXCFL_API booln bGIPSuptInitStatus; /* the attach succeeded */

PYXCFL_API booln IPSuptAttach(void);
PYXCFL_API void IPSuptDetach(void);
/* Nothing to set up on this platform: the attach functions return 0. */
PYXCFL_API s32 OSIPSuptAttach(void);
PYXCFL_API void OSIPSuptDetach(void);
PYXCFL_API s32 OSIPSuptAPIAttach(void);
PYXCFL_API void OSIPSuptAPIDetach(void);

/* Dotted decimal text of addr. *pSize: capacity in, text size with terminator out (also when
 * it does not fit: SUPT_STATUS_BUFFER_TOO_SMALL). A null pText only asks for the size. */
PYXCFL_API s32 IPAddrNetworkToASCII(u32 addr, astring *pText, u32 *pSize);

/* Dotted text (one to four parts) to an address. Leading zeros never make a part octal, and a
 * 0x prefix loses its x (so parts read as decimal); the all-ones address is accepted only as
 * "255.255.255.255" or "0xff.0xff.0xff.0xff" (any case). SUPT_STATUS_FAILURE leaves *pAddr
 * alone. */
PYXCFL_API s32 IPAddrASCIIToNetwork(const astring *pText, u32 *pAddr);

/* Address of the family (addrSize 4 or 16) to text; *pSize: capacity in, size out. */
PYXCFL_API s32 InetAddrNetworkToUTF8(u32 family, const void *pAddr, s32 addrSize,
                                     astring *pText, u32 *pSize);
/* The same without the pointer and attach checks: every pointer must be valid. */
PYXCFL_API s32 StdInetAddrNetworkToUTF8(u32 family, const void *pAddr, s32 addrSize,
                                        astring *pText, u32 *pSize);

/* Text to an address of the family; *pSize: room in bytes in, address size out. */
PYXCFL_API s32 InetAddrUTF8ToNetwork(u32 family, const astring *pText, void *pAddr, u32 *pSize);
/* The same without the pointer and attach checks: every pointer must be valid. */
PYXCFL_API s32 StdInetAddrUTF8ToNetwork(u32 family, const astring *pText, void *pAddr,
                                        u32 *pSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_IPADDR_H */

/**
 * @file
 * IPv4 and IPv6 address text, and the attach state of the network family.
 *
 * Addresses are in network byte order: an IPv4 address is a u32 as it lies in memory, an IPv6
 * address 16 bytes. Family codes are the library's own: IP_FAMILY_IPV4 (1), IP_FAMILY_IPV6 (2).
 *
 * The checked functions (those without the Std prefix, here and in pyxcfl/addrlist.h) give
 * SUPT_STATUS_BAD_PARAMETER (2) for a missing required pointer and
 * SUPT_STATUS_NOT_INITIALIZED (17) until IPSuptAttach has run. The Std functions check
 * nothing and work without the attach.
 *
 * Threads: the conversions are reentrant. The client attaches the family before other threads
 * use it and detaches it after they have stopped.
 */
#ifndef PYXCFL_IPADDR_H
#define PYXCFL_IPADDR_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

#define IP_FAMILY_IPV4 1 /**< family code of IPv4 (4 address bytes) */
#define IP_FAMILY_IPV6 2 /**< family code of IPv6 (16 address bytes) */

/** TRUE while the network family is attached (IPSuptAttach). */
extern PYXCFL_API booln bGIPSuptInit;
/** TRUE when the attach succeeded. */
extern PYXCFL_API booln bGIPSuptInitStatus;

/**
 * Attaches the network family; a second call without a detach between does nothing. Call it
 * from one thread, before other threads use the family.
 * @return bGIPSuptInitStatus: TRUE when the family is usable.
 */
PYXCFL_API booln IPSuptAttach(void);

/** Detaches the network family; does nothing when it is not attached. */
PYXCFL_API void IPSuptDetach(void);

/**
 * The system layer's attach; nothing to set up on this platform.
 * @return 0.
 */
PYXCFL_API s32 OSIPSuptAttach(void);

/** The system layer's detach; nothing to do on this platform. */
PYXCFL_API void OSIPSuptDetach(void);

/**
 * Called before the work of every checked function; nothing to set up on this platform (a
 * non-zero result would be the function's status).
 * @return 0.
 */
PYXCFL_API s32 OSIPSuptAPIAttach(void);

/** Called after the work of every checked function; nothing to do on this platform. */
PYXCFL_API void OSIPSuptAPIDetach(void);

/**
 * Writes the dotted decimal text of an IPv4 address.
 * @param addr the address in network byte order.
 * @param pText destination, or null to ask only for the size.
 * @param pSize capacity of pText on entry; the text's size with its terminator on return, also
 *   when it does not fit.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) when the text does not
 *   fit; SUPT_STATUS_BAD_PARAMETER (2) for a null pSize; SUPT_STATUS_NOT_INITIALIZED (17)
 *   before IPSuptAttach; SUPT_STATUS_FAILURE (-1) when the system gives no text.
 */
PYXCFL_API s32 IPAddrNetworkToASCII(u32 addr, astring *pText, u32 *pSize);

/**
 * Reads dotted IPv4 text (one to four parts, the inet_addr forms). Leading zeros never make a
 * part octal, and a 0x prefix loses its x (so parts read as decimal: "192.168.001.010" is
 * 192.168.1.10); the all-ones address is accepted only as "255.255.255.255" or
 * "0xff.0xff.0xff.0xff" (any case).
 * @param pText zero-terminated text.
 * @param pAddr receives the address in network byte order; left alone on failure.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for text that is not an address;
 *   SUPT_STATUS_BAD_PARAMETER (2) for a null pText or pAddr; SUPT_STATUS_NOT_INITIALIZED (17)
 *   before IPSuptAttach; SUPT_STATUS_NO_MEMORY (272) when no work copy can be had.
 */
PYXCFL_API s32 IPAddrASCIIToNetwork(const astring *pText, u32 *pAddr);

/**
 * Writes the standard text of an IPv4 or IPv6 address (inet_ntop: "::1" for the IPv6 loopback).
 * @param family IP_FAMILY_IPV4 or IP_FAMILY_IPV6.
 * @param pAddr the address in network byte order, addrSize bytes.
 * @param addrSize 4 for IPv4, 16 for IPv6.
 * @param pText destination of *pSize bytes.
 * @param pSize capacity of pText on entry; the text's size with its terminator on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for another family or a
 *   size that does not match it; SUPT_STATUS_BUFFER_TOO_SMALL (16), *pSize unchanged, when the
 *   text does not fit; SUPT_STATUS_BAD_PARAMETER (2) for a null pointer;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach; SUPT_STATUS_FAILURE (-1) for any
 *   other failure of the system.
 */
PYXCFL_API s32 InetAddrNetworkToUTF8(u32 family, const void *pAddr, s32 addrSize,
                                     astring *pText, u32 *pSize);

/**
 * InetAddrNetworkToUTF8 without the pointer and attach checks.
 * @param family IP_FAMILY_IPV4 or IP_FAMILY_IPV6.
 * @param pAddr the address in network byte order, addrSize bytes; must be valid.
 * @param addrSize 4 for IPv4, 16 for IPv6.
 * @param pText destination of *pSize bytes; must be valid.
 * @param pSize capacity of pText on entry; the text's size with its terminator on success;
 *   must be valid.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for another family or a
 *   size that does not match it; SUPT_STATUS_BUFFER_TOO_SMALL (16), *pSize unchanged, when the
 *   text does not fit; SUPT_STATUS_FAILURE (-1) for any other failure of the system.
 */
PYXCFL_API s32 StdInetAddrNetworkToUTF8(u32 family, const void *pAddr, s32 addrSize,
                                        astring *pText, u32 *pSize);

/**
 * Reads the standard text of an address of the family (inet_pton: the IPv4 dotted quad, or
 * any IPv6 text form).
 * @param family IP_FAMILY_IPV4 or IP_FAMILY_IPV6.
 * @param pText zero-terminated text.
 * @param pAddr receives the address in network byte order.
 * @param pSize room at pAddr in bytes on entry; the address size (4 or 16) on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for another family or a
 *   text that is not an address of the family; SUPT_STATUS_BUFFER_TOO_SMALL (16), *pSize
 *   unchanged, when the room is short; SUPT_STATUS_BAD_PARAMETER (2) for a null pointer;
 *   SUPT_STATUS_NOT_INITIALIZED (17) before IPSuptAttach.
 */
PYXCFL_API s32 InetAddrUTF8ToNetwork(u32 family, const astring *pText, void *pAddr, u32 *pSize);

/**
 * InetAddrUTF8ToNetwork without the pointer and attach checks.
 * @param family IP_FAMILY_IPV4 or IP_FAMILY_IPV6.
 * @param pText zero-terminated text; must be valid.
 * @param pAddr receives the address in network byte order; must be valid.
 * @param pSize room at pAddr in bytes on entry; the address size (4 or 16) on success; must be
 *   valid.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for another family or a
 *   text that is not an address of the family; SUPT_STATUS_BUFFER_TOO_SMALL (16), *pSize
 *   unchanged, when the room is short.
 */
PYXCFL_API s32 StdInetAddrUTF8ToNetwork(u32 family, const astring *pText, void *pAddr,
                                        u32 *pSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_IPADDR_H */

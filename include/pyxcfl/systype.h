/*
 * System type: what kind of server the host is, from the system identifier that the suite's
 * hardware-access library libpyxbas.so.7 reports and from two facts of the firmware tables (the
 * generation-4 management controller found as a PCI device, an IPMI device information
 * structure in the SMBIOS table).
 *
 * Every call loads the hardware-access library and unloads it before it returns, on every path;
 * nothing is kept between calls and any thread may call.
 *
 * The effective identifier is sysIDExt when machineID is 254, otherwise machineID. The build
 * carries three lists of effective identifiers (the suite maker's server models) and a fourth
 * list of extended identifiers; the system-type code is:
 *   2  for an identifier of list A;
 *   4  for one of list B when the management controller is present, else 1;
 *   0  for one of list C;
 *   4  for any other when the SMBIOS table lists an IPMI device (flag exactly TRUE), else 0.
 * The supported system type is 5 when machineID is 254 and sysIDExt is in list D, else the
 * system-type code.
 */
#ifndef PYXCFL_SYSTYPE_H
#define PYXCFL_SYSTYPE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Requests to the hardware-access library ----------------------------------------------- */

/* SMBIOS table information, returned for request 1 (28 bytes). */
typedef struct SMBIOSReqDMITableInfo {
  booln SMBIOSPresent; /* TRUE when the firmware has an SMBIOS table */
  u8 Version[2];
  u32 TableStartAddress;
  u16 TableLength;
  u16 StructCount;
  u16 MaxStructSize;
  u16 MaxStructTotalSize; /* the buffer this library offers request 2 */
  booln StructCorrupted;
  booln PIRTPresent;
  u32 PIRTStartAddress;
  u32 PIRTSize;
} SMBIOSReqDMITableInfo;

/* One SMBIOS structure by type, request 2: the hardware-access library copies the structure
 * into the caller's buffer. Packed (9 bytes on i386). */
typedef struct __attribute__((packed)) SMBIOSReqDMIStructByType {
  u8 Type;
  u16 Instance;
  u16 StructSize; /* the buffer's size in bytes */
  u8 *pStructBuffer;
} SMBIOSReqDMIStructByType;

/* A PCI device by vendor and device identifier, request 41; the last three are returned. */
typedef struct SMBIOSReqPCIDevByID {
  u16 VendorID;
  u16 DeviceID;
  u16 DevInstance;
  u8 MaxBusNum;
  u8 BusNum;
  u8 DeviceNum;
  u8 FunctionNum;
} SMBIOSReqPCIDevByID;

/* A request to the hardware-access library's SMBIOS command function (256 bytes): ReqType
 * names the request (1, 2 or 41 above), Status is the library's outcome (0 when the request
 * succeeded), Parameters the member that ReqType names. */
typedef struct SMBIOSReq {
  u32 ReqType;
  s32 Status;
  union {
    SMBIOSReqDMITableInfo DMITableInfo;
    SMBIOSReqDMIStructByType DMIStructByType;
    SMBIOSReqPCIDevByID PCIDevByID;
    u8 Raw[248];
  } Parameters;
} SMBIOSReq;

/* The hardware-access library's SMBIOS command function (PYXBASSMBIOSCommand): non-zero when
 * the request was carried out, and its Status then tells the outcome. */
typedef booln (*SMBIOSCommandFN)(SMBIOSReq *pReq);

/* ---- System type ----------------------------------------------------------------------------- */

/* The system-type code of the host into *pSysType (0 first, and on every failure).
 * SUPT_STATUS_SUCCESS; otherwise the status of ZOLTSuptGetSystemInfo asked with the IPMI
 * question (SUPT_STATUS_NOT_FOUND on a host without SMBIOS table);
 * SUPT_STATUS_INVALID_ARGUMENT for a null pointer. Same as ZOLTSuptGetSysType. */
PYXCFL_API s32 ZOLTGetSysType(u32 *pSysType);

/* The supported system type of the host into *pSupportedSysType (0 first, and on every
 * failure), with the results of ZOLTGetSysType. Same as ZOLTSuptGetSupportedSysType. */
PYXCFL_API s32 ZOLTGetSupportedSysType(u32 *pSupportedSysType);

/* ZOLTSuptGetSystemInfo without the IPMI question, so that it succeeds on hosts without an
 * SMBIOS table too. */
PYXCFL_API s32 ZOLTGetSystemInfo(u8 *pMachineID, u16 *pSysIDExt, u32 *pSysPrdCls,
                                 booln *pQXM4Present);

/*
 * Asks the hardware-access library for the host's identification (machine identifier, extended
 * system identifier, system product class) and whether the generation-4 management controller
 * is present (TRUE or FALSE at *pQXM4Present), and, when pIPMIDeviceInfoPresent is not null,
 * whether the SMBIOS table lists an IPMI device (ZOLTSuptIsIPMIDeviceInfoPresent).
 * SUPT_STATUS_SUCCESS, or the IPMI question's status (the other outputs are written then);
 * SUPT_STATUS_FAILURE when libpyxbas.so.7 or one of its functions is missing, the host
 * identification is unavailable or the controller request is not carried out, with every
 * output left as it was; SUPT_STATUS_INVALID_ARGUMENT for a null pointer among the first four.
 */
PYXCFL_API s32 ZOLTSuptGetSystemInfo(u8 *pMachineID, u16 *pSysIDExt, u32 *pSysPrdCls,
                                     booln *pQXM4Present, booln *pIPMIDeviceInfoPresent);

/*
 * Whether the SMBIOS table holds an IPMI device information structure (type 38), asked through
 * the SMBIOS command function pfnCommand: *pIPMIDeviceInfoPresent becomes TRUE or FALSE.
 * SUPT_STATUS_SUCCESS; SUPT_STATUS_NOT_FOUND when there is no SMBIOS table (or the table
 * request fails); SUPT_STATUS_NO_MEMORY when the structure's buffer cannot be had;
 * SUPT_STATUS_FAILURE when the structure request is not carried out (the flag is left as it
 * was); SUPT_STATUS_INVALID_ARGUMENT for a null argument.
 */
PYXCFL_API s32 ZOLTSuptIsIPMIDeviceInfoPresent(SMBIOSCommandFN pfnCommand,
                                               booln *pIPMIDeviceInfoPresent);

/* The system-type code (0, 1, 2 or 4) of these facts by the build's identifier lists (see the
 * top of this header); sysPrdCls does not count. */
PYXCFL_API u32 ZOLTSuptFindSysType(u8 machineID, u16 sysIDExt, u32 sysPrdCls, booln qxm4Present,
                                   booln ipmiDeviceInfoPresent);

/* See ZOLTGetSysType. */
PYXCFL_API s32 ZOLTSuptGetSysType(u32 *pSysType);

/* See ZOLTGetSupportedSysType. */
PYXCFL_API s32 ZOLTSuptGetSupportedSysType(u32 *pSupportedSysType);

PYXCFL_END_DECLS

#endif /* PYXCFL_SYSTYPE_H */

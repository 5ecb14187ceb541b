/**
 * @file
 * System type: what kind of server the host is, from the system identifier that the suite's
 * hardware-access library libpyxbas.so.7 reports and from two facts of the firmware tables (the
 * generation-4 management controller found as a PCI device, an IPMI device information
 * structure in the SMBIOS table).
 *
 * Every call loads the hardware-access library and unloads it before it returns, on every path;
 * nothing is kept between calls.
 *
 * Threads: every call loads its own handle of the hardware-access library; there is no shared
 * state, and any number of threads may classify at once.
 *
 * The effective identifier is sysIDExt when machineID is 254, otherwise machineID. The build
 * carries three lists of effective identifiers (the suite maker's server models) and a fourth
 * list of extended identifiers; the system-type code is:
 *   - 2 for an identifier of list A;
 *   - 4 for one of list B when the management controller is present, else 1;
 *   - 0 for one of list C;
 *   - 4 for any other when the SMBIOS table lists an IPMI device (flag exactly TRUE), else 0.
 *
 * The supported system type is 5 when machineID is 254 and sysIDExt is in list D, else the
 * system-type code.
 */
#ifndef PYXCFL_SYSTYPE_H
#define PYXCFL_SYSTYPE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Requests to the hardware-access library ----------------------------------------------- */

/** SMBIOS table information, returned for request 1 (28 bytes). */
typedef struct SMBIOSReqDMITableInfo {
  booln SMBIOSPresent;    /**< TRUE when the firmware has an SMBIOS table */
  u8 Version[2];          /**< the table's SMBIOS version, major and minor */
  u32 TableStartAddress;  /**< physical address of the structure table */
  u16 TableLength;        /**< length of the structure table in bytes */
  u16 StructCount;        /**< number of structures in the table */
  u16 MaxStructSize;      /**< size of the largest structure */
  u16 MaxStructTotalSize; /**< the buffer this library offers request 2 */
  booln StructCorrupted;  /**< TRUE when the table was found corrupted */
  booln PIRTPresent;      /**< TRUE when the firmware has a PCI interrupt routing table */
  u32 PIRTStartAddress;   /**< physical address of that table */
  u32 PIRTSize;           /**< its size in bytes */
} SMBIOSReqDMITableInfo;

/**
 * One SMBIOS structure by type, request 2: the hardware-access library copies the structure
 * into the caller's buffer. Packed (9 bytes on i386).
 */
typedef struct __attribute__((packed)) SMBIOSReqDMIStructByType {
  u8 Type;            /**< the structure type asked for (38: IPMI device information) */
  u16 Instance;       /**< which structure of that type, from 0 */
  u16 StructSize;     /**< the buffer's size in bytes */
  u8 *pStructBuffer;  /**< the buffer the structure is copied into */
} SMBIOSReqDMIStructByType;

/** A PCI device by vendor and device identifier, request 41; the last three are returned. */
typedef struct SMBIOSReqPCIDevByID {
  u16 VendorID;    /**< PCI vendor identifier asked for */
  u16 DeviceID;    /**< PCI device identifier asked for */
  u16 DevInstance; /**< which device of that identifier, from 0 */
  u8 MaxBusNum;    /**< highest bus number searched */
  u8 BusNum;       /**< returned: the device's bus */
  u8 DeviceNum;    /**< returned: its device number */
  u8 FunctionNum;  /**< returned: its function number */
} SMBIOSReqPCIDevByID;

/** A request to the hardware-access library's SMBIOS command function (256 bytes). */
typedef struct SMBIOSReq {
  u32 ReqType; /**< the request: 1, 2 or 41 */
  s32 Status;  /**< the library's outcome: 0 when the request succeeded */
  /** The member that ReqType names. */
  union {
    SMBIOSReqDMITableInfo DMITableInfo;       /**< request 1 */
    SMBIOSReqDMIStructByType DMIStructByType; /**< request 2 */
    SMBIOSReqPCIDevByID PCIDevByID;           /**< request 41 */
    u8 Raw[248];                              /**< the whole parameter area */
  } Parameters;
} SMBIOSReq;

/**
 * The hardware-access library's SMBIOS command function (PYXBASSMBIOSCommand): non-zero when
 * the request was carried out, and its Status then tells the outcome.
 */
typedef booln (*SMBIOSCommandFN)(SMBIOSReq *pReq);

/* ---- System type ----------------------------------------------------------------------------- */

/**
 * The system-type code of the host (0, 1, 2 or 4, by the rules at the top of this header).
 * Same as ZOLTSuptGetSysType.
 * @param pSysType receives the code; 0 first, and on every failure.
 * @return SUPT_STATUS_SUCCESS (0); otherwise the status of ZOLTSuptGetSystemInfo asked with the
 *   IPMI question: SUPT_STATUS_NOT_FOUND (256) on a host without SMBIOS table,
 *   SUPT_STATUS_FAILURE (-1) when libpyxbas.so.7 or one of its functions is missing or a
 *   request is not carried out, SUPT_STATUS_NO_MEMORY (272); SUPT_STATUS_INVALID_ARGUMENT (271)
 *   for a null pSysType.
 */
PYXCFL_API s32 ZOLTGetSysType(u32 *pSysType);

/**
 * The supported system type of the host (5, or the system-type code, by the rules at the top
 * of this header). Same as ZOLTSuptGetSupportedSysType.
 * @param pSupportedSysType receives the type; 0 first, and on every failure.
 * @return the results of ZOLTGetSysType: SUPT_STATUS_SUCCESS (0); SUPT_STATUS_NOT_FOUND (256)
 *   on a host without SMBIOS table; SUPT_STATUS_FAILURE (-1); SUPT_STATUS_NO_MEMORY (272);
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSupportedSysType.
 */
PYXCFL_API s32 ZOLTGetSupportedSysType(u32 *pSupportedSysType);

/**
 * The host's identification: ZOLTSuptGetSystemInfo without the IPMI question, so that it
 * succeeds on hosts without an SMBIOS table too.
 * @param pMachineID receives the machine identifier.
 * @param pSysIDExt receives the extended system identifier.
 * @param pSysPrdCls receives the system product class.
 * @param pQXM4Present receives TRUE when the generation-4 management controller is present,
 *   else FALSE.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when libpyxbas.so.7 or one of its
 *   functions is missing, the host identification is unavailable or the controller request
 *   is not carried out, with every output left as it was; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   for a null pointer.
 */
PYXCFL_API s32 ZOLTGetSystemInfo(u8 *pMachineID, u16 *pSysIDExt, u32 *pSysPrdCls,
                                 booln *pQXM4Present);

/**
 * Asks the hardware-access library for the host's identification and whether the
 * generation-4 management controller is present, and, when pIPMIDeviceInfoPresent is not
 * null, whether the SMBIOS table lists an IPMI device (ZOLTSuptIsIPMIDeviceInfoPresent).
 * @param pMachineID receives the machine identifier.
 * @param pSysIDExt receives the extended system identifier.
 * @param pSysPrdCls receives the system product class.
 * @param pQXM4Present receives TRUE when the management controller is present, else FALSE.
 * @param pIPMIDeviceInfoPresent receives the IPMI answer, or null not to ask.
 * @return SUPT_STATUS_SUCCESS (0), or the IPMI question's status (the other outputs are
 *   written then); SUPT_STATUS_FAILURE (-1) when libpyxbas.so.7 or one of its functions is
 *   missing, the host identification is unavailable or the controller request is not carried
 *   out, with every output left as it was; SUPT_STATUS_INVALID_ARGUMENT (271) for a null
 *   pointer among the first four.
 */
PYXCFL_API s32 ZOLTSuptGetSystemInfo(u8 *pMachineID, u16 *pSysIDExt, u32 *pSysPrdCls,
                                     booln *pQXM4Present, booln *pIPMIDeviceInfoPresent);

/**
 * Whether the SMBIOS table holds an IPMI device information structure (type 38), asked through
 * an SMBIOS command function.
 * @param pfnCommand the hardware-access library's SMBIOS command function.
 * @param pIPMIDeviceInfoPresent receives TRUE or FALSE.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_NOT_FOUND (256) when there is no SMBIOS table (or
 *   the table request fails); SUPT_STATUS_NO_MEMORY (272) when the structure's buffer cannot be
 *   had; SUPT_STATUS_FAILURE (-1) when the structure request is not carried out (the flag is
 *   left as it was); SUPT_STATUS_INVALID_ARGUMENT (271) for a null argument.
 */
PYXCFL_API s32 ZOLTSuptIsIPMIDeviceInfoPresent(SMBIOSCommandFN pfnCommand,
                                               booln *pIPMIDeviceInfoPresent);

/**
 * The system-type code of a set of facts by the build's identifier lists (see the top of this
 * header).
 * @param machineID the machine identifier.
 * @param sysIDExt the extended system identifier, effective when machineID is 254.
 * @param sysPrdCls the system product class; it does not count.
 * @param qxm4Present TRUE when the management controller is present.
 * @param ipmiDeviceInfoPresent TRUE when the SMBIOS table lists an IPMI device.
 * @return 0, 1, 2 or 4.
 */
PYXCFL_API u32 ZOLTSuptFindSysType(u8 machineID, u16 sysIDExt, u32 sysPrdCls, booln qxm4Present,
                                   booln ipmiDeviceInfoPresent);

/** @copydoc ZOLTGetSysType */
PYXCFL_API s32 ZOLTSuptGetSysType(u32 *pSysType);

/** @copydoc ZOLTGetSupportedSysType */
PYXCFL_API s32 ZOLTSuptGetSupportedSysType(u32 *pSupportedSysType);

PYXCFL_END_DECLS

#endif /* PYXCFL_SYSTYPE_H */

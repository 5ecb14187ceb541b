/*
 * Small services the suite's programs share: names from a PCI device name file, value lists
 * between their zero-separated and character-separated forms, and a file-change detector.
 * Heap results come from malloc; free them with SMFreeMem or free.
 */
#ifndef PYXCFL_SERVICES_H
#define PYXCFL_SERVICES_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* A file and its last modification time (12 bytes on i386); the caller owns it through
 * FilePropAlloc and FilePropFree. */
typedef struct FileProp {
  astring *pPath; /* heap copy of the path */
  s64 mtime;      /* last modification time in seconds */
} FileProp;

PYXCFL_API s32 SuptMISCReadPCIDevFile(u16 vendorID, u16 deviceID, u16 subVendorID,
                                      u16 subDeviceID, const astring *pPath,
                                      astring *pVendorName, u32 *pVendorNameSize,
                                      astring *pDeviceName, u32 *pDeviceNameSize);

PYXCFL_API astring *UTF8ConvertNSVToYSV(const astring *pList, u8 ySep, u32 *pCount,
                                        u32 *pSize);
PYXCFL_API astring *UTF8ConvertXSVToYSV(const astring *pText, u8 xSep, u8 ySep, u32 *pCount,
                                        u32 *pSize);

PYXCFL_API FileProp *FilePropAlloc(const astring *pPath);
PYXCFL_API u32 FilePropIsModified(FileProp *pFileProp);
PYXCFL_API void FilePropFree(FileProp *pFileProp);

PYXCFL_END_DECLS

#endif /* PYXCFL_SERVICES_H */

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

/*
 * Looks up the names of a PCI device in the device name file pPath (TAB-separated records
 * V vendor, D device, O subsystem vendor, S subsystem device; ';' starts a comment). The
 * vendor's name goes to pVendorName, and the device's most specific name (the subsystem
 * device's, else the subsystem vendor's, else the device's) to pDeviceName. The sizes hold the
 * buffers' capacities on entry and the names' lengths, without the terminator, on return (0
 * for a name not found). A name that does not fit (length not below the capacity) is not
 * copied: its buffer keeps the empty text and its length is still reported. Nothing is
 * written into a buffer of capacity 0.
 * Returns SUPT_STATUS_SUCCESS when vendor and device were found and both names fit;
 * SUPT_STATUS_BUFFER_TOO_SMALL when a name found did not fit; SUPT_STATUS_FILE_OPEN_FAILED
 * when the file cannot be opened or the vendor or device is not in it;
 * SUPT_STATUS_INVALID_ARGUMENT for a null argument or an empty path; SUPT_STATUS_NO_MEMORY.
 * Both lengths are 0 after a null argument, an empty path, no memory or an unopened file.
 */
PYXCFL_API s32 SuptMISCReadPCIDevFile(u16 vendorID, u16 deviceID, u16 subVendorID,
                                      u16 subDeviceID, const astring *pPath,
                                      astring *pVendorName, u32 *pVendorNameSize,
                                      astring *pDeviceName, u32 *pDeviceNameSize);

/*
 * Joins the items of the zero-separated list pList (ended by an empty item) into one text
 * with ySep between them, for example "a,b,c". *pCount gets the number of separators (items
 * minus one) and *pSize the text's length plus one; either pointer may be null. Null, with
 * count and size 0, for a null or empty list or no memory. The caller frees the result.
 */
PYXCFL_API astring *UTF8ConvertNSVToYSV(const astring *pList, u8 ySep, u32 *pCount,
                                        u32 *pSize);

/*
 * Splits pText at the separator xSep (runs count as one), trims blanks (space, TAB, CR, LF)
 * off each item, drops empty items and writes each other item followed by ySep, for example
 * " a ;; b ;" with ';' and ',' gives "a,b,". *pCount gets the number of items and *pSize the
 * text's length plus one (1 for no items); either pointer may be null. An xSep of 0 takes
 * pText as a zero-separated list (UTF8ConvertNSVToYSV). Null, with count and size 0, for a
 * null text or no memory. The caller frees the result.
 */
PYXCFL_API astring *UTF8ConvertXSVToYSV(const astring *pText, u8 xSep, u8 ySep, u32 *pCount,
                                        u32 *pSize);

/* A record of the file pPath and its modification time now, or null for a null path, a file
 * that cannot be examined, or no memory. Free it with FilePropFree. */
PYXCFL_API FileProp *FilePropAlloc(const astring *pPath);

/* 1 when the file's modification time differs from the one recorded, which then becomes the
 * recorded time; 0 when it does not, for a null record, or when the file cannot be examined.
 * Times are whole seconds: two changes within one second look like one. */
PYXCFL_API u32 FilePropIsModified(FileProp *pFileProp);

/* Frees the record and its path; null is ignored. */
PYXCFL_API void FilePropFree(FileProp *pFileProp);

PYXCFL_END_DECLS

#endif /* PYXCFL_SERVICES_H */

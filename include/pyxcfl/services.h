/**
 * @file
 * Small support services the suite's programs share: names from a PCI device name file, value
 * lists between their zero-separated and character-separated forms, and a file-change
 * detector. No shared state: any thread may call them, and a FileProp record belongs to one
 * caller at a time. Heap results come from malloc; free them with SMFreeMem or free.
 */
#ifndef PYXCFL_SERVICES_H
#define PYXCFL_SERVICES_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** A file and its last modification time (12 bytes on i386); the caller owns it through
 * FilePropAlloc and FilePropFree. */
typedef struct FileProp {
  astring *pPath; /**< heap copy of the path */
  s64 mtime;      /**< last modification time in seconds */
} FileProp;

/**
 * Looks up the names of a PCI device in a device name file (TAB-separated records V vendor,
 * D device, O subsystem vendor, S subsystem device; ';' starts a comment). The vendor's name
 * goes to pVendorName, and the device's most specific name (the subsystem device's, else the
 * subsystem vendor's, else the device's) to pDeviceName. A name that does not fit (length not
 * below the capacity) is not copied: its buffer keeps the empty text and its length is still
 * reported. Nothing is written into a buffer of capacity 0.
 * @param vendorID the vendor's number.
 * @param deviceID the device's number.
 * @param subVendorID the subsystem vendor's number.
 * @param subDeviceID the subsystem device's number.
 * @param pPath the device name file.
 * @param pVendorName gets the vendor's name.
 * @param pVendorNameSize the capacity of pVendorName on entry; the name's length, without the
 *        terminator, on return (0 for a name not found).
 * @param pDeviceName gets the device's name.
 * @param pDeviceNameSize the capacity of pDeviceName on entry; the name's length on return.
 * @return SUPT_STATUS_SUCCESS (0) when vendor and device were found and both names fit;
 *         SUPT_STATUS_BUFFER_TOO_SMALL (16) when a name found did not fit;
 *         SUPT_STATUS_FILE_OPEN_FAILED (7) when the file cannot be opened or the vendor or
 *         device is not in it; SUPT_STATUS_INVALID_ARGUMENT (271) for a null argument or an
 *         empty path; SUPT_STATUS_NO_MEMORY (272). Both lengths are 0 after a null argument, an
 *         empty path, no memory or an unopened file.
 */
PYXCFL_API s32 SuptMISCReadPCIDevFile(u16 vendorID, u16 deviceID, u16 subVendorID,
                                      u16 subDeviceID, const astring *pPath,
                                      astring *pVendorName, u32 *pVendorNameSize,
                                      astring *pDeviceName, u32 *pDeviceNameSize);

/**
 * Joins the items of a zero-separated list into one text with a separator between them, for
 * example "a,b,c".
 * @param pList the list: items each ended by a zero byte, the list by an empty item.
 * @param ySep the separator to put between items.
 * @param pCount gets the number of separators (items minus one); may be null.
 * @param pSize gets the text's length plus one; may be null.
 * @return the malloc'ed text, which the caller frees; null, with count and size 0, for a null
 *         or empty list or no memory.
 */
PYXCFL_API astring *UTF8ConvertNSVToYSV(const astring *pList, u8 ySep, u32 *pCount,
                                        u32 *pSize);

/**
 * Splits a text at a separator (runs count as one), trims blanks (space, TAB, CR, LF) off each
 * item, drops empty items and writes each other item followed by the new separator, for
 * example " a ;; b ;" with ';' and ',' gives "a,b,".
 * @param pText the text.
 * @param xSep the separator to split at; 0 takes pText as a zero-separated list
 *        (UTF8ConvertNSVToYSV).
 * @param ySep the separator to write after each item.
 * @param pCount gets the number of items; may be null.
 * @param pSize gets the text's length plus one (1 for no items); may be null.
 * @return the malloc'ed text, which the caller frees; null, with count and size 0, for a null
 *         text or no memory.
 */
PYXCFL_API astring *UTF8ConvertXSVToYSV(const astring *pText, u8 xSep, u8 ySep, u32 *pCount,
                                        u32 *pSize);

/** Records a file and its modification time now.
 * @param pPath the file.
 * @return the record, freed by FilePropFree; null for a null path, a file that cannot be
 *         examined, or no memory. */
PYXCFL_API FileProp *FilePropAlloc(const astring *pPath);

/** Whether the file changed since it was recorded; a change becomes the recorded time. Times
 * are whole seconds: two changes within one second look like one.
 * @param pFileProp the record.
 * @return 1 when the modification time differs from the one recorded; 0 when it does not, for
 *         a null record, or when the file cannot be examined. */
PYXCFL_API u32 FilePropIsModified(FileProp *pFileProp);

/** Frees the record and its path.
 * @param pFileProp the record; null is ignored. */
PYXCFL_API void FilePropFree(FileProp *pFileProp);

PYXCFL_END_DECLS

#endif /* PYXCFL_SERVICES_H */

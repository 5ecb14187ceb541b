/**
 * @file
 * INI files: named sections of key=value lines, read under a shared file lock and rewritten
 * under an exclusive one, so that no reader ever sees a half-written file.
 *
 * Format as read. Lines end with LF and are read in pieces of at most 8450 bytes (a longer
 * line is read as several lines). A section line's first non-blank character (space, TAB) is
 * '['; its name runs to the first ']' as it stands, blanks and case kept ("[]" is the empty
 * section); a '[' without a ']' on its line is malformed. A key line holds '='; its key runs
 * from the first non-blank character to the first '=', blanks before the '=' included; its
 * value is everything after that '=' up to the LF, blanks, further '=' and a trailing CR
 * included. ';' or '#' in column 1 starts a comment (an indented one does not). Names compare
 * byte by byte; only the first section of a name is searched and the first key of a name wins.
 *
 * A rewrite copies the file into a new temporary file in its own directory with the change
 * applied (made exclusively, mode 0600 until it takes the old file's permission bits), flushes
 * it to disk, renames the file to its backup name (the path with everything after the last '.'
 * of its last component replaced by "bak") and the copy to the file's name, removes the backup
 * and flushes the directory. Whoever next takes the file lock and finds a backup renames it
 * back first, so a rewrite cut off at any moment, by a kill or a power loss, leaves the old
 * content or the new, never a mixture. New files and appended sections are written the same
 * way. No function changes the working directory.
 *
 * Writers refuse (SUPT_STATUS_BAD_PARAMETER, nothing changed) what would not read back as
 * written: a line feed in a section, key or value, ']' in a section name, '=' in a key, a key
 * starting with a blank, '[', ';' or '#', a section or key longer than 255 bytes.
 *
 * Every file-level function takes the path's file lock (pyxcfl/filelock.h) and so needs
 * OSSuptAttach and OSSyncInfoAttach first; readers of one file share it, a writer holds it
 * exclusively for the whole rewrite, across threads and processes (among the threads of one
 * process, one reader at a time). bWait TRUE waits for the lock without limit; any other value
 * tries once and gives SUPT_STATUS_TIMEOUT (3) when another holder has it. The line-level and
 * stream-level functions take no lock.
 */
#ifndef PYXCFL_INI_H
#define PYXCFL_INI_H

#include <stdio.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** @name Value type codes
 * Of ReadINIPathFileValue and WriteINIPathFileValue (not the typed-value codes of
 * pyxcfl/xlt.h).
 * @{ */
#define INI_TYPE_ASTRING 1 /**< UTF-8 text; the size counts the terminator */
/** UCS-2 text (2 x units + 2 bytes), stored as a hex list of its bytes */
#define INI_TYPE_USTRING 2
#define INI_TYPE_BINARY 3  /**< byte block, stored as a hex list */
#define INI_TYPE_BOOLN 4   /**< booln, "TRUE" or "FALSE" */
#define INI_TYPE_U32 5     /**< u32, decimal */
#define INI_TYPE_S32 6     /**< s32, decimal */
#define INI_TYPE_U64 7     /**< u64, decimal */
#define INI_TYPE_S64 8     /**< s64, decimal */
#define INI_TYPE_D64 9     /**< d64, "%.8f" */
/** @} */

/** The text the boolean reader and writer use for TRUE: "TRUE". */
extern PYXCFL_API const astring *pStrTRUE;
/** The text the boolean reader and writer use for FALSE: "FALSE". */
extern PYXCFL_API const astring *pStrFALSE;

/** A row of ReadINIEnums32Value's table (12 bytes on i386). */
typedef struct INIEnumEntry {
  const astring *pName; /**< the text that selects the row */
  s32 value;            /**< the value it stands for */
  u32 reserved;         /**< not used by the reader */
} INIEnumEntry;

/* ---- Line-level reading ---------------------------------------------------------------------
 * On a stream the caller opened; each reads on from the stream's position and takes no lock. */

/** Parses one line as a section line.
 * @param pLine the line.
 * @param pName gets the name (256 bytes; a longer name is cut to 255 bytes).
 * @return SUPT_STATUS_SUCCESS (0) for a section line, with its name; SUPT_STATUS_FAILURE (-1)
 *         for any other line, with the empty name;
 *         SUPT_STATUS_READ_FAILED (261) for a '[' without ']', with the part read;
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null argument. */
PYXCFL_API s32 ParseForSection(astring *pLine, astring *pName);

/** The value of a key in the first section of a name, read on from the stream's position.
 * @param pSection the section.
 * @param pKey the key.
 * @param pValue gets the value; null asks for the size.
 * @param pValueSize the capacity of pValue on entry; the value's size with its terminator on
 *        return.
 * @param pStream the stream.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with nothing copied (also
 *         for a null pValue); SUPT_STATUS_SECTION_NOT_FOUND (262); SUPT_STATUS_KEY_NOT_FOUND
 *         (263); SUPT_STATUS_READ_FAILED (261) at a malformed section line before the section
 *         or a read error; SUPT_STATUS_BAD_PARAMETER (2) for a null section, key, size or
 *         stream. */
PYXCFL_API s32 GetValue(const astring *pSection, const astring *pKey, astring *pValue,
                        u32 *pValueSize, FILE *pStream);

/** The keys of a section as a list: each key with its terminator, in file order, then one more
 * zero byte (an empty key is an empty entry).
 * @param pSection the section.
 * @param pList gets the list.
 * @param pListSize the capacity of pList on entry, at least 2; the full size needed on return.
 * @param pStream the stream.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with the keys that fitted
 *         (a whole prefix); SUPT_STATUS_SECTION_NOT_FOUND (262); SUPT_STATUS_KEY_NOT_FOUND
 *         (263) for a section without key lines (*pListSize then unchanged, the list empty);
 *         SUPT_STATUS_READ_FAILED (261) as for GetValue; SUPT_STATUS_BAD_PARAMETER (2) for a
 *         null argument or a capacity below 2. */
PYXCFL_API s32 GetAllKeys(const astring *pSection, astring *pList, u32 *pListSize,
                          FILE *pStream);

/** The names of all section lines, duplicates and empty names included, as a list like
 * GetAllKeys'.
 * @param pList gets the list.
 * @param pListSize the capacity of pList on entry, at least 2; the full size needed on return.
 * @param pStream the stream.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with the names that
 *         fitted; SUPT_STATUS_SECTION_NOT_FOUND (262) when there is none;
 *         SUPT_STATUS_READ_FAILED (261) at a malformed section line or a read error
 *         (*pListSize unchanged); SUPT_STATUS_BAD_PARAMETER (2) for a null argument or a
 *         capacity below 2. */
PYXCFL_API s32 GetAllSections(astring *pList, u32 *pListSize, FILE *pStream);

/* ---- File-level readers ---------------------------------------------------------------------
 * They take the path's file lock shared, restore a backup left by a cut-off rewrite, and read;
 * the file is never changed otherwise. */

/** Reads a text value, a section's keys or the file's section names. On failure other than
 * SUPT_STATUS_BUFFER_TOO_SMALL the default is stored: min(defaultSize, *pValueSize) bytes of
 * pDefault, the last forced to zero, and that size; without a default (null or size 0) the
 * empty text and size 0.
 * @param pSection the section; null reads the section names (GetAllSections).
 * @param pKey the key; null reads the keys of pSection (GetAllKeys).
 * @param pValue gets the result (required).
 * @param pValueSize the capacity of pValue on entry, not 0; the result's size on success, the
 *        size needed on SUPT_STATUS_BUFFER_TOO_SMALL, the default's size otherwise.
 * @param pDefault the default text; may be null.
 * @param defaultSize the default's size in bytes with its terminator.
 * @param pPathFileName the INI file.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16);
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null pValue, pValueSize or path, a *pValueSize of
 *         0 or an empty path; SUPT_STATUS_NO_MEMORY (272) when no lock record can be had; the
 *         lock's failure (SUPT_STATUS_TIMEOUT (3) when bWait is not TRUE and a writer holds the
 *         file); SUPT_STATUS_FILE_NOT_FOUND (260) when the file cannot be opened or is a
 *         directory; GetValue's, GetAllKeys' and GetAllSections' failures
 *         (SUPT_STATUS_SECTION_NOT_FOUND (262), SUPT_STATUS_KEY_NOT_FOUND (263),
 *         SUPT_STATUS_READ_FAILED (261)). */
PYXCFL_API s32 ReadINIFileValue_astring(const astring *pSection, const astring *pKey,
                                        void *pValue, u32 *pValueSize, const astring *pDefault,
                                        u32 defaultSize, const astring *pPathFileName,
                                        booln bWait);

/** Reads a UCS-2 text stored as the hex list of its bytes with its terminating unit.
 *
 * The typed readers read the text as ReadINIFileValue_astring does (8193 bytes at most), then
 * convert it. _u32 and _s32 read a decimal number as a 32-bit strtoul and strtol do (leading
 * white space and a sign, clamped to the range; "-1" is 0xFFFFFFFF for _u32), _u64 and _s64 as
 * ASCIIToUnSigned64 and ASCIIToSigned64, _d64 as strtod in the C locale; a text without a
 * number gives 0. _booln takes the first blank-separated word, "TRUE" or "FALSE" in any case.
 * _binary decodes a hex list; _ustring is _binary of the text's bytes with its terminating
 * unit, and its default must have exactly twice its units plus 2 bytes. *pValueSize must hold
 * the type: 4 bytes (_u32, _s32), 8 (_u64, _s64, _d64), 2 (_booln), not 0 for the blocks
 * (_binary, _ustring). On success the size is left as it was
 * (blocks: their size). On failure a default of at least the type's size is stored with that
 * size (blocks: min(defaultSize, *pValueSize) bytes), else the size becomes 0; the failure is
 * returned.
 * @param pSection the section (required).
 * @param pKey the key (required).
 * @param pValue gets the value (required).
 * @param pValueSize the capacity of pValue on entry, which must hold the type; the value's
 *        size on return (see above).
 * @param pDefault the value stored when the read fails; may be null.
 * @param defaultSize the size of pDefault in bytes.
 * @param pPathFileName the INI file (required).
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for a missing argument or a
 *         capacity that cannot hold the type; the text read's failure as
 *         ReadINIFileValue_astring gives it (SUPT_STATUS_TIMEOUT (3), SUPT_STATUS_NO_MEMORY
 *         (272), SUPT_STATUS_FILE_NOT_FOUND (260), SUPT_STATUS_SECTION_NOT_FOUND (262),
 *         SUPT_STATUS_KEY_NOT_FOUND (263), SUPT_STATUS_READ_FAILED (261), the lock's failure);
 *         SUPT_STATUS_BAD_SIZE (264) for a _booln text that is neither word; for the blocks
 *         (_binary, _ustring) SUPT_STATUS_FAILURE (-1) for a text that is no hex list,
 *         SUPT_STATUS_BAD_SIZE (264) for an empty one or a _ustring default of the wrong size,
 *         SUPT_STATUS_BUFFER_TOO_SMALL (16) with the size needed for a block larger than
 *         *pValueSize. */
PYXCFL_API s32 ReadINIFileValue_ustring(const astring *pSection, const astring *pKey,
                                        void *pValue, u32 *pValueSize, const void *pDefault,
                                        u32 defaultSize, const astring *pPathFileName,
                                        booln bWait);
/** Reads a byte block stored as a hex list ("0x0A,0xFF").
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_binary(const astring *pSection, const astring *pKey,
                                       void *pValue, u32 *pValueSize, const void *pDefault,
                                       u32 defaultSize, const astring *pPathFileName,
                                       booln bWait);
/** Reads a booln stored as "TRUE" or "FALSE" (any case).
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_booln(const astring *pSection, const astring *pKey,
                                      void *pValue, u32 *pValueSize, const void *pDefault,
                                      u32 defaultSize, const astring *pPathFileName,
                                      booln bWait);
/** Reads a u32 stored in decimal.
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_u32(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
/** Reads an s32 stored in decimal.
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_s32(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
/** Reads a u64 stored in decimal.
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_u64(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
/** Reads an s64 stored in decimal.
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_s64(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
/** Reads a d64 stored as decimal text.
 * @copydetails ReadINIFileValue_ustring */
PYXCFL_API s32 ReadINIFileValue_d64(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);

/** Reads a value of a type chosen by its code: the ReadINIFileValue_ reader of that type.
 * @param pSection the section.
 * @param pKey the key.
 * @param typeCode INI_TYPE_ASTRING to INI_TYPE_D64.
 * @param pValue gets the value.
 * @param pValueSize the capacity of pValue on entry; the value's size on return.
 * @param pDefault the value stored when the read fails; may be null.
 * @param defaultSize the size of pDefault in bytes.
 * @param pPathFileName the INI file.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return the reader's result; SUPT_STATUS_BAD_PARAMETER (2) for another code. */
PYXCFL_API s32 ReadINIPathFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                    void *pValue, u32 *pValueSize, const void *pDefault,
                                    u32 defaultSize, const astring *pPathFileName, booln bWait);
/** ReadINIPathFileValue of a product's INI file: its INI directory, "/ini/" and pFileName.
 * Needs InstallPathCacheAttach.
 * @param pSection the section.
 * @param pKey the key.
 * @param typeCode INI_TYPE_ASTRING to INI_TYPE_D64.
 * @param pValue gets the value.
 * @param pValueSize the capacity of pValue on entry; the value's size on return.
 * @param pDefault the value stored when the read fails; may be null.
 * @param defaultSize the size of pDefault in bytes.
 * @param productID the product's number (pyxcfl/paths.h).
 * @param pFileName the INI file's name.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return ReadINIPathFileValue's result; SUPT_STATUS_FAILURE (-1) when the product has no INI
 *         directory; SUPT_STATUS_BUFFER_TOO_SMALL (16) for a path longer than 254 bytes;
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null file name. */
PYXCFL_API s32 ReadINIPIDFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                   void *pValue, u32 *pValueSize, const void *pDefault,
                                   u32 defaultSize, u32 productID, const astring *pFileName,
                                   booln bWait);
/** Reads a text value of up to 32768 bytes into a string of its own.
 * @param pSection the section.
 * @param pKey the key.
 * @param pDefault the text returned (as a copy) when the read fails; may be null.
 * @param pSize gets the result's size with its terminator, 0 for null; may be null.
 * @param pPathFileName the INI file.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return the malloc'ed value, which the caller frees with SMFreeMem or free; null for a null
 *         path, a failed read without default, or no memory. */
PYXCFL_API astring *ReadINISectionKeyUTF8Value(const astring *pSection, const astring *pKey,
                                               const astring *pDefault, u32 *pSize,
                                               const astring *pPathFileName, booln bWait);
/** Reads a value given by name from a table: the row whose pName equals the text ignoring
 * case (rows 1 to tableCount-1).
 * @param pSection the section.
 * @param pKey the key.
 * @param pTable the table; row 0's value stands for a text that matches no row, row 1's for a
 *        missing key.
 * @param tableCount the number of rows, at least 2.
 * @param bBitMask TRUE: the text is a comma-separated list of names and the values of the
 *        matching rows are ORed.
 * @param pPathFileName the INI file.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return the value; 0x80000000 for a null argument or a tableCount below 2. */
PYXCFL_API s32 ReadINIEnums32Value(const astring *pSection, const astring *pKey,
                                   const INIEnumEntry *pTable, s32 tableCount, booln bBitMask,
                                   const astring *pPathFileName, booln bWait);

/** The size of a file.
 * @param pPathFileName the file.
 * @param pSize gets the size in bytes (0 on failure).
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the file cannot be opened or is
 *         a directory; SUPT_STATUS_BAD_PARAMETER (2) for a null argument. */
PYXCFL_API s32 GetSizeOfFile(const astring *pPathFileName, u32 *pSize);
/** The size of a stream's file, its position kept.
 * @param pStream the stream.
 * @return the size in bytes; -1 on failure or past 2 GiB - 1. */
PYXCFL_API s32 GetStreamFileSize(FILE *pStream);

/* ---- File-level writers ---------------------------------------------------------------------
 * They take the path's file lock exclusively for the whole rewrite. */

/** Sets, adds or deletes a key, or deletes a section. A key not in the section is added after
 * the section's last key line, before the blank and comment lines that follow it; a missing
 * section is appended (after a line feed when the file is not empty); a missing file is made (mode
 * 0644), and the last component of its directory when missing. The file keeps its permission
 * bits; on every failure it keeps its old content.
 * @param pSection the section (required).
 * @param pKey the key; null deletes the section up to the next line starting in column 1 with
 *        '[' or '#'.
 * @param pValue the value; null with valueSize 0 deletes the key.
 * @param valueSize the value's length plus one, at most 8193.
 * @param pPathFileName the INI file (required).
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return SUPT_STATUS_SUCCESS (0);
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null section or path, an empty path, a path
 *         ending in '/', an entry that would not read back;
 *         SUPT_STATUS_BAD_SIZE (264) for a size that is not the value's, or nothing to delete;
 *         SUPT_STATUS_FAILURE (-1) when the directory cannot be made, no temporary file can be,
 *         or the path is its own backup name;
 *         SUPT_STATUS_NO_MEMORY (272); the lock's failure (SUPT_STATUS_TIMEOUT (3));
 *         SUPT_STATUS_ACCESS_DENIED (270) when the file may not be written;
 *         SUPT_STATUS_FILE_NOT_FOUND (260) when it cannot be read or is not a regular
 *         file (a symbolic link under its name is not followed, nor a FIFO waited on);
 *         SUPT_STATUS_FILE_OPEN_FAILED (7) when a new file cannot be made;
 *         SUPT_STATUS_READ_FAILED (261) at a malformed section line before the section or a
 *         read error; SUPT_STATUS_WRITE_FAILED (19);
 *         SUPT_STATUS_CREATE_FAILED (258) when the copy cannot be renamed into place (the old
 *         file stays). */
PYXCFL_API s32 WriteINIFileValue_astring(const astring *pSection, const astring *pKey,
                                         const astring *pValue, u32 valueSize,
                                         const astring *pPathFileName, booln bWait);

/** Writes a UCS-2 text as the hex list of its bytes with its terminating unit (valueSize twice
 * its units plus 2, at most 2048).
 *
 * The typed writers write the value's text with WriteINIFileValue_astring: _s32, _u32, _s64
 * and _u64 in decimal, _d64 as "%.8f", _booln "TRUE" for 1 and "FALSE" for anything else,
 * _binary a hex list ("0x0A,0xFF"; 1 to 1638 bytes fit a text value), _ustring the hex list of
 * the text's bytes.
 * @param pSection the section (required).
 * @param pKey the key (required).
 * @param pValue the value; null with valueSize 0 deletes the key.
 * @param valueSize the size of pValue in bytes; must hold the type.
 * @param pPathFileName the INI file (required).
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for a missing section, key or
 *         path; SUPT_STATUS_BAD_SIZE (264) for a valueSize that does not hold the type;
 *         for the blocks (_binary, _ustring) also a size of 0 or past the limit;
 *         SUPT_STATUS_FAILURE (-1) when a block's hex list cannot be made; else
 *         WriteINIFileValue_astring's result. */
PYXCFL_API s32 WriteINIFileValue_ustring(const astring *pSection, const astring *pKey,
                                         const void *pValue, u32 valueSize,
                                         const astring *pPathFileName, booln bWait);
/** Writes a byte block of 1 to 1638 bytes as a hex list.
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_binary(const astring *pSection, const astring *pKey,
                                        const void *pValue, u32 valueSize,
                                        const astring *pPathFileName, booln bWait);
/** Writes a booln as "TRUE" (1) or "FALSE" (anything else).
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_booln(const astring *pSection, const astring *pKey,
                                       const void *pValue, u32 valueSize,
                                       const astring *pPathFileName, booln bWait);
/** Writes a u32 in decimal.
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_u32(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
/** Writes an s32 in decimal.
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_s32(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
/** Writes a u64 in decimal.
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_u64(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
/** Writes an s64 in decimal.
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_s64(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
/** Writes a d64 as "%.8f".
 * @copydetails WriteINIFileValue_ustring */
PYXCFL_API s32 WriteINIFileValue_d64(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);

/** Writes a value of a type chosen by its code: the WriteINIFileValue_ writer of that type.
 * @param pSection the section.
 * @param pKey the key.
 * @param typeCode INI_TYPE_ASTRING to INI_TYPE_D64.
 * @param pValue the value; null with valueSize 0 deletes the key.
 * @param valueSize the size of pValue in bytes.
 * @param pPathFileName the INI file.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return the writer's result; SUPT_STATUS_BAD_PARAMETER (2) for another code. */
PYXCFL_API s32 WriteINIPathFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
/** WriteINIPathFileValue of a product's INI file, named as for ReadINIPIDFileValue.
 * @param pSection the section.
 * @param pKey the key.
 * @param typeCode INI_TYPE_ASTRING to INI_TYPE_D64.
 * @param pValue the value; null with valueSize 0 deletes the key.
 * @param valueSize the size of pValue in bytes.
 * @param productID the product's number (pyxcfl/paths.h).
 * @param pFileName the INI file's name.
 * @param bWait TRUE waits for the file lock without limit; anything else tries once.
 * @return WriteINIPathFileValue's result; SUPT_STATUS_FAILURE (-1) when the product has no INI
 *         directory; SUPT_STATUS_BUFFER_TOO_SMALL (16) for a path longer than 254 bytes;
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null file name. */
PYXCFL_API s32 WriteINIPIDFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                    const void *pValue, u32 valueSize, u32 productID,
                                    const astring *pFileName, booln bWait);

/* ---- Steps of a rewrite ---------------------------------------------------------------------
 * On streams and files the caller names; they take no lock. Entries that would not read back
 * are refused as by the writers. */

/** The change of WriteINIFileValue_astring on an existing file, copied into a temporary file
 * of the caller's, which then replaces the file (ReplaceFile). The temporary file is removed
 * when the update fails.
 * @param pSection the section.
 * @param pKey the key; null deletes the section.
 * @param pValue the value; null deletes the key.
 * @param pPathFileName the INI file.
 * @param pTmpPathFileName the temporary file, as GetTmpFile makes it: anything but a plain file
 *        of this user with one name (a link, for one) is refused.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for a null section or path or
 *         an entry that would not read back; SUPT_STATUS_FILE_NOT_FOUND (260) when the file
 *         cannot be read or is not a regular file (a link under its name is not followed); SUPT_STATUS_FILE_OPEN_FAILED (7) for a refused temporary file; the
 *         failures of the copy (FindSectionInclusive, FindKeyUpdateValue,
 *         FindNextSectionAndDump) and of ReplaceFile. */
PYXCFL_API s32 UpdateValue(const astring *pSection, const astring *pKey, const astring *pValue,
                           const astring *pPathFileName, const astring *pTmpPathFileName);

/** Appends "[section]" and "key=value" lines to the file in place (after a line feed when it
 * is not empty), creating it with mode 0644, and flushes it to disk.
 * @param pSection the section.
 * @param pKey the key.
 * @param pValue the value.
 * @param pPathFileName the INI file.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_SIZE (264) for a null value;
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null section, key or path or an entry that would
 *         not read back; SUPT_STATUS_FILE_OPEN_FAILED (7) when the file cannot be opened or made, or is anything but a
 *         regular file with no other name (a link, a FIFO or a hard link under pPathFileName);
 *         SUPT_STATUS_WRITE_FAILED (19);
 *         SUPT_STATUS_NO_MEMORY (272). */
PYXCFL_API s32 AppendValue(const astring *pSection, const astring *pKey, const astring *pValue,
                           const astring *pPathFileName);

/** Copies the input's lines to the output up to the first section line of a name.
 * @param pSection the section.
 * @param pIn the input.
 * @param pOut the output.
 * @param bInclusive TRUE copies the section line too.
 * @return SUPT_STATUS_SUCCESS (0) at the section; SUPT_STATUS_SECTION_NOT_FOUND (262) at the
 *         end (everything copied); SUPT_STATUS_READ_FAILED (261) after copying a malformed
 *         section line, or on a read error; SUPT_STATUS_WRITE_FAILED (19);
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null argument. */
PYXCFL_API s32 FindSectionInclusive(const astring *pSection, FILE *pIn, FILE *pOut,
                                    booln bInclusive);
/** FindSectionInclusive with bInclusive TRUE.
 * @param pSection the section.
 * @param pIn the input.
 * @param pOut the output.
 * @return as FindSectionInclusive. */
PYXCFL_API s32 FindSection(const astring *pSection, FILE *pIn, FILE *pOut);

/** Copies the rest of a section with a key's line replaced by "key=value", or the line added
 * after the section's last key line, before held blank and comment lines; then the rest of the
 * input.
 * @param pKey the key.
 * @param pValue the value; null drops the key's line.
 * @param pIn the input, which must be seekable.
 * @param pOut the output.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_READ_FAILED (261); SUPT_STATUS_WRITE_FAILED (19);
 *         SUPT_STATUS_NOT_INITIALIZED (17) when the input cannot be repositioned;
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null key or stream. */
PYXCFL_API s32 FindKeyUpdateValue(const astring *pKey, const astring *pValue, FILE *pIn,
                                  FILE *pOut);

/** Skips lines up to one starting in column 1 with '[' or '#', then copies it and the rest.
 * @param pIn the input.
 * @param pOut the output.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_READ_FAILED (261); SUPT_STATUS_WRITE_FAILED (19);
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null stream. */
PYXCFL_API s32 FindNextSectionAndDump(FILE *pIn, FILE *pOut);

/** Copies the input's bytes of a range already read to the output and returns the input to
 * where it was.
 * @param pIn the input.
 * @param pOut the output.
 * @param startOffset the range's first byte.
 * @param endOffset the byte after its last, not past the input's position.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a range out of order,
 *         negative or not read yet, or a null stream; SUPT_STATUS_FAILURE (-1) when a
 *         position, read or write fails. */
PYXCFL_API s32 RewindReadThenWrite(FILE *pIn, FILE *pOut, s32 startOffset, s32 endOffset);

/** Puts a temporary file in a file's place: gives it the file's permission bits and flushes it
 * to disk, renames the file to its backup name and the copy to the file's name, removes the
 * backup and flushes the directory.
 * @param pPathFileName the file.
 * @param pTmpPathFileName the copy that replaces it.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_CREATE_FAILED (258) when the copy is missing, a
 *         link or anything but a regular file with no other name (nothing changed), or cannot be renamed (the old file is put back);
 *         SUPT_STATUS_FAILURE (-1) when the file cannot be moved aside (missing, no backup
 *         name, or its own backup name); SUPT_STATUS_ACCESS_DENIED (270) when the backup cannot
 *         be removed (the new file is in place, but the next reader restores the backup);
 *         SUPT_STATUS_WRITE_FAILED (19) when a flush fails; SUPT_STATUS_NO_MEMORY (272). */
PYXCFL_API s32 ReplaceFile(const astring *pPathFileName, const astring *pTmpPathFileName);

/* ---- File helpers -------------------------------------------------------------------------- */

/** Creates a new empty file (mode 0600) exclusively in a directory. The caller removes the
 * file or has it renamed.
 * @param pDirectory the directory.
 * @param pName gets the file's last component.
 * @param pNameSize the capacity of pName on entry, at least 20; the name's size with its
 *        terminator on return.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BUFFER_TOO_SMALL (16) with *pNameSize 20 for a
 *         capacity below 20; SUPT_STATUS_NOT_FOUND (256) for a missing directory;
 *         SUPT_STATUS_CREATE_FAILED (258) when the file cannot be made;
 *         SUPT_STATUS_BAD_PARAMETER (2) for a null argument. */
PYXCFL_API s32 GetTmpFile(const astring *pDirectory, astring *pName, u32 *pNameSize);

/** The backup name of a path: for up to 250 bytes, everything after the last '.' of the last
 * component replaced by "bak" (".bak" added to a name without '.'); for 251 to 255 bytes, the
 * first 252 bytes and "bak"; for longer paths the empty text.
 * @param pPathFileName the path.
 * @return the malloc'ed name, which the caller frees with SMFreeMem or free; null for a null
 *         path or no memory. */
PYXCFL_API astring *GetBackupPathFileName(const astring *pPathFileName);

/** Removes a file.
 * @param pPathFileName the file.
 * @return SUPT_STATUS_SUCCESS (0), or SUPT_STATUS_FAILURE (-1) (also for a null path). */
PYXCFL_API s32 DelFile(const astring *pPathFileName);
/** Makes a directory (mode 0755, the last component only).
 * @param pPath the directory.
 * @return SUPT_STATUS_SUCCESS (0) when it is made or something exists under the name, else
 *         SUPT_STATUS_FAILURE (-1). */
PYXCFL_API s32 CreateDir(const astring *pPath);
/** Removes an empty directory.
 * @param pPath the directory.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_DATA (257) when it is not empty;
 *         SUPT_STATUS_NOT_FOUND (256) when it does not exist; SUPT_STATUS_FAILURE (-1) otherwise
 *         (also for a null path). */
PYXCFL_API s32 DelDir(const astring *pPath);

PYXCFL_END_DECLS

#endif /* PYXCFL_INI_H */

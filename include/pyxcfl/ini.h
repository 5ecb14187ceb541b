/*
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
 * Every file-level function takes the path's file lock (filelock.h) and so needs OSSuptAttach
 * and OSSyncInfoAttach first. bWait TRUE waits for the lock without limit; any other value
 * tries once and gives SUPT_STATUS_TIMEOUT when another holder has it.
 */
#ifndef PYXCFL_INI_H
#define PYXCFL_INI_H

#include <stdio.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Value type codes of ReadINIPathFileValue and WriteINIPathFileValue (not the typed-value codes
 * of xlt.h). */
#define INI_TYPE_ASTRING 1 /* UTF-8 text; the size counts the terminator */
#define INI_TYPE_USTRING 2 /* UCS-2 text (2 x units + 2 bytes), stored as a hex list of its bytes */
#define INI_TYPE_BINARY 3  /* byte block, stored as a hex list */
#define INI_TYPE_BOOLN 4   /* booln, "TRUE" or "FALSE" */
#define INI_TYPE_U32 5     /* decimal */
#define INI_TYPE_S32 6     /* decimal */
#define INI_TYPE_U64 7     /* decimal */
#define INI_TYPE_S64 8     /* decimal */
#define INI_TYPE_D64 9     /* "%.8f" */

/* The texts the boolean reader and writer use: "TRUE" and "FALSE". */
extern PYXCFL_API const astring *pStrTRUE;
extern PYXCFL_API const astring *pStrFALSE;

/* A row of ReadINIEnums32Value's table (12 bytes on i386). */
typedef struct INIEnumEntry {
  const astring *pName; /* the text that selects the row */
  s32 value;            /* the value it stands for */
  u32 reserved;         /* not used by the reader */
} INIEnumEntry;

/* Line-level reading, on a stream the caller opened; each reads on from the stream's position
 * and takes no lock. */

/* A section line gives 0 and its name; any other line -1 and the empty name; a '[' without
 * ']' SUPT_STATUS_READ_FAILED with the part read. pName holds 256 bytes; a longer name is cut
 * to 255 bytes. SUPT_STATUS_BAD_PARAMETER for a null argument. */
PYXCFL_API s32 ParseForSection(astring *pLine, astring *pName);

/*
 * The value of pKey in the first section named pSection, read on from the stream's position.
 * *pValueSize holds the capacity on entry and the value's size with its terminator on return.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_BUFFER_TOO_SMALL with nothing copied (also for a
 * null pValue, a size query); SUPT_STATUS_SECTION_NOT_FOUND; SUPT_STATUS_KEY_NOT_FOUND;
 * SUPT_STATUS_READ_FAILED at a malformed section line before the section or a read error;
 * SUPT_STATUS_BAD_PARAMETER for a null section, key, size or stream.
 */
PYXCFL_API s32 GetValue(const astring *pSection, const astring *pKey, astring *pValue,
                        u32 *pValueSize, FILE *pStream);

/*
 * The keys of pSection as a list: each key with its terminator, in file order, then one more
 * zero byte (an empty key is an empty entry). *pListSize holds the capacity (at least 2, else
 * SUPT_STATUS_BAD_PARAMETER) and becomes the full size needed. Returns SUPT_STATUS_SUCCESS, or
 * SUPT_STATUS_BUFFER_TOO_SMALL with the keys that fitted (a whole prefix); the section misses
 * and errors of GetValue, and SUPT_STATUS_KEY_NOT_FOUND for a section without key lines
 * (*pListSize then unchanged, the list empty).
 */
PYXCFL_API s32 GetAllKeys(const astring *pSection, astring *pList, u32 *pListSize,
                          FILE *pStream);

/* The names of all section lines, duplicates and empty names included, as a list like
 * GetAllKeys'. SUPT_STATUS_SECTION_NOT_FOUND when there is none, SUPT_STATUS_READ_FAILED at a
 * malformed section line or a read error (*pListSize unchanged). */
PYXCFL_API s32 GetAllSections(astring *pList, u32 *pListSize, FILE *pStream);

/* File-level readers. They take the path's file lock shared, restore a backup left by a
 * cut-off rewrite, and read; the file is never changed otherwise. */

/*
 * Reads pKey of pSection into pValue (capacity *pValueSize bytes); with pKey null the keys of
 * pSection (GetAllKeys), with pSection null the section names (GetAllSections). On
 * SUPT_STATUS_SUCCESS *pValueSize is the result's size; on SUPT_STATUS_BUFFER_TOO_SMALL the
 * size needed. Any other failure gives the default: min(defaultSize, *pValueSize) bytes of
 * pDefault, the last forced to zero, and that size; without a default (null or size 0) the
 * empty text and size 0. Failures: SUPT_STATUS_BAD_PARAMETER (null pValue, pValueSize or path,
 * *pValueSize 0, empty path), SUPT_STATUS_NO_MEMORY (no lock record), the lock's failure
 * (SUPT_STATUS_TIMEOUT when bWait is not TRUE and a writer holds the file),
 * SUPT_STATUS_FILE_NOT_FOUND (the file cannot be opened or is a directory), and GetValue's.
 */
PYXCFL_API s32 ReadINIFileValue_astring(const astring *pSection, const astring *pKey,
                                        void *pValue, u32 *pValueSize, const astring *pDefault,
                                        u32 defaultSize, const astring *pPathFileName,
                                        booln bWait);

/*
 * Typed readers: the text read as by ReadINIFileValue_astring (8193 bytes at most), then
 * converted. _u32 and _s32 read a decimal number as a 32-bit strtoul and strtol do (leading
 * white space and a sign, clamped to the range; "-1" is 0xFFFFFFFF for _u32), _u64 and _s64 as
 * ASCIIToUnSigned64 and ASCIIToSigned64, _d64 as strtod in the C locale; a text without a
 * number gives 0. _booln takes the first blank-separated word, "TRUE" or "FALSE" in any case
 * (else SUPT_STATUS_BAD_SIZE). _binary decodes a hex list (SUPT_STATUS_FAILURE for a text that
 * is none, SUPT_STATUS_BAD_SIZE for an empty one, SUPT_STATUS_BUFFER_TOO_SMALL with the size
 * needed for a block larger than *pValueSize); _ustring is _binary of the text's bytes with its
 * terminating unit, and a default must have exactly twice its units plus 2 bytes.
 * pSection, pKey, pValue, pValueSize and the path are required, and *pValueSize must hold the
 * type (4, 4, 8, 8, 8, 2 bytes; not 0 for blocks): else SUPT_STATUS_BAD_PARAMETER. On success
 * the size is left as it was (blocks: their size). On failure a default of at least the
 * type's size is stored with that size (blocks: min(defaultSize, *pValueSize) bytes), else the
 * size becomes 0; the failure is returned.
 */
PYXCFL_API s32 ReadINIFileValue_ustring(const astring *pSection, const astring *pKey,
                                        void *pValue, u32 *pValueSize, const void *pDefault,
                                        u32 defaultSize, const astring *pPathFileName,
                                        booln bWait);
PYXCFL_API s32 ReadINIFileValue_binary(const astring *pSection, const astring *pKey,
                                       void *pValue, u32 *pValueSize, const void *pDefault,
                                       u32 defaultSize, const astring *pPathFileName,
                                       booln bWait);
PYXCFL_API s32 ReadINIFileValue_booln(const astring *pSection, const astring *pKey,
                                      void *pValue, u32 *pValueSize, const void *pDefault,
                                      u32 defaultSize, const astring *pPathFileName,
                                      booln bWait);
PYXCFL_API s32 ReadINIFileValue_u32(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
PYXCFL_API s32 ReadINIFileValue_s32(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
PYXCFL_API s32 ReadINIFileValue_u64(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
PYXCFL_API s32 ReadINIFileValue_s64(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);
PYXCFL_API s32 ReadINIFileValue_d64(const astring *pSection, const astring *pKey, void *pValue,
                                    u32 *pValueSize, const void *pDefault, u32 defaultSize,
                                    const astring *pPathFileName, booln bWait);

/* The reader of typeCode (INI_TYPE_...); SUPT_STATUS_BAD_PARAMETER for another code. */
PYXCFL_API s32 ReadINIPathFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                    void *pValue, u32 *pValueSize, const void *pDefault,
                                    u32 defaultSize, const astring *pPathFileName, booln bWait);
/* ReadINIPathFileValue of the product's INI directory, "/ini/" and pFileName:
 * SUPT_STATUS_FAILURE when the product has no INI directory, SUPT_STATUS_BUFFER_TOO_SMALL for
 * a path longer than 254 bytes, SUPT_STATUS_BAD_PARAMETER for a null file name. Needs
 * InstallPathCacheAttach. */
PYXCFL_API s32 ReadINIPIDFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                   void *pValue, u32 *pValueSize, const void *pDefault,
                                   u32 defaultSize, u32 productID, const astring *pFileName,
                                   booln bWait);
/* The text value as a malloc'ed string (the caller frees it), values of up to 32768 bytes;
 * the default (a copy) when the read fails and pDefault is given. Null for a null path, a
 * failed read without default, or no memory. *pSize, when given, becomes the result's size
 * with its terminator, 0 for null. */
PYXCFL_API astring *ReadINISectionKeyUTF8Value(const astring *pSection, const astring *pKey,
                                               const astring *pDefault, u32 *pSize,
                                               const astring *pPathFileName, booln bWait);
/* The value of the table row whose pName equals the text ignoring case (rows 1 to
 * tableCount-1): row 0's value for a text that matches none, row 1's for a missing key. With
 * bBitMask TRUE the text is a comma-separated list of names and the values of the matching
 * rows are ORed. 0x80000000 for a null argument or tableCount below 2. */
PYXCFL_API s32 ReadINIEnums32Value(const astring *pSection, const astring *pKey,
                                   const INIEnumEntry *pTable, s32 tableCount, booln bBitMask,
                                   const astring *pPathFileName, booln bWait);

/* *pSize becomes the file's size (0 on failure): SUPT_STATUS_SUCCESS, -1 when the file
 * cannot be opened or is a directory, SUPT_STATUS_BAD_PARAMETER for a null argument. */
PYXCFL_API s32 GetSizeOfFile(const astring *pPathFileName, u32 *pSize);
/* The stream's size in bytes, its position kept; -1 on failure or past 2 GiB - 1. */
PYXCFL_API s32 GetStreamFileSize(FILE *pStream);

/* File-level writers. They take the path's file lock exclusively for the whole rewrite. */

/*
 * Sets pKey of pSection to pValue (valueSize: its length plus one, at most 8193). A key not in
 * the section is added after the section's last key line, before the blank and comment lines
 * that follow it; a missing section is appended ("\n" first when the file is not empty); a
 * missing file is made (mode 0644), and the last component of its directory when missing.
 * pValue null with valueSize 0 deletes the key; pKey null deletes the section up to the next
 * line starting in column 1 with '[' or '#'. The file keeps its permission bits.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_BAD_PARAMETER (null section or path, empty path, a
 * path ending in '/', an entry that would not read back); SUPT_STATUS_BAD_SIZE (a size that is
 * not the value's, nothing to delete); SUPT_STATUS_FAILURE (the directory cannot be made, no
 * temporary file, a path that is its own backup name); SUPT_STATUS_NO_MEMORY; the lock's
 * failure; SUPT_STATUS_ACCESS_DENIED (the file may not be written); SUPT_STATUS_FILE_NOT_FOUND
 * (it cannot be read or is not a regular file: a symbolic link under its name is not followed,
 * nor a FIFO waited on); SUPT_STATUS_FILE_OPEN_FAILED (a new file cannot be
 * made); SUPT_STATUS_READ_FAILED (a malformed section line before the section, a read error);
 * SUPT_STATUS_WRITE_FAILED; SUPT_STATUS_CREATE_FAILED (the copy cannot be renamed into place:
 * the old file stays). On every failure the file keeps its old content.
 */
PYXCFL_API s32 WriteINIFileValue_astring(const astring *pSection, const astring *pKey,
                                         const astring *pValue, u32 valueSize,
                                         const astring *pPathFileName, booln bWait);

/*
 * Typed writers: the value's text written by WriteINIFileValue_astring. _s32, _u32, _s64 and
 * _u64 decimal, _d64 "%.8f", _booln "TRUE" for 1 and "FALSE" for anything else, _binary a hex
 * list ("0x0A,0xFF"; 1 to 1638 bytes fit a text value), _ustring the hex list of the text's
 * bytes with its terminating unit (valueSize twice its units plus 2, at most 2048).
 * pSection, pKey and the path are required (SUPT_STATUS_BAD_PARAMETER); valueSize must hold
 * the type, else SUPT_STATUS_BAD_SIZE; pValue null with valueSize 0 deletes the key.
 */
PYXCFL_API s32 WriteINIFileValue_ustring(const astring *pSection, const astring *pKey,
                                         const void *pValue, u32 valueSize,
                                         const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_binary(const astring *pSection, const astring *pKey,
                                        const void *pValue, u32 valueSize,
                                        const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_booln(const astring *pSection, const astring *pKey,
                                       const void *pValue, u32 valueSize,
                                       const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_u32(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_s32(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_u64(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_s64(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIFileValue_d64(const astring *pSection, const astring *pKey,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);

/* The writer of typeCode (INI_TYPE_...); SUPT_STATUS_BAD_PARAMETER for another code. */
PYXCFL_API s32 WriteINIPathFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
/* WriteINIPathFileValue of the product's INI file, named as for ReadINIPIDFileValue. */
PYXCFL_API s32 WriteINIPIDFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                    const void *pValue, u32 valueSize, u32 productID,
                                    const astring *pFileName, booln bWait);

/* Steps of a rewrite, on streams and files the caller names; they take no lock. Entries that
 * would not read back are refused as by the writers. */

/*
 * The change of WriteINIFileValue_astring on an existing file, copied into pTmpPathFileName
 * (a file of the caller's, as GetTmpFile makes; anything but a plain file of this user with
 * one name, a link for one, is refused with SUPT_STATUS_FILE_OPEN_FAILED), which then
 * replaces the file (ReplaceFile). SUPT_STATUS_FILE_NOT_FOUND when the file cannot be read or
 * is not a regular file (a link under its name is not followed).
 * The temporary file is removed when the update fails.
 */
PYXCFL_API s32 UpdateValue(const astring *pSection, const astring *pKey, const astring *pValue,
                           const astring *pPathFileName, const astring *pTmpPathFileName);

/* Appends "[section]" and "key=value" lines to the file in place ("\n" first when it is not
 * empty), creating it with mode 0644, and flushes it to disk. SUPT_STATUS_BAD_SIZE for a null
 * value; SUPT_STATUS_FILE_OPEN_FAILED when the file cannot be opened or made, or is anything but
 * a regular file with no other name (a link, a FIFO or a hard link under pPathFileName);
 * SUPT_STATUS_WRITE_FAILED. */
PYXCFL_API s32 AppendValue(const astring *pSection, const astring *pKey, const astring *pValue,
                           const astring *pPathFileName);

/* Copies pIn's lines to pOut up to the first section line named pSection, that line too when
 * bInclusive is TRUE. SUPT_STATUS_SUCCESS there; SUPT_STATUS_SECTION_NOT_FOUND at the end
 * (everything copied); SUPT_STATUS_READ_FAILED after copying a malformed section line, or on a
 * read error; SUPT_STATUS_WRITE_FAILED. */
PYXCFL_API s32 FindSectionInclusive(const astring *pSection, FILE *pIn, FILE *pOut,
                                    booln bInclusive);
/* FindSectionInclusive with bInclusive TRUE. */
PYXCFL_API s32 FindSection(const astring *pSection, FILE *pIn, FILE *pOut);

/* Copies the rest of a section with pKey's line replaced by "key=value" (pValue null: dropped),
 * or the line added after the section's last key line, before held blank and comment lines;
 * then the rest of the input. SUPT_STATUS_SUCCESS; SUPT_STATUS_READ_FAILED;
 * SUPT_STATUS_WRITE_FAILED; SUPT_STATUS_NOT_INITIALIZED when the input cannot be repositioned
 * (it must be seekable). */
PYXCFL_API s32 FindKeyUpdateValue(const astring *pKey, const astring *pValue, FILE *pIn,
                                  FILE *pOut);

/* Skips lines up to one starting in column 1 with '[' or '#', then copies it and the rest.
 * SUPT_STATUS_SUCCESS, SUPT_STATUS_READ_FAILED, SUPT_STATUS_WRITE_FAILED. */
PYXCFL_API s32 FindNextSectionAndDump(FILE *pIn, FILE *pOut);

/* Copies pIn's bytes from startOffset to endOffset (already read) to pOut and returns pIn to
 * where it was. SUPT_STATUS_INVALID_ARGUMENT for a range out of order, negative or not read
 * yet, or a null stream; SUPT_STATUS_FAILURE when a position, read or write fails. */
PYXCFL_API s32 RewindReadThenWrite(FILE *pIn, FILE *pOut, s32 startOffset, s32 endOffset);

/*
 * Puts pTmpPathFileName in pPathFileName's place: gives it the file's permission bits and
 * flushes it to disk, renames the file to its backup name and the copy to the file's name,
 * removes the backup and flushes the directory. Returns SUPT_STATUS_SUCCESS;
 * SUPT_STATUS_CREATE_FAILED when the copy is missing, a link or anything but a regular file
 * with no other name (nothing changed), or cannot be
 * renamed (the old file is put back); SUPT_STATUS_FAILURE when the file cannot be moved aside
 * (missing, no backup name, or its own backup name); SUPT_STATUS_ACCESS_DENIED when the backup
 * cannot be removed (the new file is in place, but the next reader restores the backup);
 * SUPT_STATUS_WRITE_FAILED when a flush fails; SUPT_STATUS_NO_MEMORY.
 */
PYXCFL_API s32 ReplaceFile(const astring *pPathFileName, const astring *pTmpPathFileName);

/* File helpers. */

/* Creates a new empty file (mode 0600) exclusively in pDirectory and gives its last component
 * in pName, *pNameSize becoming its size with the terminator. SUPT_STATUS_BUFFER_TOO_SMALL with
 * *pNameSize 20 for a capacity below 20, SUPT_STATUS_NOT_FOUND for a missing directory,
 * SUPT_STATUS_CREATE_FAILED when the file cannot be made, SUPT_STATUS_BAD_PARAMETER for a null
 * argument. The caller removes the file or has it renamed. */
PYXCFL_API s32 GetTmpFile(const astring *pDirectory, astring *pName, u32 *pNameSize);

/* The backup name of a path, malloc'ed (the caller frees it): for up to 250 bytes, everything
 * after the last '.' of the last component replaced by "bak" (".bak" added to a name without
 * '.'); for 251 to 255 bytes, the first 252 bytes and "bak"; for longer paths the empty text.
 * Null for a null path or no memory. */
PYXCFL_API astring *GetBackupPathFileName(const astring *pPathFileName);

/* Removes a file: 0, or -1 (also for a null path). */
PYXCFL_API s32 DelFile(const astring *pPathFileName);
/* Makes a directory (mode 0755, the last component only): 0 when it is made or something
 * exists under the name, else -1. */
PYXCFL_API s32 CreateDir(const astring *pPath);
/* Removes an empty directory: 0; SUPT_STATUS_INVALID_DATA when it is not empty;
 * SUPT_STATUS_NOT_FOUND when it does not exist; -1 otherwise (also for a null path). */
PYXCFL_API s32 DelDir(const astring *pPath);

PYXCFL_END_DECLS

#endif /* PYXCFL_INI_H */

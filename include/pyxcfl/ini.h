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
 * applied, flushes it to disk, renames the file to its backup name (the path with everything
 * after its last '.' replaced by "bak") and the copy to the file's name, restores the old
 * permission bits and removes the backup. Whoever next takes the file lock and finds a backup
 * renames it back first, so a cut-off rewrite leaves the old content, never a mixture.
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
 * to 255 bytes. */
PYXCFL_API s32 ParseForSection(astring *pLine, astring *pName);

PYXCFL_API s32 GetValue(const astring *pSection, const astring *pKey, astring *pValue,
                        u32 *pValueSize, FILE *pStream);
PYXCFL_API s32 GetAllKeys(const astring *pSection, astring *pList, u32 *pListSize,
                          FILE *pStream);
PYXCFL_API s32 GetAllSections(astring *pList, u32 *pListSize, FILE *pStream);

/* File-level readers. */

PYXCFL_API s32 ReadINIFileValue_astring(const astring *pSection, const astring *pKey,
                                        void *pValue, u32 *pValueSize, const astring *pDefault,
                                        u32 defaultSize, const astring *pPathFileName,
                                        booln bWait);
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

PYXCFL_API s32 ReadINIPathFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                    void *pValue, u32 *pValueSize, const void *pDefault,
                                    u32 defaultSize, const astring *pPathFileName, booln bWait);
PYXCFL_API s32 ReadINIPIDFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                   void *pValue, u32 *pValueSize, const void *pDefault,
                                   u32 defaultSize, u32 productID, const astring *pFileName,
                                   booln bWait);
PYXCFL_API astring *ReadINISectionKeyUTF8Value(const astring *pSection, const astring *pKey,
                                               const astring *pDefault, u32 *pSize,
                                               const astring *pPathFileName, booln bWait);
PYXCFL_API s32 ReadINIEnums32Value(const astring *pSection, const astring *pKey,
                                   const INIEnumEntry *pTable, s32 tableCount, booln bBitMask,
                                   const astring *pPathFileName, booln bWait);

PYXCFL_API s32 GetSizeOfFile(const astring *pPathFileName, u32 *pSize);
PYXCFL_API s32 GetStreamFileSize(FILE *pStream);

/* File-level writers. */

PYXCFL_API s32 WriteINIFileValue_astring(const astring *pSection, const astring *pKey,
                                         const astring *pValue, u32 valueSize,
                                         const astring *pPathFileName, booln bWait);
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

PYXCFL_API s32 WriteINIPathFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                     const void *pValue, u32 valueSize,
                                     const astring *pPathFileName, booln bWait);
PYXCFL_API s32 WriteINIPIDFileValue(const astring *pSection, const astring *pKey, u32 typeCode,
                                    const void *pValue, u32 valueSize, u32 productID,
                                    const astring *pFileName, booln bWait);

/* Steps of a rewrite, on streams and files the caller names. */

PYXCFL_API s32 UpdateValue(const astring *pSection, const astring *pKey, const astring *pValue,
                           const astring *pPathFileName, const astring *pTmpPathFileName);
PYXCFL_API s32 AppendValue(const astring *pSection, const astring *pKey, const astring *pValue,
                           const astring *pPathFileName);
PYXCFL_API s32 FindSectionInclusive(const astring *pSection, FILE *pIn, FILE *pOut,
                                    booln bInclusive);
PYXCFL_API s32 FindSection(const astring *pSection, FILE *pIn, FILE *pOut);
PYXCFL_API s32 FindKeyUpdateValue(const astring *pKey, const astring *pValue, FILE *pIn,
                                  FILE *pOut);
PYXCFL_API s32 FindNextSectionAndDump(FILE *pIn, FILE *pOut);
PYXCFL_API s32 RewindReadThenWrite(FILE *pIn, FILE *pOut, s32 startOffset, s32 endOffset);
PYXCFL_API s32 ReplaceFile(const astring *pPathFileName, const astring *pTmpPathFileName);

/* File helpers. */

PYXCFL_API s32 GetTmpFile(const astring *pDirectory, astring *pName, u32 *pNameSize);
PYXCFL_API astring *GetBackupPathFileName(const astring *pPathFileName);
PYXCFL_API s32 DelFile(const astring *pPathFileName);
PYXCFL_API s32 CreateDir(const astring *pPath);
PYXCFL_API s32 DelDir(const astring *pPath);

PYXCFL_END_DECLS

#endif /* PYXCFL_INI_H */

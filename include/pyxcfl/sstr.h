/**
 * @file
 * Sized strings: growable heap texts that keep their capacity and length beside them, so that
 * long texts (XML documents, hex dumps, escaped text) are built by appends without measuring
 * the text again; and the renderers and parsers of byte blocks as plain hex, hex lists and
 * 16-byte-per-line hex dumps, plus the escaping of 16-bit text into printable ASCII.
 *
 * The caller owns a record (usually on its stack); the record owns its buffer. While pStr is
 * not null, pStr[strLen] is the terminator and the bytes in use (strLen + 1 for UTF-8,
 * (strLen + 1) * 2 for UCS-2) never exceed allocSize. Appends copy their count verbatim, so a
 * text may hold zero bytes inside it; strLen counts them.
 *
 * Growth. When an append needs more than allocSize bytes, the new capacity is the larger of
 * the bytes needed and allocSize * 2 (while allocSize <= 0xFFFFF) or allocSize * 125 / 100
 * (above that), capped at 0xFFFFFFFF. An append that cannot grow (no memory, or a text that
 * would pass 4 GiB) leaves the record as it was and still returns pStr: a caller that must
 * know compares strLen before and after.
 *
 * Memory: every heap block comes from malloc; free the blocks handed over with SMFreeMem or
 * free, and a record's buffer with SSUTF8StrFree or SSUCS2StrFree.
 *
 * Threads: no shared state; a record is used by one thread at a time.
 */
#ifndef PYXCFL_SSTR_H
#define PYXCFL_SSTR_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** A growable UTF-8 text (12 bytes on i386). */
typedef struct SSUTF8Str {
  u8 *pStr;      /**< the text and its zero terminator; null when the record has no buffer */
  u32 allocSize; /**< capacity of pStr in bytes */
  u32 strLen;    /**< length of the text in bytes, terminator excluded */
} SSUTF8Str;

/** A growable UCS-2 text (12 bytes on i386). */
typedef struct SSUCS2Str {
  ustring *pStr; /**< the text and its zero unit; null when the record has no buffer */
  u32 allocSize; /**< capacity of pStr in bytes */
  u32 strLen;    /**< length of the text in 16-bit units, terminator excluded */
} SSUCS2Str;

/* ---- Records ------------------------------------------------------------------------------ */

/**
 * Gives a record a new buffer: sets pSS->pStr to null, then, for a size above 0, allocates
 * size bytes holding an empty text and sets allocSize to size and strLen to 0. The record's
 * old buffer is not freed.
 * @param pSS the record, or null.
 * @param size capacity in bytes; 0 leaves the record without a buffer.
 * @return pStr; null for a null pSS, a size of 0 or a lack of memory (allocSize and strLen are
 *   then left as they were).
 */
PYXCFL_API u8 *SSUTF8StrAlloc(SSUTF8Str *pSS, u32 size);

/**
 * As SSUTF8StrAlloc for a UCS-2 record. A size of 1 cannot hold the 2-byte terminator and is
 * raised to 2.
 * @param pSS the record, or null.
 * @param size capacity in bytes; 0 leaves the record without a buffer.
 * @return pStr; null for a null pSS, a size of 0 or a lack of memory (allocSize and strLen are
 *   then left as they were).
 */
PYXCFL_API ustring *SSUCS2StrAlloc(SSUCS2Str *pSS, u32 size);

/**
 * Frees the record's buffer (if any) and sets all three fields to null/0; the record itself
 * stays the caller's.
 * @param pSS the record; null is ignored.
 */
PYXCFL_API void SSUTF8StrFree(SSUTF8Str *pSS);
/**
 * Frees the record's buffer (if any) and sets all three fields to null/0; the record itself
 * stays the caller's.
 * @param pSS the record; null is ignored.
 */
PYXCFL_API void SSUCS2StrFree(SSUCS2Str *pSS);

/* ---- Appends ------------------------------------------------------------------------------
 * The source may lie inside the record's own buffer. */

/**
 * Appends count bytes of pSrc verbatim, or strlen(pSrc) bytes for a count of 0.
 * @param pSS the record.
 * @param pSrc the bytes, count readable ones (they may include and pass its terminator); null
 *   appends nothing.
 * @param count bytes to append; 0 for the whole text.
 * @return pSS->pStr after the call (the buffer may have moved); null when pSS is null or the
 *   record has no buffer (nothing is appended).
 */
PYXCFL_API u8 *SSUTF8StrNCatUTF8Str(SSUTF8Str *pSS, const astring *pSrc, u32 count);

/**
 * Appends count units of pSrc verbatim, or the whole ustring for a count of 0.
 * @param pSS the record.
 * @param pSrc the units, count readable ones; null appends nothing.
 * @param count units to append; 0 for the whole ustring.
 * @return pSS->pStr after the call (the buffer may have moved); null when pSS is null or the
 *   record has no buffer (nothing is appended).
 */
PYXCFL_API ustring *SSUCS2StrNCatUCS2Str(SSUCS2Str *pSS, const ustring *pSrc, u32 count);

/**
 * Appends the UTF-8 form (UCS2StrToUTF8Str) of the first count units of pSrc, or of the whole
 * ustring for a count of 0; the conversion stops at a zero unit within the count. A lone
 * surrogate (also one cut off by the count), or no memory, appends nothing.
 * @param pSS the record.
 * @param pSrc zero-terminated ustring, or one of count readable units; null appends nothing.
 * @param count units to convert; 0 for the whole ustring.
 * @return pSS->pStr after the call (the buffer may have moved); null when pSS is null or the
 *   record has no buffer (nothing is appended).
 */
PYXCFL_API u8 *SSUTF8StrNCatUCS2Str(SSUTF8Str *pSS, const ustring *pSrc, u32 count);

/**
 * Appends the UCS-2 form (UTF8StrToUCS2Str) of the first count bytes of pSrc, or of the whole
 * string for a count of 0; the conversion stops at a zero byte within the count. A malformed
 * sequence (also one cut off by the count), a character above U+10FFFF, or no memory, appends
 * nothing.
 * @param pSS the record.
 * @param pSrc zero-terminated text, or one of count readable bytes; null appends nothing.
 * @param count bytes to convert; 0 for the whole text.
 * @return pSS->pStr after the call (the buffer may have moved); null when pSS is null or the
 *   record has no buffer (nothing is appended).
 */
PYXCFL_API ustring *SSUCS2StrNCatUTF8Str(SSUCS2Str *pSS, const astring *pSrc, u32 count);

/**
 * Appends the UCS-2 form of all strLen bytes of another record's text; a zero byte inside the
 * text becomes a zero unit. A malformed sequence or no memory appends nothing.
 * @param pSS the record appended to.
 * @param pSrcSS the source record, keeping the record invariant; null, or a record without a
 *   buffer, appends nothing.
 * @return pSS->pStr after the call (the buffer may have moved); null when pSS is null or the
 *   record has no buffer (nothing is appended).
 */
PYXCFL_API ustring *SSUCS2StrCatSSUTF8Str(SSUCS2Str *pSS, const SSUTF8Str *pSrcSS);

/* ---- Byte blocks to text ------------------------------------------------------------------- */

/**
 * Renders bytes as two upper-case hex digits each, no separators: 0A FF gives "0AFF", size 5.
 * @param pData the bytes, *pSize of them.
 * @param pSize the number of bytes on entry; the size of the text with its terminator on
 *   return (unchanged on failure).
 * @return a new heap text, which the caller frees with SMFreeMem or free; null for a null pData
 *   or pSize, a count of 0, a text that would pass 4 GiB or no memory.
 */
PYXCFL_API astring *BinaryToUTF8Hex(const u8 *pData, u32 *pSize);

/**
 * Renders bytes as "0xHH" items joined by commas: 0A FF gives "0x0A,0xFF", size 10 (5 per
 * byte).
 * @param pData the bytes, *pSize of them.
 * @param pSize the number of bytes on entry; the size of the text with its terminator on
 *   return (unchanged on failure).
 * @return a new heap text, which the caller frees with SMFreeMem or free; null for a null pData
 *   or pSize, a count of 0, a text that would pass 4 GiB or no memory.
 */
PYXCFL_API astring *BinaryToUTF8HexList(const u8 *pData, u32 *pSize);

/**
 * Renders bytes as the hex dump of BufToSSUTF8Str, in one string of exactly its size.
 * @param pData the bytes, *pSize of them; null gives an empty string of size 1.
 * @param pSize the number of bytes on entry (0 gives an empty string of size 1); the size of
 *   the text with its terminator on return.
 * @param baseOffset added to the offsets the dump shows.
 * @return a new heap text, which the caller frees with SMFreeMem or free; null for a null pSize
 *   (nothing stored), no memory or a dump that would pass 4 GiB.
 */
PYXCFL_API astring *BinaryToUTF8HexDump(const u8 *pData, u32 *pSize, u32 baseOffset);

/**
 * Appends the hex dump of a block: one 81-character line per 16 bytes (the last may hold
 * fewer), each
 *   - "0x%08X: " of the line's offset in the block plus baseOffset (a 32-bit sum), columns 0-11;
 *   - byte i as two upper-case hex digits at columns 12 + 3i and 13 + 3i, the separator before
 *     bytes 4, 8 and 12 being ':' and every other one a space;
 *   - byte i at column 62 + i when it lies in 0x20-0x7A, else '.' ('{', '|', '}' and '~' too);
 *   - spaces in every other column up to 78, and CR LF at 79 and 80.
 * @param pSS the record appended to.
 * @param pData the bytes, dataSize of them; null appends nothing.
 * @param dataSize number of bytes; 0 appends nothing.
 * @param baseOffset added to the offsets the dump shows.
 * @return SUPT_STATUS_SUCCESS (0), also when nothing is to be appended;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSS; SUPT_STATUS_FAILURE (-1) when the record
 *   has no buffer or cannot grow, and then the record's text is as it was.
 */
PYXCFL_API s32 BufToSSUTF8Str(SSUTF8Str *pSS, const u8 *pData, u32 dataSize, u32 baseOffset);

/**
 * Appends the hex dump of BufToSSUTF8Str to a UCS-2 record.
 * @param pSS the record appended to.
 * @param pData the bytes, dataSize of them; null appends nothing.
 * @param dataSize number of bytes; 0 appends nothing.
 * @param baseOffset added to the offsets the dump shows.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSS;
 *   SUPT_STATUS_NO_MEMORY (272) when the dump's work buffer cannot be had;
 *   SUPT_STATUS_FAILURE (-1) when the dump cannot be built or appended (also for a record
 *   without a buffer, even with nothing to dump), the record's text then as it was.
 */
PYXCFL_API s32 BufToSSUCS2Str(SSUCS2Str *pSS, const u8 *pData, u32 dataSize, u32 baseOffset);

/* ---- Text to byte blocks -------------------------------------------------------------------- */

/**
 * Reads hex text two characters at a time as scanf "%x" reads them (leading blanks, a sign
 * and a 0x are accepted; "-1" gives FF), ending at the first pair that yields no number or at
 * the terminator; a last single character gives its own byte. "0AFF" gives 0A FF, "0AF"
 * gives 0A 0F, "0Azz" gives 0A.
 * @param pText zero-terminated hex text.
 * @param pSize the text's size, strlen + 1, on entry; the number of bytes produced on return.
 *   At most *pSize / 2 + 1 bytes are written, so a text longer than its stated size is cut.
 * @return a new heap block (it may hold 0 bytes), which the caller frees with SMFreeMem or
 *   free; null for a null pText or pSize, or no memory.
 */
PYXCFL_API u8 *UTF8HexToBinary(const astring *pText, u32 *pSize);

/**
 * Reads a hex list: splits pText at commas in place (the commas become zero bytes; empty items
 * are skipped) and reads each item as scanf "%x" reads it (a 0x is accepted), ending at the
 * first item that yields no number. "0x0A,0xFF" with size 10 gives 0A FF, size 2.
 * @param pText zero-terminated, writable hex list.
 * @param pSize the text's size, strlen + 1, on entry, a multiple of 5; the number of bytes
 *   produced on return.
 * @return a new heap block (it may hold 0 bytes), which the caller frees with SMFreeMem or
 *   free; null with *pSize unchanged for a null pText or pSize, a size that is not a multiple
 *   of 5, or no memory; null with *pSize set to 0 for an item above 0xFF, or for more items
 *   than a fifth of the size.
 */
PYXCFL_API u8 *UTF8HexListToBinary(astring *pText, u32 *pSize);

/* ---- Escaping ------------------------------------------------------------------------------- */

/**
 * Writes a ustring as printable ASCII: TAB, LF and CR as backslash t, n and r, a backslash as
 * two, any other unit from 0x20 to 0x7F as itself (double quote and DEL included), every other
 * unit as backslash, u and four lower-case hex digits. The units 0041 00E9 005C 000A give
 * `A\u00e9\\\n`, size 12.
 * @param pDest destination, or null to measure only (then still compared with *pDestSize, so
 *   a query with a size of 0 gives SUPT_STATUS_BUFFER_TOO_SMALL and the size needed).
 * @param pDestSize capacity of pDest on entry; the size of the result, terminator included, on
 *   return, also when it does not fit. With a null pDestSize, pDest must hold the whole result
 *   and its terminator.
 * @param pSrc zero-terminated ustring.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_BAD_PARAMETER (2) for a null pSrc;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16), pDest untouched, when the result passes *pDestSize;
 *   SUPT_STATUS_FAILURE (-1) when memory is short.
 */
PYXCFL_API s32 UCS2ToEscape(astring *pDest, u32 *pDestSize, const ustring *pSrc);

PYXCFL_END_DECLS

#endif /* PYXCFL_SSTR_H */

/*
 * Unicode and locale conversion: UTF-8 (astring), 16-bit text (ustring, platform byte order),
 * single characters as 32-bit codes, the local multibyte code page, the language table and a
 * few byte-string helpers for UTF-8 text.
 *
 * Sizes. Every string converter takes a pointer to a u32 size: on entry the capacity of the
 * destination in bytes (a ustring buffer of N units has size 2N), on success the bytes the
 * result occupies including its terminator. A null destination asks only for the size. A short
 * destination gives SUPT_STATUS_BUFFER_TOO_SMALL and leaves the size unchanged; what the
 * destination then holds is unspecified (a prefix may have been written). The single-character
 * encoders count in their own unit: bytes for UTF-8, 16-bit units for UTF-16.
 *
 * The UTF-8 decoder is lenient on purpose: continuation bytes are not checked for the form
 * 10xxxxxx (any non-zero byte gives its low six bits), overlong forms and the surrogate range
 * U+D800-U+DFFF are accepted, and the 5- and 6-byte forms decode up to 0x7FFFFFFF. An overlong
 * form of U+0000 (C0 80) therefore yields a zero unit inside a converted string.
 *
 * All functions are reentrant. The locale converters follow the calling process's current
 * LC_CTYPE locale, which the library never sets.
 */
#ifndef PYXCFL_UNICODE_H
#define PYXCFL_UNICODE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Single characters ------------------------------------------------------------------ */

/* Decodes the character at pUTF8 into *pChar (set to 0 first) and stores the bytes it used at
 * *pNumBytes (only on success). A zero byte decodes as U+0000 using 1 byte. Requires pUTF8 to
 * point into zero-terminated text: it reads up to 6 bytes, none past the first zero byte. INVALID_DATA for a lead byte 0x80-0xBF, 0xFE or 0xFF or a
 * sequence cut short by a zero byte; INVALID_ARGUMENT when any pointer is null. */
PYXCFL_API SUPT_STATUS UTF8CharsToUCS4Char(u32 *pChar, const astring *pUTF8, u32 *pNumBytes);

/* Encodes ch as 1 to 6 bytes (surrogate code points too); no terminator is written. *pSize is
 * the room in bytes on entry and the byte count on success. A null pDest only stores the
 * count. INVALID_DATA above 0x7FFFFFFF, BUFFER_TOO_SMALL (size unchanged) when the room is
 * short, INVALID_ARGUMENT for a null pSize. */
PYXCFL_API SUPT_STATUS UCS4CharToUTF8Chars(astring *pDest, u32 *pSize, u32 ch);

/* Encodes ch as 1 unit (below 0x10000, surrogate code points unchanged) or a surrogate pair.
 * *pCount is the room in units on entry and the unit count on success. A null pDest only
 * stores the count. INVALID_DATA above 0x10FFFF, BUFFER_TOO_SMALL (count unchanged) when the
 * room is short, INVALID_ARGUMENT for a null pCount. */
PYXCFL_API SUPT_STATUS UCS4CharToUTF16Chars(ustring *pDest, u32 *pCount, u32 ch);

/* Decodes the unit or surrogate pair at pUTF16 into *pChar. It used 2 units exactly when the
 * first is a high surrogate and the call succeeded, else 1. A lone surrogate stores the unit
 * itself and gives INVALID_DATA; null pointers give INVALID_ARGUMENT. Requires the unit after
 * a high surrogate to be readable (zero-terminated text or a whole pair). */
PYXCFL_API SUPT_STATUS UTF16CharsToUCS4Char(u32 *pChar, const ustring *pUTF16);

/* ---- Strings ------------------------------------------------------------------------------ */

/* Every source must be zero-terminated, and a destination must hold the capacity it claims. */

/* ustring (surrogate pairs combined) to UTF-8. INVALID_ARGUMENT for a null pSrc or pDestSize,
 * INVALID_DATA at a lone surrogate, BUFFER_TOO_SMALL for a short destination, BAD_SIZE when a
 * size query's result would not fit in a u32. An empty source needs 1 byte. */
PYXCFL_API SUPT_STATUS UCS2StrToUTF8Str(astring *pDest, u32 *pDestSize, const ustring *pSrc);

/* UTF-8 to ustring, characters above U+FFFF as surrogate pairs. INVALID_ARGUMENT for a null
 * pSrc or pDestSize, INVALID_DATA at a malformed sequence or a character above 0x10FFFF,
 * BUFFER_TOO_SMALL for a short destination, BAD_SIZE when a size query's result would not fit
 * in a u32. An empty source needs 2 bytes. */
PYXCFL_API SUPT_STATUS UTF8StrToUCS2Str(ustring *pDest, u32 *pDestSize, const astring *pSrc);

/* ustring to the current locale's multibyte text, one wide character per unit (surrogate
 * pairs are not combined, so a UTF-8 locale rejects them). The two names are one operation.
 * FAILURE for a character the locale cannot represent, a result of zero bytes or no memory for
 * the conversion; BUFFER_TOO_SMALL (size unchanged) when the destination cannot take the
 * whole result and its terminator; INVALID_ARGUMENT for a null pSrc, and for a null pDestSize
 * unless the source is empty (then only the terminator is written to a non-null pDest). A
 * destination with a size of 0 is a size query. */
PYXCFL_API SUPT_STATUS UnicodeToASCII(astring *pDest, u32 *pDestSize, const ustring *pSrc);
PYXCFL_API SUPT_STATUS UnicodeToLocal(astring *pDest, u32 *pDestSize, const ustring *pSrc);

/* The current locale's multibyte text to ustring, one unit per character. The two names are
 * one operation. FAILURE for an invalid multibyte sequence and for a character above U+FFFF,
 * which one 16-bit unit cannot hold; BUFFER_TOO_SMALL (size unchanged) when the destination
 * cannot take the whole result and its terminator; INVALID_ARGUMENT for a null pSrc, and for
 * a null pDestSize unless the source is empty (then only the zero unit is written to a
 * non-null pDest). A destination with a size of 0 is a size query. */
PYXCFL_API SUPT_STATUS ASCIIToUnicode(ustring *pDest, u32 *pDestSize, const astring *pSrc);
PYXCFL_API SUPT_STATUS LocalToUnicode(ustring *pDest, u32 *pDestSize, const astring *pSrc);

/* ---- Locale ------------------------------------------------------------------------------- */

/* Language id of a zero-terminated locale name from the library's ten-entry table, compared
 * whole and case-sensitively ("de_DE" and "en_US.UTF-8" match nothing). Stores 0 at *pStatus for a known
 * name; an unknown or null name gives 0x409 and stores SUPT_STATUS_FAILURE. A null pStatus
 * stores nothing. */
PYXCFL_API u32 GetLangIDFromLocaleName(const astring *pName, s32 *pStatus);

/* Constant locale name of a language id, "en_US" for an unknown id; never null, not freed. */
PYXCFL_API const astring *GetLocaleNameFromLangID(u32 langID);

/* Language id of the environment variable LANG by the table; 0x409 when it is unset or
 * unknown. */
PYXCFL_API u32 GetLocalLanguageID(void);

/* Heap copy of the locale name of GetLocalLanguageID(), null when memory is short. The caller
 * frees it with SMFreeMem or free. */
PYXCFL_API astring *GetOSLocaleName(void);

/* ---- Byte-string helpers on UTF-8 text (bytes; only ASCII letters fold) ------------------- */

/* Every non-null string argument must be zero-terminated. */

/* Zeroes each leading TAB, LF, CR or space in place and returns a pointer to the first other
 * byte; the caller's string then reads as empty if it began with whitespace. A null or empty s
 * is returned unchanged. */
PYXCFL_API astring *UTF8ltrim(astring *s);

/* Zeroes trailing TAB, LF, CR and space bytes in place and returns s. A null or empty s is
 * returned unchanged. Vertical tab and form feed are not whitespace. */
PYXCFL_API astring *UTF8rtrim(astring *s);

/* Compares at most n bytes with A-Z folded to a-z; returns the difference of the folded bytes
 * (as unsigned values) where they first differ or where a ends, 0 when equal or n is 0.
 * Requires valid, zero-terminated a and b when n is not 0. */
PYXCFL_API s32 UTF8Strnicmp(const astring *a, const astring *b, u32 n);

/* First position in hay that matches needle case-insensitively (strncasecmp in the current
 * locale), or null. A null hay or needle gives null; an empty needle gives hay. */
PYXCFL_API astring *UTF8Strstri(const astring *hay, const astring *needle);

/* Replaces every byte from with to in place (a to of 0 cuts s at the first from). A null or
 * empty s is left alone. */
PYXCFL_API void UTF8StrReplaceChar(astring *s, u8 from, u8 to);

/* Heap copy of s; stores strlen(s) + 1 at *pSize when pSize is not null, or 0 when s is null
 * or memory is short (the result is then null). The caller frees it with SMFreeMem or free. */
PYXCFL_API astring *UTF8Strdupn(const astring *s, u32 *pSize);

/* UTF8Strdupn(s, NULL). */
PYXCFL_API astring *UTF8Strdup(const astring *s);

PYXCFL_END_DECLS

#endif /* PYXCFL_UNICODE_H */

/**
 * @file
 * Unicode and locale conversion: UTF-8 (astring), 16-bit text (ustring, platform byte order),
 * single characters as 32-bit codes, the local multibyte code page, the language table and a
 * few byte-string helpers for UTF-8 text.
 *
 * Sizes. Every string converter takes a pointer to a u32 size: on entry the capacity of the
 * destination in bytes (a ustring buffer of N units has size 2N), on success the bytes the
 * result occupies including its terminator. A null destination asks only for the size. A short
 * destination gives SUPT_STATUS_BUFFER_TOO_SMALL (16) and leaves the size unchanged; what the
 * destination then holds is unspecified (a prefix may have been written). The single-character
 * encoders count in their own unit: bytes for UTF-8, 16-bit units for UTF-16.
 *
 * The UTF-8 decoder is lenient on purpose: continuation bytes are not checked for the form
 * 10xxxxxx (any non-zero byte gives its low six bits), overlong forms and the surrogate range
 * U+D800-U+DFFF are accepted, and the 5- and 6-byte forms decode up to 0x7FFFFFFF. An overlong
 * form of U+0000 (C0 80) therefore yields a zero unit inside a converted string.
 *
 * Heap results come from malloc; the caller frees them with SMFreeMem or free.
 *
 * Threads: all functions are reentrant. The locale converters follow the calling process's
 * current LC_CTYPE locale, which the library never sets, and so see a change another thread
 * makes; GetLocalLanguageID and GetOSLocaleName read the environment.
 */
#ifndef PYXCFL_UNICODE_H
#define PYXCFL_UNICODE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Single characters ------------------------------------------------------------------ */

/**
 * Decodes the UTF-8 character at pUTF8. A zero byte decodes as U+0000 using 1 byte.
 * @param pChar receives the code; set to 0 first.
 * @param pUTF8 the character, in zero-terminated text: up to 6 bytes are read, none past the
 *   first zero byte.
 * @param pNumBytes receives the bytes used, only on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_DATA (257) for a lead byte 0x80-0xBF,
 *   0xFE or 0xFF, or a sequence cut short by a zero byte; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   when any pointer is null.
 */
PYXCFL_API SUPT_STATUS UTF8CharsToUCS4Char(u32 *pChar, const astring *pUTF8, u32 *pNumBytes);

/**
 * Encodes a character as 1 to 6 UTF-8 bytes (surrogate code points too); no terminator is
 * written.
 * @param pDest destination, or null to store only the count.
 * @param pSize room in bytes on entry; the byte count on success.
 * @param ch the code, up to 0x7FFFFFFF.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_DATA (257) above 0x7FFFFFFF;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16), size unchanged, when the room is short;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSize.
 */
PYXCFL_API SUPT_STATUS UCS4CharToUTF8Chars(astring *pDest, u32 *pSize, u32 ch);

/**
 * Encodes a character as 1 UTF-16 unit (below 0x10000, surrogate code points unchanged) or a
 * surrogate pair.
 * @param pDest destination, or null to store only the count.
 * @param pCount room in units on entry; the unit count on success.
 * @param ch the code, up to 0x10FFFF.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_DATA (257) above 0x10FFFF;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16), count unchanged, when the room is short;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pCount.
 */
PYXCFL_API SUPT_STATUS UCS4CharToUTF16Chars(ustring *pDest, u32 *pCount, u32 ch);

/**
 * Decodes the unit or surrogate pair at pUTF16. It used 2 units exactly when the first is a
 * high surrogate and the call succeeded, else 1.
 * @param pChar receives the code; for a lone surrogate, the unit itself.
 * @param pUTF16 the character; the unit after a high surrogate must be readable
 *   (zero-terminated text or a whole pair).
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_DATA (257) for a lone surrogate;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pointer.
 */
PYXCFL_API SUPT_STATUS UTF16CharsToUCS4Char(u32 *pChar, const ustring *pUTF16);

/* ---- Strings ------------------------------------------------------------------------------ */

/**
 * Converts a ustring (surrogate pairs combined) to UTF-8. An empty source needs 1 byte.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry; the size of the result with its
 *   terminator on success.
 * @param pSrc zero-terminated ustring.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSrc or
 *   pDestSize; SUPT_STATUS_INVALID_DATA (257) at a lone surrogate;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16), size unchanged, for a short destination;
 *   SUPT_STATUS_BAD_SIZE (264) when a size query's result would not fit in a u32.
 */
PYXCFL_API SUPT_STATUS UCS2StrToUTF8Str(astring *pDest, u32 *pDestSize, const ustring *pSrc);

/**
 * Converts UTF-8 to a ustring, characters above U+FFFF as surrogate pairs. An empty source
 * needs 2 bytes.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry; the size of the result with its
 *   terminating unit on success.
 * @param pSrc zero-terminated UTF-8 text.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSrc or
 *   pDestSize; SUPT_STATUS_INVALID_DATA (257) at a malformed sequence or a character above
 *   0x10FFFF; SUPT_STATUS_BUFFER_TOO_SMALL (16), size unchanged, for a short destination;
 *   SUPT_STATUS_BAD_SIZE (264) when a size query's result would not fit in a u32.
 */
PYXCFL_API SUPT_STATUS UTF8StrToUCS2Str(ustring *pDest, u32 *pDestSize, const astring *pSrc);

/**
 * Converts a ustring to the current locale's multibyte text, one wide character per unit
 * (surrogate pairs are not combined, so a UTF-8 locale rejects them). UnicodeToLocal is the
 * same operation.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry (0 makes the call a size query); the
 *   size of the result with its terminator on success. May be null only for an empty source.
 * @param pSrc zero-terminated ustring; an empty one writes only the terminator to a non-null
 *   pDest.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for a character the locale cannot
 *   represent, a result of zero bytes or no memory for the conversion;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16), size unchanged, when the destination cannot take the
 *   whole result and its terminator; SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSrc, and
 *   for a null pDestSize with a non-empty source.
 */
PYXCFL_API SUPT_STATUS UnicodeToASCII(astring *pDest, u32 *pDestSize, const ustring *pSrc);
/** @copydoc UnicodeToASCII */
PYXCFL_API SUPT_STATUS UnicodeToLocal(astring *pDest, u32 *pDestSize, const ustring *pSrc);

/**
 * Converts the current locale's multibyte text to a ustring, one unit per character.
 * LocalToUnicode is the same operation.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry (0 makes the call a size query); the
 *   size of the result with its terminating unit on success. May be null only for an empty
 *   source.
 * @param pSrc zero-terminated text; an empty one writes only the zero unit to a non-null pDest.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for an invalid multibyte sequence
 *   and for a character above U+FFFF, which one 16-bit unit cannot hold;
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16), size unchanged, when the destination cannot take the
 *   whole result and its terminator; SUPT_STATUS_INVALID_ARGUMENT (271) for a null pSrc, and
 *   for a null pDestSize with a non-empty source.
 */
PYXCFL_API SUPT_STATUS ASCIIToUnicode(ustring *pDest, u32 *pDestSize, const astring *pSrc);
/** @copydoc ASCIIToUnicode */
PYXCFL_API SUPT_STATUS LocalToUnicode(ustring *pDest, u32 *pDestSize, const astring *pSrc);

/* ---- Locale ------------------------------------------------------------------------------- */

/**
 * Language id of a locale name by the library's ten-entry table: "en_US" 0x409, "en_GB" 0x809,
 * "de" 0x407, "es" 0x40A, "fr" 0x40C, "ja" 0x411, "ko" 0x812, "pt_BR" 0x416, "zh" 0x804,
 * "zh_TW" 0x404. Names compare whole and case-sensitively ("de_DE" and "en_US.UTF-8" match
 * nothing).
 * @param pName zero-terminated locale name, or null.
 * @param pStatus receives, when not null, SUPT_STATUS_SUCCESS (0) for a known name and
 *   SUPT_STATUS_FAILURE (-1) for an unknown or null one.
 * @return the language id; 0x409 for an unknown or null name.
 */
PYXCFL_API u32 GetLangIDFromLocaleName(const astring *pName, s32 *pStatus);

/**
 * Locale name of a language id by the table of GetLangIDFromLocaleName.
 * @param langID the language id.
 * @return a constant name, "en_US" for an unknown id; never null, not freed.
 */
PYXCFL_API const astring *GetLocaleNameFromLangID(u32 langID);

/**
 * Language id of the environment variable LANG by the table of GetLangIDFromLocaleName.
 * @return the language id; 0x409 when LANG is unset or unknown.
 */
PYXCFL_API u32 GetLocalLanguageID(void);

/**
 * Heap copy of the locale name of GetLocalLanguageID().
 * @return the copy, which the caller frees with SMFreeMem or free; null when memory is short.
 */
PYXCFL_API astring *GetOSLocaleName(void);

/* ---- Byte-string helpers on UTF-8 text (bytes; only ASCII letters fold) ------------------- */

/**
 * Skips leading whitespace (TAB, LF, CR, space), zeroing each such byte in place; the caller's
 * string then reads as empty if it began with whitespace.
 * @param s zero-terminated text, or null.
 * @return the first other byte (or the terminator); s itself when null or empty.
 */
PYXCFL_API astring *UTF8ltrim(astring *s);

/**
 * Zeroes trailing TAB, LF, CR and space bytes in place. Vertical tab and form feed are not
 * whitespace.
 * @param s zero-terminated text, or null.
 * @return s.
 */
PYXCFL_API astring *UTF8rtrim(astring *s);

/**
 * Compares at most n bytes with A-Z folded to a-z, stopping where the bytes first differ or
 * where a ends.
 * @param a first zero-terminated text (may be null only when n is 0).
 * @param b second zero-terminated text (may be null only when n is 0).
 * @param n most bytes to compare.
 * @return the difference of the folded bytes (as unsigned values) at the stop; 0 when equal or
 *   n is 0.
 */
PYXCFL_API s32 UTF8Strnicmp(const astring *a, const astring *b, u32 n);

/**
 * Finds a text in another case-insensitively (strncasecmp in the current locale).
 * @param hay zero-terminated text to search, or null.
 * @param needle zero-terminated text sought, or null.
 * @return the first matching position in hay; hay for an empty needle; null when absent or
 *   either argument is null.
 */
PYXCFL_API astring *UTF8Strstri(const astring *hay, const astring *needle);

/**
 * Replaces every byte from with to in place (a to of 0 cuts s at the first from).
 * @param s zero-terminated text; a null or empty s is left alone.
 * @param from the byte to replace.
 * @param to its replacement.
 */
PYXCFL_API void UTF8StrReplaceChar(astring *s, u8 from, u8 to);

/**
 * Heap copy of a text.
 * @param s zero-terminated text, or null.
 * @param pSize receives, when not null, strlen(s) + 1, or 0 when s is null or memory is short.
 * @return the copy, which the caller frees with SMFreeMem or free; null when s is null or
 *   memory is short.
 */
PYXCFL_API astring *UTF8Strdupn(const astring *s, u32 *pSize);

/**
 * UTF8Strdupn(s, NULL).
 * @param s zero-terminated text, or null.
 * @return the copy, which the caller frees with SMFreeMem or free; null when s is null or
 *   memory is short.
 */
PYXCFL_API astring *UTF8Strdup(const astring *s);

PYXCFL_END_DECLS

#endif /* PYXCFL_UNICODE_H */

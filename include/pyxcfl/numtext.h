/**
 * @file
 * Numeric text: syntax checks, parsers and formatters for numbers, truth values and times, for
 * UTF-8/ASCII text and for ustring text.
 *
 * Three layers of reading:
 *   - the syntax checks (IsASCII...Num) accept a whole text of one form or fail;
 *   - the plain parsers read as much of a leading number as they can and never fail (0 when
 *     nothing can be read);
 *   - the VT parsers check the text against a requested form first and report a status.
 *
 * Blanks are characters for which isspace holds, hex digits those for which isxdigit holds,
 * both in the process's current locale; digits are '0'-'9'.
 *
 * 32-bit reads follow the 32-bit C conversions (a 32-bit long) on every architecture: signed
 * text beyond the range gives 0x7FFFFFFF or 0x80000000, unsigned text 0xFFFFFFFF, and the
 * unsigned reads negate a text with a minus sign modulo 2^32 ("-1" reads as 0xFFFFFFFF). None
 * of them sets errno.
 *
 * 64-bit reads never wrap: the plain parsers saturate at the type's limits, and the VT parsers
 * report text beyond the range as SUPT_STATUS_VALUE_TOO_LARGE (290) or
 * SUPT_STATUS_VALUE_TOO_SMALL (291).
 *
 * Threads: all functions are reentrant and keep no state.
 */
#ifndef PYXCFL_NUMTEXT_H
#define PYXCFL_NUMTEXT_H

#include <time.h>

#include "pyxcfl/types.h"

/* Text forms of the VT parsers: the format flag of a typed value's type word (pyxcfl/xlt.h
 * defines the same values). */
#ifndef XLT_FORMAT_DEFAULT
#define XLT_FORMAT_DEFAULT 0x000 /**< decimal, the default form */
#define XLT_FORMAT_BINARY 0x100  /**< binary digits: a writing form only, the parsers refuse it */
#define XLT_FORMAT_OCTAL 0x200   /**< octal digits */
#define XLT_FORMAT_DECIMAL 0x300 /**< decimal */
#define XLT_FORMAT_HEX 0x400     /**< hex digits, after an optional 0x */
#endif

PYXCFL_BEGIN_DECLS

/* ---- Syntax checks ------------------------------------------------------------------------ */

/**
 * Checks that a text is a decimal integer: decimal digits only, no blanks anywhere, with one
 * optional leading '-' or '+' when signs are allowed ("-" alone passes).
 * @param pText the text.
 * @param allowSign not 0 to allow one leading sign.
 * @return SUPT_STATUS_SUCCESS (0) when the text has the form; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   otherwise, also for a null or empty text.
 */
PYXCFL_API SUPT_STATUS IsASCIIIntNum(const astring *pText, booln allowSign);

/**
 * Checks that a text is octal digits '0'-'7' only: no sign, no prefix, no blanks.
 * @param pText the text.
 * @return SUPT_STATUS_SUCCESS (0) when the text has the form; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   otherwise, also for a null or empty text.
 */
PYXCFL_API SUPT_STATUS IsASCIIOctalNum(const astring *pText);

/**
 * Checks that a text is an optional 0x or 0X, then 1 to maxDigits hex digits and nothing else.
 * @param pText the text.
 * @param maxDigits most hex digits allowed after the prefix.
 * @return SUPT_STATUS_SUCCESS (0) when the text has the form; SUPT_STATUS_INVALID_ARGUMENT (271)
 *   otherwise, also for a null or empty text and a bare 0x.
 */
PYXCFL_API SUPT_STATUS IsASCIIHexNum(const astring *pText, u32 maxDigits);

/* ---- Plain parsers ------------------------------------------------------------------------ */

/**
 * Reads the leading signed decimal number: leading blanks, one optional '+' or '-', decimal
 * digits up to the first other character.
 * @param pText the text, or null.
 * @return the number; INT64_MAX or INT64_MIN for text beyond the range; 0 when there is no
 *   number or the text is null.
 */
PYXCFL_API s64 ASCIIToSigned64(const astring *pText);

/**
 * Reads the leading unsigned decimal number as ASCIIToSigned64 does, but only '+' is allowed.
 * @param pText the text, or null.
 * @return the number; UINT64_MAX for text beyond the range; 0 when there is no number, the
 *   text has a minus sign or is null.
 */
PYXCFL_API u64 ASCIIToUnSigned64(const astring *pText);

/**
 * Reads the leading floating-point number with the C runtime's strtod (leading blanks, sign,
 * fraction, exponent, inf, nan, hex floats); the end position is not reported.
 * @param pText the text, or null.
 * @return the number; 0.0 when there is none or the text is null.
 */
PYXCFL_API d64 ASCIIToDouble(const astring *pText);

/**
 * Reads the leading signed decimal number of a ustring like strtol in base 10 (blanks, sign,
 * digits), saturated at the 32-bit limits. Only plain ASCII text is read.
 * @param pText the ustring, or null.
 * @return the number; 0 when there is none, for a unit above 0x7F, a null text or a lack of
 *   memory.
 */
PYXCFL_API s32 UCS2ToSigned32(const ustring *pText);

/**
 * Reads the leading decimal number of a ustring like strtoul in base 10, saturated at
 * 0xFFFFFFFF; a minus sign negates modulo 2^32. Only plain ASCII text is read.
 * @param pText the ustring, or null.
 * @return the number; 0 when there is none, for a unit above 0x7F, a null text or a lack of
 *   memory.
 */
PYXCFL_API u32 UCS2ToUnSigned32(const ustring *pText);

/**
 * Reads the leading number of a ustring as ASCIIToSigned64 does. Only plain ASCII text is read.
 * @param pText the ustring, or null.
 * @return the number; 0 when there is none, for a unit above 0x7F, a null text or a lack of
 *   memory.
 */
PYXCFL_API s64 UCS2ToSigned64(const ustring *pText);

/**
 * Reads the leading number of a ustring as ASCIIToUnSigned64 does. Only plain ASCII text is
 * read.
 * @param pText the ustring, or null.
 * @return the number; 0 when there is none, for a unit above 0x7F, a null text or a lack of
 *   memory.
 */
PYXCFL_API u64 UCS2ToUnSigned64(const ustring *pText);

/**
 * Reads the leading number of a ustring as ASCIIToDouble does. Only plain ASCII text is read.
 * @param pText the ustring, or null.
 * @return the number; 0.0 when there is none, for a unit above 0x7F, a null text or a lack of
 *   memory.
 */
PYXCFL_API d64 UCS2ToDouble(const ustring *pText);

/* ---- VT parsers ---------------------------------------------------------------------------
 * The whole text must have the form the flag selects (no blanks). The result is 0 whenever the
 * status is not 0. */

/**
 * Reads a signed 32-bit value in the requested form: decimal (one sign allowed), octal, or hex
 * of at most 8 digits after an optional 0x; saturates at the 32-bit limits (the hex text
 * FFFFFFFF reads as 0x7FFFFFFF).
 * @param pText the text.
 * @param format XLT_FORMAT_DEFAULT or XLT_FORMAT_DECIMAL, XLT_FORMAT_OCTAL, or XLT_FORMAT_HEX.
 * @param pStatus receives the status when not null: SUPT_STATUS_SUCCESS (0);
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for text of the wrong form (a null text included) or any
 *   other flag.
 * @return the value, or 0 on failure.
 */
PYXCFL_API s32 ASCIIToSigned32VT(const astring *pText, u32 format, s32 *pStatus);

/**
 * Reads an unsigned 32-bit value in the requested form: decimal (one sign allowed; a minus sign
 * negates modulo 2^32), octal, or hex of at most 8 digits after an optional 0x; saturates at
 * 0xFFFFFFFF.
 * @param pText the text.
 * @param format XLT_FORMAT_DEFAULT or XLT_FORMAT_DECIMAL, XLT_FORMAT_OCTAL, or XLT_FORMAT_HEX.
 * @param pStatus receives the status when not null: SUPT_STATUS_SUCCESS (0);
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for text of the wrong form (a null text included) or any
 *   other flag.
 * @return the value, or 0 on failure.
 */
PYXCFL_API u32 ASCIIToUnSigned32VT(const astring *pText, u32 format, s32 *pStatus);

/**
 * Reads a signed 64-bit decimal value (one sign allowed).
 * @param pText the text.
 * @param format XLT_FORMAT_DEFAULT or XLT_FORMAT_DECIMAL.
 * @param pStatus receives the status when not null: SUPT_STATUS_SUCCESS (0);
 *   SUPT_STATUS_NOT_SUPPORTED (1) for XLT_FORMAT_OCTAL and XLT_FORMAT_HEX;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for text of the wrong form (a null text included) or any
 *   other flag; SUPT_STATUS_VALUE_TOO_LARGE (290) for text above INT64_MAX;
 *   SUPT_STATUS_VALUE_TOO_SMALL (291) for text below INT64_MIN.
 * @return the value, or 0 on failure.
 */
PYXCFL_API s64 ASCIIToSigned64VT(const astring *pText, u32 format, s32 *pStatus);

/**
 * Reads an unsigned 64-bit value: decimal (one sign allowed), or hex of at most 16 digits after
 * an optional 0x.
 * @param pText the text.
 * @param format XLT_FORMAT_DEFAULT or XLT_FORMAT_DECIMAL, or XLT_FORMAT_HEX.
 * @param pStatus receives the status when not null: SUPT_STATUS_SUCCESS (0) (also for "-0");
 *   SUPT_STATUS_NOT_SUPPORTED (1) for XLT_FORMAT_OCTAL; SUPT_STATUS_INVALID_ARGUMENT (271) for
 *   text of the wrong form (a null text included) or any other flag;
 *   SUPT_STATUS_VALUE_TOO_LARGE (290) for decimal text above UINT64_MAX;
 *   SUPT_STATUS_VALUE_TOO_SMALL (291) for a negative decimal text other than zero.
 * @return the value, or 0 on failure.
 */
PYXCFL_API u64 ASCIIToUnSigned64VT(const astring *pText, u32 format, s32 *pStatus);

/**
 * Reads a double. Text that ASCIIToSigned64VT reads with the same flag gives that integer as a
 * double; any other text is read by ASCIIToDouble whatever the flag (octal and hex flags
 * therefore read decimal floating point), and text without a number gives 0.0.
 * @param pText the text.
 * @param format an XLT_FORMAT_ flag, handed to ASCIIToSigned64VT.
 * @param pStatus receives the status when not null: SUPT_STATUS_SUCCESS (0), also for text
 *   without a number; SUPT_STATUS_INVALID_ARGUMENT (271) only for a null text.
 * @return the value, or 0.0.
 */
PYXCFL_API d64 ASCIIToDoubleVT(const astring *pText, u32 format, s32 *pStatus);

/**
 * Reads a truth value: "true" or "false" in any mix of ASCII letter case.
 * @param pText the text.
 * @param pStatus receives the status when not null: SUPT_STATUS_SUCCESS (0) for the two words;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for any other text, a null one included.
 * @return TRUE or FALSE; FALSE on failure.
 */
PYXCFL_API booln ASCIIToBoolnV(const astring *pText, s32 *pStatus);

/* ---- Formatters to UTF-8/ASCII ------------------------------------------------------------ */

/**
 * Writes the decimal text of a signed 64-bit value with its terminator.
 * @param pDest destination of at least 21 bytes, or null.
 * @param value the value.
 * @return the first digit (pDest, or pDest + 1 after a minus sign); null for a null pDest.
 */
PYXCFL_API astring *Signed64ToASCII(astring *pDest, s64 value);

/**
 * Writes the decimal text of an unsigned 64-bit value with its terminator.
 * @param pDest destination of at least 21 bytes, or null.
 * @param value the value.
 * @return pDest, the first digit; null for a null pDest.
 */
PYXCFL_API astring *UnSigned64ToASCII(astring *pDest, u64 value);

/**
 * Writes a double with three decimals and no exponent: OSsnprintf(pDest, destSize, "%.3f",
 * value), cut to destSize - 1 characters.
 * @param pDest destination of destSize bytes, or null (nothing stored; the result is as if it
 *   were).
 * @param destSize capacity of pDest in bytes; 0 stores nothing.
 * @param value the value.
 * @return the number of characters stored.
 */
PYXCFL_API s32 DoubleToASCII(astring *pDest, u32 destSize, d64 value);

/**
 * Writes the ctime text of a time in local time without its line feed (24 characters, for
 * example "Thu Dec 19 03:40:36 2024"), cut to destSize - 1 characters.
 * @param pTime the time, not negative.
 * @param pDest destination of destSize bytes.
 * @param destSize capacity of pDest in bytes; 0 writes nothing.
 * @return SUPT_STATUS_SUCCESS (0), also with a destSize of 0; SUPT_STATUS_FAILURE (-1) for a
 *   null pTime or a time that cannot be formatted (a negative one);
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pDest with a non-zero destSize.
 */
PYXCFL_API SUPT_STATUS TimeToUTF8Str(const time_t *pTime, astring *pDest, u32 destSize);

/**
 * Writes a signed 32-bit value in a radix: 2 the binary digits of the 32-bit pattern without
 * leading zeros (0 gives an empty text), 8 octal ("%o"), 16 lower-case hex ("%x"), any other
 * radix signed decimal ("%d").
 * @param value the value.
 * @param pDest destination of at least 33 bytes.
 * @param radix 2, 8, 16, or any other value for decimal.
 * @return the number of characters written; -1 for a null pDest.
 */
PYXCFL_API s32 ltoa(s32 value, astring *pDest, u32 radix);

/**
 * Writes the binary digits of a value from its most significant 1 bit down; 0 gives an empty
 * text.
 * @param pDest destination of at least 33 bytes.
 * @param value the value.
 * @return the number of digits written; -1 for a null pDest.
 */
PYXCFL_API s32 dec2bin(astring *pDest, u32 value);

/* ---- Formatters to ustring ----------------------------------------------------------------
 * The destination and its size follow UTF8StrToUCS2Str (pyxcfl/unicode.h). */

/**
 * Writes the text of ltoa(value, radix) as a ustring.
 * @param value the value.
 * @param radix as ltoa's.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry; the bytes written with the terminating
 *   unit (or needed, for a size query) on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for any failure, a null pDestSize
 *   and a short destination included.
 */
PYXCFL_API SUPT_STATUS UCS2Signed32ToStr(s32 value, u32 radix, ustring *pDest, u32 *pDestSize);

/**
 * As UCS2Signed32ToStr, but radix 10 and every radix other than 2, 8 and 16 write unsigned
 * decimal ("%u").
 * @param value the value.
 * @param radix 2, 8, 16, or any other value for unsigned decimal.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry; the bytes written with the terminating
 *   unit (or needed) on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for any failure, a null pDestSize
 *   and a short destination included.
 */
PYXCFL_API SUPT_STATUS UCS2UnSigned32ToStr(u32 value, u32 radix, ustring *pDest, u32 *pDestSize);

/**
 * Writes a double in fixed notation with precision decimals ("%.<precision>f" of the C
 * runtime), however long the text.
 * @param value the value.
 * @param precision number of decimals, not negative.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry; the bytes written with the terminating
 *   unit (or needed) on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for any failure: a negative
 *   precision, a null pDestSize, a short destination, a lack of memory.
 */
PYXCFL_API SUPT_STATUS UCS2DoubleToStr(d64 value, s32 precision, ustring *pDest, u32 *pDestSize);

/**
 * Writes TimeToUTF8Str's text of a time as a ustring.
 * @param pTime the time, not negative.
 * @param pDest destination, or null to ask only for the size.
 * @param pDestSize capacity of pDest in bytes on entry; the bytes written with the terminating
 *   unit (or needed) on success.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for any failure: a null or
 *   unformattable time, a null pDestSize, a short destination.
 */
PYXCFL_API SUPT_STATUS UCS2TimeToStr(const time_t *pTime, ustring *pDest, u32 *pDestSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_NUMTEXT_H */

/*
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
 * report text beyond the range as SUPT_STATUS_VALUE_TOO_LARGE or SUPT_STATUS_VALUE_TOO_SMALL.
 *
 * All functions are reentrant and keep no state.
 */
#ifndef PYXCFL_NUMTEXT_H
#define PYXCFL_NUMTEXT_H

#include <time.h>

#include "pyxcfl/types.h"

/* Text forms of the VT parsers: the format flag of a typed value's type word. BINARY is a
 * writing form only; the parsers refuse it. */
#ifndef XLT_FORMAT_DEFAULT
#define XLT_FORMAT_DEFAULT 0x000
#define XLT_FORMAT_BINARY 0x100
#define XLT_FORMAT_OCTAL 0x200
#define XLT_FORMAT_DECIMAL 0x300
#define XLT_FORMAT_HEX 0x400
#endif

PYXCFL_BEGIN_DECLS

/* ---- Syntax checks: SUPT_STATUS_SUCCESS or SUPT_STATUS_INVALID_ARGUMENT ------------------- */

/* Decimal digits only, no blanks anywhere. When allowSign is not 0 one leading '-' or '+' is
 * allowed, also alone ("-" passes). A null or empty text fails. */
PYXCFL_API SUPT_STATUS IsASCIIIntNum(const astring *pText, booln allowSign);

/* Octal digits '0'-'7' only: no sign, no prefix, no blanks. A null or empty text fails. */
PYXCFL_API SUPT_STATUS IsASCIIOctalNum(const astring *pText);

/* An optional 0x or 0X, then 1 to maxDigits hex digits and nothing else. A null or empty text
 * and a bare 0x fail. */
PYXCFL_API SUPT_STATUS IsASCIIHexNum(const astring *pText, u32 maxDigits);

/* ---- Plain parsers: the leading number of the text; 0 when there is none or the text is null */

/* Leading blanks, one optional '+' or '-', decimal digits up to the first other character.
 * Text beyond the range gives INT64_MAX or INT64_MIN. */
PYXCFL_API s64 ASCIIToSigned64(const astring *pText);

/* As ASCIIToSigned64, but only '+' is allowed: a text with a minus sign gives 0. Text beyond
 * the range gives UINT64_MAX. */
PYXCFL_API u64 ASCIIToUnSigned64(const astring *pText);

/* The C runtime's strtod (leading blanks, sign, fraction, exponent, inf, nan, hex floats);
 * the end position is not reported. */
PYXCFL_API d64 ASCIIToDouble(const astring *pText);

/* The ustring forms read plain ASCII text only: a text with any unit above 0x7F, a null text
 * or a lack of memory gives 0. The 32-bit forms read like strtol and strtoul in base 10 (blanks,
 * sign, digits; saturated as described above); the 64-bit forms like ASCIIToSigned64 and
 * ASCIIToUnSigned64; UCS2ToDouble like ASCIIToDouble. */
PYXCFL_API s32 UCS2ToSigned32(const ustring *pText);
PYXCFL_API u32 UCS2ToUnSigned32(const ustring *pText);
PYXCFL_API s64 UCS2ToSigned64(const ustring *pText);
PYXCFL_API u64 UCS2ToUnSigned64(const ustring *pText);
PYXCFL_API d64 UCS2ToDouble(const ustring *pText);

/* ---- VT parsers ---------------------------------------------------------------------------
 * format selects the text form: XLT_FORMAT_DEFAULT or XLT_FORMAT_DECIMAL decimal (one sign
 * allowed), XLT_FORMAT_OCTAL octal digits, XLT_FORMAT_HEX hex digits after an optional 0x.
 * The whole text must have the form (no blanks). The status goes to *pStatus when pStatus is
 * not null: 0, SUPT_STATUS_INVALID_ARGUMENT for text of the wrong form (a null text included)
 * or any other flag, SUPT_STATUS_NOT_SUPPORTED for a form a 64-bit parser does not offer. The
 * result is 0 whenever the status is not 0. */

/* Decimal, octal, or hex of at most 8 digits; saturates at the 32-bit limits (the hex text
 * FFFFFFFF reads as 0x7FFFFFFF). */
PYXCFL_API s32 ASCIIToSigned32VT(const astring *pText, u32 format, s32 *pStatus);

/* Decimal, octal, or hex of at most 8 digits; saturates at 0xFFFFFFFF; a minus sign negates
 * modulo 2^32. */
PYXCFL_API u32 ASCIIToUnSigned32VT(const astring *pText, u32 format, s32 *pStatus);

/* Decimal only (octal and hex: SUPT_STATUS_NOT_SUPPORTED). Text above INT64_MAX gives
 * SUPT_STATUS_VALUE_TOO_LARGE, below INT64_MIN SUPT_STATUS_VALUE_TOO_SMALL. */
PYXCFL_API s64 ASCIIToSigned64VT(const astring *pText, u32 format, s32 *pStatus);

/* Decimal or hex of at most 16 digits (octal: SUPT_STATUS_NOT_SUPPORTED). Decimal text above
 * UINT64_MAX gives SUPT_STATUS_VALUE_TOO_LARGE; a negative decimal text other than zero gives
 * SUPT_STATUS_VALUE_TOO_SMALL. */
PYXCFL_API u64 ASCIIToUnSigned64VT(const astring *pText, u32 format, s32 *pStatus);

/* Text that ASCIIToSigned64VT reads with the same flag gives that integer as a double; any
 * other text is read by ASCIIToDouble whatever the flag (octal and hex flags therefore read
 * decimal floating point) with status 0, and text without a number gives 0.0. Only a null
 * text gives SUPT_STATUS_INVALID_ARGUMENT. */
PYXCFL_API d64 ASCIIToDoubleVT(const astring *pText, u32 format, s32 *pStatus);

/* "true" or "false" in any mix of ASCII letter case gives TRUE or FALSE with status 0; any
 * other text, a null one included, gives FALSE with SUPT_STATUS_INVALID_ARGUMENT. */
PYXCFL_API booln ASCIIToBoolnV(const astring *pText, s32 *pStatus);

/* ---- Formatters to UTF-8/ASCII ------------------------------------------------------------ */

/* Decimal text of value; pDest must hold 21 bytes. Returns the first digit (pDest, or pDest + 1
 * after a minus sign); a null pDest returns null. */
PYXCFL_API astring *Signed64ToASCII(astring *pDest, s64 value);
PYXCFL_API astring *UnSigned64ToASCII(astring *pDest, u64 value);

/* OSsnprintf(pDest, destSize, "%.3f", value): three decimals, no exponent, cut to destSize - 1
 * characters. Returns the characters stored. pDest may be null (nothing stored, the result is
 * as if it were); a destSize of 0 stores nothing. */
PYXCFL_API s32 DoubleToASCII(astring *pDest, u32 destSize, d64 value);

/* The ctime text of *pTime in local time without its line feed (24 characters, for example
 * "Thu Dec 19 03:40:36 2024"), cut to destSize - 1 characters. SUPT_STATUS_FAILURE for a null
 * pTime or a time that cannot be formatted (a negative one); with a destSize of 0 nothing is
 * written and the result is 0; a null pDest with a non-zero destSize gives
 * SUPT_STATUS_INVALID_ARGUMENT. */
PYXCFL_API SUPT_STATUS TimeToUTF8Str(const time_t *pTime, astring *pDest, u32 destSize);

/* Text of value in radix 2 (binary digits of the 32-bit pattern without leading zeros; 0 gives
 * an empty text), 8 ("%o"), 16 ("%x", lower case) or any other radix as signed decimal ("%d").
 * pDest must hold 33 bytes. Returns the characters written; -1 for a null pDest. */
PYXCFL_API s32 ltoa(s32 value, astring *pDest, u32 radix);

/* Binary digits of value from its most significant 1 bit down; 0 gives an empty text.
 * pDest must hold 33 bytes. Returns the digits written; -1 for a null pDest. */
PYXCFL_API s32 dec2bin(astring *pDest, u32 value);

/* ---- Formatters to ustring ----------------------------------------------------------------
 * The destination and *pDestSize follow UTF8StrToUCS2Str: the size is the capacity in bytes on
 * entry and the bytes written with the terminating unit on success; a null pDest asks for the
 * size only. Result 0, or SUPT_STATUS_FAILURE for any failure (a null pDestSize and a short
 * destination included). */

/* ltoa(value, radix) as ustring. */
PYXCFL_API SUPT_STATUS UCS2Signed32ToStr(s32 value, u32 radix, ustring *pDest, u32 *pDestSize);

/* As UCS2Signed32ToStr, but radix 10 and every radix other than 2, 8 and 16 write unsigned
 * decimal ("%u"). */
PYXCFL_API SUPT_STATUS UCS2UnSigned32ToStr(u32 value, u32 radix, ustring *pDest, u32 *pDestSize);

/* value in fixed notation with precision decimals ("%.<precision>f" of the C runtime), however
 * long the text. A negative precision fails. */
PYXCFL_API SUPT_STATUS UCS2DoubleToStr(d64 value, s32 precision, ustring *pDest, u32 *pDestSize);

/* TimeToUTF8Str's text of *pTime as ustring; a time it cannot format fails. */
PYXCFL_API SUPT_STATUS UCS2TimeToStr(const time_t *pTime, ustring *pDest, u32 *pDestSize);

PYXCFL_END_DECLS

#endif /* PYXCFL_NUMTEXT_H */

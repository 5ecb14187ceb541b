/**
 * @file
 * Typed values: one of seventeen fixed types between its in-memory form and UTF-8 text.
 *
 * The type word carries the type code (XLT_TYPE_) in its low byte and the format flag
 * (XLT_FORMAT_) in its high byte; only its low 16 bits count, and the whole high byte is
 * compared with the flags. Codes above XLT_TYPE_HEXBLOCK are refused by both functions.
 *
 * Value in memory, by code:
 *   - BOOLN: booln (16 bits); only exactly TRUE is written as "true";
 *   - S8, S16, S32, S64: s8, s16, s32, s64; U8, U16, U32, U64: u8, u16, u32, u64;
 *   - D64: IEEE double;
 *   - LANGID: u32 language id (the ten of GetLangIDFromLocaleName);
 *   - TIME: s32 seconds since 1970 (a 32-bit time_t on every architecture);
 *   - BINARY: a block of valueSize bytes;
 *   - ASTRING: UTF-8 text; valueSize counts its bytes with the terminator;
 *   - USTRING: ustring (UCS-2 with surrogate pairs), zero-terminated;
 *   - IPV4ADDR: u32 IPv4 address in network byte order;
 *   - HEXBLOCK: a block of valueSize bytes, of which at most the first 63 are written.
 *
 * Format flags:
 *   - codes 1-3, 5-7 (8, 16 and 32-bit integers), written: DEFAULT and DECIMAL `"%d"` or
 *     `"%u"`, BINARY the binary digits of the 32-bit pattern (0 gives an empty text), OCTAL
 *     `"%o"` and HEX `"%#x"` of the 32-bit pattern (a negative S8 is written as 0xffff...); any
 *     other flag is decimal. Read: DEFAULT, DECIMAL, OCTAL and HEX as ASCIIToSigned32VT and
 *     ASCIIToUnSigned32VT read them, the range of the 8 and 16-bit codes checked on the 32-bit
 *     result (so "-1" for U8 is too large); BINARY and other flags are refused.
 *   - codes 4, 8, 9 are written in decimal whatever the flag (`"%.3f"` for D64); when read, the
 *     flag is handed to ASCIIToSigned64VT, ASCIIToUnSigned64VT and ASCIIToDoubleVT.
 *   - code 12, written: DEFAULT plain hex (BinaryToUTF8Hex), BINARY the hex dump
 *     (BinaryToUTF8HexDump from offset 0), HEX the hex list (BinaryToUTF8HexList); read:
 *     DEFAULT plain hex, HEX the hex list. Other flags are refused.
 *   - codes 0, 10, 11, 13, 14, 15 and 16 ignore the flag.
 *
 * Threads: both functions are reentrant and keep no state.
 */
#ifndef PYXCFL_XLT_H
#define PYXCFL_XLT_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

#define XLT_TYPE_BOOLN 0      /**< booln (16 bits) */
#define XLT_TYPE_S8 1         /**< s8 */
#define XLT_TYPE_S16 2        /**< s16 */
#define XLT_TYPE_S32 3        /**< s32 */
#define XLT_TYPE_S64 4        /**< s64 */
#define XLT_TYPE_U8 5         /**< u8 */
#define XLT_TYPE_U16 6        /**< u16 */
#define XLT_TYPE_U32 7        /**< u32 */
#define XLT_TYPE_U64 8        /**< u64 */
#define XLT_TYPE_D64 9        /**< IEEE double */
#define XLT_TYPE_LANGID 10    /**< u32 language id */
#define XLT_TYPE_TIME 11      /**< s32 seconds since 1970; written only */
#define XLT_TYPE_BINARY 12    /**< a block of valueSize bytes */
#define XLT_TYPE_ASTRING 13   /**< UTF-8 text */
#define XLT_TYPE_USTRING 14   /**< ustring */
#define XLT_TYPE_IPV4ADDR 15  /**< u32 IPv4 address in network byte order */
#define XLT_TYPE_HEXBLOCK 16  /**< a block of valueSize bytes, at most 63 of them written */

/* The same values as pyxcfl/numtext.h gives them, so both headers may be included. */
#define XLT_FORMAT_DEFAULT 0x000 /**< the type's default form (decimal for the integers) */
#define XLT_FORMAT_BINARY 0x100  /**< binary digits; hex dump for BINARY */
#define XLT_FORMAT_OCTAL 0x200   /**< octal */
#define XLT_FORMAT_DECIMAL 0x300 /**< decimal */
#define XLT_FORMAT_HEX 0x400     /**< hex; hex list for BINARY */

/**
 * Writes the text of a typed value.
 *
 * The fixed-size codes need a capacity of at least their minimum, whatever the value's text:
 * BOOLN 5 for TRUE, 6 otherwise; S8-S32 17; U8-U32 16; S8-S32 and U8-U32 with the BINARY
 * flag 33; S64 33; U64 32; D64 32; LANGID 16; TIME 64; ASTRING valueSize.
 * BINARY, USTRING, IPV4ADDR and HEXBLOCK need the size of their text.
 * A smaller capacity gives SUPT_STATUS_BUFFER_TOO_SMALL with the size needed in *pTextSize,
 * except for USTRING, where *pTextSize is left as it was (a size query reports the need).
 * A D64 text longer than the capacity is not cut (in 32 bytes: magnitudes from 1e27, from 1e26
 * when negative); it gives SUPT_STATUS_BUFFER_TOO_SMALL with its size. For D64 the size needed
 * is the larger of 32 and the text's size, so a buffer of the size reported takes the text.
 * After a failure the contents of pText are unspecified.
 *
 * @param pValue the value in memory as its code requires (valueSize bytes for BINARY, ASTRING,
 *   HEXBLOCK; a zero-terminated ustring, 16-bit aligned, for USTRING).
 * @param valueSize bytes at pValue; counts for BINARY, ASTRING and HEXBLOCK only.
 * @param pText destination of *pTextSize bytes, or null for a size query (nothing is written
 *   and the result is SUPT_STATUS_BUFFER_TOO_SMALL with the size needed, or an error the value
 *   has anyway).
 * @param pTextSize capacity of pText in bytes on entry; the size of the text with its
 *   terminator on success.
 * @param typeWord the type code (XLT_TYPE_) OR-ed with a format flag (XLT_FORMAT_).
 * @return SUPT_STATUS_SUCCESS (0);
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16) as described above;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pValue or pTextSize, and
 *   SUPT_STATUS_BAD_PARAMETER (2) for a code above 16 (both leave *pTextSize alone);
 *   SUPT_STATUS_BAD_PARAMETER (2) for BINARY with a flag other than DEFAULT, BINARY and HEX,
 *   and for ASTRING whose valueSize bytes hold no terminator;
 *   SUPT_STATUS_FAILURE (-1) for BINARY of 0 bytes or without memory, and for a TIME before
 *   1970;
 *   for USTRING the status of UCS2StrToUTF8Str (SUPT_STATUS_INVALID_DATA (257) for a lone
 *   surrogate), for IPV4ADDR that of IPAddrNetworkToASCII (SUPT_STATUS_NOT_INITIALIZED (17)
 *   until IPSuptAttach has run).
 */
PYXCFL_API s32 XLTTypeValueToUTF8(const void *pValue, u32 valueSize, astring *pText,
                                  u32 *pTextSize, u32 typeWord);

/**
 * Reads a typed value from text.
 *
 * Text forms: BOOLN "true" or "false" in any case; the integers and D64 by the VT parsers of
 * pyxcfl/numtext.h with the flag; LANGID a locale name of GetLangIDFromLocaleName; BINARY
 * and HEXBLOCK as UTF8HexToBinary reads them (BINARY with the HEX flag: as
 * UTF8HexListToBinary reads them, splitting pText in place at its commas); ASTRING the text
 * itself with its terminator; USTRING its UCS-2 form; IPV4ADDR as IPAddrASCIIToNetwork reads
 * it. TIME cannot be read.
 *
 * Size of each value, as *pValueSize reports it on return (also when the call fails):
 * BOOLN 2; S8, U8 1; S16, U16 2; S32, U32, LANGID, IPV4ADDR 4; S64, U64, D64 8;
 * BINARY and HEXBLOCK the number of bytes decoded (0 when the text cannot be decoded);
 * ASTRING strlen(pText) + 1; USTRING the size UTF8StrToUCS2Str gives (left as it was when
 * the text cannot be converted or does not fit); TIME and codes above 16 0.
 * A capacity below that size gives SUPT_STATUS_BUFFER_TOO_SMALL without parsing (for the
 * blocks, after decoding). A failed read stores nothing in pValue.
 *
 * @param pText zero-terminated text; writable for the hex list, and left unchanged otherwise.
 * @param pValue receives the value; *pValueSize bytes (16-bit aligned for USTRING). Null with a
 *   capacity of 0 is a size query: the result is SUPT_STATUS_BUFFER_TOO_SMALL with the size
 *   needed, or the error the text has anyway.
 * @param pValueSize capacity of pValue in bytes on entry; the size the value occupies or needs
 *   on return.
 * @param typeWord the type code (XLT_TYPE_) OR-ed with a format flag (XLT_FORMAT_).
 * @return SUPT_STATUS_SUCCESS (0);
 *   SUPT_STATUS_BUFFER_TOO_SMALL (16) as described above;
 *   SUPT_STATUS_INVALID_ARGUMENT (271) for a null pText or pValueSize, or a null pValue with a
 *   capacity other than 0 (*pValueSize untouched);
 *   SUPT_STATUS_BAD_PARAMETER (2) for a code above 16, for TIME and for BINARY with a flag
 *   other than DEFAULT and HEX;
 *   SUPT_STATUS_VALUE_TOO_LARGE (290) or SUPT_STATUS_VALUE_TOO_SMALL (291) for S8, S16, U8 and
 *   U16 text beyond the type's range (S32 and U32 saturate as the 32-bit parsers do);
 *   SUPT_STATUS_FAILURE (-1) for an unknown locale name and for a block that cannot be decoded
 *   (a hex list whose size, strlen + 1, is not a multiple of 5, an item above 0xFF, no memory);
 *   the status of the parser or converter otherwise (SUPT_STATUS_INVALID_ARGUMENT (271) for
 *   text of the wrong form, SUPT_STATUS_NOT_SUPPORTED (1) for a 64-bit form not offered,
 *   SUPT_STATUS_VALUE_TOO_LARGE (290) and SUPT_STATUS_VALUE_TOO_SMALL (291) for 64-bit text
 *   beyond the range, SUPT_STATUS_INVALID_DATA (257) for malformed UTF-8,
 *   SUPT_STATUS_NOT_INITIALIZED (17) for IPV4ADDR until IPSuptAttach has run).
 */
PYXCFL_API s32 XLTUTF8ToTypeValue(astring *pText, void *pValue, u32 *pValueSize, u32 typeWord);

PYXCFL_END_DECLS

#endif /* PYXCFL_XLT_H */

/**
 * @file
 * XML generation buffer: builds an XML document as one UTF-8 text by appending the
 * declaration, start tags, end tags, empty elements, attributes and typed element values.
 *
 * The builder writes no whitespace or line breaks of its own, checks no nesting and knows no
 * schema: the caller emits the tags in order and supplies well-formed names. Names and
 * attribute lists are appended unchanged; values are rendered by XLTTypeValueToUTF8 and, when
 * asked for, escaped for XML (only text values: XLT_TYPE_ASTRING, XLT_TYPE_USTRING and the
 * pointer codes below).
 *
 * A handle is a pointer to a heap SSUTF8Str record; the document is its text (pStr, strLen),
 * which callers may read, and which grows by the sized strings' growth rule. The handle owns
 * the record and the record owns the text, until XGBufFree hands the text over. An attribute
 * list is a handle too, filled with XGBufCatAttribute and passed to the tag functions.
 *
 * Appends that cannot grow the text (no memory) drop their piece silently, as the sized
 * strings do: the tag functions and the values still report success. A caller that must
 * know compares strLen before and after. A handle whose text is gone (a failed
 * XGBufReAllocContent) takes no appends until the next successful XGBufReAllocContent.
 *
 * Threads: no shared state; a handle is used by one thread at a time.
 */
#ifndef PYXCFL_XMLGEN_H
#define PYXCFL_XMLGEN_H

#include "pyxcfl/sstr.h"
#include "pyxcfl/types.h"
#include "pyxcfl/xlt.h"

PYXCFL_BEGIN_DECLS

/* Value codes only the builder understands, besides the XLT_TYPE_ codes 0-16. Code 50 is
 * taken exactly as XLT_TYPE_ASTRING_PTR. */
#define XLT_TYPE_ASTRING_PTR 48 /**< builder value code: the value is a pointer to UTF-8 text */
#define XLT_TYPE_USTRING_PTR 49 /**< builder value code: the value is a pointer to a ustring */

/** The document: the handle's record, made by XGBufAlloc and freed by XGBufFree. */
typedef SSUTF8Str *XGBuf;

/** Optional formatting of a value (4 bytes on i386). */
typedef struct XGValueFormat {
  u16 typeFlags;  /**< an XLT_FORMAT_ flag OR-ed into the value's type word, e.g.
                       XLT_FORMAT_HEX; bits in its low byte would change the type code */
  u8 escapeCount; /**< how many times a text value is XML-escaped: 0 not at all, up to 16 */
} XGValueFormat;

/* ---- Handles ------------------------------------------------------------------------------ */

/**
 * Makes a new document. The declaration is the 38 characters
 * `<?xml version="1.0" encoding="UTF-8"?>` with no line break after them.
 * @param initialSize capacity of the text buffer in bytes; at least 64 is used.
 * @param addHeader exactly TRUE to start the text with the declaration; any other value writes
 *   none.
 * @return the handle, freed with XGBufFree; null when memory is short.
 */
PYXCFL_API XGBuf XGBufAlloc(u32 initialSize, booln addHeader);

/**
 * Frees the document's text and gives the handle a new empty one of exactly size bytes (no
 * minimum).
 * @param hXG the handle.
 * @param size capacity of the new text in bytes.
 * @param addHeader exactly TRUE to start the new text with the declaration.
 * @return the new text, owned by the handle; null for a null hXG, a size of 0 or no memory
 *   (the handle then has no text).
 */
PYXCFL_API astring *XGBufReAllocContent(XGBuf hXG, u32 size, booln addHeader);

/**
 * Frees the handle, and its text unless the caller keeps it.
 * @param hXG the handle, or null.
 * @param keepContent exactly TRUE to be handed the text instead of freeing it.
 * @return with keepContent TRUE, the text (null when the handle has none), which the caller
 *   releases with XGBufFreeContent; otherwise null. Null for a null hXG.
 */
PYXCFL_API astring *XGBufFree(XGBuf hXG, booln keepContent);

/**
 * Frees a text handed out by XGBufFree or XGEscapeXMLUTF8Str.
 * @param pContent the text; null is ignored.
 */
PYXCFL_API void XGBufFreeContent(astring *pContent);

/* ---- Tags --------------------------------------------------------------------------------- */

/**
 * Appends a start tag: `<` pName `>`, or `<` pName, a space, the attributes and `>` when hAttrs
 * is not null and its text is not empty.
 * @param hXG the document.
 * @param pName zero-terminated element name.
 * @param hAttrs an attribute list handle, or null.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271), nothing appended, for a
 *   null hXG or pName.
 */
PYXCFL_API s32 XGBufCatBeginNode(XGBuf hXG, const astring *pName, XGBuf hAttrs);

/**
 * Appends an empty element: as XGBufCatBeginNode, ending with ` />` instead of `>`.
 * @param hXG the document.
 * @param pName zero-terminated element name.
 * @param hAttrs an attribute list handle, or null.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271), nothing appended, for a
 *   null hXG or pName.
 */
PYXCFL_API s32 XGBufCatEmptyNode(XGBuf hXG, const astring *pName, XGBuf hAttrs);

/**
 * Appends an end tag: `</` pName `>`.
 * @param hXG the document.
 * @param pName zero-terminated element name.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271), nothing appended, for a
 *   null hXG or pName.
 */
PYXCFL_API s32 XGBufCatEndNode(XGBuf hXG, const astring *pName);

/* ---- Values ------------------------------------------------------------------------------- */

/**
 * Appends the text of a typed value. The type word is type OR-ed with pFormat->typeFlags
 * (when pFormat is not null); its low byte is the code:
 *   - 0-11: rendered by XLTTypeValueToUTF8, first into a buffer of the code's starting size
 *     and, when that reports SUPT_STATUS_BUFFER_TOO_SMALL (the binary flag of the integer
 *     codes), once more into one of the size it reported. escapeCount does not apply.
 *   - 12 (XLT_TYPE_BINARY): rendered by XLTTypeValueToUTF8 after a size query (plain hex, hex
 *     dump or hex list by the flag).
 *   - 13, 48, 50: UTF-8 text at pValue (13) or at the pointer stored at pValue (48, 50); its
 *     length is valueSize - 1 when valueSize is not 0, else its strlen. Without escaping that
 *     many bytes are appended verbatim; with escaping, those bytes up to a zero byte.
 *   - 14, 49: the ustring at pValue (14) or at the pointer stored at pValue (49), converted to
 *     UTF-8.
 *   - 33-35, 37-40: passed to XLTTypeValueToUTF8, which refuses them.
 *
 * Text values (13, 14, 48, 49, 50) are XML-escaped escapeCount times when pFormat is not null
 * and its escapeCount is not 0 (as XGEscapeXMLUTF8Str does). Nothing is appended on failure.
 * @param hXG the document.
 * @param pValue the value as its code requires (valueSize bytes for code 12 and for code 13
 *   with a valueSize; text pointers to zero-terminated text).
 * @param valueSize bytes at pValue for code 12; for text codes the text's size with its
 *   terminator, or 0 to measure it.
 * @param type the value code.
 * @param pFormat the formatting, or null for none.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null hXG;
 *   SUPT_STATUS_NOT_FOUND (256) for a null pValue, or a null pointer stored there for codes
 *   48, 49, 50; SUPT_STATUS_NO_MEMORY (272) when a work buffer for codes 0-12 cannot be had;
 *   SUPT_STATUS_FAILURE (-1) for code 12 with a valueSize of 0, for a ustring that cannot be
 *   converted (a lone surrogate) or a lack of memory for codes 13, 14 and 48-50, and for any
 *   code not listed above; SUPT_STATUS_BAD_PARAMETER (2) for codes 33-35 and 37-40; any other
 *   failure of XLTTypeValueToUTF8.
 */
PYXCFL_API s32 XGBufCatNodeValue(XGBuf hXG, const void *pValue, u32 valueSize, u8 type,
                                 const XGValueFormat *pFormat);

/**
 * Appends one attribute to an attribute list: a space first when the list is not empty, then
 * pName="value" with the value as XGBufCatNodeValue renders it. The closing quote is appended
 * whatever the value's status.
 * @param hXG the attribute list.
 * @param pName zero-terminated attribute name.
 * @param pValue the value, as for XGBufCatNodeValue.
 * @param valueSize as for XGBufCatNodeValue.
 * @param type the value code, as for XGBufCatNodeValue.
 * @param pFormat the formatting, or null for none.
 * @return the value's status, as XGBufCatNodeValue returns it; SUPT_STATUS_INVALID_ARGUMENT
 *   (271), nothing appended, for a null hXG, pName or pValue.
 */
PYXCFL_API s32 XGBufCatAttribute(XGBuf hXG, const astring *pName, const void *pValue,
                                 u32 valueSize, u8 type, const XGValueFormat *pFormat);

/**
 * Appends a whole element: the start tag, the value and the end tag. A failure of the value
 * leaves the element open (the start tag written, no end tag): the caller discards the
 * document.
 * @param hXG the document.
 * @param pName zero-terminated element name.
 * @param hAttrs an attribute list handle, or null.
 * @param pValue the value, as for XGBufCatNodeValue; null gives the start tag directly followed
 *   by the end tag, and success.
 * @param valueSize as for XGBufCatNodeValue.
 * @param type the value code, as for XGBufCatNodeValue.
 * @param pFormat the formatting, or null for none.
 * @return SUPT_STATUS_SUCCESS (0); the start tag's failure with nothing appended
 *   (SUPT_STATUS_INVALID_ARGUMENT (271) for a null hXG or pName); the value's failure, as
 *   XGBufCatNodeValue returns it.
 */
PYXCFL_API s32 XGBufCatNode(XGBuf hXG, const astring *pName, XGBuf hAttrs, const void *pValue,
                            u32 valueSize, u8 type, const XGValueFormat *pFormat);

/* ---- Escaping ----------------------------------------------------------------------------- */

/**
 * Escapes a text for XML: '"' '&' '\'' '<' '>' are replaced by \&quot; \&amp; \&apos; \&lt;
 * \&gt; and every other byte (controls and multi-byte UTF-8 sequences too) is copied; repeated
 * escapeCount times, so '&' with a count of 2 gives \&amp;amp;. An empty text gives an empty
 * text.
 * @param pText zero-terminated text.
 * @param pLen ignored on entry (it may hold the text's length); the escaped length on return,
 *   unchanged on failure.
 * @param escapeCount times to escape, 1 or more; above 16 counts as 16.
 * @return a new heap text, released with XGBufFreeContent (or free); null for a null pText or
 *   pLen, an escapeCount of 0, a result that would pass 4 GiB or no memory.
 */
PYXCFL_API astring *XGEscapeXMLUTF8Str(const astring *pText, u32 *pLen, u32 escapeCount);

PYXCFL_END_DECLS

#endif /* PYXCFL_XMLGEN_H */

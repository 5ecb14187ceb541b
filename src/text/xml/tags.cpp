// Tags, attributes and whole elements of the XML builder.
#include <cstddef>
#include <cstring>

#include "text/xml/buffer.h"

namespace pyxcfl {
namespace {

// Copies len bytes to out and returns the end of them.
inline u8* Put(u8* out, const void* src, std::size_t len) {
  std::memcpy(out, src, len);
  return out + len;
}

// "<" name, then " " and the attribute text when there is some, then the closing piece.
s32 CatStartTag(XGBuf doc, const astring* name, XGBuf attrs, const char* close, u32 closeLength) {
  if (doc == nullptr || name == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const std::size_t nameLength = std::strlen(name);
  const bool hasAttrs = attrs != nullptr && attrs->pStr != nullptr && attrs->strLen != 0;
  const u32 attrsLength = hasAttrs ? attrs->strLen : 0;
  const u64 total = 1 + u64{nameLength} + (hasAttrs ? 1 + u64{attrsLength} : 0) + closeLength;
  // The whole tag at once, when nothing has to grow and no piece comes from the document.
  if (Fits(doc, total) && attrs != doc && !InsideBuffer(doc, name)) {
    u8* out = doc->pStr + doc->strLen;
    *out++ = '<';
    out = Put(out, name, nameLength);
    if (hasAttrs) {
      *out++ = ' ';
      out = Put(out, attrs->pStr, attrsLength);
    }
    Put(out, close, closeLength);
    CommitBytes(doc, static_cast<u32>(total));
    return SUPT_STATUS_SUCCESS;
  }
  // Piece by piece, each growing the text as its own append would.
  AppendBytes(doc, "<", 1);
  AppendName(doc, name);
  // Read only now: a list that is the document itself has just grown.
  if (attrs != nullptr && attrs->pStr != nullptr && attrs->strLen != 0) {
    AppendBytes(doc, " ", 1);
    AppendBytes(doc, attrs->pStr, attrs->strLen);
  }
  AppendBytes(doc, close, closeLength);
  return SUPT_STATUS_SUCCESS;
}

s32 CatEndTag(XGBuf doc, const astring* name) {
  if (doc == nullptr || name == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const std::size_t nameLength = std::strlen(name);
  const u64 total = 3 + u64{nameLength};
  if (Fits(doc, total) && !InsideBuffer(doc, name)) {
    u8* out = Put(doc->pStr + doc->strLen, "</", 2);
    out = Put(out, name, nameLength);
    *out = '>';
    CommitBytes(doc, static_cast<u32>(total));
    return SUPT_STATUS_SUCCESS;
  }
  AppendBytes(doc, "</", 2);
  AppendName(doc, name);
  AppendBytes(doc, ">", 1);
  return SUPT_STATUS_SUCCESS;
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::AppendBytes;
using pyxcfl::AppendName;

extern "C" {

s32 XGBufCatBeginNode(XGBuf hXG, const astring* pName, XGBuf hAttrs) {
  return pyxcfl::CatStartTag(hXG, pName, hAttrs, ">", 1);
}

s32 XGBufCatEmptyNode(XGBuf hXG, const astring* pName, XGBuf hAttrs) {
  return pyxcfl::CatStartTag(hXG, pName, hAttrs, " />", 3);
}

s32 XGBufCatEndNode(XGBuf hXG, const astring* pName) { return pyxcfl::CatEndTag(hXG, pName); }

s32 XGBufCatAttribute(XGBuf hXG, const astring* pName, const void* pValue, u32 valueSize,
                      u8 type, const XGValueFormat* pFormat) {
  if (hXG == nullptr || pName == nullptr || pValue == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  if (hXG->pStr != nullptr && hXG->strLen != 0) AppendBytes(hXG, " ", 1);
  AppendName(hXG, pName);
  AppendBytes(hXG, "=\"", 2);
  const s32 status = XGBufCatNodeValue(hXG, pValue, valueSize, type, pFormat);
  // The quote closes the attribute even after a failed value, so the list stays one piece.
  AppendBytes(hXG, "\"", 1);
  return status;
}

s32 XGBufCatNode(XGBuf hXG, const astring* pName, XGBuf hAttrs, const void* pValue,
                 u32 valueSize, u8 type, const XGValueFormat* pFormat) {
  const s32 opened = pyxcfl::CatStartTag(hXG, pName, hAttrs, ">", 1);
  if (opened != SUPT_STATUS_SUCCESS) return opened;
  const s32 valued = XGBufCatNodeValue(hXG, pValue, valueSize, type, pFormat);
  // A missing value makes an empty element; any other failure leaves the element open for
  // the caller, who discards the document.
  if (valued != SUPT_STATUS_SUCCESS && valued != SUPT_STATUS_NOT_FOUND) return valued;
  return pyxcfl::CatEndTag(hXG, pName);
}

}  // extern "C"

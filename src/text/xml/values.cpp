// Typed values of the XML builder: rendered by the typed value translation, or taken as text
// and escaped on request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/xlt.h"
#include "text/xml/buffer.h"

namespace pyxcfl {
namespace {

// Code 50 is taken as XLT_TYPE_ASTRING_PTR.
constexpr u32 kAstringPtrAlias = 50;

// Every starting size is at most this, and so are the retries of the integer codes' binary
// form (33 bytes): those renderings never touch the heap.
constexpr u32 kStackRenderSize = 64;

// The first buffer size for the codes rendered by the translation; 0 for the others.
u32 StartingSize(u32 code, const void* value) {
  switch (code) {
    case XLT_TYPE_BOOLN: {
      booln flag;
      std::memcpy(&flag, value, sizeof flag);
      return flag == TRUE ? sizeof "true" : sizeof "false";
    }
    case XLT_TYPE_S8: case XLT_TYPE_S16: case XLT_TYPE_S32: case 33: case 34:
      return 17;
    case XLT_TYPE_S64: case 35:
      return 33;
    case XLT_TYPE_U8: case XLT_TYPE_U16: case XLT_TYPE_U32: case XLT_TYPE_LANGID: case 37:
    case 38:
      return 16;
    case XLT_TYPE_U64: case XLT_TYPE_D64: case 39: case 40:
      return 32;
    case XLT_TYPE_TIME:
      return 64;
    default:
      return 0;
  }
}

// A work buffer for one rendering: on the stack when it is small, else from the heap.
class RenderBuffer {
 public:
  // False when the heap has no room for capacity bytes.
  bool Resize(u32 capacity) {
    capacity_ = capacity;
    if (capacity <= sizeof stack_) {
      text_ = stack_;
      return true;
    }
    heap_.reset(static_cast<astring*>(std::malloc(capacity)));
    text_ = heap_.get();
    return text_ != nullptr;
  }
  astring* text() { return text_; }
  u32 capacity() const { return capacity_; }

 private:
  astring stack_[kStackRenderSize];
  MallocPtr<astring> heap_;
  astring* text_ = stack_;
  u32 capacity_ = 0;
};

// Renders through the translation into a buffer of capacity bytes, and once more into one of
// the size it asks for when that was too small; appends the text.
s32 AppendRendered(SSUTF8Str* doc, const void* value, u32 valueSize, u32 typeWord, u32 capacity) {
  RenderBuffer buffer;
  if (!buffer.Resize(capacity)) return SUPT_STATUS_NO_MEMORY;
  u32 size = capacity;
  s32 status = XLTTypeValueToUTF8(value, valueSize, buffer.text(), &size, typeWord);
  if (status == SUPT_STATUS_BUFFER_TOO_SMALL) {
    if (!buffer.Resize(size)) return SUPT_STATUS_NO_MEMORY;
    status = XLTTypeValueToUTF8(value, valueSize, buffer.text(), &size, typeWord);
  }
  if (status != SUPT_STATUS_SUCCESS) return status;
  // The size counts the terminator; one beyond the buffer is not believed.
  const u32 len = size != 0 && size <= buffer.capacity() ? size - 1
                      : static_cast<u32>(strnlen(buffer.text(), buffer.capacity()));
  AppendBytes(doc, buffer.text(), len);
  return SUPT_STATUS_SUCCESS;
}

// A byte block's rendering has no fixed size: the translation is asked for it first.
s32 AppendRenderedBlock(SSUTF8Str* doc, const void* value, u32 valueSize, u32 typeWord) {
  u32 size = 0;
  const s32 status = XLTTypeValueToUTF8(value, valueSize, nullptr, &size, typeWord);
  if (status != SUPT_STATUS_BUFFER_TOO_SMALL) return status;
  return AppendRendered(doc, value, valueSize, typeWord, size);
}

u32 EscapePasses(const XGValueFormat* format) {
  if (format == nullptr || format->escapeCount == 0) return 0;
  return format->escapeCount > kMaxEscapeCount ? kMaxEscapeCount : format->escapeCount;
}

// Appends the len bytes at text (none of them zero) escaped passes times. The escaped text
// is written straight into the document, grown as one append of its length would grow it. A
// text inside the document itself would move with that growth, so it goes through an escaped
// copy instead.
s32 AppendEscaped(SSUTF8Str* doc, const u8* text, std::size_t len, u32 passes) {
  const bool inside = InsideBuffer(doc, text);
  // Short values fit as they are, whatever they hold: one pass and no measuring.
  if (!inside && Fits(doc, WorstEscapedLength(len, passes))) {
    u8* start = doc->pStr + doc->strLen;
    const u8* end = WriteEscaped(start, text, len, passes);
    CommitBytes(doc, static_cast<u32>(end - start));
    return SUPT_STATUS_SUCCESS;
  }
  const u64 escaped = EscapedLength(text, len, passes);
  if (escaped >= UINT32_MAX) return SUPT_STATUS_FAILURE;
  const u32 count = static_cast<u32>(escaped);
  if (inside) {
    MallocPtr<u8> copy(static_cast<u8*>(std::malloc(count + std::size_t{1})));
    if (copy == nullptr) return SUPT_STATUS_FAILURE;
    WriteEscaped(copy.get(), text, len, passes);
    AppendBytes(doc, copy.get(), count);
    return SUPT_STATUS_SUCCESS;
  }
  // A document that cannot grow drops the piece silently, as every append does.
  u8* room = ReserveBytes(doc, count);
  if (room == nullptr) return SUPT_STATUS_SUCCESS;
  WriteEscaped(room, text, len, passes);
  CommitBytes(doc, count);
  return SUPT_STATUS_SUCCESS;
}

// Appends len bytes of text, verbatim or escaped; escaped, none of them may be zero.
s32 AppendText(SSUTF8Str* doc, const astring* text, std::size_t len, u32 passes) {
  if (len > UINT32_MAX) return SUPT_STATUS_FAILURE;
  if (passes == 0) {
    AppendBytes(doc, text, static_cast<u32>(len));
    return SUPT_STATUS_SUCCESS;
  }
  return AppendEscaped(doc, reinterpret_cast<const u8*>(text), len, passes);
}

// The value of the pointer codes: the pointer stored at value.
template <typename Char>
const Char* StoredPointer(const void* value) {
  const Char* pointer;
  std::memcpy(&pointer, value, sizeof pointer);
  return pointer;
}

s32 AppendUtf8Value(SSUTF8Str* doc, const astring* text, u32 valueSize, u32 passes) {
  if (text == nullptr) return SUPT_STATUS_NOT_FOUND;
  if (valueSize == 0) return AppendText(doc, text, std::strlen(text), passes);
  // Verbatim, the count is copied whatever it holds; escaping ends at the text's terminator
  // like XGEscapeXMLUTF8Str, but no later than the count.
  const std::size_t len = passes == 0 ? valueSize - 1 : strnlen(text, valueSize - 1);
  return AppendText(doc, text, len, passes);
}

s32 AppendUcs2Value(SSUTF8Str* doc, const ustring* text, u32 passes) {
  if (text == nullptr) return SUPT_STATUS_NOT_FOUND;
  u32 size = 0;
  if (UCS2StrToUTF8Str(nullptr, &size, text) != SUPT_STATUS_SUCCESS) return SUPT_STATUS_FAILURE;
  MallocPtr<astring> utf8(static_cast<astring*>(std::malloc(size)));
  if (utf8 == nullptr) return SUPT_STATUS_FAILURE;
  if (UCS2StrToUTF8Str(utf8.get(), &size, text) != SUPT_STATUS_SUCCESS) {
    return SUPT_STATUS_FAILURE;
  }
  return AppendText(doc, utf8.get(), std::strlen(utf8.get()), passes);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 XGBufCatNodeValue(XGBuf hXG, const void* pValue, u32 valueSize, u8 type,
                      const XGValueFormat* pFormat) {
  using namespace pyxcfl;
  if (hXG == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (pValue == nullptr) return SUPT_STATUS_NOT_FOUND;
  const u32 typeWord = pFormat != nullptr ? u32{type} | pFormat->typeFlags : u32{type};
  const u32 code = typeWord & 0xFF;
  const u32 passes = EscapePasses(pFormat);
  switch (code) {
    case XLT_TYPE_BINARY:
      return AppendRenderedBlock(hXG, pValue, valueSize, typeWord);
    case XLT_TYPE_ASTRING:
      return AppendUtf8Value(hXG, static_cast<const astring*>(pValue), valueSize, passes);
    case XLT_TYPE_ASTRING_PTR:
    case kAstringPtrAlias:
      return AppendUtf8Value(hXG, StoredPointer<astring>(pValue), valueSize, passes);
    case XLT_TYPE_USTRING:
      return AppendUcs2Value(hXG, static_cast<const ustring*>(pValue), passes);
    case XLT_TYPE_USTRING_PTR:
      return AppendUcs2Value(hXG, StoredPointer<ustring>(pValue), passes);
    default:
      break;
  }
  const u32 starting = StartingSize(code, pValue);
  if (starting == 0) return SUPT_STATUS_FAILURE;
  return AppendRendered(hXG, pValue, valueSize, typeWord, starting);
}

}  // extern "C"

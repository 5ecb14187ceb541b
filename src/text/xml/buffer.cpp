// The XML builder's handles: a heap sized-string record whose text is the document.
#include "text/xml/buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/heap.h"

// Layout that callers built for i386 rely on.
#if defined(__i386__)
static_assert(sizeof(XGValueFormat) == 4);
static_assert(offsetof(XGValueFormat, typeFlags) == 0);
static_assert(offsetof(XGValueFormat, escapeCount) == 2);
#endif

namespace pyxcfl {
namespace {

// Smaller documents than this are not worth a buffer of their own size.
constexpr u32 kMinimumDocumentSize = 64;

// Only a value equal to TRUE adds the declaration; any other nonzero value leaves the text without
// it.
void AppendDeclarationIfAsked(SSUTF8Str* ss, booln addHeader) {
  if (addHeader == TRUE) AppendBytes(ss, kXmlDeclaration, kXmlDeclarationLength);
}

}  // namespace

u8* ReserveBytes(SSUTF8Str* ss, u32 count) {
  if (ss->pStr == nullptr) return nullptr;
  // Summed in 64 bits so that large lengths cannot wrap; the extra 1 is the terminator. With
  // strLen 60 and allocSize 64, a count of 3 needs 64 and fits, while 4 needs 65 and grows.
  const u64 needed = u64{ss->strLen} + count + 1;
  if (needed > ss->allocSize) {
    if (needed > UINT32_MAX) return nullptr;
    const u32 capacity = GrownCapacity(ss->allocSize, static_cast<u32>(needed));
    // Kept apart from pStr until it is checked: a failed realloc leaves the old block valid, and
    // the record still owns it.
    void* moved = std::realloc(ss->pStr, capacity);
    if (moved == nullptr) return nullptr;
    ss->pStr = static_cast<u8*>(moved);
    ss->allocSize = capacity;
  }
  return ss->pStr + ss->strLen;
}

}  // namespace pyxcfl

extern "C" {

XGBuf XGBufAlloc(u32 initialSize, booln addHeader) {
  pyxcfl::MallocPtr<SSUTF8Str> record(static_cast<SSUTF8Str*>(std::malloc(sizeof(SSUTF8Str))));
  if (record == nullptr) return nullptr;
  const u32 size = initialSize < pyxcfl::kMinimumDocumentSize ? pyxcfl::kMinimumDocumentSize
                                                              : initialSize;
  // On failure the owning pointer frees the record on return.
  if (SSUTF8StrAlloc(record.get(), size) == nullptr) return nullptr;
  pyxcfl::AppendDeclarationIfAsked(record.get(), addHeader);
  return record.release();
}

// Drops the old text but keeps the handle, so earlier pointers into the text become invalid.
// Unlike XGBufAlloc, it passes size on without raising it to the minimum. The returned pointer
// holds only until a later append moves the buffer.
astring* XGBufReAllocContent(XGBuf hXG, u32 size, booln addHeader) {
  if (hXG == nullptr) return nullptr;
  SSUTF8StrFree(hXG);
  if (SSUTF8StrAlloc(hXG, size) == nullptr) return nullptr;
  pyxcfl::AppendDeclarationIfAsked(hXG, addHeader);
  return reinterpret_cast<astring*>(hXG->pStr);
}

astring* XGBufFree(XGBuf hXG, booln keepContent) {
  if (hXG == nullptr) return nullptr;
  astring* kept = nullptr;
  if (keepContent == TRUE) {
    // Ownership of the text passes to the caller, who releases it with XGBufFreeContent; the
    // record itself is freed either way.
    kept = reinterpret_cast<astring*>(hXG->pStr);
  } else {
    SSUTF8StrFree(hXG);
  }
  std::free(hXG);
  return kept;
}

void XGBufFreeContent(astring* pContent) { std::free(pContent); }

}  // extern "C"

// Value lists between their zero-separated form (items ended by an empty item, as the INI
// readers return key and section lists) and one text with a separator byte.
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/services.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

astring* Result(astring* text, u32 count, u32 size, u32* pCount, u32* pSize) {
  if (pCount != nullptr) *pCount = count;
  if (pSize != nullptr) *pSize = size;
  return text;
}

astring* NoResult(u32* pCount, u32* pSize) { return Result(nullptr, 0, 0, pCount, pSize); }

// Bytes of the items with their terminators, up to the empty item.
std::size_t ListBytes(const astring* pList, u32* pItems) {
  std::size_t bytes = 0;
  u32 items = 0;
  while (pList[bytes] != '\0') {
    bytes += std::strlen(pList + bytes) + 1;
    ++items;
  }
  *pItems = items;
  return bytes;
}

}  // namespace
}  // namespace pyxcfl

// The count is the number of separators placed, one less than the number of items.
extern "C" astring* UTF8ConvertNSVToYSV(const astring* pList, u8 ySep, u32* pCount, u32* pSize) {
  using namespace pyxcfl;
  if (pList == nullptr || pList[0] == '\0') return NoResult(pCount, pSize);
  u32 items = 0;
  std::size_t bytes = ListBytes(pList, &items);
  auto* text = static_cast<astring*>(std::malloc(bytes + 1));
  if (text == nullptr) return NoResult(pCount, pSize);
  std::memcpy(text, pList, bytes + 1);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (text[i] == '\0') text[i] = static_cast<char>(ySep);
  }
  text[bytes - 1] = '\0';
  return Result(text, items - 1, static_cast<u32>(std::strlen(text) + 1), pCount, pSize);
}

extern "C" astring* UTF8ConvertXSVToYSV(const astring* pText, u8 xSep, u8 ySep, u32* pCount,
                                        u32* pSize) {
  using namespace pyxcfl;
  if (pText == nullptr) return NoResult(pCount, pSize);
  if (xSep == 0) return UTF8ConvertNSVToYSV(pText, ySep, pCount, pSize);
  MallocPtr<char> copy(UTF8Strdup(pText));
  if (!copy) return NoResult(pCount, pSize);
  // Each item is followed by one separator and came with at least one before it, but the
  // first: the items and their separators take at most the text's length plus one.
  auto* text = static_cast<astring*>(std::malloc(std::strlen(pText) + 2));
  if (text == nullptr) return NoResult(pCount, pSize);

  const char delim[2] = {static_cast<char>(xSep), '\0'};
  char* context = nullptr;
  std::size_t written = 0;
  u32 count = 0;
  for (char* piece = strtok_s(copy.get(), delim, &context); piece != nullptr;
       piece = strtok_s(nullptr, delim, &context)) {
    char* item = UTF8rtrim(UTF8ltrim(piece));
    std::size_t len = std::strlen(item);
    if (len == 0) continue;
    std::memcpy(text + written, item, len);
    written += len;
    text[written++] = static_cast<char>(ySep);
    ++count;
  }
  text[written] = '\0';
  return Result(text, count, static_cast<u32>(written + 1), pCount, pSize);
}

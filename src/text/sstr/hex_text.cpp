// Byte blocks as hex text: plain digit pairs and 0xHH lists.
#include <cstdint>
#include <cstdlib>

#include "pyxcfl/sstr.h"
#include "text/hex_digits.h"

namespace pyxcfl {
namespace {

// A text of bytesPerItem characters per input byte plus one, or null when the count is 0,
// the text would not fit in a u32 size, or memory runs out.
astring* AllocateText(const u8* pData, const u32* pSize, u32 bytesPerItem, u32* textBytes) {
  if (pData == nullptr || pSize == nullptr || *pSize == 0) return nullptr;
  const u64 bytes = u64{*pSize} * bytesPerItem + 1;
  if (bytes > UINT32_MAX) return nullptr;
  *textBytes = static_cast<u32>(bytes);
  return static_cast<astring*>(std::malloc(bytes));
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::PutHexByte;

extern "C" {

astring* BinaryToUTF8Hex(const u8* pData, u32* pSize) {
  u32 textBytes = 0;
  astring* text = pyxcfl::AllocateText(pData, pSize, 2, &textBytes);
  if (text == nullptr) return nullptr;
  const u32 count = *pSize;
  for (u32 i = 0; i < count; ++i) PutHexByte(text + 2 * i, pData[i]);
  text[2 * count] = '\0';
  *pSize = textBytes;
  return text;
}

astring* BinaryToUTF8HexList(const u8* pData, u32* pSize) {
  u32 textBytes = 0;
  astring* text = pyxcfl::AllocateText(pData, pSize, 5, &textBytes);
  if (text == nullptr) return nullptr;
  const u32 count = *pSize;
  for (u32 i = 0; i < count; ++i) {
    astring* item = text + 5 * i;
    item[0] = '0';
    item[1] = 'x';
    PutHexByte(item + 2, pData[i]);
    item[4] = ',';
  }
  // The last item's comma ends the text.
  text[5 * count - 1] = '\0';
  *pSize = textBytes - 1;
  return text;
}

}  // extern "C"

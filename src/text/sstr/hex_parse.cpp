// Hex text and hex lists back to bytes.
#include <cstdio>
#include <cstdlib>

#include "common/heap.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/sstr.h"

namespace pyxcfl {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the pair at p (p[0] not zero; p[1] may be the terminator) as scanf's "%x" reads the
// two-character string, which also takes blanks, signs and a 0x; plain digits skip the scan.
bool ReadHexPair(const char* p, u8* byte) {
  const int high = HexDigitValue(p[0]);
  const int low = p[1] == '\0' ? -2 : HexDigitValue(p[1]);
  if (high >= 0 && low >= 0) {
    *byte = static_cast<u8>(high << 4 | low);
    return true;
  }
  if (high >= 0 && low == -2) {
    *byte = static_cast<u8>(high);
    return true;
  }
  const char pair[3] = {p[0], p[1], '\0'};
  unsigned int value = 0;
  if (std::sscanf(pair, "%x", &value) != 1) return false;
  *byte = static_cast<u8>(value);
  return true;
}

// Reads one list item as "%x" does. The scan is made 64 bits wide so that an item past 32
// bits stays out of range on every platform instead of wrapping to its low word.
bool ReadListItem(const char* item, unsigned long long* value) {
  return std::sscanf(item, "%llx", value) == 1;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

u8* UTF8HexToBinary(const astring* pText, u32* pSize) {
  if (pText == nullptr || pSize == nullptr) return nullptr;
  // The stated size bounds the output even when the text runs on past it.
  const u32 capacity = *pSize / 2 + 1;
  pyxcfl::MallocPtr<u8> block(static_cast<u8*>(std::malloc(capacity)));
  if (block == nullptr) return nullptr;
  u32 produced = 0;
  for (const astring* p = pText; produced < capacity && p[0] != '\0'; p += 2) {
    u8 byte = 0;
    if (!pyxcfl::ReadHexPair(p, &byte)) break;
    block.get()[produced++] = byte;
    if (p[1] == '\0') break;
  }
  *pSize = produced;
  return block.release();
}

u8* UTF8HexListToBinary(astring* pText, u32* pSize) {
  if (pText == nullptr || pSize == nullptr) return nullptr;
  if (*pSize % 5 != 0) return nullptr;
  const u32 capacity = *pSize / 5;
  pyxcfl::MallocPtr<u8> block(static_cast<u8*>(std::malloc(capacity == 0 ? 1 : capacity)));
  if (block == nullptr) return nullptr;
  u32 produced = 0;
  char* context = nullptr;
  for (char* item = strtok_s(pText, ",", &context); item != nullptr;
       item = strtok_s(nullptr, ",", &context)) {
    unsigned long long value = 0;
    if (!pyxcfl::ReadListItem(item, &value)) break;
    // An item that is no byte, or one more than the stated size holds, makes the list unusable.
    if (value > 0xFF || produced == capacity) {
      *pSize = 0;
      return nullptr;
    }
    block.get()[produced++] = static_cast<u8>(value);
  }
  *pSize = produced;
  return block.release();
}

}  // extern "C"

// Convenience readers: a text value on the heap, and a value looked up in an enumeration table.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/services.h"

// Clients build the tables, so the row's layout is part of the interface.
#if defined(__i386__)
static_assert(sizeof(INIEnumEntry) == 12);
static_assert(offsetof(INIEnumEntry, pName) == 0);
static_assert(offsetof(INIEnumEntry, value) == 4);
static_assert(offsetof(INIEnumEntry, reserved) == 8);
#endif

namespace pyxcfl::ini {
namespace {

// Values longer than the first buffer are read again into one of their size, up to this.
constexpr u32 kMaxHeapValueSize = 32768;
constexpr s32 kNoEnumValue = INT32_MIN;  // 0x80000000

astring* NoValue(u32* pSize) {
  *pSize = 0;
  return nullptr;
}

// The value of the first row from 1 on whose name equals text ignoring case; null when none.
const INIEnumEntry* MatchRow(const INIEnumEntry* table, s32 count, const char* text) {
  for (s32 i = 1; i < count; ++i) {
    if (table[i].pName != nullptr && strcasecmp(table[i].pName, text) == 0) return &table[i];
  }
  return nullptr;
}

s32 BitMaskOf(const INIEnumEntry* table, s32 count, const char* text) {
  // Items are split at commas and trimmed, each followed by a zero byte: a zero-separated list.
  MallocPtr<char> items(UTF8ConvertXSVToYSV(text, ',', 0, nullptr, nullptr));
  if (!items) return kNoEnumValue;
  u32 mask = 0;
  for (const char* item = items.get(); *item != '\0'; item += std::strlen(item) + 1) {
    if (const INIEnumEntry* row = MatchRow(table, count, item))
      mask |= static_cast<u32>(row->value);
  }
  return static_cast<s32>(mask);
}

}  // namespace
}  // namespace pyxcfl::ini

extern "C" astring* ReadINISectionKeyUTF8Value(const astring* pSection, const astring* pKey,
                                               const astring* pDefault, u32* pSize,
                                               const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  u32 unused = 0;
  if (pSize == nullptr) pSize = &unused;
  if (pPathFileName == nullptr) return NoValue(pSize);
  const u32 defaultSize = pDefault != nullptr ? static_cast<u32>(std::strlen(pDefault) + 1) : 0;
  u32 size = kValueBufferSize;
  pyxcfl::MallocPtr<char> value(static_cast<char*>(std::malloc(size)));
  if (!value) return NoValue(pSize);
  s32 status = ReadINIFileValue_astring(pSection, pKey, value.get(), &size, pDefault, defaultSize,
                                        pPathFileName, bWait);
  if (status == SUPT_STATUS_BUFFER_TOO_SMALL) {
    if (size > kMaxHeapValueSize) return NoValue(pSize);
    value.reset(static_cast<char*>(std::malloc(size)));
    if (!value) return NoValue(pSize);
    status = ReadINIFileValue_astring(pSection, pKey, value.get(), &size, pDefault, defaultSize,
                                      pPathFileName, bWait);
  }
  const bool defaultApplied = pDefault != nullptr && size == defaultSize;
  if (status != SUPT_STATUS_SUCCESS && !defaultApplied) return NoValue(pSize);
  *pSize = size;
  return value.release();
}

extern "C" s32 ReadINIEnums32Value(const astring* pSection, const astring* pKey,
                                   const INIEnumEntry* pTable, s32 tableCount, booln bBitMask,
                                   const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  if (pSection == nullptr || pKey == nullptr || pTable == nullptr || pPathFileName == nullptr ||
      tableCount < 2) {
    return kNoEnumValue;
  }
  pyxcfl::MallocPtr<char> text(
      ReadINISectionKeyUTF8Value(pSection, pKey, nullptr, nullptr, pPathFileName, bWait));
  if (!text) return pTable[1].value;
  if (bBitMask == TRUE) return BitMaskOf(pTable, tableCount, text.get());
  const INIEnumEntry* row = MatchRow(pTable, tableCount, text.get());
  return row != nullptr ? row->value : pTable[0].value;
}

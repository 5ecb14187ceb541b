// The sized-string records: allocation, release and growth.
#include "text/sstr/record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Layouts that callers built for i386 rely on.
#if defined(__i386__)
static_assert(sizeof(SSUTF8Str) == 12);
static_assert(offsetof(SSUTF8Str, pStr) == 0);
static_assert(offsetof(SSUTF8Str, allocSize) == 4);
static_assert(offsetof(SSUTF8Str, strLen) == 8);
static_assert(sizeof(SSUCS2Str) == 12);
static_assert(offsetof(SSUCS2Str, pStr) == 0);
static_assert(offsetof(SSUCS2Str, allocSize) == 4);
static_assert(offsetof(SSUCS2Str, strLen) == 8);
#endif

namespace pyxcfl {
namespace {

template <typename Record>
using UnitOf = std::remove_pointer_t<decltype(Record::pStr)>;

// Reallocates to the grown capacity for needed bytes; the record is untouched on failure.
template <typename Record>
bool Grow(Record* ss, u64 needed) {
  if (needed > UINT32_MAX) return false;
  const u32 capacity = GrownCapacity(ss->allocSize, static_cast<u32>(needed));
  void* moved = std::realloc(ss->pStr, capacity);
  if (moved == nullptr) return false;
  ss->pStr = static_cast<UnitOf<Record>*>(moved);
  ss->allocSize = capacity;
  return true;
}

template <typename Record>
bool Append(Record* ss, const UnitOf<Record>* src, u32 count) {
  using Unit = UnitOf<Record>;
  if (ss->pStr == nullptr) return false;
  const u64 needed = (u64{ss->strLen} + count + 1) * sizeof(Unit);
  // A source inside the buffer (a text appended to itself) moves with it when it grows.
  const uptr offset = reinterpret_cast<uptr>(src) - reinterpret_cast<uptr>(ss->pStr);
  const bool inside = offset < ss->allocSize;
  if (needed > ss->allocSize) {
    if (!Grow(ss, needed)) return false;
    if (inside) src = reinterpret_cast<const Unit*>(reinterpret_cast<const u8*>(ss->pStr) + offset);
  }
  Unit* end = ss->pStr + ss->strLen;
  const std::size_t bytes = std::size_t{count} * sizeof(Unit);
  if (inside) {
    std::memmove(end, src, bytes);
  } else {
    std::memcpy(end, src, bytes);
  }
  end[count] = 0;
  ss->strLen += count;
  return true;
}

template <typename Record>
UnitOf<Record>* Alloc(Record* ss, u32 size) {
  using Unit = UnitOf<Record>;
  if (ss == nullptr) return nullptr;
  ss->pStr = nullptr;
  if (size == 0) return nullptr;
  // The terminator must fit even when the caller asks for less room than one unit.
  if (size < sizeof(Unit)) size = sizeof(Unit);
  Unit* buffer = static_cast<Unit*>(std::malloc(size));
  if (buffer == nullptr) return nullptr;
  buffer[0] = 0;
  ss->pStr = buffer;
  ss->allocSize = size;
  ss->strLen = 0;
  return buffer;
}

template <typename Record>
void Free(Record* ss) {
  if (ss == nullptr) return;
  std::free(ss->pStr);
  ss->pStr = nullptr;
  ss->allocSize = 0;
  ss->strLen = 0;
}

}  // namespace

u32 GrownCapacity(u32 allocSize, u32 needed) {
  // Doubling keeps small texts to few reallocations; past a mebibyte a quarter keeps the slack
  // of large documents bounded.
  const u64 target = allocSize <= kDoublingLimit ? u64{allocSize} * 2 : u64{allocSize} * 125 / 100;
  const u64 capacity = target > needed ? target : needed;
  return capacity > UINT32_MAX ? UINT32_MAX : static_cast<u32>(capacity);
}

bool AppendUnits(SSUTF8Str* ss, const u8* src, u32 count) { return Append(ss, src, count); }

bool AppendUnits(SSUCS2Str* ss, const u16* src, u32 count) { return Append(ss, src, count); }

}  // namespace pyxcfl

extern "C" {

u8* SSUTF8StrAlloc(SSUTF8Str* pSS, u32 size) { return pyxcfl::Alloc(pSS, size); }

ustring* SSUCS2StrAlloc(SSUCS2Str* pSS, u32 size) { return pyxcfl::Alloc(pSS, size); }

void SSUTF8StrFree(SSUTF8Str* pSS) { pyxcfl::Free(pSS); }

void SSUCS2StrFree(SSUCS2Str* pSS) { pyxcfl::Free(pSS); }

}  // extern "C"

// Appends to the sized strings: verbatim in their own unit, and converted between UTF-8 and
// UCS-2 through the string converters.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/unicode.h"
#include "text/sstr/record.h"

namespace pyxcfl {
namespace {

std::size_t UnitLength(const u16* s) {
  const u16* p = s;
  while (*p != 0) ++p;
  return static_cast<std::size_t>(p - s);
}

// Length of the units at s, looking no further than max of them.
std::size_t UnitLengthWithin(const u16* s, u32 max) {
  std::size_t len = 0;
  while (len < max && s[len] != 0) ++len;
  return len;
}

// The converters read up to a terminator, which a count that ends first does not reach:
// such a prefix is copied and terminated.
MallocPtr<u16> TerminatedUnits(const u16* src, std::size_t units) {
  MallocPtr<u16> copy(static_cast<u16*>(std::malloc((units + 1) * sizeof(u16))));
  if (copy == nullptr) return copy;
  std::memcpy(copy.get(), src, units * sizeof(u16));
  copy.get()[units] = 0;
  return copy;
}

bool AppendUcs2AsUtf8(SSUTF8Str* ss, const u16* src, u32 count) {
  const std::size_t units = count == 0 ? UnitLength(src) : UnitLengthWithin(src, count);
  // A unit takes at most 3 bytes in UTF-8, a surrogate pair 4.
  const u64 room = u64{units} * 3 + 1;
  if (room > UINT32_MAX) return false;
  MallocPtr<u16> copy;
  const u16* text = src;
  if (count != 0 && units == count) {
    copy = TerminatedUnits(src, units);
    if (copy == nullptr) return false;
    text = copy.get();
  }
  MallocPtr<astring> utf8(static_cast<astring*>(std::malloc(room)));
  if (utf8 == nullptr) return false;
  u32 size = static_cast<u32>(room);
  if (UCS2StrToUTF8Str(utf8.get(), &size, text) != SUPT_STATUS_SUCCESS) return false;
  return AppendUnits(ss, reinterpret_cast<const u8*>(utf8.get()), size - 1);
}

bool AppendCountedUtf8AsUcs2(SSUCS2Str* ss, const astring* src, u32 count) {
  const std::size_t bytes = count == 0 ? std::strlen(src) : strnlen(src, count);
  if (bytes > UINT32_MAX) return false;
  MallocPtr<astring> copy;
  const astring* text = src;
  if (count != 0 && bytes == count) {
    copy.reset(HeapCopy(src, bytes));
    if (copy == nullptr) return false;
    text = copy.get();
  }
  return AppendUtf8AsUcs2(ss, reinterpret_cast<const u8*>(text), static_cast<u32>(bytes));
}

}  // namespace

bool AppendUtf8AsUcs2(SSUCS2Str* ss, const u8* text, u32 len) {
  if (ss->pStr == nullptr) return false;
  // No byte gives more than one unit (a 4-byte sequence gives two), so len + 1 units suffice.
  const u64 room = (u64{len} + 1) * sizeof(u16);
  if (room > UINT32_MAX) return false;
  MallocPtr<u16> units(static_cast<u16*>(std::malloc(room)));
  if (units == nullptr) return false;
  // The converter stops at a zero byte; a text may hold some, which stay zero units.
  const astring* segment = reinterpret_cast<const astring*>(text);
  const astring* end = segment + len;
  u32 written = 0;
  for (;;) {
    u32 size = static_cast<u32>(room - u64{written} * sizeof(u16));
    if (UTF8StrToUCS2Str(units.get() + written, &size, segment) != SUPT_STATUS_SUCCESS) {
      return false;
    }
    written += size / sizeof(u16) - 1;
    segment += std::strlen(segment);
    if (segment >= end) break;
    units.get()[written++] = 0;
    ++segment;
  }
  return AppendUnits(ss, units.get(), written);
}

}  // namespace pyxcfl

using pyxcfl::AppendUnits;

extern "C" {

u8* SSUTF8StrNCatUTF8Str(SSUTF8Str* pSS, const astring* pSrc, u32 count) {
  if (pSS == nullptr) return nullptr;
  if (pSrc == nullptr || pSS->pStr == nullptr) return pSS->pStr;
  if (count == 0) {
    const std::size_t len = std::strlen(pSrc);
    if (len > UINT32_MAX) return pSS->pStr;
    count = static_cast<u32>(len);
  }
  AppendUnits(pSS, reinterpret_cast<const u8*>(pSrc), count);
  return pSS->pStr;
}

ustring* SSUCS2StrNCatUCS2Str(SSUCS2Str* pSS, const ustring* pSrc, u32 count) {
  if (pSS == nullptr) return nullptr;
  if (pSrc == nullptr || pSS->pStr == nullptr) return pSS->pStr;
  if (count == 0) {
    const std::size_t len = pyxcfl::UnitLength(pSrc);
    if (len > UINT32_MAX) return pSS->pStr;
    count = static_cast<u32>(len);
  }
  AppendUnits(pSS, pSrc, count);
  return pSS->pStr;
}

u8* SSUTF8StrNCatUCS2Str(SSUTF8Str* pSS, const ustring* pSrc, u32 count) {
  if (pSS == nullptr) return nullptr;
  if (pSrc == nullptr || pSS->pStr == nullptr) return pSS->pStr;
  pyxcfl::AppendUcs2AsUtf8(pSS, pSrc, count);
  return pSS->pStr;
}

ustring* SSUCS2StrNCatUTF8Str(SSUCS2Str* pSS, const astring* pSrc, u32 count) {
  if (pSS == nullptr) return nullptr;
  if (pSrc == nullptr || pSS->pStr == nullptr) return pSS->pStr;
  pyxcfl::AppendCountedUtf8AsUcs2(pSS, pSrc, count);
  return pSS->pStr;
}

ustring* SSUCS2StrCatSSUTF8Str(SSUCS2Str* pSS, const SSUTF8Str* pSrcSS) {
  if (pSS == nullptr) return nullptr;
  if (pSrcSS == nullptr || pSrcSS->pStr == nullptr || pSS->pStr == nullptr) return pSS->pStr;
  pyxcfl::AppendUtf8AsUcs2(pSS, pSrcSS->pStr, pSrcSS->strLen);
  return pSS->pStr;
}

}  // extern "C"

// ustring <-> the current locale's multibyte text, through the C runtime's restartable
// conversions (so the client's LC_CTYPE decides the code page).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/heap.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Both directions treat an empty source alike: a terminator and its size, whatever the
// locale. A size of 0 is a size query, as for any other source; a non-zero size too small for
// the terminator is short.
template <typename Unit>
SUPT_STATUS EmptyResult(Unit* pDest, u32* pDestSize) {
  if (pDest != nullptr) {
    if (pDestSize == nullptr || *pDestSize >= sizeof(Unit)) {
      *pDest = 0;
    } else if (*pDestSize != 0) {
      return SUPT_STATUS_BUFFER_TOO_SMALL;
    }
  }
  if (pDestSize != nullptr) *pDestSize = sizeof(Unit);
  return SUPT_STATUS_SUCCESS;
}

// Stores count + 1 (the terminator) as the size, failing when the count was 0 or the size
// does not fit a u32.
SUPT_STATUS StoreLocalSize(std::size_t bytes, u32* pDestSize) {
  if (bytes == 0 || bytes >= UINT32_MAX) return SUPT_STATUS_FAILURE;
  *pDestSize = static_cast<u32>(bytes + 1);
  return SUPT_STATUS_SUCCESS;
}

SUPT_STATUS UnitsToLocal(astring* pDest, u32* pDestSize, const ustring* pSrc) {
  if (pSrc == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (pSrc[0] == 0) return EmptyResult(pDest, pDestSize);
  if (pDestSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;

  // Each unit becomes one wide character; pairs stay apart, as the locale sees units.
  std::size_t units = 0;
  while (pSrc[units] != 0) ++units;
  if (units >= SIZE_MAX / sizeof(wchar_t)) return SUPT_STATUS_FAILURE;
  MallocPtr<wchar_t> wide(static_cast<wchar_t*>(std::malloc((units + 1) * sizeof(wchar_t))));
  if (wide == nullptr) return SUPT_STATUS_FAILURE;
  for (std::size_t i = 0; i <= units; ++i) wide.get()[i] = static_cast<wchar_t>(pSrc[i]);

  std::mbstate_t state{};
  const wchar_t* next = wide.get();
  if (pDest == nullptr || *pDestSize == 0) {
    const std::size_t bytes = std::wcsrtombs(nullptr, &next, 0, &state);
    if (bytes == kFailed) return SUPT_STATUS_FAILURE;
    return StoreLocalSize(bytes, pDestSize);
  }
  const std::size_t bytes = std::wcsrtombs(pDest, &next, *pDestSize, &state);
  if (bytes == kFailed) return SUPT_STATUS_FAILURE;
  // The conversion reached the terminator (and wrote it) only when it cleared next.
  if (next != nullptr) return SUPT_STATUS_BUFFER_TOO_SMALL;
  return StoreLocalSize(bytes, pDestSize);
}

// Characters per round of the multibyte-to-wide conversion; bounds the stack it needs.
constexpr std::size_t kWideChunk = 256;

SUPT_STATUS LocalToUnits(ustring* pDest, u32* pDestSize, const astring* pSrc) {
  if (pSrc == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (pSrc[0] == 0) return EmptyResult(pDest, pDestSize);
  if (pDestSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;

  // Converts round by round through a small wide buffer, straight into the destination
  // (whose last unit is kept for the terminator) or only counting. A size query converts too,
  // so that it fails exactly where the conversion would.
  const bool counting = pDest == nullptr || *pDestSize == 0;
  const std::size_t roomUnits = counting ? UINT32_MAX / 2 : *pDestSize / 2;
  std::mbstate_t state{};
  const char* next = pSrc;
  wchar_t wide[kWideChunk];
  std::size_t units = 0;
  while (next != nullptr) {
    const std::size_t chars = std::mbsrtowcs(wide, &next, kWideChunk, &state);
    if (chars == kFailed) return SUPT_STATUS_FAILURE;
    const std::size_t terminator = next == nullptr ? 1 : 0;
    if (roomUnits - units < chars + terminator) {
      return counting ? SUPT_STATUS_FAILURE : SUPT_STATUS_BUFFER_TOO_SMALL;
    }
    for (std::size_t i = 0; i < chars; ++i) {
      // One unit cannot hold it: its low 16 bits would be another character.
      if (static_cast<u32>(wide[i]) > 0xFFFF) return SUPT_STATUS_FAILURE;
      if (!counting) pDest[units] = static_cast<u16>(wide[i]);
      ++units;
    }
  }
  if (!counting) pDest[units] = 0;
  *pDestSize = static_cast<u32>((units + 1) * 2);
  return SUPT_STATUS_SUCCESS;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

SUPT_STATUS UnicodeToASCII(astring* pDest, u32* pDestSize, const ustring* pSrc) {
  return pyxcfl::UnitsToLocal(pDest, pDestSize, pSrc);
}

SUPT_STATUS UnicodeToLocal(astring* pDest, u32* pDestSize, const ustring* pSrc) {
  return pyxcfl::UnitsToLocal(pDest, pDestSize, pSrc);
}

SUPT_STATUS ASCIIToUnicode(ustring* pDest, u32* pDestSize, const astring* pSrc) {
  return pyxcfl::LocalToUnits(pDest, pDestSize, pSrc);
}

SUPT_STATUS LocalToUnicode(ustring* pDest, u32* pDestSize, const astring* pSrc) {
  return pyxcfl::LocalToUnits(pDest, pDestSize, pSrc);
}

}  // extern "C"

// 32-bit reads in the manner of a 32-bit strtol/strtoul, and the plain parsers of ustring text.
#include <cstdint>
#include <cstdlib>

#include "common/heap.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/unistr.h"
#include "text/numtext/internal.h"

namespace pyxcfl {
namespace numtext {

// The suite's long is 32 bits; on x86_64 the C library's strtol is not, so the 32-bit results
// (and their saturation) are made here for both architectures alike.
s32 TextToLong32(const char* text, unsigned base) {
  DigitRun run = ReadDigits(text, {base, true, UINT32_MAX});
  constexpr u64 kMinMagnitude = u64{1} << 31;  // |INT32_MIN|
  if (run.negative) {
    if (run.overflow || run.magnitude >= kMinMagnitude) return INT32_MIN;
    return static_cast<s32>(-static_cast<s64>(run.magnitude));
  }
  if (run.overflow || run.magnitude > static_cast<u64>(INT32_MAX)) return INT32_MAX;
  return static_cast<s32>(run.magnitude);
}

u32 TextToULong32(const char* text, unsigned base) {
  DigitRun run = ReadDigits(text, {base, true, UINT32_MAX});
  if (run.overflow) return UINT32_MAX;
  auto value = static_cast<u32>(run.magnitude);
  return run.negative ? 0u - value : value;
}

}  // namespace numtext

namespace {

// The ustring as UTF-8 in a buffer of one byte per unit and the terminator, which only plain
// ASCII text fits; null for anything else or when memory is short.
MallocPtr<char> NarrowAsciiCopy(const ustring* text) {
  if (text == nullptr) return nullptr;
  u32 size = Uni_strlen(text) + 1;
  if (size == 0) return nullptr;  // the length took the whole u32 range
  MallocPtr<char> narrow(static_cast<char*>(std::malloc(size)));
  if (narrow == nullptr) return nullptr;
  if (UCS2StrToUTF8Str(narrow.get(), &size, text) != SUPT_STATUS_SUCCESS) return nullptr;
  return narrow;
}

template <typename Result, typename Read>
Result ReadNarrowed(const ustring* text, Read read) {
  MallocPtr<char> narrow = NarrowAsciiCopy(text);
  return narrow == nullptr ? Result{} : read(narrow.get());
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 UCS2ToSigned32(const ustring* pText) {
  return pyxcfl::ReadNarrowed<s32>(
      pText, [](const char* t) { return pyxcfl::numtext::TextToLong32(t, 10); });
}

u32 UCS2ToUnSigned32(const ustring* pText) {
  return pyxcfl::ReadNarrowed<u32>(
      pText, [](const char* t) { return pyxcfl::numtext::TextToULong32(t, 10); });
}

s64 UCS2ToSigned64(const ustring* pText) {
  return pyxcfl::ReadNarrowed<s64>(pText, ASCIIToSigned64);
}

u64 UCS2ToUnSigned64(const ustring* pText) {
  return pyxcfl::ReadNarrowed<u64>(pText, ASCIIToUnSigned64);
}

d64 UCS2ToDouble(const ustring* pText) {
  return pyxcfl::ReadNarrowed<d64>(pText, [](const char* t) { return std::strtod(t, nullptr); });
}

}  // extern "C"

// Numbers to text: 64-bit decimal, doubles, 32-bit values in a radix, and their ustring forms.
#include <cstdio>
#include <cstdlib>

#include "common/heap.h"
#include "pyxcfl/format.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/unistr.h"
#include "text/binary_digits.h"

namespace pyxcfl {
namespace {

// Room for any 32-bit value in any radix (32 binary digits) and the terminator.
constexpr std::size_t kRadixTextSize = kBinaryDigitsSize;

enum class Decimal { kSigned, kUnsigned };

// The digits of value in base 8, 10 or 16 (lower-case), as printf's %o, %u and %x give them,
// at dest; returns their count. Written here, as the event logs number every record.
s32 WriteDigits(astring* dest, u32 value, u32 base) {
  char reversed[kRadixTextSize];
  int count = 0;
  do {
    reversed[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  for (int i = 0; i < count; ++i) dest[i] = reversed[count - 1 - i];
  dest[count] = '\0';
  return count;
}

// Text at the start of the room the caller promised: at least kRadixTextSize bytes. Radix 2, 8
// and 16 show the 32-bit pattern; every other radix is decimal.
s32 RadixText(astring* dest, u32 bits, u32 radix, Decimal decimal) {
  switch (radix) {
    case 2:
      return static_cast<s32>(WriteBinaryDigits(bits, dest));
    case 8:
    case 16:
      return WriteDigits(dest, bits, radix);
    default:
      if (decimal == Decimal::kUnsigned || static_cast<s32>(bits) >= 0) {
        return WriteDigits(dest, bits, 10);
      }
      // Negated as u32, so that INT32_MIN has its magnitude too.
      *dest = '-';
      return 1 + WriteDigits(dest + 1, 0 - bits, 10);
  }
}

SUPT_STATUS ToUcs2(const astring* text, ustring* dest, u32* destSize) {
  return UTF8StrToUCS2Str(dest, destSize, text) == SUPT_STATUS_SUCCESS ? SUPT_STATUS_SUCCESS
                                                                       : SUPT_STATUS_FAILURE;
}

// The C runtime's fixed notation, in a stack buffer when it fits and on the heap when it does
// not, so that large values and precisions still give their text.
SUPT_STATUS FixedNotationToUcs2(d64 value, s32 precision, ustring* dest, u32* destSize) {
  char small[128];
  int len = std::snprintf(small, sizeof small, "%.*f", precision, value);
  if (len < 0) return SUPT_STATUS_FAILURE;
  if (static_cast<std::size_t>(len) < sizeof small) return ToUcs2(small, dest, destSize);
  auto size = static_cast<std::size_t>(len) + 1;
  MallocPtr<char> large(static_cast<char*>(std::malloc(size)));
  if (large == nullptr) return SUPT_STATUS_FAILURE;
  if (std::snprintf(large.get(), size, "%.*f", precision, value) != len) {
    return SUPT_STATUS_FAILURE;
  }
  return ToUcs2(large.get(), dest, destSize);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

astring* UnSigned64ToASCII(astring* pDest, u64 value) {
  if (pDest == nullptr) return nullptr;
  astring* out = pDest;
  do {
    *out++ = static_cast<astring>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  *out = '\0';
  return strrev(pDest);
}

astring* Signed64ToASCII(astring* pDest, s64 value) {
  if (pDest == nullptr) return nullptr;
  if (value >= 0) return UnSigned64ToASCII(pDest, static_cast<u64>(value));
  *pDest = '-';
  // Negated as u64, so that INT64_MIN has its magnitude too.
  return UnSigned64ToASCII(pDest + 1, 0 - static_cast<u64>(value));
}

s32 DoubleToASCII(astring* pDest, u32 destSize, d64 value) {
  return OSsnprintf(pDest, destSize, "%.3f", value);
}

s32 ltoa(s32 value, astring* pDest, u32 radix) {
  if (pDest == nullptr) return -1;
  return pyxcfl::RadixText(pDest, static_cast<u32>(value), radix, pyxcfl::Decimal::kSigned);
}

s32 dec2bin(astring* pDest, u32 value) {
  if (pDest == nullptr) return -1;
  return static_cast<s32>(pyxcfl::WriteBinaryDigits(value, pDest));
}

SUPT_STATUS UCS2Signed32ToStr(s32 value, u32 radix, ustring* pDest, u32* pDestSize) {
  char text[pyxcfl::kRadixTextSize];
  ltoa(value, text, radix);
  return pyxcfl::ToUcs2(text, pDest, pDestSize);
}

SUPT_STATUS UCS2UnSigned32ToStr(u32 value, u32 radix, ustring* pDest, u32* pDestSize) {
  char text[pyxcfl::kRadixTextSize];
  pyxcfl::RadixText(text, value, radix, pyxcfl::Decimal::kUnsigned);
  return pyxcfl::ToUcs2(text, pDest, pDestSize);
}

SUPT_STATUS UCS2DoubleToStr(d64 value, s32 precision, ustring* pDest, u32* pDestSize) {
  if (precision < 0) return SUPT_STATUS_FAILURE;
  return pyxcfl::FixedNotationToUcs2(value, precision, pDest, pDestSize);
}

}  // extern "C"

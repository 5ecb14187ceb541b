// Bounds-checked 32-bit number to text.
#include <cerrno>
#include <charconv>
#include <cstring>

#include "pyxcfl/safecrt.h"
#include "text/binary_digits.h"

namespace pyxcfl {
namespace {

// Radix 8 and 16 show the 32-bit pattern; other radixes (but 2) show decimal, signed or not.
template <typename Int>
std::size_t FormatInRadix(Int value, int radix, char* work) {
  auto bits = static_cast<std::uint32_t>(value);
  // Base 2 leaves early because its digits come from the shared binary writer; the unsigned bits
  // give a negative value its 32-bit pattern.
  if (radix == 2) return WriteBinaryDigits(bits, work);
  std::to_chars_result r;
  if (radix == 8 || radix == 16) {
    r = std::to_chars(work, work + kBinaryDigitsSize, bits, radix);
  } else {
    // The value keeps its own type here, so a signed -1 gives "-1", where bits would give
    // "4294967295".
    r = std::to_chars(work, work + kBinaryDigitsSize, value);
  }
  *r.ptr = '\0';
  return static_cast<std::size_t>(r.ptr - work);
}

// Formats into a local buffer first, so dst stays untouched when the text does not fit.
template <typename Int>
int ToTextChecked(Int value, char* dst, std::size_t dstSize, int radix) {
  if (dst == nullptr || dstSize == 0) return EINVAL;
  char work[kBinaryDigitsSize];
  std::size_t len = FormatInRadix(value, radix, work);
  // len leaves out the terminator, so equality is too short as well: "255" needs a dstSize of 4.
  if (dstSize <= len) return ERANGE;
  std::memcpy(dst, work, len + 1);
  return 0;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

int _ultoa_s(u32 value, char* dst, size_t dstSize, int radix) {
  return pyxcfl::ToTextChecked(value, dst, dstSize, radix);
}

int _ltoa_s(s32 value, char* dst, size_t dstSize, int radix) {
  return pyxcfl::ToTextChecked(value, dst, dstSize, radix);
}

}  // extern "C"

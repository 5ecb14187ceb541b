// Binary digits of a 32-bit value, shared by the number-to-text functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pyxcfl {

// Room for 32 digits and the terminator.
constexpr std::size_t kBinaryDigitsSize = 33;

// Writes the digits from the most significant set bit down, terminated; 0 gives an empty text.
// Returns the number of digits.
inline std::size_t WriteBinaryDigits(std::uint32_t value, char* out) {
  std::size_t len = 0;
  for (int bit = 31; bit >= 0; --bit) {
    bool set = (value >> bit) & 1u;
    if (set || len != 0) out[len++] = set ? '1' : '0';
  }
  out[len] = '\0';
  return len;
}

}  // namespace pyxcfl

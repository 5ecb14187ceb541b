// Upper-case hex digits of bytes and words, as "%02X" and "%08X" write them.
#pragma once

#include "pyxcfl/types.h"

namespace pyxcfl {

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Two digits of byte at out.
inline void PutHexByte(char* out, u8 byte) {
  out[0] = kUpperHexDigits[byte >> 4];
  out[1] = kUpperHexDigits[byte & 0x0F];
}

// Eight digits of value at out.
inline void PutHexWord(char* out, u32 value) {
  for (int i = 7; i >= 0; --i) {
    out[i] = kUpperHexDigits[value & 0x0F];
    value >>= 4;
  }
}

}  // namespace pyxcfl

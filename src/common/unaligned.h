// Values read from a caller's memory, which need not be aligned for their type.
#pragma once

#include <cstring>

namespace pyxcfl {

template <typename T>
T LoadUnaligned(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace pyxcfl

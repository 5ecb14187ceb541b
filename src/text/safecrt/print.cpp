// Bounds-checked formatting through the C runtime's vsnprintf.
#include <cstdarg>
#include <cstdio>

#include "pyxcfl/safecrt.h"

extern "C" {

// The whole text or nothing: a text that does not fit leaves dst empty.
int sprintf_s(char* dst, size_t dstSize, const char* fmt, ...) {
  if (dst == nullptr || dstSize == 0 || fmt == nullptr) return -1;
  va_list args;
  va_start(args, fmt);
  int len = std::vsnprintf(dst, dstSize, fmt, args);
  va_end(args);
  if (len < 0 || static_cast<size_t>(len) >= dstSize) {
    dst[0] = '\0';
    return -1;
  }
  return len;
}

// Limited by count alone; returns the length of the whole text even when it was cut.
int _snprintf_s(char* dst, size_t dstSize, size_t count, const char* fmt, ...) {
  if (dst == nullptr || dstSize == 0 || fmt == nullptr) return -1;
  va_list args;
  va_start(args, fmt);
  int len = std::vsnprintf(dst, count, fmt, args);
  va_end(args);
  return len;
}

}  // extern "C"

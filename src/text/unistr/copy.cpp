// Length, copy and append of 16-bit unit text.
#include "pyxcfl/unistr.h"

namespace pyxcfl {
namespace {

ustring* EndOf(ustring* s) { return s + Uni_strlen(s); }

}  // namespace
}  // namespace pyxcfl

using pyxcfl::EndOf;

extern "C" {

u32 Uni_strlen(const ustring* s) {
  const ustring* end = s;
  while (*end != 0) ++end;
  return static_cast<u32>(end - s);
}

ustring* Uni_strcpy(ustring* dst, const ustring* src) {
  ustring* out = dst;
  while ((*out++ = *src++) != 0) {
  }
  return dst;
}

// Unlike strncpy there is no zero fill: the units of dst past the copy keep their values.
ustring* Uni_strncpy(ustring* dst, const ustring* src, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
  return dst;
}

ustring* Uni_strcat(ustring* dst, const ustring* src) {
  Uni_strcpy(EndOf(dst), src);
  return dst;
}

ustring* Uni_strncat(ustring* dst, const ustring* src, u32 n) {
  if (n == 0) return dst;
  ustring* out = EndOf(dst);
  for (u32 i = 0; i < n; ++i) {
    out[i] = src[i];
    if (src[i] == 0) return dst;
  }
  out[n] = 0;
  return dst;
}

}  // extern "C"

// In-place filling and reversing of 16-bit unit text.
#include <algorithm>

#include "pyxcfl/unistr.h"

extern "C" {

ustring* Uni_strset(ustring* s, ustring c) {
  std::fill_n(s, Uni_strlen(s), c);
  return s;
}

ustring* Uni_strnset(ustring* s, ustring c, u32 n) {
  std::fill_n(s, n, c);
  return s;
}

ustring* Uni_strrev(ustring* s) {
  std::reverse(s, s + Uni_strlen(s));
  return s;
}

}  // extern "C"

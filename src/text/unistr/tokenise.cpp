// Tokenising of 16-bit unit text with one saved position for the process.
#include "pyxcfl/unistr.h"

namespace pyxcfl {
namespace {

// Shared by every caller in the process, as clients of the suite expect; the header tells
// them that concurrent or interleaved tokenising is not supported.
ustring* gUniStrtokNext = nullptr;

}  // namespace
}  // namespace pyxcfl

using pyxcfl::gUniStrtokNext;

extern "C" {

ustring* Uni_strtok(ustring* s, const ustring* delim) {
  if (s == nullptr) {
    s = gUniStrtokNext;
    if (s == nullptr) return nullptr;
  }
  s += Uni_strspn(s, delim);
  if (*s == 0) {
    gUniStrtokNext = nullptr;
    return nullptr;
  }
  ustring* end = Uni_strpbrk(s, delim);
  if (end != nullptr) {
    *end = 0;
    gUniStrtokNext = end + 1;
  } else {
    gUniStrtokNext = nullptr;
  }
  return s;
}

}  // extern "C"

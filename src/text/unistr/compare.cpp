// Ordering of 16-bit unit text: units are unsigned, results are signed differences.
#include "pyxcfl/unistr.h"

namespace pyxcfl {
namespace {

s32 Difference(ustring a, ustring b) { return static_cast<s32>(a) - static_cast<s32>(b); }

// Only ASCII letters fold; everything else, Latin-1 letters included, compares as it is.
ustring FoldToUpper(ustring u) {
  return (u >= u'a' && u <= u'z') ? static_cast<ustring>(u - 0x20) : u;
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::Difference;
using pyxcfl::FoldToUpper;

extern "C" {

s32 Uni_strcmp(const ustring* a, const ustring* b) {
  while (*a == *b && *a != 0) {
    ++a;
    ++b;
  }
  return Difference(*a, *b);
}

s32 Uni_memcmp(const ustring* a, const ustring* b, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    if (a[i] != b[i]) return Difference(a[i], b[i]);
  }
  return 0;
}

s32 Uni_strncasecmp(const ustring* a, const ustring* b, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    ustring fa = FoldToUpper(a[i]);
    ustring fb = FoldToUpper(b[i]);
    if (fa != fb) return Difference(fa, fb);
    if (a[i] == 0) break;
  }
  return 0;
}

}  // extern "C"

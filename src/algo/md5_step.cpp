// The single steps of the MD5 rounds and their sine constants, one call per step.
#include <bit>
#include <cmath>

#include "algo/md5_internal.h"
#include "pyxcfl/md5.h"

namespace pyxcfl {
namespace {

u32 SineConstant(u32 i) { return i >= 1 && i <= 64 ? kMd5Sine[i - 1] : RFC1321Step4T(i); }

template <u32 (*Round)(u32, u32, u32)>
void Step(u32* a, const u32* b, const u32* c, const u32* d, const u32* X, u32 k, u32 s, u32 i) {
  *a = *b + RFC1321Step4RotateLeft(*a + Round(*b, *c, *d) + X[k] + SineConstant(i), s);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

void RFC1321Step4Round1(u32* a, u32* b, u32* c, u32* d, const u32* X, u32 k, u32 s, u32 i) {
  pyxcfl::Step<pyxcfl::Md5F>(a, b, c, d, X, k, s, i);
}

void RFC1321Step4Round2(u32* a, u32* b, u32* c, u32* d, const u32* X, u32 k, u32 s, u32 i) {
  pyxcfl::Step<pyxcfl::Md5G>(a, b, c, d, X, k, s, i);
}

void RFC1321Step4Round3(u32* a, u32* b, u32* c, u32* d, const u32* X, u32 k, u32 s, u32 i) {
  pyxcfl::Step<pyxcfl::Md5H>(a, b, c, d, X, k, s, i);
}

void RFC1321Step4Round4(u32* a, u32* b, u32* c, u32* d, const u32* X, u32 k, u32 s, u32 i) {
  pyxcfl::Step<pyxcfl::Md5I>(a, b, c, d, X, k, s, i);
}

// std::rotl is defined for every count; a plain shift pair would not be for 0 or 32 and up.
u32 RFC1321Step4RotateLeft(u32 x, u32 s) { return std::rotl(x, static_cast<int>(s & 31)); }

u32 RFC1321Step4T(u32 i) {
  double scaled = 4294967296.0 * std::fabs(std::sin(static_cast<double>(i)));
  // Far from the RFC's range |sin(i)| can round to 1, and 2^32 does not convert to a u32.
  if (scaled >= 4294967296.0) return 0xFFFFFFFF;
  return static_cast<u32>(scaled);
}

}  // extern "C"

// Plain parsers of 64-bit integers and doubles: the leading number of a text, never a status.
#include <cstdint>
#include <cstdlib>

#include "pyxcfl/numtext.h"
#include "text/numtext/internal.h"

namespace pyxcfl {
namespace {

constexpr u64 kSigned64Magnitude = u64{1} << 63;  // |INT64_MIN|

// Saturates rather than wrapping: a value past the range must not come back as a small or
// negative number that looks valid.
s64 SaturatedSigned64(const numtext::DigitRun& run) {
  if (run.negative) {
    if (run.overflow || run.magnitude >= kSigned64Magnitude) return INT64_MIN;
    return -static_cast<s64>(run.magnitude);
  }
  if (run.overflow || run.magnitude > static_cast<u64>(INT64_MAX)) return INT64_MAX;
  return static_cast<s64>(run.magnitude);
}

u64 SaturatedUnsigned64(const numtext::DigitRun& run) {
  return run.overflow ? UINT64_MAX : run.magnitude;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s64 ASCIIToSigned64(const astring* pText) {
  return pyxcfl::SaturatedSigned64(pyxcfl::numtext::ReadDigits(pText, {10, true, UINT64_MAX}));
}

u64 ASCIIToUnSigned64(const astring* pText) {
  return pyxcfl::SaturatedUnsigned64(pyxcfl::numtext::ReadDigits(pText, {10, false, UINT64_MAX}));
}

d64 ASCIIToDouble(const astring* pText) {
  return pText == nullptr ? 0.0 : std::strtod(pText, nullptr);
}

}  // extern "C"

// Byte-string reversing and case mapping in place, which the C runtime does not offer.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "pyxcfl/unistr.h"

namespace pyxcfl {
namespace {

// tolower/toupper take an unsigned char value: a plain char above 0x7F is negative here.
int ByteValue(astring c) { return static_cast<unsigned char>(c); }

astring LowerByte(astring c) { return static_cast<astring>(std::tolower(ByteValue(c))); }
astring UpperByte(astring c) { return static_cast<astring>(std::toupper(ByteValue(c))); }

template <astring (*Map)(astring)>
astring* MapBytes(astring* s) {
  for (astring* p = s; *p != 0; ++p) *p = Map(*p);
  return s;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

astring* strrev(astring* s) {
  std::reverse(s, s + std::strlen(s));
  return s;
}

astring* strlwr(astring* s) { return pyxcfl::MapBytes<pyxcfl::LowerByte>(s); }

astring* strupr(astring* s) { return pyxcfl::MapBytes<pyxcfl::UpperByte>(s); }

}  // extern "C"

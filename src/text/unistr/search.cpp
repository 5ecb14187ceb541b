// Searching 16-bit unit text for units, unit sets and sub-texts.
#include "pyxcfl/unistr.h"

namespace pyxcfl {
namespace {

bool InSet(const ustring* set, ustring u) {
  for (; *set != 0; ++set) {
    if (*set == u) return true;
  }
  return false;
}

// Length of the leading run of s whose membership in set equals wanted. The terminator of s
// ends every run, so an empty set gives a run of all of s or of nothing.
u32 RunLength(const ustring* s, const ustring* set, bool wanted) {
  u32 n = 0;
  while (s[n] != 0 && InSet(set, s[n]) == wanted) ++n;
  return n;
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::RunLength;

extern "C" {

ustring* Uni_strchr(const ustring* s, ustring c) {
  for (;; ++s) {
    if (*s == c) return const_cast<ustring*>(s);
    if (*s == 0) return nullptr;
  }
}

ustring* Uni_strstr(const ustring* hay, const ustring* needle) {
  u32 needleLen = Uni_strlen(needle);
  if (needleLen == 0) return const_cast<ustring*>(hay);
  u32 hayLen = Uni_strlen(hay);
  if (needleLen > hayLen) return nullptr;
  for (u32 at = 0; at <= hayLen - needleLen; ++at) {
    if (Uni_memcmp(hay + at, needle, needleLen) == 0) return const_cast<ustring*>(hay + at);
  }
  return nullptr;
}

u32 Uni_strspn(const ustring* s, const ustring* accept) { return RunLength(s, accept, true); }

u32 Uni_strcspn(const ustring* s, const ustring* reject) { return RunLength(s, reject, false); }

ustring* Uni_strpbrk(const ustring* s, const ustring* accept) {
  const ustring* at = s + RunLength(s, accept, false);
  return *at != 0 ? const_cast<ustring*>(at) : nullptr;
}

}  // extern "C"

// The UCS2Str names of the 16-bit unit operations. The library links with
// -Bsymbolic-functions, so these bind to its own Uni_ functions.
#include "pyxcfl/unistr.h"

extern "C" {

u32 UCS2Strlen(const ustring* s) { return Uni_strlen(s); }

ustring* UCS2Strcpy(ustring* dst, const ustring* src) { return Uni_strcpy(dst, src); }

// The capacity of the _s forms is accepted for the callers' sake and not consulted.
ustring* UCS2Strcpy_s(ustring* dst, u32 /*size*/, const ustring* src) {
  return Uni_strcpy(dst, src);
}

ustring* UCS2Strncpy(ustring* dst, const ustring* src, u32 n) { return Uni_strncpy(dst, src, n); }

ustring* UCS2Strncpy_s(ustring* dst, u32 /*size*/, const ustring* src, u32 n) {
  return Uni_strncpy(dst, src, n);
}

ustring* UCS2Strcat(ustring* dst, const ustring* src) { return Uni_strcat(dst, src); }

ustring* UCS2Strcat_s(ustring* dst, u32 /*size*/, const ustring* src) {
  return Uni_strcat(dst, src);
}

ustring* UCS2Strncat(ustring* dst, const ustring* src, u32 n) { return Uni_strncat(dst, src, n); }

ustring* UCS2Strncat_s(ustring* dst, u32 /*size*/, const ustring* src, u32 n) {
  return Uni_strncat(dst, src, n);
}

s32 UCS2Strcmp(const ustring* a, const ustring* b) { return Uni_strcmp(a, b); }

ustring* UCS2Strchr(const ustring* s, ustring c) { return Uni_strchr(s, c); }

ustring* UCS2Strstr(const ustring* hay, const ustring* needle) { return Uni_strstr(hay, needle); }

u32 UCS2Strspn(const ustring* s, const ustring* accept) { return Uni_strspn(s, accept); }

u32 UCS2Strcspn(const ustring* s, const ustring* reject) { return Uni_strcspn(s, reject); }

ustring* UCS2Strtok_s(ustring* s, const ustring* delim) { return Uni_strtok(s, delim); }

ustring* UCS2Strset(ustring* s, ustring c) { return Uni_strset(s, c); }

ustring* UCS2Strset_s(ustring* s, u32 /*size*/, ustring c) { return Uni_strset(s, c); }

ustring* UCS2Strnset(ustring* s, ustring c, u32 n) { return Uni_strnset(s, c, n); }

ustring* UCS2Strnset_s(ustring* s, u32 /*size*/, ustring c, u32 n) { return Uni_strnset(s, c, n); }

ustring* UCS2Strrev(ustring* s) { return Uni_strrev(s); }

}  // extern "C"

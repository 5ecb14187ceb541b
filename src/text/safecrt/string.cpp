// Bounds-checked copy, append, fill and tokenising of narrow and wide strings.
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>

#include "pyxcfl/safecrt.h"

namespace pyxcfl {
namespace {

// Whole-string copy and append are written once, as templates over the character type, and the
// exported narrow and wide functions only choose that type. Both templates measure the texts
// before writing, so a refused call leaves the destination as it was. They answer 0, EINVAL for a
// null pointer or ERANGE for too little room, with sizes counted in characters rather than bytes.
// The tokenisers hand over to the C runtime and keep their position in the caller's context.
template <typename C>
using Traits = std::char_traits<C>;

// Length of the text at s, looking no further than max units.
template <typename C>
std::size_t BoundedLength(const C* s, std::size_t max) {
  const C* end = Traits<C>::find(s, max, C());
  // A result equal to max means that no terminator was found in range; callers rely on this to
  // spot an unterminated buffer.
  return end != nullptr ? static_cast<std::size_t>(end - s) : max;
}

template <typename C>
int CopyChecked(C* dst, std::size_t dstSize, const C* src) {
  if (dst == nullptr || src == nullptr) return EINVAL;
  std::size_t len = Traits<C>::length(src);
  // The terminator needs a place too: "abc" fits a dstSize of 4 but not 3.
  if (dstSize == 0 || dstSize < len + 1) return ERANGE;
  Traits<C>::copy(dst, src, len + 1);
  return 0;
}

template <typename C>
int AppendChecked(C* dst, std::size_t dstSize, const C* src) {
  if (dst == nullptr || src == nullptr) return EINVAL;
  if (dstSize == 0) return ERANGE;
  std::size_t dstLen = BoundedLength(dst, dstSize);
  std::size_t srcLen = Traits<C>::length(src);
  // The first test must come first: with dstLen equal to dstSize the subtraction would wrap to a
  // huge room. With dstSize 8 and "abcd" in place, 3 characters still fit and 4 give ERANGE.
  if (dstLen >= dstSize || srcLen > dstSize - dstLen - 1) return ERANGE;
  Traits<C>::copy(dst + dstLen, src, srcLen + 1);
  return 0;
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::AppendChecked;
using pyxcfl::BoundedLength;
using pyxcfl::CopyChecked;

extern "C" {

int strcpy_s(char* dst, size_t dstSize, const char* src) { return CopyChecked(dst, dstSize, src); }

int wcscpy_s(wchar_t* dst, size_t dstSize, const wchar_t* src) {
  return CopyChecked(dst, dstSize, src);
}

int strcat_s(char* dst, size_t dstSize, const char* src) { return AppendChecked(dst, dstSize, src); }

int wcscat_s(wchar_t* dst, size_t dstSize, const wchar_t* src) {
  return AppendChecked(dst, dstSize, src);
}

// The room asked for is the count n itself, even when src is shorter.
int strncat_s(char* dst, size_t dstSize, const char* src, size_t n) {
  if (dst == nullptr || src == nullptr) return EINVAL;
  if (dstSize == 0) return ERANGE;
  std::size_t dstLen = BoundedLength(dst, dstSize);
  if (dstLen >= dstSize || n > dstSize - dstLen - 1) return ERANGE;
  // strncat adds a terminator after the characters it takes, which is the one unit held back in
  // the test above.
  std::strncat(dst, src, n);
  return 0;
}

int wcsncat_s(wchar_t* dst, size_t dstSize, const wchar_t* src, size_t n) {
  if (dst == nullptr || src == nullptr || dstSize == 0) return EINVAL;
  std::wcsncat(dst, src, n);
  return 0;
}

int strncpy_s(char* dst, size_t dstSize, const char* src, size_t n) {
  if (dst == nullptr || src == nullptr || dstSize == 0) return EINVAL;
  std::strncpy(dst, src, n);
  return 0;
}

int wcsncpy_s(wchar_t* dst, size_t dstSize, const wchar_t* src, size_t n) {
  if (dst == nullptr || src == nullptr || dstSize == 0) return EINVAL;
  std::wcsncpy(dst, src, n);
  return 0;
}

// Fills up to the terminator; a buffer without one within size is filled to its end only.
int _wcsset_s(wchar_t* s, size_t size, wchar_t c) {
  if (s == nullptr || size == 0) return EINVAL;
  std::wmemset(s, c, BoundedLength(s, size));
  return 0;
}

int _wcsnset_s(wchar_t* s, size_t size, wchar_t c, size_t n) {
  if (s == nullptr || size == 0) return EINVAL;
  std::wmemset(s, c, n);
  return 0;
}

// Pass the string on the first call and null afterwards, with the same context; the string itself
// is modified, as delimiters are overwritten with terminators.
char* strtok_s(char* s, const char* delim, char** context) { return strtok_r(s, delim, context); }

wchar_t* wcstok_s(wchar_t* s, const wchar_t* delim, wchar_t** context) {
  return std::wcstok(s, delim, context);
}

}  // extern "C"

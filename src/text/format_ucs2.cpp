// The %S conversion's text: a UCS-2 argument converted to UTF-8 in a heap buffer of its own.
#include <cstdlib>

#include "pyxcfl/types.h"
#include "text/format_internal.h"

#if __has_include("pyxcfl/unicode.h")
#include "pyxcfl/unicode.h"
#define PYXCFL_FORMAT_HAS_UNICODE 1
#endif

namespace pyxcfl {
namespace format {

const char* Ucs2ToUtf8(const ustring* text, MallocPtr<char>& holder) {
  // One buffer per call at most: the previous %S text has been printed already.
  holder.reset();
#ifdef PYXCFL_FORMAT_HAS_UNICODE
  u32 size = 0;
  if (UCS2StrToUTF8Str(nullptr, &size, text) != SUPT_STATUS_SUCCESS || size == 0) return nullptr;
  holder.reset(static_cast<char*>(std::malloc(size)));
  if (holder == nullptr) return nullptr;
  if (UCS2StrToUTF8Str(holder.get(), &size, text) != SUPT_STATUS_SUCCESS) return nullptr;
  return holder.get();
#else
  // Transitional: until the converter of the unicode family is in the library, a UCS-2
  // argument ends the output as an unconvertible one does.
  (void)text;
  return nullptr;
#endif
}

}  // namespace format
}  // namespace pyxcfl

// The %S conversion's text: a UCS-2 argument converted to UTF-8 in a heap buffer of its own.
#include <cstdlib>

#include "pyxcfl/unicode.h"
#include "text/format/internal.h"

namespace pyxcfl {
namespace format {

const char* Ucs2ToUtf8(const ustring* text, MallocPtr<char>& holder) {
  // One buffer per call at most: the previous %S text has been printed already.
  holder.reset();
  u32 size = 0;
  if (UCS2StrToUTF8Str(nullptr, &size, text) != SUPT_STATUS_SUCCESS || size == 0) return nullptr;
  holder.reset(static_cast<char*>(std::malloc(size)));
  if (holder == nullptr) return nullptr;
  if (UCS2StrToUTF8Str(holder.get(), &size, text) != SUPT_STATUS_SUCCESS) return nullptr;
  return holder.get();
}

}  // namespace format
}  // namespace pyxcfl

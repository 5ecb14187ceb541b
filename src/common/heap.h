// Heap helpers: results handed to callers come from malloc, and scoped buffers free themselves.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pyxcfl {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

// A malloc'ed, NUL-terminated copy of len bytes at text; null when memory runs out.
inline char* HeapCopy(const char* text, std::size_t len) {
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, len);
  copy[len] = '\0';
  return copy;
}

// A malloc'ed copy of a C string, or null for a null text.
inline char* HeapCopy(const char* text) {
  return text == nullptr ? nullptr : HeapCopy(text, std::strlen(text));
}

}  // namespace pyxcfl

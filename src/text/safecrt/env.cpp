// Bounds-checked reads of the environment.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pyxcfl/safecrt.h"

extern "C" {

int getenv_s(size_t* pRequired, char* dst, size_t dstSize, const char* name) {
  if (pRequired == nullptr) return EINVAL;
  if ((dst == nullptr) != (dstSize == 0)) return EINVAL;
  if (name == nullptr) return EINVAL;
  const char* value = std::getenv(name);
  if (value == nullptr) {
    *pRequired = 0;
    if (dst != nullptr) dst[0] = '\0';
    return 0;
  }
  size_t size = std::strlen(value) + 1;
  *pRequired = size;
  if (dstSize == 0) return 0;
  if (dstSize < size) return ERANGE;
  std::memcpy(dst, value, size);
  return 0;
}

// Reads the variable once, so that a concurrent change cannot leave a short or unfilled buffer.
int _dupenv_s(char** pBuffer, size_t* pSize, const char* name) {
  if (pBuffer == nullptr || pSize == nullptr || name == nullptr) return EINVAL;
  *pBuffer = nullptr;
  *pSize = 0;
  const char* value = std::getenv(name);
  if (value == nullptr) return EINVAL;
  size_t size = std::strlen(value) + 1;
  char* buffer = static_cast<char*>(std::malloc(size));
  if (buffer == nullptr) return ENOMEM;
  std::memcpy(buffer, value, size);
  *pBuffer = buffer;
  *pSize = size;
  return 0;
}

}  // extern "C"

// Path texts cut in place: a trailing separator, the last component.
#include <cstring>

#include "pyxcfl/paths.h"

namespace {

void StoreSize(const astring* pPath, u32* pSize) {
  if (pSize != nullptr) *pSize = static_cast<u32>(std::strlen(pPath) + 1);
}

}  // namespace

extern "C" void SUPTMiscRemoveTrailingPathSeparator(astring* pPath, u32* pSize) {
  if (pPath == nullptr || pPath[0] == '\0') return;
  std::size_t len = std::strlen(pPath);
  if (pPath[len - 1] != '/') return;
  pPath[len - 1] = '\0';
  StoreSize(pPath, pSize);
}

// The root's separator is kept: "/x" stays as it is rather than becoming empty.
extern "C" void SUPTMiscRemoveSubDir(astring* pPath, u32* pSize) {
  if (pPath == nullptr) return;
  char* last = std::strrchr(pPath, '/');
  if (last == nullptr || last == pPath) return;
  *last = '\0';
  StoreSize(pPath, pSize);
}

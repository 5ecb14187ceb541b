// A file-change detector: a path and the modification time it had when last looked at.
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pyxcfl/services.h"
#include "pyxcfl/unicode.h"

// Clients keep the record, so its layout is part of the interface.
#if defined(__i386__)
static_assert(sizeof(FileProp) == 12);
static_assert(offsetof(FileProp, pPath) == 0);
static_assert(offsetof(FileProp, mtime) == 4);
#endif

namespace {

bool ModificationTime(const astring* pPath, s64* pTime) {
  struct stat info;
  if (::stat(pPath, &info) != 0) return false;
  *pTime = static_cast<s64>(info.st_mtime);
  return true;
}

}  // namespace

extern "C" FileProp* FilePropAlloc(const astring* pPath) {
  s64 mtime = 0;
  if (pPath == nullptr || !ModificationTime(pPath, &mtime)) return nullptr;
  auto* prop = static_cast<FileProp*>(std::malloc(sizeof(FileProp)));
  if (prop == nullptr) return nullptr;
  prop->pPath = UTF8Strdup(pPath);
  if (prop->pPath == nullptr) {
    std::free(prop);
    return nullptr;
  }
  prop->mtime = mtime;
  return prop;
}

extern "C" u32 FilePropIsModified(FileProp* pFileProp) {
  s64 mtime = 0;
  if (pFileProp == nullptr || pFileProp->pPath == nullptr ||
      !ModificationTime(pFileProp->pPath, &mtime) || mtime == pFileProp->mtime) {
    return 0;
  }
  pFileProp->mtime = mtime;
  return 1;
}

extern "C" void FilePropFree(FileProp* pFileProp) {
  if (pFileProp == nullptr) return;
  std::free(pFileProp->pPath);
  std::memset(pFileProp, 0, sizeof(FileProp));
  std::free(pFileProp);
}

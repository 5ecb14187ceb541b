// Product directories as the installer recorded them in the product registry file.
#include <cstring>

#include "common/heap.h"
#include "config/paths/paths_internal.h"
#include "pyxcfl/format.h"
#include "pyxcfl/registry.h"

namespace pyxcfl {
namespace {

// "<identifier>.<key word>": the longest identifier and key word leave room to spare.
constexpr u32 kKeyBytes = 64;

s32 ReadProductKey(const char* sid, const char* keyWord, astring* pPath, u32* pSize) {
  char key[kKeyBytes];
  OSsnprintf(key, kKeyBytes, "%s.%s", sid, keyWord);
  return OSInitInstallPathByKeyName(key, pPath, pSize);
}

// The suite records no directory of its own in older installations; it is then the parent of
// the directory of one of its products.
s32 ReadSuiteInstallPath(astring* pPath, u32* pSize) {
  struct Source {
    const char* sid;
    bool parentOfProduct;
  };
  static constexpr Source kSources[] = {
      {"yuta", false},
      {"ZTDataEngine", true},
      {"Probeworks", true},
  };
  const u32 capacity = *pSize;
  s32 status = SUPT_STATUS_NOT_FOUND;
  for (const Source& source : kSources) {
    *pSize = capacity;
    status = ReadProductKey(source.sid, "installpath", pPath, pSize);
    // A source that is there but does not fit ends the search with its size: going on would
    // answer another source's directory, chosen only by the caller's capacity, and a size
    // query would learn a size that gives that other directory, or none at all.
    if (status == SUPT_STATUS_BUFFER_TOO_SMALL) return status;
    if (status != SUPT_STATUS_SUCCESS) continue;
    if (source.parentOfProduct) {
      SUPTMiscRemoveTrailingPathSeparator(pPath, pSize);
      SUPTMiscRemoveSubDir(pPath, pSize);
    }
    return status;
  }
  return status;
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 OSInitInstallPathByKeyName(const astring* pKey, astring* pPath, u32* pSize) {
  using namespace pyxcfl;
  if (pKey == nullptr || pPath == nullptr || pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  MallocPtr<char> value(SUPTMiscIPCGetConfigUTF8Value(p_gZTRegPathFileName, pKey, nullptr));
  if (!value) return SUPT_STATUS_NOT_FOUND;
  std::size_t size = std::strlen(value.get()) + 1;
  if (size > *pSize) {
    *pSize = static_cast<u32>(size);
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(pPath, value.get(), size);
  *pSize = static_cast<u32>(size);
  return SUPT_STATUS_SUCCESS;
}

extern "C" s32 OSInitProductInstallPath(s32 productID, u32 pathType, astring* pPath, u32* pSize) {
  using namespace pyxcfl;
  const ProductIDEntry* product = FindProductByID(static_cast<u32>(productID));
  const char* keyWord = PathTypeKeyWord(pathType);
  if (product == nullptr || keyWord == nullptr || pPath == nullptr || pSize == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  const u32 capacity = *pSize;
  s32 status = ReadProductKey(product->pSID, keyWord, pPath, pSize);
  // Only a missing key falls back: a suite key too long for the capacity reports its size.
  if (status != SUPT_STATUS_SUCCESS && status != SUPT_STATUS_BUFFER_TOO_SMALL &&
      product->productID == kSuiteProductID) {
    *pSize = capacity;
    status = ReadSuiteInstallPath(pPath, pSize);
  }
  if (status != SUPT_STATUS_SUCCESS) return status;
  SUPTMiscRemoveTrailingPathSeparator(pPath, pSize);
  return SUPT_STATUS_SUCCESS;
}

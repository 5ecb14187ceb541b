// Questions to the install-path cache, and the rebuild when one finds nothing.
#include <unistd.h>

#include <cstring>

#include "config/paths/paths_internal.h"

namespace pyxcfl {
namespace {

struct CachedPath {
  const astring* text;
  u32 size;
};

const InstallPathEntry* FindEntryLocked(u32 productID) {
  if (pGInstallPathList == nullptr) return nullptr;
  for (u32 i = 0; i < gInstallPathListCount; ++i) {
    if (pGInstallPathList[i].productID == productID) return &pGInstallPathList[i];
  }
  return nullptr;
}

CachedPath PathOfType(const InstallPathEntry& entry, u32 pathType) {
  switch (pathType) {
    case SUPT_PATH_INSTALL:
    case 32:
      return {entry.pInstallPath, entry.installPathSize};
    case SUPT_PATH_VARDATA:
      return {entry.pVarDataPath, entry.varDataPathSize};
    case SUPT_PATH_LOG:
      return {entry.pLogPath, entry.logPathSize};
    case SUPT_PATH_CONFIGTOOL:
      return {entry.pConfigToolPath, entry.configToolPathSize};
    case SUPT_PATH_INI:
      return {entry.pIniPath, entry.iniPathSize};
    default:
      return {nullptr, 0};
  }
}

s32 Fail(s32 status, u32* pSize) {
  if (pSize != nullptr) *pSize = 0;
  return status;
}

}  // namespace
}  // namespace pyxcfl

// The capacity is checked before pPath is looked at, so a size query with too small a
// capacity (0, say) gives SUPT_STATUS_BUFFER_TOO_SMALL with the size, and one with room gives
// SUPT_STATUS_SUCCESS with the size; either way nothing is written.
extern "C" s32 InstallPathCacheLookup(u32 productID, u32 pathType, astring* pPath, u32* pSize) {
  using namespace pyxcfl;
  if (pPath != nullptr) {
    if (pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
    if (*pSize != 0) pPath[0] = '\0';
  }
  CacheLock lock;
  const InstallPathEntry* entry = FindEntryLocked(productID);
  if (entry == nullptr) return Fail(SUPT_STATUS_NOT_FOUND, pSize);
  CachedPath path = PathOfType(*entry, pathType);
  if (path.text == nullptr || path.size == 0) return Fail(SUPT_STATUS_NOT_FOUND, pSize);
  if (::access(path.text, F_OK) != 0) return Fail(SUPT_STATUS_INVALID_DATA, pSize);
  if (pSize != nullptr && path.size > *pSize) {
    *pSize = path.size;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  if (pPath != nullptr) std::memcpy(pPath, path.text, path.size);
  if (pSize != nullptr) *pSize = path.size;
  return SUPT_STATUS_SUCCESS;
}

extern "C" s32 SUPTMiscGetPathByProductIDandType(u32 productID, u32 pathType, astring* pPath,
                                                 u32* pSize) {
  const u32 capacity = pSize != nullptr ? *pSize : 0;
  s32 status = InstallPathCacheLookup(productID, pathType, pPath, pSize);
  if (status != SUPT_STATUS_NOT_FOUND || !pyxcfl::RebuildInstallPathCache()) return status;
  // The miss reported a size of 0; the second question gets the caller's capacity again.
  if (pSize != nullptr) *pSize = capacity;
  return InstallPathCacheLookup(productID, pathType, pPath, pSize);
}

// What the files of the install-path family share: the product table's look-ups, the cache's
// lock and rebuild, and the cache search behind SUPTMiscGetPathByProductIDandType.
#pragma once

#include "common/mutex_hold.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/paths.h"

namespace pyxcfl {

// Number of rows of pGKnownProductIDS.
constexpr u32 kKnownProductCount = 7;

// Product numbers are u32 in the table; the registry read takes them as s32.
constexpr u32 kSuiteProductID = 0xFFFFFFFFu;

// The table row of productID, or null.
const ProductIDEntry* FindProductByID(u32 productID);

// The registry key word of a path type the registry knows, or null (type 32 included).
const char* PathTypeKeyWord(u32 pathType);

// Holds the cache mutex for a scope. Without an attach there is no mutex and nothing to hold.
class CacheLock : public MutexHold {
 public:
  CacheLock() : MutexHold(pGInstallPathListLock) {}
};

// Frees the records and builds them afresh from the environment and the registry, under the
// cache mutex. Does nothing without an attach: a cache built without its mutex would be
// read and replaced by threads that nothing orders. False when no new cache could be made.
bool RebuildInstallPathCache();

}  // namespace pyxcfl

// The cache search: the path of productID and pathType, sized as SUPTMiscGetPathByProductIDandType
// describes, without a rebuild. Internal to the library.
extern "C" s32 InstallPathCacheLookup(u32 productID, u32 pathType, astring* pPath, u32* pSize);

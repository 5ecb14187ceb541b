// The install-path cache: every known product's five directories, read once from the
// environment and the product registry, and built again when a question finds nothing.
//
// A cache is built off to the side and published only when complete; readers take the cache
// mutex, so none sees a record half built or already freed.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "config/paths/paths_internal.h"
#include "pyxcfl/format.h"
#include "pyxcfl/unicode.h"

// Clients read the exported records, so their layout is part of the interface.
#if defined(__i386__)
static_assert(sizeof(InstallPathEntry) == 44);
static_assert(offsetof(InstallPathEntry, pInstallPath) == 0);
static_assert(offsetof(InstallPathEntry, pIniPath) == 4);
static_assert(offsetof(InstallPathEntry, pVarDataPath) == 8);
static_assert(offsetof(InstallPathEntry, pLogPath) == 12);
static_assert(offsetof(InstallPathEntry, pConfigToolPath) == 16);
static_assert(offsetof(InstallPathEntry, installPathSize) == 20);
static_assert(offsetof(InstallPathEntry, iniPathSize) == 24);
static_assert(offsetof(InstallPathEntry, varDataPathSize) == 28);
static_assert(offsetof(InstallPathEntry, logPathSize) == 32);
static_assert(offsetof(InstallPathEntry, configToolPathSize) == 36);
static_assert(offsetof(InstallPathEntry, productID) == 40);
#endif

extern "C" {

PYXCFL_API InstallPathEntry* pGInstallPathList = nullptr;
PYXCFL_API u32 gInstallPathListCount = 0;
PYXCFL_API void* pGInstallPathListLock = nullptr;

}  // extern "C"

namespace pyxcfl {
namespace {

constexpr u32 kWorkBytes = 256;
constexpr const char kOverrideSuffix[] = "installpath";

void FreeEntry(InstallPathEntry* entry) {
  std::free(entry->pInstallPath);
  std::free(entry->pIniPath);
  std::free(entry->pVarDataPath);
  std::free(entry->pLogPath);
  std::free(entry->pConfigToolPath);
}

void FreeEntries(InstallPathEntry* entries, u32 count) {
  if (entries == nullptr) return;
  for (u32 i = 0; i < count; ++i) FreeEntry(&entries[i]);
  std::free(entries);
}

// ASCII folds only: the variables' names must not depend on the client's locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "<identifier>installpath" in lower case, or all in upper case; a value of 0 or more bytes.
const char* InstallPathOverride(const char* sid, bool upper) {
  char name[64];
  std::size_t len = 0;
  for (const char* part : {sid, kOverrideSuffix}) {
    for (; *part != '\0' && len + 1 < sizeof(name); ++part) {
      name[len++] = upper ? AsciiUpper(*part) : AsciiLower(*part);
    }
  }
  name[len] = '\0';
  return std::getenv(name);
}

const char* NonEmptyInstallPathOverride(const char* sid) {
  const char* value = InstallPathOverride(sid, false);
  if (value == nullptr || value[0] == '\0') value = InstallPathOverride(sid, true);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Stores a heap copy of text (null for none) in *pText and its size in *pSize; false when a
// found text cannot be copied.
bool StoreText(const char* text, astring** pText, u32* pSize) {
  *pText = UTF8Strdupn(text, pSize);
  return text == nullptr || *pText != nullptr;
}

// One directory of the product from the registry, or, when it has none, its install path.
bool StoreRegistryPath(const ProductIDEntry& product, u32 pathType, const astring* installPath,
                       astring** pText, u32* pSize) {
  char work[kWorkBytes];
  u32 size = kWorkBytes;
  s32 status = OSInitProductInstallPath(static_cast<s32>(product.productID), pathType, work, &size);
  return StoreText(status == SUPT_STATUS_SUCCESS ? work : installPath, pText, pSize);
}

bool BuildEntry(const ProductIDEntry& product, InstallPathEntry* entry) {
  const char* installPath = NonEmptyInstallPathOverride(product.pSID);
  char work[kWorkBytes];
  if (installPath == nullptr) {
    u32 size = kWorkBytes;
    if (OSInitProductInstallPath(static_cast<s32>(product.productID), SUPT_PATH_INSTALL, work,
                                 &size) == SUPT_STATUS_SUCCESS) {
      installPath = work;
    }
  }
  if (!StoreText(installPath, &entry->pInstallPath, &entry->installPathSize)) return false;
  const astring* stored = entry->pInstallPath;
  entry->productID = product.productID;
  return StoreRegistryPath(product, SUPT_PATH_INI, stored, &entry->pIniPath, &entry->iniPathSize) &&
         StoreRegistryPath(product, SUPT_PATH_VARDATA, stored, &entry->pVarDataPath,
                           &entry->varDataPathSize) &&
         StoreRegistryPath(product, SUPT_PATH_LOG, stored, &entry->pLogPath, &entry->logPathSize) &&
         StoreRegistryPath(product, SUPT_PATH_CONFIGTOOL, stored, &entry->pConfigToolPath,
                           &entry->configToolPathSize);
}

// Builds and publishes a cache; the caller holds the cache mutex or has the process to itself.
booln CreateCacheLocked() {
  if (pGInstallPathList != nullptr) return FALSE;
  gInstallPathListCount = 0;
  auto* entries =
      static_cast<InstallPathEntry*>(std::calloc(kKnownProductCount, sizeof(InstallPathEntry)));
  if (entries == nullptr) return FALSE;
  u32 built = 0;
  for (const ProductIDEntry& product : pGKnownProductIDS) {
    // calloc'ed records free alike whether or not their build got far.
    if (!BuildEntry(product, &entries[built])) {
      FreeEntries(entries, built + 1);
      return FALSE;
    }
    ++built;
  }
  pGInstallPathList = entries;
  gInstallPathListCount = built;
  return TRUE;
}

void FreeCacheLocked() {
  InstallPathEntry* entries = pGInstallPathList;
  u32 count = gInstallPathListCount;
  pGInstallPathList = nullptr;
  gInstallPathListCount = 0;
  FreeEntries(entries, count);
}

}  // namespace

bool RebuildInstallPathCache() {
  if (pGInstallPathListLock == nullptr) return false;
  CacheLock lock;
  FreeCacheLocked();
  return CreateCacheLocked() == TRUE;
}

}  // namespace pyxcfl

extern "C" booln InstallPathCacheCreate(void) {
  pyxcfl::CacheLock lock;
  return pyxcfl::CreateCacheLocked();
}

// A second attach keeps the mutex it made before: replacing it would leak it and leave
// threads that hold it ordered by nothing.
extern "C" booln InstallPathCacheAttach(void) {
  if (pGInstallPathListLock == nullptr) {
    pGInstallPathListLock = OSMutexCreate(nullptr, 0);
    if (pGInstallPathListLock == nullptr) return FALSE;
  }
  return InstallPathCacheCreate();
}

extern "C" void InstallPathCacheDetach(void) {
  {
    pyxcfl::CacheLock lock;
    pyxcfl::FreeCacheLocked();
  }
  void* mutex = pGInstallPathListLock;
  pGInstallPathListLock = nullptr;
  OSMutexDestroy(mutex);
}

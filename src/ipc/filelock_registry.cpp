// The per-process registry of lock records: a red-black tree keyed by path text, the record
// handed out last, and the unnamed mutex guarding both.
#include <cstring>

#include "common/mutex_hold.h"
#include "ipc/filelock_record.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/rbtree.h"

extern "C" {

PYXCFL_API void* g_pLXFileLockRBTLock = nullptr;
PYXCFL_API RedBlackTreeNode* g_pLXFileLockRBTRootNode = nullptr;
PYXCFL_API void* g_pLXFLICached = nullptr;

}  // extern "C"

namespace pyxcfl {
namespace {

FileLockRecord* CachedRecordOf(const astring* path) {
  auto* cached = static_cast<FileLockRecord*>(g_pLXFLICached);
  return cached != nullptr && std::strcmp(cached->pOrigPath, path) == 0 ? cached : nullptr;
}

// Requires the registry's mutex.
void* FindOrInsert(const astring* path) {
  if (FileLockRecord* cached = CachedRecordOf(path)) return cached;
  void* record = RedBlackTreeDataWalk(g_pLXFileLockRBTRootNode, path, OSFileLockRBTWalk,
                                      RBT_WALK_SEARCH);
  if (record == nullptr) {
    record = OSFileLockInfoCreate(path);
    if (record == nullptr) return nullptr;
    if (RedBlackTreeDataInsert(&g_pLXFileLockRBTRootNode, record, path, OSFileLockRBTWalk) !=
        SUPT_STATUS_SUCCESS) {
      OSFileLockInfoDestroy(record);
      return nullptr;
    }
  }
  g_pLXFLICached = record;
  return record;
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 OSFileLockRBTWalk(const void* pKey, void* pFileLockInfo) {
  const auto* record = static_cast<const pyxcfl::FileLockRecord*>(pFileLockInfo);
  return std::strcmp(static_cast<const char*>(pKey), record->pOrigPath);
}

extern "C" void OSFileLockRBTNotifyDel(const void*, void* pFileLockInfo) {
  OSFileLockInfoDestroy(pFileLockInfo);
}

extern "C" s32 OSFileLockSuptAttach(void) {
  // Handles given out by the registry stay valid until detach, so a second attach keeps it.
  if (g_pLXFileLockRBTLock != nullptr) return SUPT_STATUS_SUCCESS;
  void* lock = OSMutexCreate(nullptr, 0);
  if (lock == nullptr) return SUPT_STATUS_FAILURE;
  g_pLXFileLockRBTLock = lock;
  pyxcfl::MutexHold held(lock);
  RedBlackTreeAttach(&g_pLXFileLockRBTRootNode);
  g_pLXFLICached = nullptr;
  return SUPT_STATUS_SUCCESS;
}

extern "C" void OSFileLockSuptDetach(void) {
  void* lock = g_pLXFileLockRBTLock;
  if (lock == nullptr) return;
  {
    pyxcfl::MutexHold held(lock);
    g_pLXFLICached = nullptr;
    RedBlackTreeDelete(&g_pLXFileLockRBTRootNode, nullptr, OSFileLockRBTNotifyDel);
    RedBlackTreeDetach(&g_pLXFileLockRBTRootNode);
    g_pLXFileLockRBTLock = nullptr;
  }
  OSMutexDestroy(lock);
}

extern "C" void* OSFileLockInfoGet(const astring* pPath) {
  // Detached, the mutex handle is null and cannot be locked.
  if (pPath == nullptr) return nullptr;
  pyxcfl::MutexHold held(g_pLXFileLockRBTLock);
  if (!held.locked()) return nullptr;
  return pyxcfl::FindOrInsert(pPath);
}

extern "C" void* OSFileLockCreate(const astring* pPath) {
  if (pPath == nullptr) return nullptr;
  return OSFileLockInfoGet(pPath);
}

extern "C" void OSFileLockDestroy(void*) {}

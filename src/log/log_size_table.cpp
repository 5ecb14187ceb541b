// The process-wide table of log files' maximum sizes: a red-black tree of records keyed by
// path, guarded by an unnamed mutex, and the limits a maximum must keep to.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/mutex_hold.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/mutex.h"

// Clients read the records, so their layout is part of the interface.
#if defined(__i386__)
static_assert(sizeof(EvtLogMaxSizeNode) == 260);
static_assert(offsetof(EvtLogMaxSizeNode, logFileName) == 0);
static_assert(offsetof(EvtLogMaxSizeNode, maxSize) == 256);
#endif

extern "C" {

PYXCFL_API u32 gSMLogMaxSizeMin = 1048576;
PYXCFL_API u32 gSMLogMaxSizeMax = 4194304;

PYXCFL_API RedBlackTreeNode* pEventFileLogSizeRBTree = nullptr;
PYXCFL_API void* pEventFileLogSizeRBTLock = nullptr;
PYXCFL_API booln bGOSFileLogMaxSizeRBTInit = FALSE;
PYXCFL_API booln bGOSFileLogMaxSizeRBTInitStatus = FALSE;

}  // extern "C"

namespace pyxcfl {
namespace {

// A VMkernel host keeps its logs smaller.
constexpr u32 kVmkernelLogMaxSizeMin = 131072;
constexpr u32 kVmkernelLogMaxSizeMax = 4194304;

constexpr std::size_t kLogFileNameBytes = sizeof(EvtLogMaxSizeNode{}.logFileName);

// Runs a scope under the context the client attached with.
class AttachContext {
 public:
  AttachContext() { OSSetExportContext(&save_, &g_origECI); }
  ~AttachContext() { OSResetExportContext(&save_); }
  AttachContext(const AttachContext&) = delete;
  AttachContext& operator=(const AttachContext&) = delete;

 private:
  OSExportContext save_ = 0;
};

// The tree hands its callbacks untyped pointers; these give them to the typed ones.
s32 FindByPath(const void* pKey, void* pData) {
  return EvtLogMaxSizeNodeFindRBTWalk(static_cast<const astring*>(pKey),
                                      static_cast<EvtLogMaxSizeNode*>(pData));
}

s32 InsertOrUpdate(const void* pKey, void* pData) {
  return EvtLogMaxSizeNodeInsertRBTWalk(static_cast<const EvtLogMaxSizeNode*>(pKey),
                                        static_cast<EvtLogMaxSizeNode*>(pData));
}

void FreeRecord(const void* pContext, void* pData) {
  EventFileLogSizeRBTNodeWalkRemove(pContext, static_cast<EvtLogMaxSizeNode*>(pData));
}

bool IsAttached() { return pEventFileLogSizeRBTLock != nullptr; }

bool IsRecordablePath(const astring* path) {
  return path != nullptr && path[0] != '\0' && strnlen(path, kLogFileNameBytes) < kLogFileNameBytes;
}

EvtLogMaxSizeNode* NewRecord(const astring* path, u32 maxSize) {
  auto* record = static_cast<EvtLogMaxSizeNode*>(std::calloc(1, sizeof(EvtLogMaxSizeNode)));
  if (record == nullptr) return nullptr;
  std::strcpy(record->logFileName, path);
  record->maxSize = maxSize;
  return record;
}

// Requires the table's mutex. The tree refuses an equal key (SUPT_STATUS_CREATE_FAILED) after
// the comparison has copied the new size into the record it holds, which is all an update needs.
s32 InsertLocked(EvtLogMaxSizeNode* record) {
  s32 status = RedBlackTreeDataInsert(&pEventFileLogSizeRBTree, record, record, InsertOrUpdate);
  if (status == SUPT_STATUS_SUCCESS) return SUPT_STATUS_SUCCESS;
  std::free(record);
  return status == SUPT_STATUS_CREATE_FAILED ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

void ApplyPlatformLimits() {
  if (OSTypeGet() != OS_TYPE_VMKERNEL) return;
  gSMLogMaxSizeMin = kVmkernelLogMaxSizeMin;
  gSMLogMaxSizeMax = kVmkernelLogMaxSizeMax;
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 EvtLogMaxSizeNodeFindRBTWalk(const astring* pLogPath, EvtLogMaxSizeNode* pNode) {
  if (pLogPath == nullptr || pNode == nullptr) return 1;
  return std::strcmp(pLogPath, pNode->logFileName);
}

extern "C" s32 EvtLogMaxSizeNodeInsertRBTWalk(const EvtLogMaxSizeNode* pNewNode,
                                              EvtLogMaxSizeNode* pNode) {
  if (pNewNode == nullptr || pNode == nullptr) return 1;
  s32 order = std::strcmp(pNewNode->logFileName, pNode->logFileName);
  if (order == 0) pNode->maxSize = pNewNode->maxSize;
  return order;
}

extern "C" void EventFileLogSizeRBTNodeWalkRemove(const void*, EvtLogMaxSizeNode* pNode) {
  std::free(pNode);
}

extern "C" s32 SetSMLogMaxSize(const astring* pLogPath, u32 maxSize, booln lockTable) {
  using namespace pyxcfl;
  AttachContext context;
  if (maxSize < gSMLogMaxSizeMin || maxSize > gSMLogMaxSizeMax || !IsRecordablePath(pLogPath)) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  if (!IsAttached()) return SUPT_STATUS_NOT_INITIALIZED;
  EvtLogMaxSizeNode* record = NewRecord(pLogPath, maxSize);
  if (record == nullptr) return SUPT_STATUS_NO_MEMORY;
  if (lockTable != TRUE) return InsertLocked(record);
  MutexHold lock(pEventFileLogSizeRBTLock);
  if (!lock.locked()) {
    std::free(record);
    return SUPT_STATUS_FAILURE;
  }
  return InsertLocked(record);
}

extern "C" s32 GetSMLogMaxSize(const astring* pLogPath, u32* pMaxSize) {
  using namespace pyxcfl;
  if (pLogPath == nullptr || pLogPath[0] == '\0' || pMaxSize == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  // A writer that goes on after a failure must not work with an unset maximum.
  *pMaxSize = gSMLogMaxSizeMin;
  if (!IsAttached()) return SUPT_STATUS_NOT_INITIALIZED;
  MutexHold lock(pEventFileLogSizeRBTLock);
  if (!lock.locked()) return SUPT_STATUS_FAILURE;
  const auto* record = static_cast<const EvtLogMaxSizeNode*>(
      RedBlackTreeDataWalk(pEventFileLogSizeRBTree, pLogPath, FindByPath, RBT_WALK_SEARCH));
  if (record != nullptr) {
    *pMaxSize = record->maxSize;
    return SUPT_STATUS_SUCCESS;
  }
  // Recorded so that a later SetSMLogMaxSize of the path updates this record; a path too long
  // to record still gets the default.
  SetSMLogMaxSize(pLogPath, gSMLogMaxSizeMin, FALSE);
  return SUPT_STATUS_SUCCESS;
}

extern "C" booln OSFileLogMaxSizeRBTAttach(void) {
  using namespace pyxcfl;
  if (bGOSFileLogMaxSizeRBTInit == TRUE) return bGOSFileLogMaxSizeRBTInitStatus;
  bGOSFileLogMaxSizeRBTInit = TRUE;
  // From this attach alone: after a detach an earlier success must not hide a failure.
  bGOSFileLogMaxSizeRBTInitStatus = FALSE;
  void* mutex = OSMutexCreate(nullptr, 0);
  if (mutex == nullptr) return FALSE;
  pEventFileLogSizeRBTLock = mutex;
  {
    MutexHold lock(mutex);
    RedBlackTreeAttach(&pEventFileLogSizeRBTree);
    ApplyPlatformLimits();
  }
  bGOSFileLogMaxSizeRBTInitStatus = TRUE;
  return TRUE;
}

extern "C" void OSFileLogMaxSizeRBTDetach(void) {
  using namespace pyxcfl;
  if (bGOSFileLogMaxSizeRBTInit != TRUE) return;
  bGOSFileLogMaxSizeRBTInit = FALSE;
  void* mutex = pEventFileLogSizeRBTLock;
  if (mutex == nullptr) return;
  {
    MutexHold lock(mutex);
    RedBlackTreeDelete(&pEventFileLogSizeRBTree, nullptr, FreeRecord);
    RedBlackTreeDetach(&pEventFileLogSizeRBTree);
    pEventFileLogSizeRBTLock = nullptr;
  }
  OSMutexDestroy(mutex);
}

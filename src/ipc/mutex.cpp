// Mutex handles: a process-local mutex, and for a named mutex a record lock on its lock file.
#include <cstdlib>

#include "ipc/mutex_record.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/mutex.h"

namespace pyxcfl {
namespace {

MutexRecord* AllocMutexRecord(const astring* name) {
  auto* mutex = reinterpret_cast<MutexRecord*>(
      OSSyncInfoAlloc(name, sizeof(MutexRecord), OS_OBJ_MUTEX));
  if (mutex == nullptr) return nullptr;
  mutex->pLocalMutex = nullptr;
  mutex->lockType = kMutexReadLock;
  mutex->fdForkGeneration = 0;
  // fd and pUnnamedLocalMutex share storage, so only the one the name selects is set. A named
  // record needs -1 here because opening the lock file first closes any fd that is not negative.
  if (name != nullptr) {
    mutex->fd = -1;
  } else {
    mutex->pUnnamedLocalMutex = nullptr;
  }
  return mutex;
}

void* MakeUnnamed() {
  MutexRecord* mutex = AllocMutexRecord(nullptr);
  if (mutex == nullptr) return nullptr;
  mutex->pUnnamedLocalMutex = CreateLocalMutex();
  if (mutex->pUnnamedLocalMutex == nullptr) {
    std::free(mutex);
    return nullptr;
  }
  return mutex;
}

// Creating and opening differ only in whether the lock file may be made.
void* MakeNamed(const astring* name, bool create, u32 rights) {
  MutexRecord* mutex = AllocMutexRecord(name);
  if (mutex == nullptr) return nullptr;
  mutex->pLocalMutex = CreateLocalMutex();
  // Either failure falls through to one cleanup. A failed open leaves fd at -1, so no descriptor
  // needs closing there.
  if (mutex->pLocalMutex != nullptr &&
      OSMutexFileOpen(mutex, create ? TRUE : FALSE, rights) == SUPT_STATUS_SUCCESS) {
    return mutex;
  }
  DestroyLocalMutex(mutex->pLocalMutex);
  std::free(mutex);
  return nullptr;
}

// The name decides which field is valid: in a named record the union holds a descriptor, not a
// pointer.
void* LocalMutexOf(const MutexRecord* mutex) {
  return mutex->pName != nullptr ? mutex->pLocalMutex : mutex->pUnnamedLocalMutex;
}

// Local mutex first, record lock second: the order every lock of the library keeps.
s32 LockNamed(MutexRecord* mutex, u32 timeout) {
  // The record lock belongs to the open file the threads share and would not keep them apart, so
  // the local mutex does. Each step gets the full timeout: with 8, up to three tries here and then
  // up to three on the file.
  s32 status = WaitForLocalMutex(mutex->pLocalMutex, timeout);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = OSMutexFileLock(mutex, timeout);
  // Without this release a timeout on the file would leave the other threads of the process locked
  // out.
  if (status != SUPT_STATUS_SUCCESS) ReleaseLocalMutex(mutex->pLocalMutex);
  return status;
}

}  // namespace
}  // namespace pyxcfl

// The rights matter only for a lock file made here; an unnamed mutex ignores them.
extern "C" void* OSMutexCreate(const astring* pName, u32 rights) {
  if (pName == nullptr) return pyxcfl::MakeUnnamed();
  return pyxcfl::MakeNamed(pName, true, rights);
}

// An unnamed mutex cannot be found again, so null is refused. The lock file must already exist,
// which leaves the rights of 0 unused.
extern "C" void* OSMutexOpen(const astring* pName) {
  if (pName == nullptr) return nullptr;
  return pyxcfl::MakeNamed(pName, false, 0);
}

extern "C" s32 OSMutexLock(void* pMutex, u32 timeout) {
  using namespace pyxcfl;
  if (pMutex == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  MutexRecord* mutex = AsMutex(pMutex);
  if (mutex == nullptr) return SUPT_STATUS_INVALID_DATA;
  if (mutex->pName != nullptr) return LockNamed(mutex, timeout);
  return WaitForLocalMutex(mutex->pUnnamedLocalMutex, timeout);
}

extern "C" s32 OSMutexUnLock(void* pMutex) {
  using namespace pyxcfl;
  if (pMutex == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  MutexRecord* mutex = AsMutex(pMutex);
  if (mutex == nullptr) return SUPT_STATUS_INVALID_DATA;
  // The record lock goes first, while the local mutex still keeps other threads out. In the other
  // order a second thread could lock through the same descriptor and then lose its lock to this
  // unlock.
  if (mutex->pName != nullptr) OSMutexFileUnLock(mutex);
  ReleaseLocalMutex(LocalMutexOf(mutex));
  return SUPT_STATUS_SUCCESS;
}

extern "C" void OSMutexDestroy(void* pMutex) {
  using namespace pyxcfl;
  MutexRecord* mutex = AsMutex(pMutex);
  if (mutex == nullptr) return;
  // Closing leaves pName in place, so LocalMutexOf still picks the right field before the record
  // is freed.
  if (mutex->pName != nullptr) OSMutexFileClose(mutex);
  DestroyLocalMutex(LocalMutexOf(mutex));
  std::free(mutex);
}

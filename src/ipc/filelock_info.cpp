// Lock records: made once per path text, with the lock file in the IPC directory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "common/heap.h"
#include "common/unique_fd.h"
#include "ipc/filelock_record.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/mutex.h"

namespace pyxcfl {
namespace {

// A record may still be held at detach, or have been inherited held across fork, and a locked
// mutex must not be destroyed: taken here if it is free, it is given back either way first.
void GiveBackAndDestroy(void* mutex) {
  (void)OSMutexLock(mutex, 0);
  OSMutexUnLock(mutex);
  OSMutexDestroy(mutex);
}

void FreeRecord(FileLockRecord* record) {
  if (record->fd >= 0) ::close(record->fd);
  GiveBackAndDestroy(record->pLocalMutex);
  std::free(record->pOrigPath);
  std::free(record);
}

// False when the lock file is missing and cannot be made; its permissions then stay as they
// are, and an acquire tries to make it once more.
bool EnsureLockFile(const char* lockFile) {
  if (::access(lockFile, F_OK) == 0) return true;
  UniqueFd fd(::open(lockFile, O_RDONLY | O_CREAT | O_CLOEXEC, kLockFileCreateMode));
  return fd.valid();
}

}  // namespace
}  // namespace pyxcfl

extern "C" void* OSFileLockInfoCreate(const astring* pPath) {
  using namespace pyxcfl;
  if (pPath == nullptr) return nullptr;
  auto* record = reinterpret_cast<FileLockRecord*>(
      OSSyncInfoAlloc(pPath, sizeof(FileLockRecord), OS_OBJ_FILELOCK));
  if (record == nullptr) return nullptr;
  record->lockMode = 0;
  record->fd = -1;
  record->fdForkGeneration = 0;
  record->pOrigPath = HeapCopy(pPath);
  record->pLocalMutex = record->pOrigPath != nullptr ? OSMutexCreate(nullptr, 0) : nullptr;
  if (record->pLocalMutex == nullptr) {
    FreeRecord(record);
    return nullptr;
  }
  if (EnsureLockFile(record->pName)) OSFileLockCheckFilePerm(record);
  return record;
}

extern "C" void OSFileLockInfoDestroy(void* pFileLockInfo) {
  pyxcfl::FileLockRecord* record = pyxcfl::AsFileLock(pFileLockInfo);
  if (record != nullptr) pyxcfl::FreeRecord(record);
}

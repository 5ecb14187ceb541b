// Lock records: made once per path text, with the lock file in the IPC directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/heap.h"
#include "common/no_follow.h"
#include "common/unique_fd.h"
#include "ipc/filelock_internal.h"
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

// The lock file, made when missing, and given the guarded file's bits through the descriptor
// of that open, so that nothing planted under its name gets them. A lock file that cannot be
// made or opened keeps its bits, and an acquire tries to make it once more.
void PrepareLockFile(FileLockRecord* record) {
  bool made = false;
  UniqueFd fd(MakeOrOpenNoFollow(record->pName, O_RDONLY, kLockFileCreateMode, &made));
  // A lock file that its owner may only write (the guarded file's bits) opens that way.
  if (!fd.valid() && errno == EACCES) fd.reset(OpenNoFollow(record->pName, O_WRONLY));
  if (fd.valid()) AlignOpenLockFileBits(fd.get(), GuardedFileBits(record));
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
  PrepareLockFile(record);
  return record;
}

extern "C" void OSFileLockInfoDestroy(void* pFileLockInfo) {
  pyxcfl::FileLockRecord* record = pyxcfl::AsFileLock(pFileLockInfo);
  if (record != nullptr) pyxcfl::FreeRecord(record);
}

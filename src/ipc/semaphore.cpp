// Counting semaphores, named or unnamed, each on a System V set of one semaphore.
#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>
#include <cstdlib>

#include "common/heap.h"
#include "ipc/semaphore_record.h"
#include "ipc/semaphore_set.h"
#include "pyxcfl/ipc.h"

namespace pyxcfl {
namespace {

using SemaphorePtr = MallocPtr<SemaphoreRecord>;

SemaphorePtr NewRecord(const astring* name) {
  return SemaphorePtr(reinterpret_cast<SemaphoreRecord*>(
      OSSyncInfoAlloc(name, sizeof(SemaphoreRecord), OS_OBJ_SEMAPHORE)));
}

// The System V key of a record: the registry's for a named one, the private key otherwise.
bool KeyOf(const SemaphoreRecord& record, u32* key) {
  if (record.pName == nullptr) {
    *key = kPrivateSemaphoreKey;
    return true;
  }
  *key = GetUniqueKeyFromStr(record.pName);
  return *key != 0;
}

s32 CheckHandle(void* handle) {
  if (handle == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return AsSemaphore(handle) != nullptr ? SUPT_STATUS_SUCCESS : SUPT_STATUS_INVALID_DATA;
}

// semop takes a short: counts are kept to what it can carry.
bool IsCountChange(s32 count) {
  return count >= -OS_SEMAPHORE_MAX_COUNT && count <= OS_SEMAPHORE_MAX_COUNT;
}

// The kernel refuses a count past 32767 (its SEMVMX) with ERANGE, in the same operation.
s32 AddToCount(s32 semID, s32 releaseCount) {
  struct sembuf op = {0, static_cast<short>(releaseCount), IPC_NOWAIT};
  while (::semop(semID, &op, 1) != 0) {
    if (errno == ERANGE) return SUPT_STATUS_BUFFER_TOO_SMALL;
    if (errno != EINTR) return SUPT_STATUS_FAILURE;
  }
  return SUPT_STATUS_SUCCESS;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

void* OSSemaphoreCreate(const astring* pName, s32 initialCount, u32 rights) {
  using namespace pyxcfl;
  if (initialCount < 0 || initialCount > OS_SEMAPHORE_MAX_COUNT) return nullptr;
  SemaphorePtr record = NewRecord(pName);
  u32 key = 0;
  if (!record || !KeyOf(*record, &key)) return nullptr;
  record->semID = CreateSemaphore(key, 1, initialCount, rights);
  if (record->semID == 0) return nullptr;
  // Also when the set existed already: whoever destroys a handle made here removes it.
  record->isCreator = TRUE;
  return record.release();
}

void* OSSemaphoreOpen(const astring* pName) {
  using namespace pyxcfl;
  if (pName == nullptr) return nullptr;
  SemaphorePtr record = NewRecord(pName);
  u32 key = 0;
  if (!record || !KeyOf(*record, &key)) return nullptr;
  record->semID = OpenSemaphore(key);
  if (record->semID == 0) return nullptr;
  record->isCreator = FALSE;
  return record.release();
}

s32 OSSemaphoreAcquireWait(void* pSemaphore, u32 timeout) {
  using namespace pyxcfl;
  s32 status = CheckHandle(pSemaphore);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return WaitForSemaphore(AsSemaphore(pSemaphore)->semID, timeout, FALSE);
}

s32 OSSemaphoreRelease(void* pSemaphore, s32 releaseCount, u32* pPreviousCount) {
  using namespace pyxcfl;
  if (pSemaphore == nullptr || !IsCountChange(releaseCount)) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  s32 status = CheckHandle(pSemaphore);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const s32 semID = AsSemaphore(pSemaphore)->semID;
  // Without a previous count to report, the kernel's own check of the limit stands in for
  // reading the count first: one operation instead of two, and no window between them.
  if (pPreviousCount == nullptr && releaseCount != 0) return AddToCount(semID, releaseCount);
  const int count = ::semctl(semID, 0, GETVAL);
  if (count < 0) return SUPT_STATUS_FAILURE;
  if (pPreviousCount != nullptr) *pPreviousCount = static_cast<u32>(count);
  if (count + releaseCount > OS_SEMAPHORE_MAX_COUNT) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (releaseCount == 0) return SUPT_STATUS_SUCCESS;
  return AddToCount(semID, releaseCount);
}

void OSSemaphoreDestroy(void* pSemaphore) {
  using namespace pyxcfl;
  SemaphoreRecord* record = AsSemaphore(pSemaphore);
  if (record == nullptr) return;
  if (record->isCreator == TRUE) DestroySemaphore(record->semID);
  std::free(record);
}

}  // extern "C"

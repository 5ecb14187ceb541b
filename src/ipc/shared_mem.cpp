// Shared-memory handles: a System V segment under the object's key, held through its owner
// semaphore.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdlib>

#include "common/heap.h"
#include "ipc/semaphore_set.h"
#include "ipc/shared_mem_owner.h"
#include "ipc/shared_mem_record.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/sharedmem.h"

namespace pyxcfl {
namespace {

using SharedMemPtr = MallocPtr<SharedMemRecord>;

constexpr int kOpenMode = 0600;

SharedMemPtr NewRecord(const astring* name) {
  SharedMemPtr record(reinterpret_cast<SharedMemRecord*>(
      OSSyncInfoAlloc(name, sizeof(SharedMemRecord), OS_OBJ_SHAREDMEM)));
  if (record) record->shmID = -1;
  return record;
}

void RemoveSegment(s32 shmID) { ::shmctl(shmID, IPC_RMID, nullptr); }

// The segment of a creator that has ended. A segment smaller than the size asked for would let
// the new holder write past its end.
s32 TakeOverSegment(u32 key, u32 size) {
  const s32 shmID = ::shmget(static_cast<key_t>(key), 0, kOpenMode);
  if (shmID < 0) return -1;
  struct shmid_ds status;
  if (::shmctl(shmID, IPC_STAT, &status) != 0 || status.shm_segsz < size) return -1;
  return shmID;
}

// A new segment, or the segment of a creator that has ended when the owner semaphore was there
// before the claim; a segment that exists without one was not left by a holder of the name.
bool GetSegment(SharedMemRecord* record, u32 key, u32 size, u32 rights, bool ownerMade) {
  const int mode = static_cast<int>(OSAccessRightsToFileMode(rights));
  record->shmID = ::shmget(static_cast<key_t>(key), size, mode | IPC_CREAT | IPC_EXCL);
  if (record->shmID >= 0) {
    record->isCreator = TRUE;
    return true;
  }
  if (errno != EEXIST || ownerMade) return false;
  record->shmID = TakeOverSegment(key, size);
  record->isCreator = FALSE;
  return record->shmID >= 0;
}

bool Attach(SharedMemRecord* record) {
  void* address = ::shmat(record->shmID, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) return false;
  record->pAddress = address;
  return true;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

void* OSSharedMemCreate(const astring* pName, u32 size, u32 rights) {
  using namespace pyxcfl;
  if (pName == nullptr) return nullptr;
  SharedMemPtr record = NewRecord(pName);
  if (!record) return nullptr;
  const u32 key = GetUniqueKeyFromStr(record->pName);
  if (key == 0) return nullptr;
  OwnerClaim owner(key);
  if (!owner.claimed()) return nullptr;
  if (!GetSegment(record.get(), key, size, rights, owner.made())) return nullptr;
  if (!Attach(record.get())) {
    if (record->isCreator == TRUE) RemoveSegment(record->shmID);
    return nullptr;
  }
  record->semID = owner.Keep();
  return record.release();
}

void* OSSharedMemOpen(const astring* pName) {
  using namespace pyxcfl;
  if (pName == nullptr) return nullptr;
  SharedMemPtr record = NewRecord(pName);
  if (!record) return nullptr;
  const u32 key = GetUniqueKeyFromStr(record->pName);
  if (key == 0) return nullptr;
  // Only a look: taking the unit to test it would leave the object held by nobody's process if
  // this one ended before giving it back.
  const s32 owner = OpenSemaphore(key);
  if (owner != 0 && !OwnerHeld(owner)) return nullptr;
  record->shmID = ::shmget(static_cast<key_t>(key), 0, kOpenMode);
  if (record->shmID < 0 || !Attach(record.get())) return nullptr;
  record->isCreator = FALSE;
  return record.release();
}

void* OSSharedMemGetAddressPtr(void* pSharedMem) {
  using namespace pyxcfl;
  SharedMemRecord* record = AsSharedMem(pSharedMem);
  return record != nullptr ? record->pAddress : nullptr;
}

void OSSharedMemFree(void* pSharedMem) {
  using namespace pyxcfl;
  SharedMemRecord* record = AsSharedMem(pSharedMem);
  if (record == nullptr) return;
  if (record->pAddress != nullptr) ::shmdt(record->pAddress);
  record->pAddress = nullptr;
  if (record->isCreator == TRUE) {
    RemoveSegment(record->shmID);
    RemoveOwner(record->semID);
  } else if (record->semID != 0) {
    // A handle that took a segment over leaves it for the next create, as its process's end
    // would; holding on would refuse every create of the name, this process's too.
    GiveBackOwner(record->semID);
  }
  std::free(record);
}

}  // extern "C"

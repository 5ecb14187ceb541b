// The handle record of a shared-memory object (kind OS_OBJ_SHAREDMEM).
#pragma once

#include <cstddef>

#include "pyxcfl/ipc.h"

namespace pyxcfl {

struct SharedMemRecord {
  u32 objType;
  astring* pName;  // the object name, inside this block
  void* pAddress;  // where the segment is attached in this process
  s32 semID;       // the owner semaphore while this handle holds it, else 0
  s32 shmID;       // the segment, -1 when none
  booln isCreator;
};

static_assert(offsetof(SharedMemRecord, objType) == offsetof(OSSyncInfo, objType));
static_assert(offsetof(SharedMemRecord, pName) == offsetof(OSSyncInfo, pName));
#if defined(__i386__)
static_assert(offsetof(SharedMemRecord, pAddress) == 8);
static_assert(offsetof(SharedMemRecord, semID) == 12);
static_assert(offsetof(SharedMemRecord, shmID) == 16);
static_assert(offsetof(SharedMemRecord, isCreator) == 20);
static_assert(sizeof(SharedMemRecord) == 24);
#endif

// The record behind a handle when it is a shared-memory handle, else null.
inline SharedMemRecord* AsSharedMem(void* handle) {
  auto* record = static_cast<SharedMemRecord*>(handle);
  return record != nullptr && record->objType == OS_OBJ_SHAREDMEM ? record : nullptr;
}

}  // namespace pyxcfl

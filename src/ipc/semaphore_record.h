// The handle record of a counting semaphore (kind OS_OBJ_SEMAPHORE).
#pragma once

#include <cstddef>

#include "pyxcfl/ipc.h"

namespace pyxcfl {

struct SemaphoreRecord {
  u32 objType;
  astring* pName;  // the object name, inside this block; null for an unnamed semaphore
  s32 semID;       // never 0
  booln isCreator;
};

static_assert(offsetof(SemaphoreRecord, objType) == offsetof(OSSyncInfo, objType));
static_assert(offsetof(SemaphoreRecord, pName) == offsetof(OSSyncInfo, pName));
#if defined(__i386__)
static_assert(offsetof(SemaphoreRecord, semID) == 8);
static_assert(offsetof(SemaphoreRecord, isCreator) == 12);
static_assert(sizeof(SemaphoreRecord) == 16);
#endif

// The record behind a handle when it is a semaphore handle, else null.
inline SemaphoreRecord* AsSemaphore(void* handle) {
  auto* record = static_cast<SemaphoreRecord*>(handle);
  return record != nullptr && record->objType == OS_OBJ_SEMAPHORE ? record : nullptr;
}

}  // namespace pyxcfl

// The handle record of an event (kind OS_OBJ_EVENT).
#pragma once

#include <cstddef>

#include "pyxcfl/ipc.h"

namespace pyxcfl {

struct EventRecord {
  u32 objType;
  astring* pName;  // the object name, inside this block; null for an unnamed event
  s32 semID;       // the set; semaphore 0 is the state; never 0
  booln isCreator;
  booln isManualReset;
};

static_assert(offsetof(EventRecord, objType) == offsetof(OSSyncInfo, objType));
static_assert(offsetof(EventRecord, pName) == offsetof(OSSyncInfo, pName));
#if defined(__i386__)
static_assert(offsetof(EventRecord, semID) == 8);
static_assert(offsetof(EventRecord, isCreator) == 12);
static_assert(offsetof(EventRecord, isManualReset) == 14);
static_assert(sizeof(EventRecord) == 16);
#endif

// Set sizes of a named event's semaphore set: the size records the event's type.
constexpr s32 kManualResetSetSize = 2;
constexpr s32 kAutoResetSetSize = 1;

// The record behind a handle when it is an event handle, else null.
inline EventRecord* AsEvent(void* handle) {
  auto* record = static_cast<EventRecord*>(handle);
  return record != nullptr && record->objType == OS_OBJ_EVENT ? record : nullptr;
}

// SUPT_STATUS_SUCCESS for an event handle, else the status a handle function gives.
inline s32 CheckEventHandle(void* handle) {
  if (handle == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return AsEvent(handle) != nullptr ? SUPT_STATUS_SUCCESS : SUPT_STATUS_INVALID_DATA;
}

}  // namespace pyxcfl

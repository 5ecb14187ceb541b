// Event handles: making, finding and freeing the semaphore set behind an event.
#include "pyxcfl/event.h"

#include <cstdlib>

#include "common/heap.h"
#include "ipc/event_record.h"
#include "ipc/semaphore_set.h"
#include "pyxcfl/ipc.h"

namespace pyxcfl {
namespace {

using EventPtr = MallocPtr<EventRecord>;

// The name lives inside the record's block, so this one pointer frees both when a caller returns
// early; release() hands the block to the client.
EventPtr NewRecord(const astring* name) {
  return EventPtr(
      reinterpret_cast<EventRecord*>(OSSyncInfoAlloc(name, sizeof(EventRecord), OS_OBJ_EVENT)));
}

// The set's size is the type every process agrees on: a handle made on a set that existed
// already must reset it the way its other users do.
bool LearnType(EventRecord* record) {
  const u32 size = GetSemaphoreSetSize(record->semID);
  // Size 0 counts as a failed query, so no handle goes out with its type unknown.
  if (size == 0) return false;
  record->isManualReset = size == static_cast<u32>(kManualResetSetSize) ? TRUE : FALSE;
  return true;
}

void* MakeNamed(const astring* name, bool manualReset, s32 initialValue, u32 rights) {
  EventPtr record = NewRecord(name);
  if (!record) return nullptr;
  const u32 key = GetUniqueKeyFromStr(record->pName);
  if (key == 0) return nullptr;
  const s32 setSize = manualReset ? kManualResetSetSize : kAutoResetSetSize;
  record->semID = CreateSemaphore(key, setSize, initialValue, rights);
  if (record->semID == 0) return nullptr;
  record->isCreator = TRUE;
  // The set's size overrides manualReset: asking for auto-reset (size 1) but getting an existing
  // set of 2 yields a manual-reset handle.
  if (!LearnType(record.get())) return nullptr;
  return record.release();
}

void* MakeUnnamed(bool manualReset, s32 initialValue, u32 rights) {
  EventPtr record = NewRecord(nullptr);
  if (!record) return nullptr;
  // The size is 1 even for manual reset: no other handle finds this set by name, so the type is
  // kept in the record alone.
  record->semID = CreateSemaphore(kPrivateSemaphoreKey, kAutoResetSetSize, initialValue, rights);
  if (record->semID == 0) return nullptr;
  record->isCreator = TRUE;
  record->isManualReset = manualReset ? TRUE : FALSE;
  return record.release();
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

void* OSEventCreate(const astring* pName, booln manualReset, booln initialState, u32 rights) {
  // Only the exact value TRUE counts here and for manualReset; another nonzero value means
  // unsignalled or auto-reset.
  const s32 initialValue = initialState == TRUE ? 1 : 0;
  if (pName == nullptr) return pyxcfl::MakeUnnamed(manualReset == TRUE, initialValue, rights);
  return pyxcfl::MakeNamed(pName, manualReset == TRUE, initialValue, rights);
}

void* OSEventOpen(const astring* pName) {
  using namespace pyxcfl;
  if (pName == nullptr) return nullptr;
  EventPtr record = NewRecord(pName);
  if (!record) return nullptr;
  // Hashing the record's name, as MakeNamed does, leads the same name to the same set.
  const u32 key = GetUniqueKeyFromStr(record->pName);
  if (key == 0) return nullptr;
  record->semID = OpenSemaphore(key);
  if (record->semID == 0) return nullptr;
  record->isCreator = FALSE;
  if (!LearnType(record.get())) return nullptr;
  return record.release();
}

void OSEventDestroy(void* pEvent) {
  using namespace pyxcfl;
  EventRecord* record = AsEvent(pEvent);
  if (record == nullptr) return;
  // An opened handle leaves the set to its other users. The semaphore goes first, since its ID is
  // read from the record.
  if (record->isCreator == TRUE) DestroySemaphore(record->semID);
  std::free(record);
}

}  // extern "C"

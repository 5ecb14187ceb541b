// Reader/writer lock records: made and freed, with no operation of their own.
#include "pyxcfl/rwlock.h"

#include <cstdlib>

#include "pyxcfl/ipc.h"

extern "C" {

OSSyncInfo* OSRWLCreate(const astring* pName, u32 recordSize) {
  return OSSyncInfoAlloc(pName, recordSize, OS_OBJ_RWLOCK);
}

void OSRWLDestroy(void* pRWLock) {
  auto* record = static_cast<OSSyncInfo*>(pRWLock);
  if (record != nullptr && record->objType == OS_OBJ_RWLOCK) std::free(record);
}

}  // extern "C"

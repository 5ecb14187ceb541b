// Entry points of the formatted output engine: the attach pair that makes its process-wide
// lock, and the locked calls.
#include <cstdarg>

#include "pyxcfl/format.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/mutex.h"

extern "C" {

void* pGOSvsnprfLock = nullptr;
booln bGOSvsnprfInit = FALSE;
booln bGOSvsnprfInitStatus = FALSE;

booln OSvsnprfAttach(void) {
  if (bGOSvsnprfInit != TRUE) {
    bGOSvsnprfInit = TRUE;
    pGOSvsnprfLock = OSMutexCreate(nullptr, 0);
    // Set from this attach alone: after a detach an earlier success must not hide a failure.
    bGOSvsnprfInitStatus = pGOSvsnprfLock != nullptr ? TRUE : FALSE;
  }
  return bGOSvsnprfInitStatus;
}

void OSvsnprfDetach(void) {
  if (bGOSvsnprfInit != TRUE) return;
  bGOSvsnprfInit = FALSE;
  bGOSvsnprfInitStatus = FALSE;
  void* lock = pGOSvsnprfLock;
  if (lock != nullptr) {
    pGOSvsnprfLock = nullptr;
    OSMutexDestroy(lock);
  }
}

s32 OSvsnprintf(astring* pBuf, u32 bufSize, u32* pTruncated, const astring* pFormat,
                va_list args) {
  // Without an attach there is no lock and the engine runs unserialised. A lock that could
  // not be taken is not released.
  void* lock = pGOSvsnprfLock;
  bool locked = lock != nullptr && OSMutexLock(lock, OS_WAIT_FOREVER) == SUPT_STATUS_SUCCESS;
  OSExportContext save = 0;
  OSSetExportContext(&save, &g_origECI);
  s32 stored = __vsnprintf(pBuf, bufSize, pTruncated, pFormat, args);
  OSResetExportContext(&save);
  if (locked) OSMutexUnLock(lock);
  return stored;
}

s32 OSsnprintf(astring* pBuf, u32 bufSize, const astring* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  s32 stored = OSvsnprintf(pBuf, bufSize, nullptr, pFormat, args);
  va_end(args);
  return stored;
}

}  // extern "C"

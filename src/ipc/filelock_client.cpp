// The client-level file-lock functions, over the OS layer.
#include "pyxcfl/filelock.h"

extern "C" void* SUPTMiscFileLockCreate(const astring* pPath) {
  if (pPath == nullptr) return nullptr;
  return OSFileLockCreate(pPath);
}

extern "C" s32 SUPTMiscFileLock(void* pFileLock, u32 mode, booln wait) {
  if (pFileLock == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return OSFileLockAcquire(pFileLock, mode, wait == TRUE ? OS_WAIT_FOREVER : 0);
}

extern "C" void SUPTMiscFileUnLock(void* pFileLock) {
  if (pFileLock != nullptr) OSFileLockRelease(pFileLock);
}

// Records belong to the registry and live until detach.
extern "C" void SUPTMiscFileLockDestroy(void*) {}

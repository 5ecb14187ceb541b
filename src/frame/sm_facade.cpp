// The SM names of the OS services: plain forwards, and for the forms without explicit access
// rights the rights a name implies.
#include "pyxcfl/event.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/sharedmem.h"
#include "pyxcfl/smfacade.h"

namespace pyxcfl {
namespace {

constexpr u32 kNamedRights = 0xFFFFFFFFu;  // mode 0664
constexpr u32 kUnnamedRights = 0;          // mode 0600

// Named objects are shared with the suite's other programs; unnamed ones stay the owner's.
u32 DefaultRights(const astring* pName) {
  // Only the pointer is tested: null gives 0, while an empty string still counts as a name and
  // gives 0xFFFFFFFF.
  return pName != nullptr ? kNamedRights : kUnnamedRights;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

// The value is gOSType, the same one OSShutdown tests to choose between the shutdown command and
// the wrapper library.
u32 SMOSTypeGet(void) { return OSTypeGet(); }
u64 SMRefTicksGet(void) { return OSRefTicksGet(); }

s32 SMAppendToOSSysLog(u16 eventType, u16 category, u32 eventNumber, const astring* pIdent,
                       const astring* pMessage, u32 reserved1, u32 reserved2) {
  return OSAppendToSysLog(eventType, category, eventNumber, pIdent, pMessage, reserved1,
                          reserved2);
}

// OSShutdown ignores the first argument. Only a reboot equal to TRUE asks for a restart; any other
// value, even a nonzero one, asks for power-off.
booln SMOSShutdown(booln unused, booln reboot) { return OSShutdown(unused, reboot); }
// Succeeds without changing anything, as does the disabling call, so the two need no pairing.
s32 SMLongFileNamesEnable(void) { return OSLongFileNamesEnable(); }
s32 SMLongFileNamesDisable(void) { return OSLongFileNamesDisable(); }

// The caller's rights go through unchanged: 0 together with a name stays 0 and is not raised to
// the default for named objects.
void* SMEventCreate_s(const astring* pName, booln manualReset, booln initialState, u32 rights) {
  return OSEventCreate(pName, manualReset, initialState, rights);
}

void* SMEventCreate(const astring* pName, booln manualReset, booln initialState) {
  // With a null name this equals SMEventCreate_s with rights 0; with any other name, rights
  // 0xFFFFFFFF.
  return OSEventCreate(pName, manualReset, initialState, pyxcfl::DefaultRights(pName));
}

// Opening takes no rights argument, so DefaultRights plays a part in creation only.
void* SMEventOpen(const astring* pName) { return OSEventOpen(pName); }
s32 SMEventWait(void* pEvent, u32 timeout) { return OSEventWait(pEvent, timeout); }
s32 SMEventSet(void* pEvent) { return OSEventSet(pEvent); }
s32 SMEventReset(void* pEvent) { return OSEventReset(pEvent); }
s32 SMEventPulse(void* pEvent) { return OSEventPulse(pEvent); }
void SMEventDestroy(void* pEvent) { OSEventDestroy(pEvent); }

void* SMSharedMemCreate_s(const astring* pName, u32 size, u32 rights) {
  return OSSharedMemCreate(pName, size, rights);
}

void* SMSharedMemCreate(const astring* pName, u32 size) {
  return OSSharedMemCreate(pName, size, pyxcfl::DefaultRights(pName));
}

void* SMSharedMemOpen(const astring* pName) { return OSSharedMemOpen(pName); }
void* SMSharedMemGetAddressPtr(void* pSharedMem) { return OSSharedMemGetAddressPtr(pSharedMem); }
void SMSharedMemFree(void* pSharedMem) { OSSharedMemFree(pSharedMem); }

void* SMSemaphoreCreate_s(const astring* pName, s32 initialCount, u32 rights) {
  return OSSemaphoreCreate(pName, initialCount, rights);
}

void* SMSemaphoreCreate(const astring* pName, s32 initialCount) {
  return OSSemaphoreCreate(pName, initialCount, pyxcfl::DefaultRights(pName));
}

void* SMSemaphoreOpen(const astring* pName) { return OSSemaphoreOpen(pName); }

s32 SMSemaphoreAcquireWait(void* pSemaphore, u32 timeout) {
  return OSSemaphoreAcquireWait(pSemaphore, timeout);
}

s32 SMSemaphoreRelease(void* pSemaphore, s32 releaseCount, u32* pPreviousCount) {
  return OSSemaphoreRelease(pSemaphore, releaseCount, pPreviousCount);
}

void SMSemaphoreDestroy(void* pSemaphore) { OSSemaphoreDestroy(pSemaphore); }

void* SMMutexCreate_s(const astring* pName, u32 rights) { return OSMutexCreate(pName, rights); }

void* SMMutexCreate(const astring* pName) {
  return OSMutexCreate(pName, pyxcfl::DefaultRights(pName));
}

// Handles are plain void pointers, so the compiler cannot catch a mutex handed to an event or
// semaphore call; keep each handle within its own family.
void* SMMutexOpen(const astring* pName) { return OSMutexOpen(pName); }
s32 SMMutexLock(void* pMutex, u32 timeout) { return OSMutexLock(pMutex, timeout); }
s32 SMMutexUnLock(void* pMutex) { return OSMutexUnLock(pMutex); }
void SMMutexDestroy(void* pMutex) { OSMutexDestroy(pMutex); }

OSThreadHandle* SMThreadStart(OSThreadStartFN pfnStart, OSThreadArg arg) {
  return OSThreadStart(pfnStart, arg);
}

// Returns a status and no handle, so the caller has nothing to give SMThreadStop or SMThreadKill;
// use SMThreadStart when the thread must be stopped that way.
s32 SMThreadStartAndRelease(OSThreadStartFN pfnStart, OSThreadArg arg) {
  return OSThreadStartAndRelease(pfnStart, arg);
}

s32 SMThreadStop(OSThreadHandle* pThread) { return OSThreadStop(pThread); }
s32 SMThreadKill(OSThreadHandle* pThread) { return OSThreadKill(pThread); }
u32 SMThreadGetID(void) { return OSThreadGetID(); }
s32 SMThreadYield(void) { return OSThreadYield(); }
// Polls standard input with a zero timeout, so it returns at once and leaves the input unread. End
// of file also counts as readable, and a failed select gives FALSE.
booln SMkbhit(void) { return OSkbhit(); }

// Stores 0 through pCtx; a null pCtx is accepted and nothing is written.
void SMGetExportContext(OSExportContext* pCtx) { OSGetExportContext(pCtx); }
// Neither argument is read or written, so pSave holds no saved context afterwards.
void SMSetExportContext(void* pSave, OSExportContext* pCtx) { OSSetExportContext(pSave, pCtx); }
void SMResetExportContext(void* pSave) { OSResetExportContext(pSave); }

}  // extern "C"

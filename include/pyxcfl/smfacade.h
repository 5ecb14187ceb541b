/*
 * The SM facade: the exported names under which the suite's programs reach the OS services.
 * Each forwards to the OS function of the same service (pyxcfl/frame.h, osservices.h, mutex.h,
 * semaphore.h, event.h, sharedmem.h) with the same arguments and result. The forms without
 * "_s" choose the access rights from the name: 0xFFFFFFFF (mode 0664) for a named object, 0
 * (mode 0600) for an unnamed one; the "_s" forms take them explicitly. booln arguments keep
 * their value, -1 included. SMAllocMem, SMReAllocMem and SMFreeMem are in pyxcfl/frame.h, the
 * SMLib functions in pyxcfl/osservices.h.
 */
#ifndef PYXCFL_SMFACADE_H
#define PYXCFL_SMFACADE_H

#include "pyxcfl/osservices.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

PYXCFL_API u32 SMOSTypeGet(void);
PYXCFL_API u64 SMRefTicksGet(void);
PYXCFL_API s32 SMAppendToOSSysLog(u16 eventType, u16 category, u32 eventNumber,
                                  const astring *pIdent, const astring *pMessage, u32 reserved1,
                                  u32 reserved2);
PYXCFL_API booln SMOSShutdown(booln unused, booln reboot);
PYXCFL_API s32 SMLongFileNamesEnable(void);
PYXCFL_API s32 SMLongFileNamesDisable(void);

PYXCFL_API void *SMEventCreate_s(const astring *pName, booln manualReset, booln initialState,
                                 u32 rights);
PYXCFL_API void *SMEventCreate(const astring *pName, booln manualReset, booln initialState);
PYXCFL_API void *SMEventOpen(const astring *pName);
PYXCFL_API s32 SMEventWait(void *pEvent, u32 timeout);
PYXCFL_API s32 SMEventSet(void *pEvent);
PYXCFL_API s32 SMEventReset(void *pEvent);
PYXCFL_API s32 SMEventPulse(void *pEvent);
PYXCFL_API void SMEventDestroy(void *pEvent);

PYXCFL_API void *SMSharedMemCreate_s(const astring *pName, u32 size, u32 rights);
PYXCFL_API void *SMSharedMemCreate(const astring *pName, u32 size);
PYXCFL_API void *SMSharedMemOpen(const astring *pName);
PYXCFL_API void *SMSharedMemGetAddressPtr(void *pSharedMem);
PYXCFL_API void SMSharedMemFree(void *pSharedMem);

PYXCFL_API void *SMSemaphoreCreate_s(const astring *pName, s32 initialCount, u32 rights);
PYXCFL_API void *SMSemaphoreCreate(const astring *pName, s32 initialCount);
PYXCFL_API void *SMSemaphoreOpen(const astring *pName);
PYXCFL_API s32 SMSemaphoreAcquireWait(void *pSemaphore, u32 timeout);
PYXCFL_API s32 SMSemaphoreRelease(void *pSemaphore, s32 releaseCount, u32 *pPreviousCount);
PYXCFL_API void SMSemaphoreDestroy(void *pSemaphore);

PYXCFL_API void *SMMutexCreate_s(const astring *pName, u32 rights);
PYXCFL_API void *SMMutexCreate(const astring *pName);
PYXCFL_API void *SMMutexOpen(const astring *pName);
PYXCFL_API s32 SMMutexLock(void *pMutex, u32 timeout);
PYXCFL_API s32 SMMutexUnLock(void *pMutex);
PYXCFL_API void SMMutexDestroy(void *pMutex);

PYXCFL_API OSThreadHandle *SMThreadStart(OSThreadStartFN pfnStart, OSThreadArg arg);
PYXCFL_API s32 SMThreadStartAndRelease(OSThreadStartFN pfnStart, OSThreadArg arg);
PYXCFL_API s32 SMThreadStop(OSThreadHandle *pThread);
PYXCFL_API s32 SMThreadKill(OSThreadHandle *pThread);
PYXCFL_API u32 SMThreadGetID(void);
PYXCFL_API s32 SMThreadYield(void);
PYXCFL_API booln SMkbhit(void);

PYXCFL_API void SMGetExportContext(OSExportContext *pCtx);
PYXCFL_API void SMSetExportContext(void *pSave, OSExportContext *pCtx);
PYXCFL_API void SMResetExportContext(void *pSave);

PYXCFL_END_DECLS

#endif /* PYXCFL_SMFACADE_H */

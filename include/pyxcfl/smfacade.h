/**
 * @file
 * The SM facade: the exported names under which the suite's programs reach the OS services.
 *
 * Each forwards to the OS function of the same service (pyxcfl/frame.h, pyxcfl/osservices.h,
 * pyxcfl/mutex.h, pyxcfl/semaphore.h, pyxcfl/event.h, pyxcfl/sharedmem.h) with the same
 * arguments and result, and adds nothing but these conversions: the forms without "_s" choose
 * the access rights from the name, 0xFFFFFFFF (mode 0664) for a named object and 0 (mode 0600)
 * for an unnamed one, while the "_s" forms take them explicitly; booln arguments keep their
 * value, -1 included. SMAllocMem, SMReAllocMem and SMFreeMem are in pyxcfl/frame.h, the SMLib
 * functions in pyxcfl/osservices.h. Threads, locks and attach needs are those of the function
 * reached.
 */
#ifndef PYXCFL_SMFACADE_H
#define PYXCFL_SMFACADE_H

#include "pyxcfl/osservices.h"
#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** The platform type. @return as OSTypeGet: 3 or 4. @see OSTypeGet */
PYXCFL_API u32 SMOSTypeGet(void);
/** The current tick value. @return as OSRefTicksGet. @see OSRefTicksGet */
PYXCFL_API u64 SMRefTicksGet(void);
/** Appends a record to the system log; type and category are passed on widened without sign.
 * @param eventType the event type.
 * @param category the event category (1 to 6).
 * @param eventNumber the event's number.
 * @param pIdent the name the record is logged under; null for the program's name.
 * @param pMessage the record's text.
 * @param reserved1 not used.
 * @param reserved2 not used.
 * @return as OSAppendToSysLog: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1),
 *         SUPT_STATUS_INVALID_ARGUMENT (271), SUPT_STATUS_NO_MEMORY (272) or the number
 *         rendering's failure.
 * @see OSAppendToSysLog */
PYXCFL_API s32 SMAppendToOSSysLog(u16 eventType, u16 category, u32 eventNumber,
                                  const astring *pIdent, const astring *pMessage, u32 reserved1,
                                  u32 reserved2);
/** Restarts or powers off the host.
 * @param unused has no effect.
 * @param reboot exactly TRUE restarts, anything else powers off (-1 is passed on as -1).
 * @return as OSShutdown: TRUE when the request was handed on.
 * @see OSShutdown */
PYXCFL_API booln SMOSShutdown(booln unused, booln reboot);
/** Changes nothing. @return 0. @see OSLongFileNamesEnable */
PYXCFL_API s32 SMLongFileNamesEnable(void);
/** Changes nothing. @return 0. @see OSLongFileNamesDisable */
PYXCFL_API s32 SMLongFileNamesDisable(void);

/** Creates or opens an event with explicit access rights.
 * @param pName the event's name; null for an unnamed event.
 * @param manualReset TRUE for a manual-reset event.
 * @param initialState TRUE to start signalled.
 * @param rights the access-rights word of the event's set.
 * @return as OSEventCreate: a handle, or null.
 * @see OSEventCreate */
PYXCFL_API void *SMEventCreate_s(const astring *pName, booln manualReset, booln initialState,
                                 u32 rights);
/** Creates or opens an event with rights 0xFFFFFFFF (mode 0664) when named, 0 (0600) when not.
 * @param pName the event's name; null for an unnamed event.
 * @param manualReset TRUE for a manual-reset event.
 * @param initialState TRUE to start signalled.
 * @return as OSEventCreate: a handle, or null.
 * @see OSEventCreate */
PYXCFL_API void *SMEventCreate(const astring *pName, booln manualReset, booln initialState);
/** Opens an existing named event.
 * @param pName the event's name.
 * @return as OSEventOpen: a handle, or null.
 * @see OSEventOpen */
PYXCFL_API void *SMEventOpen(const astring *pName);
/** Waits for an event.
 * @param pEvent the event handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return as OSEventWait: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_TIMEOUT (3), SUPT_STATUS_FAILURE
 *         (-1), SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA (257).
 * @see OSEventWait */
PYXCFL_API s32 SMEventWait(void *pEvent, u32 timeout);
/** Signals an event.
 * @param pEvent the event handle.
 * @return as OSEventSet: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1),
 *         SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA (257).
 * @see OSEventSet */
PYXCFL_API s32 SMEventSet(void *pEvent);
/** Makes an event not signalled.
 * @param pEvent the event handle.
 * @return as OSEventReset: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1),
 *         SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA (257).
 * @see OSEventReset */
PYXCFL_API s32 SMEventReset(void *pEvent);
/** Pulses an event.
 * @param pEvent the event handle.
 * @return as OSEventPulse: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1),
 *         SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA (257).
 * @see OSEventPulse */
PYXCFL_API s32 SMEventPulse(void *pEvent);
/** Frees an event handle.
 * @param pEvent the event handle; null and other kinds are ignored.
 * @see OSEventDestroy */
PYXCFL_API void SMEventDestroy(void *pEvent);

/** Creates shared memory with explicit access rights.
 * @param pName the object's name.
 * @param size the segment's size in bytes.
 * @param rights the access-rights word of the segment.
 * @return as OSSharedMemCreate: a handle, or null.
 * @see OSSharedMemCreate */
PYXCFL_API void *SMSharedMemCreate_s(const astring *pName, u32 size, u32 rights);
/** Creates shared memory with rights 0xFFFFFFFF (mode 0664) when named, 0 (0600) when not.
 * @param pName the object's name.
 * @param size the segment's size in bytes.
 * @return as OSSharedMemCreate: a handle, or null.
 * @see OSSharedMemCreate */
PYXCFL_API void *SMSharedMemCreate(const astring *pName, u32 size);
/** Opens existing shared memory.
 * @param pName the object's name.
 * @return as OSSharedMemOpen: a handle, or null.
 * @see OSSharedMemOpen */
PYXCFL_API void *SMSharedMemOpen(const astring *pName);
/** Where the segment is attached in this process.
 * @param pSharedMem the shared-memory handle.
 * @return as OSSharedMemGetAddressPtr: the address, or null.
 * @see OSSharedMemGetAddressPtr */
PYXCFL_API void *SMSharedMemGetAddressPtr(void *pSharedMem);
/** Detaches and frees a shared-memory handle.
 * @param pSharedMem the shared-memory handle; null and other kinds are ignored.
 * @see OSSharedMemFree */
PYXCFL_API void SMSharedMemFree(void *pSharedMem);

/** Creates or opens a counting semaphore with explicit access rights.
 * @param pName the semaphore's name; null for an unnamed one.
 * @param initialCount its count, 0 to 32767.
 * @param rights the access-rights word of its set.
 * @return as OSSemaphoreCreate: a handle, or null.
 * @see OSSemaphoreCreate */
PYXCFL_API void *SMSemaphoreCreate_s(const astring *pName, s32 initialCount, u32 rights);
/** Creates or opens a counting semaphore with rights 0xFFFFFFFF (mode 0664) when named, 0
 * (0600) when not.
 * @param pName the semaphore's name; null for an unnamed one.
 * @param initialCount its count, 0 to 32767.
 * @return as OSSemaphoreCreate: a handle, or null.
 * @see OSSemaphoreCreate */
PYXCFL_API void *SMSemaphoreCreate(const astring *pName, s32 initialCount);
/** Opens an existing named semaphore.
 * @param pName the semaphore's name.
 * @return as OSSemaphoreOpen: a handle, or null.
 * @see OSSemaphoreOpen */
PYXCFL_API void *SMSemaphoreOpen(const astring *pName);
/** Takes one unit of a semaphore.
 * @param pSemaphore the semaphore handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return as OSSemaphoreAcquireWait: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_TIMEOUT (3),
 *         SUPT_STATUS_FAILURE (-1), SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA
 *         (257).
 * @see OSSemaphoreAcquireWait */
PYXCFL_API s32 SMSemaphoreAcquireWait(void *pSemaphore, u32 timeout);
/** Adds units to a semaphore.
 * @param pSemaphore the semaphore handle.
 * @param releaseCount units to add, -32767 to 32767.
 * @param pPreviousCount gets the count before; may be null.
 * @return as OSSemaphoreRelease: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_BUFFER_TOO_SMALL (16),
 *         SUPT_STATUS_FAILURE (-1), SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA
 *         (257).
 * @see OSSemaphoreRelease */
PYXCFL_API s32 SMSemaphoreRelease(void *pSemaphore, s32 releaseCount, u32 *pPreviousCount);
/** Frees a semaphore handle.
 * @param pSemaphore the semaphore handle; null and other kinds are ignored.
 * @see OSSemaphoreDestroy */
PYXCFL_API void SMSemaphoreDestroy(void *pSemaphore);

/** Creates a mutex with explicit access rights.
 * @param pName the mutex's name; null for an unnamed mutex.
 * @param rights the access-rights word of its lock file.
 * @return as OSMutexCreate: a handle, or null.
 * @see OSMutexCreate */
PYXCFL_API void *SMMutexCreate_s(const astring *pName, u32 rights);
/** Creates a mutex with rights 0xFFFFFFFF (lock file mode 0664) when named, 0 when not.
 * @param pName the mutex's name; null for an unnamed mutex.
 * @return as OSMutexCreate: a handle, or null.
 * @see OSMutexCreate */
PYXCFL_API void *SMMutexCreate(const astring *pName);
/** Opens a named mutex whose lock file exists.
 * @param pName the mutex's name.
 * @return as OSMutexOpen: a handle, or null.
 * @see OSMutexOpen */
PYXCFL_API void *SMMutexOpen(const astring *pName);
/** Locks a mutex.
 * @param pMutex the mutex handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return as OSMutexLock: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_TIMEOUT (3), SUPT_STATUS_FAILURE
 *         (-1), SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA (257).
 * @see OSMutexLock */
PYXCFL_API s32 SMMutexLock(void *pMutex, u32 timeout);
/** Unlocks a mutex the caller holds.
 * @param pMutex the mutex handle.
 * @return as OSMutexUnLock: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_INVALID_ARGUMENT (271) or
 *         SUPT_STATUS_INVALID_DATA (257).
 * @see OSMutexUnLock */
PYXCFL_API s32 SMMutexUnLock(void *pMutex);
/** Closes and frees a mutex handle.
 * @param pMutex the mutex handle; null and other kinds are ignored.
 * @see OSMutexDestroy */
PYXCFL_API void SMMutexDestroy(void *pMutex);

/** Starts a joinable thread.
 * @param pfnStart the start function.
 * @param arg its argument.
 * @return as OSThreadStart: a handle, or null.
 * @see OSThreadStart */
PYXCFL_API OSThreadHandle *SMThreadStart(OSThreadStartFN pfnStart, OSThreadArg arg);
/** Starts a detached thread.
 * @param pfnStart the start function.
 * @param arg its argument.
 * @return as OSThreadStartAndRelease: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1) or
 *         SUPT_STATUS_INVALID_ARGUMENT (271).
 * @see OSThreadStartAndRelease */
PYXCFL_API s32 SMThreadStartAndRelease(OSThreadStartFN pfnStart, OSThreadArg arg);
/** Waits for a thread to end and frees its handle.
 * @param pThread the thread handle.
 * @return as OSThreadStop: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1) or
 *         SUPT_STATUS_INVALID_ARGUMENT (271).
 * @see OSThreadStop */
PYXCFL_API s32 SMThreadStop(OSThreadHandle *pThread);
/** Sends signal 9 to a thread (ending the process) and frees its handle.
 * @param pThread the thread handle.
 * @return as OSThreadKill: SUPT_STATUS_SUCCESS (0) or SUPT_STATUS_INVALID_ARGUMENT (271).
 * @see OSThreadKill */
PYXCFL_API s32 SMThreadKill(OSThreadHandle *pThread);
/** The calling thread's identifier. @return as OSThreadGetID. @see OSThreadGetID */
PYXCFL_API u32 SMThreadGetID(void);
/** Gives up the processor. @return as OSThreadYield: the result of sched_yield, 0 or -1.
 * @see OSThreadYield */
PYXCFL_API s32 SMThreadYield(void);
/** Polls standard input. @return as OSkbhit. @see OSkbhit */
PYXCFL_API booln SMkbhit(void);

/** Stores the calling thread's export context (0).
 * @param pCtx where it goes; null is ignored.
 * @see OSGetExportContext */
PYXCFL_API void SMGetExportContext(OSExportContext *pCtx);
/** Sets the calling thread's export context; no effect here.
 * @param pSave the caller's save area.
 * @param pCtx the context to run under.
 * @see OSSetExportContext */
PYXCFL_API void SMSetExportContext(void *pSave, OSExportContext *pCtx);
/** Undoes SMSetExportContext; no effect here.
 * @param pSave the save area SMSetExportContext filled.
 * @see OSResetExportContext */
PYXCFL_API void SMResetExportContext(void *pSave);

PYXCFL_END_DECLS

#endif /* PYXCFL_SMFACADE_H */

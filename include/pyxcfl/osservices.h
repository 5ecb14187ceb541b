/*
 * OS services: shared libraries loaded by path and looked up by symbol name, threads, the
 * millisecond tick counter, the keyboard poll, records in the system log and the shutdown or
 * restart of the host.
 */
#ifndef PYXCFL_OSSERVICES_H
#define PYXCFL_OSSERVICES_H

#include <pthread.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Threads ------------------------------------------------------------------------------- */

/* The argument of a thread's start function: the u32 of the interface on i386, wide enough for
 * a pointer on x86_64. */
typedef uptr OSThreadArg;

/* A thread's start function; its result is dropped. */
typedef u32 (*OSThreadStartFN)(OSThreadArg arg);

/* The record behind a joinable thread handle (16 bytes on i386). */
typedef struct OSThreadHandle {
  OSThreadStartFN pfnStart;          /* the start function */
  OSThreadArg pArg;                  /* its argument */
  pthread_t threadID;                /* the thread */
  OSExportContext *pExportContext;   /* heap copy of the creator's export context */
} OSThreadHandle;

/* Starts a joinable thread with a 131072-byte stack that runs pfnStart(arg) under the creating
 * thread's export context. A handle for OSThreadStop or OSThreadKill, or null for a null
 * function or when the thread cannot be made (nothing is left allocated then). */
PYXCFL_API OSThreadHandle *OSThreadStart(OSThreadStartFN pfnStart, OSThreadArg arg);

/* Starts a detached thread with a 131072-byte stack that runs pfnStart(arg); no handle.
 * SUPT_STATUS_SUCCESS, SUPT_STATUS_FAILURE when the thread cannot be made,
 * SUPT_STATUS_INVALID_ARGUMENT for a null function. */
PYXCFL_API s32 OSThreadStartAndRelease(OSThreadStartFN pfnStart, OSThreadArg arg);

/* Waits for the thread to end and frees the handle: SUPT_STATUS_SUCCESS;
 * SUPT_STATUS_INVALID_ARGUMENT for a null handle; SUPT_STATUS_FAILURE when the thread cannot be
 * waited for (a thread stopping itself), and the handle stays valid. */
PYXCFL_API s32 OSThreadStop(OSThreadHandle *pThread);

/* Sends signal 9 to the thread and frees the handle; the signal ends the whole process.
 * SUPT_STATUS_SUCCESS, or SUPT_STATUS_INVALID_ARGUMENT for a null handle. */
PYXCFL_API s32 OSThreadKill(OSThreadHandle *pThread);

/* The calling thread's POSIX identifier, cut to 32 bits. */
PYXCFL_API u32 OSThreadGetID(void);

/* Gives up the processor: the result of sched_yield (0, or -1). */
PYXCFL_API s32 OSThreadYield(void);

/* ---- Shared libraries ---------------------------------------------------------------------- */

/* The record behind a library handle (12 bytes on i386); the path text is kept in the same
 * heap block right behind it. */
typedef struct OSLibHandle {
  u32 objType;     /* always OS_OBJ_LIBRARY, so that handles of other kinds are told apart */
  astring *pPath;  /* the path the library was loaded by */
  void *dlHandle;  /* the dynamic loader's handle */
} OSLibHandle;

/* Loads the library at pPath with every symbol bound at once (RTLD_NOW, not global). A handle
 * for OSLibUnLoad, or null for a null path or when the loader refuses. */
PYXCFL_API void *OSLibLoad(const astring *pPath);

/* The address of symbol pName in the library, or null for a null or other-kind handle, a null
 * name, or a symbol the loader does not find. */
PYXCFL_API void *OSLibLinkToExportFN(void *pLib, const astring *pName);

/* Has no effect: SUPT_STATUS_SUCCESS for a library handle and a name, SUPT_STATUS_INVALID_ARGUMENT
 * for a null handle or name, SUPT_STATUS_INVALID_DATA for a handle of another kind. */
PYXCFL_API s32 OSLibUnLinkFromExportFN(void *pLib, const astring *pName);

/* Unloads the library and frees the handle: SUPT_STATUS_SUCCESS; SUPT_STATUS_FAILURE when the
 * loader refuses to close it (the handle stays valid); SUPT_STATUS_INVALID_ARGUMENT for a null
 * handle; SUPT_STATUS_INVALID_DATA for a handle of another kind. */
PYXCFL_API s32 OSLibUnLoad(void *pLib);

/* The same four under the names of the exported facade, arguments and results alike. */
PYXCFL_API void *SMLibLoad(const astring *pPath);
PYXCFL_API void *SMLibLinkToExportFN(void *pLib, const astring *pName);
PYXCFL_API s32 SMLibUnLinkFromExportFN(void *pLib, const astring *pName);
PYXCFL_API s32 SMLibUnLoad(void *pLib);

/* ---- Ticks --------------------------------------------------------------------------------- */

/* Tick values count milliseconds since 1970-01-01 00:00 UTC on the wall clock; this one is the
 * invalid value. */
#define OS_REF_TICKS_INVALID 0xFFFFFFFFFFFFFFFFull

/* The current tick value, or OS_REF_TICKS_INVALID when the clock cannot be read. */
PYXCFL_API u64 OSRefTicksGet(void);

/* FALSE only for OS_REF_TICKS_INVALID. */
PYXCFL_API booln SUPTMiscRefTicksIsValid(u64 ticks);

/* end - start, or 0 when that is negative as a signed 64-bit number (end before start). */
PYXCFL_API u64 SUPTMiscRefTicksDiff(u64 start, u64 end);

/* Measures end - start (SUPTMiscRefTicksDiff) against timeout. With a valid timeout, expired
 * and timed-out are both TRUE when the difference exceeds it; with OS_REF_TICKS_INVALID as
 * timeout (none), expired is TRUE when any time has passed and timed-out is FALSE. Stores the
 * difference and both flags through the pointers that are not null and returns TRUE; returns
 * FALSE and stores nothing when start or end is invalid. */
PYXCFL_API booln SUPTMiscRefTicksDiffCheckTimer(u64 start, u64 end, u64 timeout, u64 *pDiff,
                                                booln *pExpired, booln *pTimedOut);

/* ---- Keyboard and file names --------------------------------------------------------------- */

/* TRUE when standard input has data that can be read now; FALSE when not or when it cannot be
 * polled. Never waits. */
PYXCFL_API booln OSkbhit(void);

/* Long file names are always on here: both return 0 and change nothing. */
PYXCFL_API s32 OSLongFileNamesEnable(void);
PYXCFL_API s32 OSLongFileNamesDisable(void);

/* ---- System log ---------------------------------------------------------------------------- */

/* Appends one record to the system log, facility LOG_DAEMON, under the name ident (the
 * program's name when null): the category's text, " EventID: ", eventNumber in decimal, two
 * spaces and message, cut to 2047 bytes, with every carriage return made a space. Priority
 * LOG_ERR for event type 1, LOG_WARNING for 2, LOG_INFO for any other; LOG_ALERT for every
 * record on a type 4 host. The log is opened and closed around the record; a record the system
 * log does not take (no /dev/log) is dropped. reserved1 and reserved2 are not used.
 * SUPT_STATUS_SUCCESS; SUPT_STATUS_FAILURE for a category without text (nothing is logged);
 * SUPT_STATUS_INVALID_ARGUMENT for a null message; SUPT_STATUS_NO_MEMORY. */
PYXCFL_API s32 OSAppendToSysLog(u16 eventType, u16 category, u32 eventNumber,
                                const astring *ident, const astring *message, u32 reserved1,
                                u32 reserved2);

/* ---- Shutdown ------------------------------------------------------------------------------ */

/* Restarts the host when reboot is exactly TRUE, powers it off otherwise; unused has no effect.
 * On an ordinary host through "/sbin/shutdown -r now &" or "/sbin/shutdown -h now &". On a
 * type 4 host, with USER set to root, through RequestPowerStateChange(0, 5 or 8) of
 * libvorsk_wrapper.so (or .so.0), and when that is missing or refuses, by signal 15 (restart)
 * or 12 (power off) to process 1. TRUE when the request was handed on. */
PYXCFL_API booln OSShutdown(booln unused, booln reboot);

PYXCFL_END_DECLS

#endif /* PYXCFL_OSSERVICES_H */

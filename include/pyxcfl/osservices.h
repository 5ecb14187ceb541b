/**
 * @file
 * OS services: shared libraries loaded by path and looked up by symbol name, threads, the
 * millisecond tick counter, the keyboard poll, records in the system log and the shutdown or
 * restart of the host.
 *
 * Any thread may call these functions; none needs an attach, and none takes a lock of its own.
 */
#ifndef PYXCFL_OSSERVICES_H
#define PYXCFL_OSSERVICES_H

#include <pthread.h>

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* ---- Threads ------------------------------------------------------------------------------- */

/** The argument of a thread's start function: the u32 of the interface on i386, wide enough for
 * a pointer on x86_64. */
typedef uptr OSThreadArg;

/** A thread's start function; its result is dropped. */
typedef u32 (*OSThreadStartFN)(OSThreadArg arg);

/** The record behind a joinable thread handle (16 bytes on i386); OSThreadStop or OSThreadKill
 * frees it. */
typedef struct OSThreadHandle {
  OSThreadStartFN pfnStart;          /**< the start function */
  OSThreadArg pArg;                  /**< its argument */
  pthread_t threadID;                /**< the thread */
  OSExportContext *pExportContext;   /**< heap copy of the creator's export context */
} OSThreadHandle;

/** Starts a joinable thread with a 131072-byte stack that runs pfnStart(arg) under the creating
 * thread's export context.
 * @param pfnStart the start function.
 * @param arg its argument.
 * @return a handle for OSThreadStop or OSThreadKill, which free it; null for a null function
 *         or when the thread cannot be made (nothing is left allocated then). */
PYXCFL_API OSThreadHandle *OSThreadStart(OSThreadStartFN pfnStart, OSThreadArg arg);

/** Starts a detached thread with a 131072-byte stack that runs pfnStart(arg); no handle.
 * @param pfnStart the start function, called as a POSIX thread start routine.
 * @param arg its argument.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the thread cannot be made;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null function. */
PYXCFL_API s32 OSThreadStartAndRelease(OSThreadStartFN pfnStart, OSThreadArg arg);

/** Waits for the thread to end and frees the handle.
 * @param pThread the handle OSThreadStart gave.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle;
 *         SUPT_STATUS_FAILURE (-1) when the thread cannot be waited for (a thread stopping
 *         itself), and the handle stays valid. */
PYXCFL_API s32 OSThreadStop(OSThreadHandle *pThread);

/** Sends signal 9 to the thread and frees the handle; the signal ends the whole process.
 * @param pThread the handle OSThreadStart gave.
 * @return SUPT_STATUS_SUCCESS (0), or SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle. */
PYXCFL_API s32 OSThreadKill(OSThreadHandle *pThread);

/** The calling thread's POSIX identifier.
 * @return the identifier, cut to 32 bits. */
PYXCFL_API u32 OSThreadGetID(void);

/** Gives up the processor.
 * @return the result of sched_yield: 0, or -1. */
PYXCFL_API s32 OSThreadYield(void);

/* ---- Shared libraries ---------------------------------------------------------------------- */

/** The record behind a library handle (12 bytes on i386); the path text is kept in the same
 * heap block right behind it. */
typedef struct OSLibHandle {
  u32 objType;     /**< always OS_OBJ_LIBRARY, so that handles of other kinds are told apart */
  astring *pPath;  /**< the path the library was loaded by */
  void *dlHandle;  /**< the dynamic loader's handle */
} OSLibHandle;

/** Loads the library at pPath with every symbol bound at once (RTLD_NOW, not global).
 * @param pPath the library's path or file name, as dlopen takes it.
 * @return an OSLibHandle for OSLibUnLoad, which frees it; null for a null path or when the
 *         loader refuses. */
PYXCFL_API void *OSLibLoad(const astring *pPath);

/** Looks a symbol up in a loaded library.
 * @param pLib the handle OSLibLoad gave.
 * @param pName the symbol's name.
 * @return the symbol's address, or null for a null or other-kind handle, a null name, or a
 *         symbol the loader does not find. */
PYXCFL_API void *OSLibLinkToExportFN(void *pLib, const astring *pName);

/** Has no effect beyond checking its arguments.
 * @param pLib the handle OSLibLoad gave.
 * @param pName a symbol's name.
 * @return SUPT_STATUS_SUCCESS (0) for a library handle and a name;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle or name;
 *         SUPT_STATUS_INVALID_DATA (257) for a handle of another kind. */
PYXCFL_API s32 OSLibUnLinkFromExportFN(void *pLib, const astring *pName);

/** Unloads the library and frees the handle.
 * @param pLib the handle OSLibLoad gave.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the loader refuses to close it
 *         (the handle stays valid); SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle;
 *         SUPT_STATUS_INVALID_DATA (257) for a handle of another kind. */
PYXCFL_API s32 OSLibUnLoad(void *pLib);

/** OSLibLoad under the facade's name, arguments and result alike.
 * @param pPath the library's path.
 * @return as OSLibLoad.
 * @see OSLibLoad */
PYXCFL_API void *SMLibLoad(const astring *pPath);
/** OSLibLinkToExportFN under the facade's name, arguments and result alike.
 * @param pLib the library handle.
 * @param pName the symbol's name.
 * @return as OSLibLinkToExportFN.
 * @see OSLibLinkToExportFN */
PYXCFL_API void *SMLibLinkToExportFN(void *pLib, const astring *pName);
/** OSLibUnLinkFromExportFN under the facade's name, arguments and result alike.
 * @param pLib the library handle.
 * @param pName the symbol's name.
 * @return as OSLibUnLinkFromExportFN: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_INVALID_ARGUMENT (271)
 *         or SUPT_STATUS_INVALID_DATA (257).
 * @see OSLibUnLinkFromExportFN */
PYXCFL_API s32 SMLibUnLinkFromExportFN(void *pLib, const astring *pName);
/** OSLibUnLoad under the facade's name, arguments and result alike.
 * @param pLib the library handle.
 * @return as OSLibUnLoad: SUPT_STATUS_SUCCESS (0), SUPT_STATUS_FAILURE (-1),
 *         SUPT_STATUS_INVALID_ARGUMENT (271) or SUPT_STATUS_INVALID_DATA (257).
 * @see OSLibUnLoad */
PYXCFL_API s32 SMLibUnLoad(void *pLib);

/* ---- Ticks --------------------------------------------------------------------------------- */

/** Tick values count milliseconds since 1970-01-01 00:00 UTC on the wall clock; this one is the
 * invalid value. */
#define OS_REF_TICKS_INVALID 0xFFFFFFFFFFFFFFFFull

/** The current tick value.
 * @return milliseconds since 1970 UTC, or OS_REF_TICKS_INVALID when the clock cannot be read. */
PYXCFL_API u64 OSRefTicksGet(void);

/** Whether a tick value is valid.
 * @param ticks the value.
 * @return FALSE only for OS_REF_TICKS_INVALID. */
PYXCFL_API booln SUPTMiscRefTicksIsValid(u64 ticks);

/** The time between two tick values.
 * @param start the earlier value.
 * @param end the later value.
 * @return end - start, or 0 when that is negative as a signed 64-bit number (end before
 *         start). */
PYXCFL_API u64 SUPTMiscRefTicksDiff(u64 start, u64 end);

/** Measures end - start (SUPTMiscRefTicksDiff) against timeout. With a valid timeout, expired
 * and timed-out are both TRUE when the difference exceeds it; with OS_REF_TICKS_INVALID as
 * timeout (none), expired is TRUE when any time has passed and timed-out is FALSE.
 * @param start the start tick value.
 * @param end the end tick value.
 * @param timeout the allowed time in milliseconds, or OS_REF_TICKS_INVALID for none.
 * @param pDiff gets the difference; may be null.
 * @param pExpired gets the expired flag; may be null.
 * @param pTimedOut gets the timed-out flag; may be null.
 * @return TRUE, with the results stored; FALSE, with nothing stored, when start or end is
 *         invalid. */
PYXCFL_API booln SUPTMiscRefTicksDiffCheckTimer(u64 start, u64 end, u64 timeout, u64 *pDiff,
                                                booln *pExpired, booln *pTimedOut);

/* ---- Keyboard and file names --------------------------------------------------------------- */

/** Polls standard input without waiting.
 * @return TRUE when it has data that can be read now; FALSE when not or when it cannot be
 *         polled. */
PYXCFL_API booln OSkbhit(void);

/** Long file names are always on here: changes nothing.
 * @return 0. */
PYXCFL_API s32 OSLongFileNamesEnable(void);
/** Long file names are always on here: changes nothing.
 * @return 0. */
PYXCFL_API s32 OSLongFileNamesDisable(void);

/* ---- System log ---------------------------------------------------------------------------- */

/** Appends one record to the system log, facility LOG_DAEMON: the category's text,
 * " EventID: ", eventNumber in decimal, two spaces and message, cut to 2047 bytes, with every
 * carriage return made a space. The log is opened and closed around the record; a record the
 * system log does not take (no /dev/log) is dropped.
 * @param eventType 1 gives priority LOG_ERR, 2 LOG_WARNING, any other LOG_INFO; on a type 4
 *        host every record is LOG_ALERT.
 * @param category the event category (1 to 6, GetCategoryUTF8StrFromCatID).
 * @param eventNumber the event's number.
 * @param ident the name the record is logged under; null for the program's name.
 * @param message the record's text (UTF-8).
 * @param reserved1 not used.
 * @param reserved2 not used.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) for a category without text
 *         (nothing is logged); SUPT_STATUS_INVALID_ARGUMENT (271) for a null message;
 *         SUPT_STATUS_NO_MEMORY (272); the number rendering's failure (nothing is logged). */
PYXCFL_API s32 OSAppendToSysLog(u16 eventType, u16 category, u32 eventNumber,
                                const astring *ident, const astring *message, u32 reserved1,
                                u32 reserved2);

/* ---- Shutdown ------------------------------------------------------------------------------ */

/** Restarts or powers off the host. On an ordinary host through "/sbin/shutdown -r now &" or
 * "/sbin/shutdown -h now &". On a type 4 host, with USER set to root in the process's
 * environment, through RequestPowerStateChange(0, 5 or 8) of libvorsk_wrapper.so (or .so.0),
 * and when that is missing or refuses, by signal 15 (restart) or 12 (power off) to process 1.
 * @param unused has no effect.
 * @param reboot exactly TRUE restarts; any other value powers off.
 * @return TRUE when the request was handed on; FALSE when the command or signal could not be
 *         sent. */
PYXCFL_API booln OSShutdown(booln unused, booln reboot);

PYXCFL_END_DECLS

#endif /* PYXCFL_OSSERVICES_H */

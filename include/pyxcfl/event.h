/*
 * Events: a signalled state that processes wait for, on a System V semaphore set whose
 * semaphore 0 holds the state (0 not signalled, 1 or more signalled).
 *
 * A manual-reset event stays signalled for every waiter until it is reset; an auto-reset event
 * lets one wait through and is then not signalled, however often it was set. A named event's
 * set has 2 semaphores when it resets by hand and 1 when it resets by itself, so that a process
 * that only opens it learns its type; its System V key comes from the key registry
 * (GetUniqueKeyFromStr, pyxcfl/ipc.h), which needs OSSuptAttach and OSSyncInfoAttach. An
 * unnamed event is a private set of 1 semaphore. Timeouts are milliseconds: OS_WAIT_FOREVER
 * waits without limit, 0 tries once; a timeout is always SUPT_STATUS_TIMEOUT. The library adds
 * no lock of its own: every call is one or two operations of the kernel.
 */
#ifndef PYXCFL_EVENT_H
#define PYXCFL_EVENT_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/*
 * An event handle (kind OS_OBJ_EVENT), signalled when initialState is TRUE, manual-reset when
 * manualReset is TRUE, on a set with the mode of the access-rights word rights; a null pName
 * makes an unnamed event. A named event that exists is opened instead, unchanged: its state
 * stays and its type is the one its set records, whatever manualReset says. The handle counts
 * as the creator either way, so destroying it removes the set. Null for an empty name, no key
 * or no set.
 */
PYXCFL_API void *OSEventCreate(const astring *pName, booln manualReset, booln initialState,
                               u32 rights);

/* A handle of the existing named event pName (not the creator), of the type its set records;
 * null for a null name, no key or no set. */
PYXCFL_API void *OSEventOpen(const astring *pName);

/*
 * Waits up to timeout for the event to be signalled. An auto-reset event is then not signalled
 * any more; a manual-reset event stays signalled. SUPT_STATUS_SUCCESS, SUPT_STATUS_TIMEOUT,
 * SUPT_STATUS_FAILURE (the set is gone, also while waiting), SUPT_STATUS_INVALID_ARGUMENT for a
 * null handle, SUPT_STATUS_INVALID_DATA for a handle of another kind.
 */
PYXCFL_API s32 OSEventWait(void *pEvent, u32 timeout);

/*
 * OSEventSet signals the event, adding 1 to its state (set twice, it holds 2; a set at 32767
 * fails). OSEventReset makes it not signalled. OSEventPulse signals an auto-reset event as
 * OSEventSet does and raises a manual-reset event that is not signalled to 1, leaving one that
 * is signalled as it is. Each returns SUPT_STATUS_SUCCESS, SUPT_STATUS_FAILURE (the set is
 * gone), SUPT_STATUS_INVALID_ARGUMENT for a null handle or SUPT_STATUS_INVALID_DATA for a
 * handle of another kind.
 */
PYXCFL_API s32 OSEventSet(void *pEvent);
PYXCFL_API s32 OSEventReset(void *pEvent);
PYXCFL_API s32 OSEventPulse(void *pEvent);

/* Frees the handle, removing the set when the handle created it; null and other kinds are
 * ignored. */
PYXCFL_API void OSEventDestroy(void *pEvent);

PYXCFL_END_DECLS

#endif /* PYXCFL_EVENT_H */

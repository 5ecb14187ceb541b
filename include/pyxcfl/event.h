/**
 * @file
 * Events: a signalled state that processes wait for, on a System V semaphore set whose
 * semaphore 0 holds the state (0 not signalled, 1 or more signalled).
 *
 * A manual-reset event stays signalled for every waiter until it is reset; an auto-reset event
 * lets one wait through and is then not signalled, however often it was set. A named event's
 * set has 2 semaphores when it resets by hand and 1 when it resets by itself, so that a process
 * that only opens it learns its type; its System V key comes from the key registry
 * (GetUniqueKeyFromStr, pyxcfl/ipc.h), which needs OSSuptAttach and OSSyncInfoAttach. An
 * unnamed event is a private set of 1 semaphore. Timeouts are milliseconds: OS_WAIT_FOREVER
 * waits without limit, 0 tries once; a timeout is always SUPT_STATUS_TIMEOUT (3). Any thread of
 * any process may wait on, set, reset or pulse an event; the library adds no lock of its own:
 * every call is one or two operations of the kernel.
 */
#ifndef PYXCFL_EVENT_H
#define PYXCFL_EVENT_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** Makes an event. A named event that exists is opened instead, unchanged: its state stays and
 * its type is the one its set records, whatever manualReset says. The handle counts as the
 * creator either way, so destroying it removes the set.
 * @param pName the event's name (UTF-8); null makes an unnamed event.
 * @param manualReset TRUE for a manual-reset event, anything else for auto-reset.
 * @param initialState TRUE to start signalled.
 * @param rights the access-rights word of a new set (OSAccessRightsToFileMode).
 * @return a handle of kind OS_OBJ_EVENT, freed by OSEventDestroy; null for an empty name, no
 *         key or no set. */
PYXCFL_API void *OSEventCreate(const astring *pName, booln manualReset, booln initialState,
                               u32 rights);

/** Opens an existing named event, of the type its set records; the handle is not the creator.
 * @param pName the event's name.
 * @return a handle of kind OS_OBJ_EVENT, freed by OSEventDestroy; null for a null name, no key
 *         or no set. */
PYXCFL_API void *OSEventOpen(const astring *pName);

/** Waits up to timeout for the event to be signalled. An auto-reset event is then not
 * signalled any more; a manual-reset event stays signalled.
 * @param pEvent the event handle.
 * @param timeout milliseconds; OS_WAIT_FOREVER waits without limit, 0 tries once.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_TIMEOUT (3); SUPT_STATUS_FAILURE (-1) when the set
 *         is gone, also while waiting; SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle;
 *         SUPT_STATUS_INVALID_DATA (257) for a handle of another kind. */
PYXCFL_API s32 OSEventWait(void *pEvent, u32 timeout);

/** Signals the event, adding 1 to its state (set twice, it holds 2; a set at 32767 fails).
 * @param pEvent the event handle.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the set is gone;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle; SUPT_STATUS_INVALID_DATA (257)
 *         for a handle of another kind. */
PYXCFL_API s32 OSEventSet(void *pEvent);
/** Makes the event not signalled.
 * @param pEvent the event handle.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the set is gone;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle; SUPT_STATUS_INVALID_DATA (257)
 *         for a handle of another kind. */
PYXCFL_API s32 OSEventReset(void *pEvent);
/** Signals an auto-reset event as OSEventSet does; raises a manual-reset event that is not
 * signalled to 1, leaving one that is signalled as it is.
 * @param pEvent the event handle.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_FAILURE (-1) when the set is gone;
 *         SUPT_STATUS_INVALID_ARGUMENT (271) for a null handle; SUPT_STATUS_INVALID_DATA (257)
 *         for a handle of another kind. */
PYXCFL_API s32 OSEventPulse(void *pEvent);

/** Frees the handle, removing the set when the handle created it.
 * @param pEvent the event handle; null and other kinds are ignored. */
PYXCFL_API void OSEventDestroy(void *pEvent);

PYXCFL_END_DECLS

#endif /* PYXCFL_EVENT_H */

// The semaphore-set layer inside the library: making a set, which the exported interface
// leaves to the kinds built on it (semaphores, events, shared memory).
#pragma once

#include "pyxcfl/semaphore.h"

// System V key of an unnamed set.
constexpr u32 kPrivateSemaphoreKey = 0;

// A new set of setSize semaphores under key (kPrivateSemaphoreKey: an unnamed one), semaphore
// 0 set to initialValue, with the mode of the access-rights word rights; an existing set of
// the key is opened instead, unchanged. Lack of memory and the system's set limit are reported
// to the system log. Returns the set's identifier, never 0, or 0 on failure.
extern "C" s32 CreateSemaphore(u32 key, s32 setSize, s32 initialValue, u32 rights);

// Waits up to timeout until semaphore 0 is above 0 and leaves its value as it is, as one
// operation of the kernel: no other process ever sees the unit missing. SUPT_STATUS_SUCCESS,
// SUPT_STATUS_TIMEOUT or SUPT_STATUS_FAILURE, as WaitForSemaphore.
extern "C" s32 AwaitSemaphoreSignal(s32 semID, u32 timeout);

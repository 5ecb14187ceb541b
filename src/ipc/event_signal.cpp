// Waiting for, setting, resetting and pulsing an event: operations on semaphore 0 of its set.
#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>

#include "ipc/event_record.h"
#include "ipc/semaphore_set.h"
#include "pyxcfl/event.h"

namespace pyxcfl {
namespace {

// Raises a state of 0 to 1 in one operation of the kernel: two pulses at the same moment
// still leave 1, and a state of 1 or more stays as it is.
s32 RaiseToSignalled(s32 semID) {
  struct sembuf raise[2] = {{0, 0, IPC_NOWAIT}, {0, 1, IPC_NOWAIT}};
  if (::semop(semID, raise, 2) == 0 || errno == EAGAIN) return SUPT_STATUS_SUCCESS;
  return SUPT_STATUS_FAILURE;
}

// A manual-reset waiter never takes the signal, so no other waiter sees the event unsignalled
// while nobody has reset it, and a waiter that ends half-way leaves the state as it was. An
// auto-reset waiter takes one unit and clears the rest: one wait consumes every set before it.
s32 WaitFor(const EventRecord& event, u32 timeout) {
  if (event.isManualReset == TRUE) return AwaitSemaphoreSignal(event.semID, timeout);
  s32 status = WaitForSemaphore(event.semID, timeout, FALSE);
  if (status == SUPT_STATUS_SUCCESS) ResetSemaphore(event.semID);
  return status;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 OSEventWait(void* pEvent, u32 timeout) {
  using namespace pyxcfl;
  s32 status = CheckEventHandle(pEvent);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return WaitFor(*AsEvent(pEvent), timeout);
}

s32 OSEventSet(void* pEvent) {
  using namespace pyxcfl;
  s32 status = CheckEventHandle(pEvent);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return ReleaseSemaphore(AsEvent(pEvent)->semID);
}

s32 OSEventReset(void* pEvent) {
  using namespace pyxcfl;
  s32 status = CheckEventHandle(pEvent);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return ResetSemaphore(AsEvent(pEvent)->semID);
}

s32 OSEventPulse(void* pEvent) {
  using namespace pyxcfl;
  s32 status = CheckEventHandle(pEvent);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const EventRecord* event = AsEvent(pEvent);
  if (event->isManualReset == TRUE) return RaiseToSignalled(event->semID);
  return ReleaseSemaphore(event->semID);
}

}  // extern "C"

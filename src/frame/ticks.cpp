// The millisecond tick counter on the wall clock, with its invalid value and differences that
// never go negative.
#include <sys/time.h>

#include "pyxcfl/osservices.h"

extern "C" {

u64 OSRefTicksGet(void) {
  struct timeval now;
  if (gettimeofday(&now, nullptr) != 0) return OS_REF_TICKS_INVALID;
  // Whole microseconds first, so that no rounding of a fraction loses a millisecond; the
  // division truncates toward zero like the conversion of a fractional count would.
  s64 microseconds = static_cast<s64>(now.tv_sec) * 1000000 + now.tv_usec;
  return static_cast<u64>(microseconds / 1000);
}

booln SUPTMiscRefTicksIsValid(u64 ticks) { return ticks != OS_REF_TICKS_INVALID ? TRUE : FALSE; }

u64 SUPTMiscRefTicksDiff(u64 start, u64 end) {
  u64 diff = end - start;
  return static_cast<s64>(diff) < 0 ? 0 : diff;
}

booln SUPTMiscRefTicksDiffCheckTimer(u64 start, u64 end, u64 timeout, u64* pDiff, booln* pExpired,
                                     booln* pTimedOut) {
  if (!SUPTMiscRefTicksIsValid(start) || !SUPTMiscRefTicksIsValid(end)) return FALSE;
  u64 diff = SUPTMiscRefTicksDiff(start, end);
  bool expired;
  bool timedOut;
  if (SUPTMiscRefTicksIsValid(timeout)) {
    expired = timedOut = static_cast<s64>(diff) > static_cast<s64>(timeout);
  } else {
    expired = diff > 0;
    timedOut = false;
  }
  if (pDiff != nullptr) *pDiff = diff;
  if (pExpired != nullptr) *pExpired = expired ? TRUE : FALSE;
  if (pTimedOut != nullptr) *pTimedOut = timedOut ? TRUE : FALSE;
  return TRUE;
}

}  // extern "C"

// The timed wait of every lock that cannot block with a timeout of its own: try, pause, retry.
#pragma once

#include <unistd.h>

#include "pyxcfl/types.h"

namespace pyxcfl {

// What one attempt at a lock came to.
enum class TryResult {
  kAcquired,
  kBusy,    // held elsewhere: worth another attempt
  kFailed,  // no further attempt can succeed
};

// Each pause sleeps 1 ms but counts 4 ms against the timeout. Timed waits across the suite are
// measured this way, so a caller's timeout bounds the number of attempts, not the clock time.
constexpr u32 kPollPauseMicroseconds = 1000;
constexpr u32 kPollCountedMilliseconds = 4;

// Calls tryOnce until it acquires or fails, or until the counted time has reached timeout
// after a busy attempt; timeout 0 tries once. tryOnce() returns a TryResult.
// Returns SUPT_STATUS_SUCCESS, SUPT_STATUS_TIMEOUT or SUPT_STATUS_FAILURE.
template <typename TryOnce>
s32 PollUntilTimeout(u32 timeout, TryOnce tryOnce) {
  u64 counted = 0;  // wider than the timeout, so that the count cannot wrap below it
  for (;;) {
    switch (tryOnce()) {
      case TryResult::kAcquired:
        return SUPT_STATUS_SUCCESS;
      case TryResult::kFailed:
        return SUPT_STATUS_FAILURE;
      case TryResult::kBusy:
        break;
    }
    if (counted >= timeout) return SUPT_STATUS_TIMEOUT;
    counted += kPollCountedMilliseconds;
    ::usleep(kPollPauseMicroseconds);
  }
}

}  // namespace pyxcfl

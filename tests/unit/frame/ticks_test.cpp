// Ticks: the wall clock in milliseconds, differences that never go negative and the timer check.
#include <gtest/gtest.h>
#include <sys/time.h>

#include "pyxcfl/osservices.h"

namespace {

constexpr u64 kInvalid = OS_REF_TICKS_INVALID;

TEST(Ticks, CountMillisecondsOfTheWallClock) {
  struct timeval before, after;
  gettimeofday(&before, nullptr);
  u64 ticks = OSRefTicksGet();
  gettimeofday(&after, nullptr);
  auto ms = [](const timeval& t) { return u64(t.tv_sec) * 1000 + u64(t.tv_usec) / 1000; };
  EXPECT_GE(ticks, ms(before));
  EXPECT_LE(ticks, ms(after));
  EXPECT_EQ(SUPTMiscRefTicksIsValid(ticks), TRUE);
  EXPECT_EQ(SUPTMiscRefTicksIsValid(kInvalid), FALSE);
  EXPECT_EQ(SUPTMiscRefTicksIsValid(kInvalid - 1), TRUE);
  EXPECT_EQ(SUPTMiscRefTicksIsValid(0), TRUE);
}

TEST(Ticks, DiffNeverGoesNegative) {
  struct Case {
    u64 start, end, diff;
  };
  const Case cases[] = {
      {100, 250, 150},
      {250, 100, 0},  // end before start
      {7, 7, 0},
      {0, 0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull},
      {0, 0x8000000000000000ull, 0},   // negative as a signed number
      {0xFFFFFFFFFFFFFFF0ull, 5, 21},  // wraps, positive as a signed number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SUPTMiscRefTicksDiff(c.start, c.end), c.diff) << c.start << " to " << c.end;
  }
}

TEST(Ticks, CheckTimer) {
  struct Case {
    u64 start, end, timeout;
    booln result;
    u64 diff;
    booln expired, timedOut;
  };
  const Case cases[] = {
      {1000, 1500, 400, TRUE, 500, TRUE, TRUE},
      {1000, 1500, 500, TRUE, 500, FALSE, FALSE},  // exactly the timeout is not expired
      {1000, 1500, 501, TRUE, 500, FALSE, FALSE},
      {1500, 1000, 0, TRUE, 0, FALSE, FALSE},  // end before start: no time passed
      {1000, 1001, 0, TRUE, 1, TRUE, TRUE},
      // No timeout: expired once any time passed, never timed out.
      {1000, 1000, kInvalid, TRUE, 0, FALSE, FALSE},
      {1000, 1001, kInvalid, TRUE, 1, TRUE, FALSE},
      // A timeout past the signed range is below every difference.
      {1000, 1001, 0x8000000000000000ull, TRUE, 1, TRUE, TRUE},
      // Invalid start or end: FALSE, nothing stored.
      {kInvalid, 1000, 10, FALSE, 99, 99, 99},
      {1000, kInvalid, 10, FALSE, 99, 99, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << ", timeout " << c.timeout);
    u64 diff = 99;
    booln expired = 99, timedOut = 99;
    EXPECT_EQ(SUPTMiscRefTicksDiffCheckTimer(c.start, c.end, c.timeout, &diff, &expired, &timedOut),
              c.result);
    EXPECT_EQ(diff, c.diff);
    EXPECT_EQ(expired, c.expired);
    EXPECT_EQ(timedOut, c.timedOut);
    EXPECT_EQ(SUPTMiscRefTicksDiffCheckTimer(c.start, c.end, c.timeout, nullptr, nullptr, nullptr),
              c.result);
  }
}

}  // namespace

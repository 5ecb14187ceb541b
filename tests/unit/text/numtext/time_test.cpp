/*
 * Checks the conversion of a time_t to the local-time text that ctime_r gives, without its line
 * feed, both as chars and as 16-bit units. The fixture sets the process's time zone, which decides
 * the text, so a test that needs another zone has to switch before converting. The two forms treat
 * a short destination differently: the char form cuts the text and succeeds, while the 16-bit form
 * fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pyxcfl/numtext.h"
#include "support/time_zone.h"

namespace {

// Each test runs in a zone of its own choosing; the process's zone is restored afterwards.
class NumTextTime : public ::testing::Test {
 protected:
  void UseZone(const char* zone) { zone_.Use(zone); }

 private:
  // The test framework builds a new fixture object for each test, so each one starts in UTC even
  // if the one before it switched zones.
  pyxcfl_test::ScopedTimeZone zone_{"UTC0"};
};

constexpr time_t kSample = 1734579636;  // 2024-12-19 03:40:36 UTC

std::u16string FromUnits(const ustring* units) {
  std::u16string text;
  for (; *units != 0; ++units) text.push_back(static_cast<char16_t>(*units));
  return text;
}

TEST_F(NumTextTime, CtimeTextWithoutLineFeed) {
  const std::pair<time_t, const char*> cases[] = {
      {kSample, "Thu Dec 19 03:40:36 2024"},
      {0, "Thu Jan  1 00:00:00 1970"},  // the day is padded with a space
      {2147483647, "Tue Jan 19 03:14:07 2038"},
  };
  for (const auto& [time, text] : cases) {
    char out[64];
    ASSERT_EQ(TimeToUTF8Str(&time, out, sizeof out), SUPT_STATUS_SUCCESS);
    EXPECT_STREQ(out, text);
  }
}

// The text is written without the C runtime's formatter; it must still be ctime_r's text, line
// feed dropped, for every time in every zone, and fail where ctime_r fails (past the year 9999
// of a 64-bit time_t).
TEST_F(NumTextTime, CtimeTextIsTheCRuntimes) {
  // The edges of a minute and of a day, then the first and last second of 29 February 2000 in UTC,
  // and the last second that a signed 32-bit time can hold.
  std::vector<time_t> times = {0, 59, 60, 86399, 86400, 951782400, 951868799, 1734579636,
                               2147483647};
  u64 state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Keeps the top 31 bits, so the time is not negative and fits a 32-bit time_t as well.
    times.push_back(static_cast<time_t>((state >> 33) & 0x7FFFFFFF));
  }
  if (sizeof(time_t) == 8) {
    // 253402300799 is the last second of the year 9999 in UTC. The zones below move that boundary
    // by hours, so times up to a day later are included: at 253402300800 a zone behind UTC is
    // still in 9999 and must succeed.
    for (s64 t : {s64{4102444800}, s64{253402300799}, s64{253402300800}, s64{253402387199},
                  s64{253402387200}, s64{1} << 40, s64{1} << 55}) {
      times.push_back(static_cast<time_t>(t));
    }
  }
  // The zones lie on both sides of UTC and three of them switch to summer time. The last one has
  // an offset of 13 hours 45 minutes and a summer that spans the new year.
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                           "<+1345>-13:45<+1445>,M9.5.0/2:45,M4.1.0/3:45"}) {
    UseZone(zone);
    for (time_t time : times) {
      SCOPED_TRACE(testing::Message() << zone << " " << static_cast<s64>(time));
      char expected[64];
      char out[64];
      // ctime_r decides which outcome to expect, so the year limit is not repeated here as a
      // number.
      if (ctime_r(&time, expected) == nullptr) {
        EXPECT_EQ(TimeToUTF8Str(&time, out, sizeof out), SUPT_STATUS_FAILURE);
        continue;
      }
      expected[std::strlen(expected) - 1] = '\0';
      ASSERT_EQ(TimeToUTF8Str(&time, out, sizeof out), SUPT_STATUS_SUCCESS);
      ASSERT_STREQ(out, expected);
    }
  }
}

TEST_F(NumTextTime, LocalTimeOfTheProcessZone) {
  // Five hours behind UTC, which moves the sample back over midnight and so changes the weekday
  // and the date as well as the hour.
  UseZone("EST5");
  char out[32];
  ASSERT_EQ(TimeToUTF8Str(&kSample, out, sizeof out), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(out, "Wed Dec 18 22:40:36 2024");
}

TEST_F(NumTextTime, CutToTheDestination) {
  // The size includes the terminator: 10 keeps nine characters, 24 loses the last digit of the
  // year, and 25 is the smallest that holds the whole text.
  const struct {
    u32 size;
    const char* text;
  } cases[] = {
      {10, "Thu Dec 1"},
      {1, ""},
      {24, "Thu Dec 19 03:40:36 202"},
      {25, "Thu Dec 19 03:40:36 2024"},
      {26, "Thu Dec 19 03:40:36 2024"},
  };
  for (const auto& c : cases) {
    char out[40];
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(TimeToUTF8Str(&kSample, out, c.size), SUPT_STATUS_SUCCESS) << c.size;
    EXPECT_STREQ(out, c.text) << c.size;
    // The first byte beyond the stated size has to keep its mark, whether or not the text was cut.
    EXPECT_EQ(out[c.size], '#') << c.size;
  }
}

TEST_F(NumTextTime, Failures) {
  char out[32] = "untouched";
  // Times before 1970 are refused, although ctime_r itself can format them.
  const time_t negative = -1;
  EXPECT_EQ(TimeToUTF8Str(&negative, out, sizeof out), SUPT_STATUS_FAILURE);
  EXPECT_EQ(TimeToUTF8Str(nullptr, out, sizeof out), SUPT_STATUS_FAILURE);
  // No room is not an error: the call succeeds and writes nothing. The text checked next has
  // therefore survived this call and the two failures before it.
  EXPECT_EQ(TimeToUTF8Str(&kSample, out, 0), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(TimeToUTF8Str(&kSample, nullptr, 16), SUPT_STATUS_INVALID_ARGUMENT);
  // A null destination is an error only when the size claims there is room behind it.
  EXPECT_EQ(TimeToUTF8Str(&kSample, nullptr, 0), SUPT_STATUS_SUCCESS);
}

TEST_F(NumTextTime, Ucs2Form) {
  u32 size = 0;
  ASSERT_EQ(UCS2TimeToStr(&kSample, nullptr, &size), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 50u);  // 24 units and the terminating unit

  ustring out[25];
  // One unit short of the 50 bytes needed. The call fails instead of cutting the text, and the
  // size is left alone.
  size = 48;
  EXPECT_EQ(UCS2TimeToStr(&kSample, out, &size), SUPT_STATUS_FAILURE);
  EXPECT_EQ(size, 48u);
  size = sizeof out;
  ASSERT_EQ(UCS2TimeToStr(&kSample, out, &size), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(FromUnits(out), u"Thu Dec 19 03:40:36 2024");
  EXPECT_EQ(size, 50u);

  const time_t negative = -5;
  size = sizeof out;
  EXPECT_EQ(UCS2TimeToStr(&negative, out, &size), SUPT_STATUS_FAILURE);
  EXPECT_EQ(UCS2TimeToStr(nullptr, out, &size), SUPT_STATUS_FAILURE);
  EXPECT_EQ(UCS2TimeToStr(&kSample, out, nullptr), SUPT_STATUS_FAILURE);
}

}  // namespace

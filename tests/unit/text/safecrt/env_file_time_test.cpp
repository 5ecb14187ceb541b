/*
 * Checks that the environment, file and time functions of safecrt.h return the right error code
 * and leave the right output behind after success, bad arguments and short buffers. Output
 * variables are preloaded with marker values such as 99, "zz" or a pointer made from 1, so an
 * assertion can tell whether a call wrote to them or left them alone. The environment tests share
 * two variables prepared by their fixture, and the time tests run under a zone fixed to UTC, which
 * keeps the expected text independent of the machine.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pyxcfl/safecrt.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace {

class SafeEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // "value" is five characters, so every size check below turns on 6 bytes, terminator included.
    setenv("PYXCFL_TEST_VAR", "value", 1);
    unsetenv("PYXCFL_TEST_UNSET");
  }
  void TearDown() override { unsetenv("PYXCFL_TEST_VAR"); }
};

TEST_F(SafeEnv, ArgumentChecksInOrder) {
  size_t required = 99;
  char dst[8];
  EXPECT_EQ(getenv_s(nullptr, dst, sizeof dst, "PYXCFL_TEST_VAR"), EINVAL);
  EXPECT_EQ(getenv_s(&required, nullptr, 4, "PYXCFL_TEST_VAR"), EINVAL);
  // Buffer and size must agree: a null buffer with size 4 and a real buffer with size 0 are both
  // refused, while null with 0 is the size query of the next test.
  EXPECT_EQ(getenv_s(&required, dst, 0, "PYXCFL_TEST_VAR"), EINVAL);
  EXPECT_EQ(getenv_s(&required, dst, sizeof dst, nullptr), EINVAL);
  // Rejected calls must not touch the output, so the marker is still there.
  EXPECT_EQ(required, 99u);
}

TEST_F(SafeEnv, SizeQueryShortBufferAndCopy) {
  size_t required = 0;
  EXPECT_EQ(getenv_s(&required, nullptr, 0, "PYXCFL_TEST_VAR"), 0);
  EXPECT_EQ(required, 6u);
  char dst[8] = "zz";
  // Five bytes hold the letters but not the terminator. The needed size is still reported and the
  // destination keeps its old text.
  EXPECT_EQ(getenv_s(&required, dst, 5, "PYXCFL_TEST_VAR"), ERANGE);
  EXPECT_EQ(required, 6u);
  EXPECT_STREQ(dst, "zz");
  EXPECT_EQ(getenv_s(&required, dst, 6, "PYXCFL_TEST_VAR"), 0);
  EXPECT_STREQ(dst, "value");
}

TEST_F(SafeEnv, UnsetVariable) {
  size_t required = 99;
  char dst[8] = "zz";
  // An unset variable is a success with required size 0 here, whereas _dupenv_s below reports
  // EINVAL for it.
  EXPECT_EQ(getenv_s(&required, dst, sizeof dst, "PYXCFL_TEST_UNSET"), 0);
  EXPECT_EQ(required, 0u);
  EXPECT_STREQ(dst, "");

  // The pointer is a marker that is never dereferenced; it proves that the call itself stores
  // null.
  char* buffer = reinterpret_cast<char*>(1);
  size_t size = 99;
  EXPECT_EQ(_dupenv_s(&buffer, &size, "PYXCFL_TEST_UNSET"), EINVAL);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(SafeEnv, DuplicatesValueOnTheHeap) {
  char* buffer = nullptr;
  size_t size = 0;
  ASSERT_EQ(_dupenv_s(&buffer, &size, "PYXCFL_TEST_VAR"), 0);
  EXPECT_STREQ(buffer, "value");
  EXPECT_EQ(size, 6u);
  // The caller owns the copy and releases it with free.
  std::free(buffer);
  EXPECT_EQ(_dupenv_s(nullptr, &size, "PYXCFL_TEST_VAR"), EINVAL);
  EXPECT_EQ(_dupenv_s(&buffer, nullptr, "PYXCFL_TEST_VAR"), EINVAL);
  EXPECT_EQ(_dupenv_s(&buffer, &size, nullptr), EINVAL);
}

TEST(SafeFile, OpensOrReportsErrno) {
  pyxcfl_test::TempDir dir;
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(fopen_s(&file, dir.File("missing").c_str(), "r"), ENOENT);
  EXPECT_EQ(file, nullptr);
  ASSERT_EQ(fopen_s(&file, dir.File("made").c_str(), "w"), 0);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(fopen_s(nullptr, "x", "r"), EINVAL);
  EXPECT_EQ(fopen_s(&file, nullptr, "r"), EINVAL);
  EXPECT_EQ(fopen_s(&file, "x", nullptr), EINVAL);

  int fd = 0;
  EXPECT_EQ(_sopen_s(&fd, dir.File("missing").c_str(), O_RDONLY), ENOENT);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(_sopen_s(nullptr, "x", O_RDONLY), EINVAL);
  EXPECT_EQ(_sopen_s(&fd, nullptr, O_RDONLY), EINVAL);
}

TEST(SafeFile, CreatedFileGetsUsualMode) {
  pyxcfl_test::TempDir dir;
  // The umask belongs to the whole process, so it is pinned for the creating call and then put
  // back. With 022 masked out, 0666 becomes the 0644 expected below.
  mode_t old = umask(022);
  int fd = -1;
  ASSERT_EQ(_sopen_s(&fd, dir.File("new").c_str(), O_CREAT | O_WRONLY), 0);
  umask(old);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  close(fd);
}

TEST(SafeFile, TemporaryNameIsFreshAndSized) {
  char name[L_tmpnam];
  ASSERT_EQ(tmpnam_s(name, sizeof name), 0);
  EXPECT_EQ(std::strncmp(name, "/tmp/file", 9), 0);
  // Nine characters of prefix plus six more make 15, so a destination needs 16 bytes.
  EXPECT_EQ(std::strlen(name), 15u);
  // Only a name is produced: no file may exist under it yet.
  EXPECT_NE(access(name, F_OK), 0);
  char other[L_tmpnam];
  ASSERT_EQ(tmpnam_s(other, sizeof other), 0);
  EXPECT_STRNE(name, other);
  EXPECT_EQ(tmpnam_s(nullptr, 20), EINVAL);
  EXPECT_EQ(tmpnam_s(name, 0), EINVAL);
  EXPECT_EQ(tmpnam_s(name, 8), ERANGE);  // never writes past the destination
}

class SafeTime : public ::testing::Test {
 private:
  // As a member it is built before the test body runs, so local time equals UTC in each test that
  // does not change TZ itself.
  pyxcfl_test::ScopedTimeZone zone_{"UTC0"};
};

using Tm = struct tm;

// Gives Tuesday 2001-01-02 03:04:05. Months and days of the year count from 0 and years from 1900,
// hence 0, 1 and 101. Tests start from this and change fields.
Tm ValidTm() {
  struct tm tm = {};
  tm.tm_sec = 5;
  tm.tm_min = 4;
  tm.tm_hour = 3;
  tm.tm_mday = 2;
  tm.tm_mon = 0;
  tm.tm_year = 101;
  tm.tm_wday = 2;
  tm.tm_yday = 1;
  return tm;
}

TEST_F(SafeTime, AsctimeChecksEveryField) {
  char out[26] = "zz";
  struct tm tm = ValidTm();
  ASSERT_EQ(asctime_s(out, sizeof out, &tm), 0);
  EXPECT_STREQ(out, "Tue Jan  2 03:04:05 2001\n");

  struct Field {
    // A pointer to member lets one loop damage a different field per row.
    int Tm::*member;
    int bad;
  };
  // Each value lies just outside its field's range. Second 60 is refused, so leap seconds do not
  // pass, and the day of the month starts at 1 where the others start at 0.
  const Field bad[] = {
      {&Tm::tm_sec, 60},  {&Tm::tm_sec, -1},  {&Tm::tm_min, 60},  {&Tm::tm_hour, 24},
      {&Tm::tm_mday, 0},  {&Tm::tm_mday, 32}, {&Tm::tm_mon, 12},  {&Tm::tm_mon, -1},
      {&Tm::tm_year, -1}, {&Tm::tm_wday, 7},  {&Tm::tm_yday, 366}, {&Tm::tm_yday, -1},
  };
  for (const Field& f : bad) {
    Tm broken = ValidTm();
    broken.*f.member = f.bad;
    std::strcpy(out, "zz");
    EXPECT_EQ(asctime_s(out, sizeof out, &broken), EINVAL) << f.bad;
    EXPECT_STREQ(out, "");
  }
  std::strcpy(out, "zz");
  // The text is 25 characters with its newline, so 26 bytes are the minimum. A short buffer gives
  // EINVAL here, not ERANGE, and is emptied.
  EXPECT_EQ(asctime_s(out, 25, &tm), EINVAL);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(asctime_s(out, sizeof out, nullptr), EINVAL);
  EXPECT_EQ(asctime_s(nullptr, 26, &tm), EINVAL);
  EXPECT_EQ(asctime_s(out, 0, &tm), EINVAL);
}

// Valid fields give asctime_r's text, whatever they hold, however large the year.
TEST_F(SafeTime, AsctimeTextIsTheCRuntimes) {
  // 8099 is year 9999, the last with four digits, and 8100 is year 10000. The largest value plus
  // 1900 is exactly INT_MAX.
  for (int year : {0, 70, 99, 100, 124, 999, 8099, 8100, 9000, 2147481747}) {
    for (int wday = 0; wday < 7; ++wday) {
      for (int mon = 0; mon < 12; ++mon) {
        for (int mday : {1, 9, 10, 31}) {
          Tm tm = ValidTm();
          tm.tm_year = year;
          tm.tm_wday = wday;
          tm.tm_mon = mon;
          tm.tm_mday = mday;
          tm.tm_hour = (wday * 5 + mon) % 24;
          tm.tm_min = (mon * 7 + mday) % 60;
          tm.tm_sec = (year + mday) % 60;
          SCOPED_TRACE(testing::Message() << year << " " << wday << " " << mon << " " << mday);
          char expected[26];
          char out[26];
          // Where asctime_r itself gives up, asctime_s must return -1 instead of some text.
          if (asctime_r(&tm, expected) == nullptr) {
            EXPECT_EQ(asctime_s(out, sizeof out, &tm), -1);
            continue;
          }
          ASSERT_EQ(asctime_s(out, sizeof out, &tm), 0);
          ASSERT_STREQ(out, expected);
        }
      }
    }
  }
}

TEST_F(SafeTime, CtimeAndLocaltime) {
  char out[26];
  time_t t = 978404645;  // 2001-01-02 03:04:05 UTC
  ASSERT_EQ(ctime_s(out, sizeof out, &t), 0);
  EXPECT_STREQ(out, "Tue Jan  2 03:04:05 2001\n");
  // Times before the epoch are refused, and the destination is emptied.
  time_t negative = -1;
  std::strcpy(out, "zz");
  EXPECT_EQ(ctime_s(out, sizeof out, &negative), EINVAL);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(ctime_s(out, 25, &t), EINVAL);
  EXPECT_EQ(ctime_s(out, sizeof out, nullptr), EINVAL);
  EXPECT_EQ(ctime_s(nullptr, sizeof out, &t), EINVAL);

  struct tm tm;
  ASSERT_EQ(localtime_s(&tm, &t), 0);
  EXPECT_EQ(tm.tm_year, 101);
  EXPECT_EQ(tm.tm_hour, 3);
  EXPECT_EQ(localtime_s(nullptr, &t), EINVAL);
  EXPECT_EQ(localtime_s(&tm, nullptr), EINVAL);
}

TEST_F(SafeTime, TimezoneIsSecondsWestOfUtc) {
  long seconds = 1;
  ASSERT_EQ(_get_timezone(&seconds), 0);
  EXPECT_EQ(seconds, 0);
  // The test calls no tzset, so _get_timezone has to notice the new TZ by itself. The answer is
  // the standard offset, 18000, without the daylight hour.
  setenv("TZ", "EST5EDT", 1);
  ASSERT_EQ(_get_timezone(&seconds), 0);
  EXPECT_EQ(seconds, 5 * 3600);
  EXPECT_EQ(_get_timezone(nullptr), EINVAL);
}

}  // namespace

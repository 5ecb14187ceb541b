// System-log records as the system log receives them, each case in a child with a private
// /dev/log (syslog_capture.h).
#include <errno.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include <chrono>
#include <string>
#include <vector>

#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"
#include "support/sandbox.h"
#include "syslog_capture.h"

namespace {

using pyxcfl_test::CaptureSysLog;
using pyxcfl_test::ParseSysLogDatagram;
using pyxcfl_test::SysLogCapture;
using pyxcfl_test::SysLogRecord;

// One record to log and what must arrive. osType goes into the global gOSType, the next four
// fields are passed to OSAppendToSysLog, and the last two are the expected priority and text.
struct RecordCase {
  u32 osType;
  u16 eventType;
  u16 category;
  u32 eventNumber;
  std::string message;
  int priority;
  std::string text;
};

TEST(SysLogInSandbox, RecordsInTheSuitesLayoutWithTheirPriorities) {
  PYXCFL_REQUIRE_SANDBOX();
  const std::string prefix = "Data Broker EventID: 42  ";
  // On a type 3 host, event type 1 is an error and 2 a warning, and the other values tried, 0 and
  // 65535 included, are informational. Categories 1 to 6 choose the name at the front. The prefix
  // is 25 bytes long, so 2022 bytes of message just fit the limit of 2047, and the case with 2023
  // loses its last byte.
  const std::vector<RecordCase> cases = {
      {3, 1, 1, 42, "Disk full", LOG_ERR, "Data Broker EventID: 42  Disk full"},
      {3, 2, 2, 0, "w", LOG_WARNING, "Probeworks Service EventID: 0  w"},
      {3, 4, 3, 4294967295u, "i", LOG_INFO, "Volume Service EventID: 4294967295  i"},
      {3, 0, 4, 7, "", LOG_INFO, "Console Link Service EventID: 7  "},
      {3, 8, 5, 8, "audit", LOG_INFO, "Node Agent Framework EventID: 8  audit"},
      {3, 16, 6, 9, "x", LOG_INFO, "Revision Ledger EventID: 9  x"},
      {3, 65535, 1, 1, "y", LOG_INFO, "Data Broker EventID: 1  y"},
      // Every record of a type 4 host is an alert.
      {4, 1, 1, 42, "e", LOG_ALERT, "Data Broker EventID: 42  e"},
      {4, 4, 2, 42, "i", LOG_ALERT, "Probeworks Service EventID: 42  i"},
      // Carriage returns become spaces; line feeds and other bytes stay.
      {3, 4, 1, 42, "a\rb\r\nc\td", LOG_INFO, prefix + "a b \nc\td"},
      {3, 4, 1, 42, "Grüße", LOG_INFO, prefix + "Grüße"},
      // At most 2047 bytes of record.
      {3, 4, 1, 42, std::string(2047 - prefix.size(), 'x'), LOG_INFO,
       prefix + std::string(2047 - prefix.size(), 'x')},
      {3, 4, 1, 42, std::string(2048 - prefix.size(), 'x'), LOG_INFO,
       prefix + std::string(2047 - prefix.size(), 'x')},
      {3, 4, 1, 42, std::string(5000, '\r'), LOG_INFO,
       prefix + std::string(2047 - prefix.size(), ' ')},
  };
  // All cases run in one child, and gOSType is changed there, so the parent's value stays as it
  // was. The first status that isn't a success ends the run and becomes the captured status.
  SysLogCapture capture = CaptureSysLog([&] {
    for (const RecordCase& c : cases) {
      gOSType = c.osType;
      s32 status = OSAppendToSysLog(c.eventType, c.category, c.eventNumber, "pyxcfl-test",
                                    c.message.c_str(), 0xFFFFFFFF, 0);
      if (status != SUPT_STATUS_SUCCESS) return status;
    }
    return SUPT_STATUS_SUCCESS;
  });
  ASSERT_TRUE(capture.ran);
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  // This must be an ASSERT: the loop uses one index for both vectors, and matching records by
  // position works only if none was dropped or added.
  ASSERT_EQ(capture.datagrams.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << capture.datagrams[i]);
    SysLogRecord record = ParseSysLogDatagram(capture.datagrams[i]);
    EXPECT_EQ(record.facility, LOG_DAEMON);
    // Comparing the priority apart from the facility shows that the alert of a type 4 host still
    // goes to the daemon facility.
    EXPECT_EQ(record.priority, cases[i].priority);
    EXPECT_EQ(record.ident, "pyxcfl-test");
    EXPECT_EQ(record.text, cases[i].text);
    EXPECT_LE(record.text.size(), 2047u);
  }
}

TEST(SysLogInSandbox, RefusedRecordsLogNothing) {
  PYXCFL_REQUIRE_SANDBOX();
  struct Case {
    u16 category;
    const char* message;
    s32 status;
  };
  // The valid categories are 1 to 6, so 0 and 7 test both edges. Category 0 with a null message
  // gives the category's error, which fixes the order of the checks: the message is looked at only
  // once the category is accepted.
  const Case cases[] = {
      {0, "m", SUPT_STATUS_FAILURE},
      {7, "m", SUPT_STATUS_FAILURE},
      {65535, "m", SUPT_STATUS_FAILURE},
      {0, nullptr, SUPT_STATUS_FAILURE},
      {1, nullptr, SUPT_STATUS_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "category " << c.category);
    // Each case has a child and a listening socket of its own, so an empty list means that nothing
    // was sent, not that nobody was there to receive it.
    SysLogCapture capture = CaptureSysLog(
        [&] { return OSAppendToSysLog(1, c.category, 1, "pyxcfl-test", c.message, 0, 0); });
    EXPECT_EQ(capture.status, c.status);
    EXPECT_TRUE(capture.datagrams.empty());
  }
}

TEST(SysLogInSandbox, WithoutIdentTheProgramNamesTheRecord) {
  PYXCFL_REQUIRE_SANDBOX();
  // With a null ident the C library falls back to the program's short name, and the child shares
  // that name with this process, so the parent can compare against its own.
  SysLogCapture capture =
      CaptureSysLog([] { return OSAppendToSysLog(2, 3, 5, nullptr, "m", 0, 0); });
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  ASSERT_EQ(capture.datagrams.size(), 1u);
  SysLogRecord record = ParseSysLogDatagram(capture.datagrams[0]);
  EXPECT_EQ(record.ident, program_invocation_short_name);
  EXPECT_EQ(record.text, "Volume Service EventID: 5  m");
}

TEST(SysLogInSandbox, WithoutDevLogTheRecordIsDroppedAtOnce) {
  PYXCFL_REQUIRE_SANDBOX();
  // The time covers the whole child, from its start through the mounts to its exit, so two seconds
  // leaves room for the set-up yet still catches a logger that waits or retries. A steady clock
  // isn't disturbed by changes to the system time.
  auto started = std::chrono::steady_clock::now();
  SysLogCapture capture = CaptureSysLog([] { return OSAppendToSysLog(1, 1, 1, "t", "lost", 0, 0); },
                                        /*withSocket=*/false);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(capture.ran);
  // Success is still expected, since syslog has no way to report a lost record to its caller.
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace

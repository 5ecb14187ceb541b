// The event logs with what only the sandbox may change: a host name fixed in a UTS namespace of
// the test's own, so that records compare byte for byte, and the system-log leg of the suite's
// call through a private /dev/log.
#include <gtest/gtest.h>
#include <sched.h>
#include <syslog.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "net_isolation.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"
#include "support/event_logs.h"
#include "support/sandbox.h"
#include "syslog_capture.h"
#include "unit/log/log_fixture.h"

namespace {

using pyxcfl_test::Content;
using pyxcfl_test::RunIsolated;
using pyxcfl_test::TextLogHeader;
using pyxcfl_test::TextRecordBytes;
using pyxcfl_test::XmlEntryBytes;

// The log host and the network family, attached in the isolated child.
class LoggingHost {
 public:
  // The logs member is built before this body runs, so the log host is there when the attach
  // happens. A constructor has no result to return, so a failed attach is recorded as a test
  // failure instead.
  LoggingHost() {
    if (IPSuptAttach() != TRUE) ADD_FAILURE() << "IPSuptAttach failed";
  }
  // Members are destroyed after this body, so the detach still happens while logs exists.
  ~LoggingHost() { IPSuptDetach(); }
  pyxcfl_test::LogHost logs;
};

// The name changes for the whole UTS namespace of the caller, so call this only in a child started
// with CLONE_NEWUTS; elsewhere it would rename the machine. The result lets the caller stop before
// it compares records that carry another name.
bool NameHost(const std::string& name) {
  bool named = sethostname(name.c_str(), name.size()) == 0;
  EXPECT_TRUE(named) << name;
  return named;
}

TEST(EventLogInSandbox, TextLogByteForByteUnderAFixedHostName) {
  PYXCFL_REQUIRE_SANDBOX();
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWUTS, [] {
    if (!NameHost("pyxcfl-logs")) return 1;
    LoggingHost host;
    const std::string log = host.logs.textLog();
    // Taken before the first append, with its counterpart after the last: the two bound the time a
    // record may carry, and the expected records hold <time> in its place.
    const std::time_t from = std::time(nullptr);
    // Twenty bytes make one full dump line of 16 and a second of 4. The expected text column shows
    // a dot for 00, 01, FE and FF, and also for '~', '{' and '}'.
    const u8 data[] = {'s',  'e',  'c',  't', 'o', 'r', ' ', '7', ':', 0x00,
                       0x01, 0xFE, 0xFF, 'e', 'n', 'd', '!', '~', '{', '}'};
    // The first number becomes the type word and the second the category text: 2 and 1 come out as
    // "Warning" and "Data Broker". The third is the event ID.
    EXPECT_EQ(AppendToUNITXTLog(log.c_str(), 2, 1, 7, "app", "disk full", nullptr, 0, 1048576),
              SUPT_STATUS_SUCCESS);
    EXPECT_EQ(AppendToUNITXTLog(log.c_str(), 1, 3, 1234567890, "volume svc", "I/O error", data,
                                sizeof data, 1048576),
              SUPT_STATUS_SUCCESS);
    // The longest name the kernel keeps is cut to the text log's 63 bytes.
    const std::string longName(64, 'h');
    // The host is renamed while LoggingHost is alive, and the third record must show the new name,
    // so a name kept from the first append would fail here.
    if (!NameHost(longName)) return 1;
    EXPECT_EQ(AppendToUNITXTLog(log.c_str(), 4, 5, 0, "n", "long name", nullptr, 0, 1048576),
              SUPT_STATUS_SUCCESS);
    const std::time_t to = std::time(nullptr);

    // A full dump line has 47 characters of hex and 3 spaces before the text. Four bytes take 11
    // characters, so 39 spaces bring the text to the same column 50; the text column is 17 wide,
    // hence 4 characters and 13 spaces. The header is expected once, however many records follow.
    const std::string expected =
        TextLogHeader() +
        TextRecordBytes(
            {"7", u"app", "Data Broker", "Warning", "<time>", "pyxcfl-logs", u"disk full", {}}) +
        TextRecordBytes(
            {"1234567890",
             u"volume svc",
             "Volume Service",
             "Error",
             "<time>",
             "pyxcfl-logs",
             u"I/O error",
             {"0x00000000: 73 65 63 74:6F 72 20 37:3A 00 01 FE:FF 65 6E 64   "
              "sector 7:....end ",
              "0x00000010: 21 7E 7B 7D" + std::string(39, ' ') + "!..." + std::string(13, ' ')}}) +
        TextRecordBytes({"0",
                         u"n",
                         "Node Agent Framework",
                         "Information",
                         "<time>",
                         longName.substr(0, 63),
                         u"long name",
                         {}});
    EXPECT_EQ(pyxcfl_test::MaskTextTimes(Content(log), from, to), expected);
    return 0;
  }));
}

TEST(EventLogInSandbox, XmlLogByteForByteUnderAFixedHostName) {
  PYXCFL_REQUIRE_SANDBOX();
  EXPECT_ISOLATED_OK(RunIsolated(CLONE_NEWUTS, [] {
    if (!NameHost("pyxcfl-logs")) return 1;
    LoggingHost host;
    const std::string log = host.logs.xmlLog();
    const std::time_t from = std::time(nullptr);
    const u8 data[] = {0x01, 0xAB};
    // The null user, link and data are expected as empty fields. The type is written as the number
    // given, 2 or 16, where the text log has a word.
    EXPECT_EQ(AppendToXMLLog(log.c_str(), 2, 1, 7, nullptr, "app", "disk full", nullptr, nullptr, 0,
                             1048576),
              SUPT_STATUS_SUCCESS);
    EXPECT_EQ(AppendToXMLLog(log.c_str(), 16, 6, 8, "Local System", "a&b", "x & y",
                             "http://h/?a=1&b=2", data, sizeof data, 1048576),
              SUPT_STATUS_SUCCESS);
    // The XML log keeps the whole of the longest name.
    const std::string longName(64, 'h');
    if (!NameHost(longName)) return 1;
    EXPECT_EQ(AppendToXMLLog(log.c_str(), 4, 2, 9, nullptr, "n", "long name", nullptr, nullptr, 0,
                             1048576),
              SUPT_STATUS_SUCCESS);
    const std::time_t to = std::time(nullptr);

    const std::string document = Content(log);
    // The times are checked on the full document first, because the comparison below works on a
    // copy without them and would not notice a wrong one.
    pyxcfl_test::ExpectXmlTimes(document, from, to);
    // The end tag is expected once, behind the third entry, so each append has to put its entry in
    // front of it.
    EXPECT_EQ(pyxcfl_test::WithoutTimes(document),
              std::string(pyxcfl_test::kXmlDeclaration) + "<EventLog>" +
                  XmlEntryBytes({"T", "D", "pyxcfl-logs", "2", "7", "", "", "app", "Data Broker",
                                 "disk full", ""}) +
                  XmlEntryBytes({"T", "D", "pyxcfl-logs", "16", "8", "http://h/?a=1&amp;b=2",
                                 "Local System", "a&b", "Revision Ledger", "x & y", "0x01,0xAB"}) +
                  XmlEntryBytes({"T", "D", longName, "4", "9", "", "", "n", "Probeworks Service",
                                 "long name", ""}) +
                  "</EventLog>");
    return 0;
  }));
}

// The suite's call sends the event to the system log with the source as its ident; the
// system log's result does not decide the call's.
TEST(EventLogInSandbox, SuiteCallWritesTheSystemLogRecord) {
  PYXCFL_REQUIRE_SANDBOX();
  pyxcfl_test::SysLogCapture capture = pyxcfl_test::CaptureSysLog(
      [] { return AppendToSMLog(SM_LOG_OS_SYSLOG, 1, 1, 42, "svc", "Disk full\r", nullptr, 0); });
  ASSERT_TRUE(capture.ran);
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  // Fatal on a mismatch, because the next line indexes the first datagram.
  ASSERT_EQ(capture.datagrams.size(), 1u);
  pyxcfl_test::SysLogRecord record = pyxcfl_test::ParseSysLogDatagram(capture.datagrams[0]);
  EXPECT_EQ(record.facility, LOG_DAEMON);
  // Type 1 arrives as LOG_ERR; the test below sees type 2 as LOG_WARNING.
  EXPECT_EQ(record.priority, LOG_ERR);
  EXPECT_EQ(record.ident, "svc");
  // The carriage return at the end of the message arrives as a space, and two spaces stand between
  // the ID and the message.
  EXPECT_EQ(record.text, "Data Broker EventID: 42  Disk full ");

  // A category without text logs nothing there, and only the file logs' results count.
  capture = pyxcfl_test::CaptureSysLog(
      [] { return AppendToSMLog(SM_LOG_OS_SYSLOG, 1, 0, 42, "svc", "m", nullptr, 0); });
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(capture.datagrams.empty());
}

TEST(EventLogInSandbox, SuiteCallReachesAllThreeLogs) {
  PYXCFL_REQUIRE_SANDBOX();
  pyxcfl_test::SysLogCapture capture = pyxcfl_test::CaptureSysLog([] {
    LoggingHost host;
    // Only this status is handed back to the checks outside, so the findings about the files are
    // folded into it. Each later check runs only while it is still a success, which keeps the
    // first failure.
    s32 status = AppendToSMLog(SM_LOG_OS_SYSLOG | SM_LOG_UNI_TXT | SM_LOG_XML, 2, 4, 5, "agent",
                               "fan slow", nullptr, 0);
    // These copies are taken before the clear, so that the logs can be compared with them
    // afterwards.
    const std::string text = Content(host.logs.textLog());
    const std::string xml = Content(host.logs.xmlLog());
    // A clear that names the system log clears nothing and says so.
    if (status == SUPT_STATUS_SUCCESS && ClearSMLog(SM_LOG_OS_SYSLOG | SM_LOG_UNI_TXT | SM_LOG_XML,
                                                    1, "agent") != SUPT_STATUS_NOT_SUPPORTED) {
      status = 1000;
    }
    if (status == SUPT_STATUS_SUCCESS &&
        (Content(host.logs.textLog()) != text || Content(host.logs.xmlLog()) != xml)) {
      status = 1001;
    }
    // The text log holds its text as UTF-16, so the search string has to be converted first; the
    // XML log is searched with plain bytes.
    if (status == SUPT_STATUS_SUCCESS &&
        text.find(pyxcfl_test::Utf16("fan slow")) == std::string::npos) {
      status = 1002;
    }
    if (status == SUPT_STATUS_SUCCESS &&
        xml.find("<Description>fan slow</Description>") == std::string::npos) {
      status = 1003;
    }
    return status;
  });
  ASSERT_TRUE(capture.ran);
  EXPECT_EQ(capture.status, SUPT_STATUS_SUCCESS)
      << "1000: the clear was not refused, 1001: it changed a log, 1002/1003: a log lacks the "
         "event";
  // Exactly one datagram also shows that the refused clear sent nothing to the system log.
  ASSERT_EQ(capture.datagrams.size(), 1u);
  pyxcfl_test::SysLogRecord record = pyxcfl_test::ParseSysLogDatagram(capture.datagrams[0]);
  EXPECT_EQ(record.priority, LOG_WARNING);
  EXPECT_EQ(record.ident, "agent");
  EXPECT_EQ(record.text, "Console Link Service EventID: 5  fan slow");
}

}  // namespace

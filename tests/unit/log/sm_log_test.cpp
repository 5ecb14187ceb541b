// The suite's one call for an event and the clearing of the file logs, with the logs where the
// registry puts them. The system-log leg is tested in the sandbox (tests/sys).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "event_log_fixture.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"

namespace {

using pyxcfl_test::Content;
using pyxcfl_test::Exists;
using pyxcfl_test::WriteFile;

class SMLog : public pyxcfl_test::EventLogTest {
 protected:
  // Writes one event in which just the flags, type and description vary. Category 2 appears in the
  // logs as "Probeworks Service", and the two data bytes as a dump line in the text log and as
  // 0xDE,0xAD in the XML log.
  s32 Append(u8 flags, u16 type = 4, const char* description = "d") {
    const u8 data[] = {0xDE, 0xAD};
    return AppendToSMLog(flags, type, 2, 42, "svc", description, data, sizeof data);
  }

  // A log that cannot be decoded gives no records, the same as an empty one, so tests assert the
  // count before they index.
  std::vector<pyxcfl_test::ParsedTextRecord> TextRecords() const {
    std::optional<std::string> decoded = pyxcfl_test::DecodeWithIconv(textLog_);
    if (!decoded) return {};
    return pyxcfl_test::ParseTextLog(*decoded);
  }

  std::vector<std::string> XmlEntries() const {
    // A file that cannot be parsed likewise counts as having no entries.
    return pyxcfl_test::EntriesByElementTree(xmlLog_).value_or(std::vector<std::string>{});
  }
};

TEST_F(SMLog, FlagsChooseTheFileLogs) {
  // Having no flag at all is an error, while a flag that names neither file log is accepted and
  // writes nothing.
  EXPECT_EQ(Append(0), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(Append(16), SUPT_STATUS_SUCCESS) << "no log chosen";
  EXPECT_FALSE(Exists(textLog_));
  EXPECT_FALSE(Exists(xmlLog_));

  ASSERT_EQ(Append(SM_LOG_UNI_TXT, 4, "text only"), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(Append(SM_LOG_XML, 4, "xml only"), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(Append(SM_LOG_UNI_TXT | SM_LOG_XML, 1, "both"), SUPT_STATUS_SUCCESS);

  const auto records = TextRecords();
  // The XML-only event must not be here: the text log holds the first and third of the three
  // calls.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].description, "text only");
  EXPECT_EQ(records[1].description, "both");
  EXPECT_EQ(records[1].source, "svc");
  EXPECT_EQ(records[1].category, "Probeworks Service");
  EXPECT_EQ(records[1].type, "Error");
  EXPECT_EQ(records[1].eventID, "42");
  ASSERT_EQ(records[1].dumpLines.size(), 1u);
  // Compares the first 17 characters, the offset and the two bytes, and leaves open what follows
  // them on the line.
  EXPECT_EQ(records[1].dumpLines[0].substr(0, 17), "0x00000000: DE AD");

  const auto entries = XmlEntries();
  ASSERT_EQ(entries.size(), 2u);
  // The bars on both sides make the match cover the whole field and not just a part of a longer
  // description.
  EXPECT_NE(entries[0].find("|Description=xml only|"), std::string::npos);
  // No user and no link from this call.
  EXPECT_NE(entries[1].find("|Type=1|ID=42|Link=|UserInfo=|Source=svc|Category=Probeworks "
                            "Service|Description=both|Data=0xDE,0xAD"),
            std::string::npos)
      << entries[1];
}

// The XML log's failure is the call's; a text log that refused the event is not hidden
// behind a success.
TEST_F(SMLog, FailuresOfEitherFileLogAreReported) {
  EXPECT_EQ(Append(SM_LOG_UNI_TXT, 3), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(Append(SM_LOG_UNI_TXT | SM_LOG_XML, 3), SUPT_STATUS_BAD_PARAMETER)
      << "the XML log takes the type, the text log does not";
  // The one entry comes from the second call; the first did not select the XML log.
  EXPECT_EQ(XmlEntries().size(), 1u);

  // Forty letters are no XML log, so the append to it fails while the text log is still usable.
  WriteFile(xmlLog_, std::string(40, 'x'));
  EXPECT_EQ(Append(SM_LOG_UNI_TXT | SM_LOG_XML), SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(TextRecords().size(), 1u) << "the text log still took the event";
  // With both logs refusing the event, the XML log's status is the one returned.
  EXPECT_EQ(Append(SM_LOG_UNI_TXT | SM_LOG_XML, 3), SUPT_STATUS_INVALID_DATA);
}

TEST_F(SMLog, WithoutALogDirectoryNothingIsWritten) {
  // Leaves the registry without a log directory, so both the append and the clearing fail at the
  // look-up.
  host_.UseRegistry("");
  EXPECT_EQ(Append(SM_LOG_UNI_TXT), SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(Append(SM_LOG_XML), SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(ClearSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, 1, "svc"), SUPT_STATUS_NOT_FOUND);
  EXPECT_FALSE(Exists(textLog_));
  EXPECT_FALSE(Exists(xmlLog_));
}

// Each file's maximum comes from the size table.
TEST_F(SMLog, FullLogsMoveAtTheMaximumTheTableHolds) {
  // Has to come before the sizes are set: 8192 lies below the usual minimum and would be refused.
  pyxcfl_test::ScopedLogMaxSizeMin smallest(8192);
  ASSERT_EQ(SetSMLogMaxSize(textLog_.c_str(), 8192, TRUE), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(SetSMLogMaxSize(xmlLog_.c_str(), 8192, TRUE), SUPT_STATUS_SUCCESS);
  // The file is moved before it reaches 8192 bytes, since the check adds the bytes about to be
  // written: from 6000 an addition of 2192 is enough.
  const std::string fullText(6000, 't');
  const std::string fullXml = std::string(pyxcfl_test::kXmlDeclaration) + "<EventLog>" +
                              "<LogEntry><Description>" + std::string(7800, 'x') +
                              "</Description></LogEntry></EventLog>";
  WriteFile(textLog_, fullText);
  WriteFile(xmlLog_, fullXml);
  ASSERT_EQ(Append(SM_LOG_UNI_TXT | SM_LOG_XML), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Content(BackupOf(textLog_)), fullText);
  EXPECT_EQ(Content(BackupOf(xmlLog_)), fullXml);
  // The notice of the backup is the first record of the fresh log, ahead of the event that caused
  // the move.
  EXPECT_EQ(TextRecords().front().description, "Log backup created");
  EXPECT_NE(XmlEntries().front().find("|Description=Log backup created|"), std::string::npos);
}

TEST_F(SMLog, ClearEmptiesEachChosenLogTextFirst) {
  EXPECT_EQ(ClearSMLog(0, 1, "svc"), SUPT_STATUS_BAD_PARAMETER);
  ASSERT_EQ(Append(SM_LOG_UNI_TXT | SM_LOG_XML), SUPT_STATUS_SUCCESS);
  // Taken so that the refused calls below can be shown to have left both files exactly as they
  // were, although each also names a file log.
  const std::string text = Content(textLog_), xml = Content(xmlLog_);
  EXPECT_EQ(ClearSMLog(SM_LOG_OS_SYSLOG | SM_LOG_UNI_TXT, 1, "svc"), SUPT_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(ClearSMLog(SM_LOG_OS_SYSLOG | SM_LOG_XML, 1, "svc"), SUPT_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(Content(textLog_), text);
  EXPECT_EQ(Content(xmlLog_), xml);

  ASSERT_EQ(ClearSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, 6, "cleaner"), SUPT_STATUS_SUCCESS);
  const auto records = TextRecords();
  // The earlier event is gone and the notice of the clearing is the only record; category 6 reads
  // "Revision Ledger".
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].description, "Log was cleared");
  EXPECT_EQ(records[0].category, "Revision Ledger");
  EXPECT_EQ(records[0].source, "cleaner");
  const auto entries = XmlEntries();
  ASSERT_EQ(entries.size(), 1u);
  // The clearing names a user, whereas an appended event leaves UserInfo empty.
  EXPECT_NE(entries[0].find("|UserInfo=Local System|Source=cleaner|Category=Revision "
                            "Ledger|Description=Log was cleared|"),
            std::string::npos)
      << entries[0];

  // A text log that is not there ends the call before the XML log is cleared.
  ASSERT_EQ(unlink(textLog_.c_str()), 0);
  // Brings the XML log to two entries, the notice and this event, so that a clearing, which leaves
  // one, could not go unnoticed.
  ASSERT_EQ(Append(SM_LOG_XML), SUPT_STATUS_SUCCESS);
  const std::string twoEntries = Content(xmlLog_);
  EXPECT_EQ(ClearSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, 1, "svc"), SUPT_STATUS_FAILURE);
  EXPECT_FALSE(Exists(textLog_));
  EXPECT_EQ(Content(xmlLog_), twoEntries);
  // Clearing the XML log alone succeeds although the text log is still absent.
  EXPECT_EQ(ClearSMLog(SM_LOG_XML, 1, "svc"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XmlEntries().size(), 1u);
}

}  // namespace

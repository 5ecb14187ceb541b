// The UTF-16 text log: records byte for byte, refusals that leave nothing behind, the backup
// notice, permission bits, clearing, and writes the file takes only part of.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "event_log_fixture.h"
#include "pyxcfl/smlog.h"

namespace {

using pyxcfl_test::Content;
using pyxcfl_test::Exists;
using pyxcfl_test::MaskTextTimes;
using pyxcfl_test::TextLogHeader;
using pyxcfl_test::TextRecordBytes;
using pyxcfl_test::TextRecordFields;
using pyxcfl_test::WriteFile;

// Large enough that a log in these tests moves to its backup only where a test passes a smaller
// limit itself.
constexpr u32 kRoomy = 4194304;

// Drives AppendToUNITXTLog and ClearUNITXTLog on textLog_ and compares the whole file with bytes
// built from the expected records. The times cannot be known beforehand, so the expectations carry
// a placeholder and the file is masked before the comparison.
class TextLog : public pyxcfl_test::EventLogTest {
 protected:
  // An empty vector goes in as a null pointer with size 0, the form for an event without data. A
  // case where pointer and size disagree has to call AppendToUNITXTLog directly.
  s32 Append(u16 type, u16 category, u32 id, const char* source, const char* description,
             const std::vector<u8>& data = {}, u32 maxSize = kRoomy) {
    return AppendToUNITXTLog(textLog_.c_str(), type, category, id, source, description,
                             data.empty() ? nullptr : data.data(), static_cast<u32>(data.size()),
                             maxSize);
  }

  // A record as this host writes it, its time masked.
  TextRecordFields Record(const std::string& id, const std::u16string& source,
                          const std::string& category, const std::string& type,
                          const std::u16string& description) const {
    return {id, source, category, type, "<time>", HostName(), description, {}};
  }

  // The log's content with its times checked against [start_, now] and masked.
  std::string Masked() const {
    // The upper bound is taken here, after the appends, so a record's time lies between it and
    // start_ even when the clock moves on during the test.
    return MaskTextTimes(Content(textLog_), start_, std::time(nullptr));
  }

  // gtest builds a new fixture object for each test, so this is set before the test writes its
  // first record.
  const std::time_t start_ = std::time(nullptr);
};

TEST_F(TextLog, NewLogIsTheHeaderThenEachRecordByteForByte) {
  // Seventeen bytes, one more than a dump line holds, so the second line shows the padding of a
  // short one. The values sit on both sides of what the text column shows: 'z' appears as itself,
  // while '{' and '~' become dots like 0x00, 0x7F and 0xFF.
  std::vector<u8> data = {'A',  'B',  'z', '{', ' ', '~', 0x00, 0x1F, 0x7F,
                          0x80, 0xFF, '0', '1', '2', '3', '4',  '\n'};
  ASSERT_EQ(Append(2, 1, 7, "app", "disk full"), SUPT_STATUS_SUCCESS);
  // The id is the largest 32-bit value. The four UTF-8 bytes F0 9D 84 9E are one character,
  // U+1D11E, which takes two UTF-16 units in the log.
  ASSERT_EQ(Append(16, 6, 4294967295u, "Grüße", "clef \xF0\x9D\x84\x9E", data),
            SUPT_STATUS_SUCCESS);
  ASSERT_EQ(Append(0, 3, 0, "n", "none"), SUPT_STATUS_SUCCESS);

  TextRecordFields withData =
      Record("4294967295", u"Grüße", "Revision Ledger", "Audit Failure", u"clef \U0001D11E");
  // The hex column is 47 characters wide and 3 spaces follow it; on the second line "0A" and 48
  // spaces fill the same 50. One dot and 16 spaces then make up the 16-character text column and
  // its closing space.
  withData.dumpLines = {
      "0x00000000: 41 42 7A 7B:20 7E 00 1F:7F 80 FF 30:31 32 33 34   ABz. ......01234 ",
      "0x00000010: 0A" + std::string(48, ' ') + "." + std::string(16, ' '),
  };
  EXPECT_EQ(Masked(),
            TextLogHeader() +
                TextRecordBytes(Record("7", u"app", "Data Broker", "Warning", u"disk full")) +
                TextRecordBytes(withData) +
                TextRecordBytes(Record("0", u"n", "Volume Service", "None", u"none")));
}

TEST_F(TextLog, EveryTypeHasItsLabel) {
  const std::pair<u16, std::string> types[] = {{0, "None"},          {1, "Error"},
                                               {2, "Warning"},       {4, "Information"},
                                               {8, "Audit Success"}, {16, "Audit Failure"}};
  std::string expected = TextLogHeader();
  for (const auto& [type, label] : types) {
    ASSERT_EQ(Append(type, 4, type, "s", "d"), SUPT_STATUS_SUCCESS) << label;
    expected +=
        TextRecordBytes(Record(std::to_string(type), u"s", "Console Link Service", label, u"d"));
  }
  EXPECT_EQ(Masked(), expected);
}

// Every refusal comes before the file is touched: no log is made.
TEST_F(TextLog, RefusedEventsWriteNothing) {
  const u8 byte = 1;
  const std::string longText(1024, 'x');
  struct Case {
    const char* name;
    // Only null or not null counts here: the loop replaces a value such as "" with the path of the
    // log.
    const char* path;
    u16 type, category;
    const char* source;
    const char* description;
    const u8* data;
    // Given apart from data so that a case can pair a null pointer with size 1, or a single byte
    // with size 32769. The latter must be refused before the data is read, since only one byte is
    // there.
    u32 dataSize;
    s32 status;
  } cases[] = {
      {"null path", nullptr, 4, 1, "s", "d", nullptr, 0, SUPT_STATUS_BAD_PARAMETER},
      {"null source", "", 4, 1, nullptr, "d", nullptr, 0, SUPT_STATUS_BAD_PARAMETER},
      {"size without data", "", 4, 1, "s", "d", nullptr, 1, SUPT_STATUS_BAD_PARAMETER},
      {"too much data", "", 4, 1, "s", "d", &byte, 32769, SUPT_STATUS_BAD_PARAMETER},
      {"empty source", "", 4, 1, "", "d", nullptr, 0, SUPT_STATUS_BAD_PARAMETER},
      {"empty description", "", 4, 1, "s", "", nullptr, 0, SUPT_STATUS_BAD_PARAMETER},
      {"null description", "", 4, 1, "s", nullptr, nullptr, 0, SUPT_STATUS_INVALID_ARGUMENT},
      {"source not UTF-8", "", 4, 1, "\xFF", "d", nullptr, 0, SUPT_STATUS_INVALID_DATA},
      {"source of 1024 units", "", 4, 1, longText.c_str(), "d", nullptr, 0,
       SUPT_STATUS_BUFFER_TOO_SMALL},
      {"description of 1024 units", "", 4, 1, "s", longText.c_str(), nullptr, 0,
       SUPT_STATUS_BUFFER_TOO_SMALL},
      {"category 0", "", 4, 0, "s", "d", nullptr, 0, SUPT_STATUS_FAILURE},
      {"category 7", "", 4, 7, "s", "d", nullptr, 0, SUPT_STATUS_FAILURE},
      {"type 3", "", 3, 1, "s", "d", nullptr, 0, SUPT_STATUS_BAD_PARAMETER},
      {"type 32", "", 32, 1, "s", "d", nullptr, 0, SUPT_STATUS_BAD_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* path = c.path == nullptr ? nullptr : textLog_.c_str();
    EXPECT_EQ(AppendToUNITXTLog(path, c.type, c.category, 1, c.source, c.description, c.data,
                                c.dataSize, kRoomy),
              c.status);
    EXPECT_FALSE(Exists(textLog_));
  }
}

TEST_F(TextLog, LimitsAreInclusive) {
  // The largest accepted sizes. 32768 bytes at 16 to a line give 2048 dump lines, the last at
  // offset 2047 * 16 = 32752, which is 0x7FF0.
  const std::vector<u8> data(32768, 0x41);
  const std::string longest(1023, 'x');
  ASSERT_EQ(Append(4, 1, 1, longest.c_str(), longest.c_str(), data), SUPT_STATUS_SUCCESS);
  std::optional<std::string> decoded = pyxcfl_test::DecodeWithIconv(textLog_);
  ASSERT_TRUE(decoded.has_value());
  const auto records = pyxcfl_test::ParseTextLog(*decoded);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, longest);
  EXPECT_EQ(records[0].description, longest);
  ASSERT_EQ(records[0].dumpLines.size(), 2048u);
  EXPECT_EQ(records[0].dumpLines.back().substr(0, 17), "0x00007FF0: 41 41");
}

TEST_F(TextLog, SmallFileGetsTheHeaderAgainBeforeTheRecord) {
  const std::string junk(200, 'j');
  // A file of up to 255 bytes counts as one without a header, so the first append adds it after
  // these 200. The second append finds a larger file and adds only its record.
  WriteFile(textLog_, junk);
  ASSERT_EQ(Append(4, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(Append(4, 1, 2, "s", "d"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(), junk + TextLogHeader() +
                          TextRecordBytes(Record("1", u"s", "Data Broker", "Information", u"d")) +
                          TextRecordBytes(Record("2", u"s", "Data Broker", "Information", u"d")));
}

// A record that cannot be formatted is not written in part: without the network family there is
// no computer name, and the log stays as it was.
TEST_F(TextLog, RecordWithoutComputerNameIsNotWrittenAtAll) {
  ASSERT_EQ(Append(4, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  const std::string before = Content(textLog_);
  IPSuptDetach();
  EXPECT_EQ(Append(4, 1, 2, "s", "d"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(Content(textLog_), before);
  // The same failure with no log in place: a header written ahead of the record would leave a file
  // behind, so its absence shows that neither part was written.
  ASSERT_EQ(unlink(textLog_.c_str()), 0);
  EXPECT_EQ(Append(4, 1, 2, "s", "d"), SUPT_STATUS_FAILURE);
  EXPECT_FALSE(Exists(textLog_));
}

// "app" and "disk full" count as (3 + 9) * 2 + 2214 bytes.
constexpr u32 kEstimate = 2238;

TEST_F(TextLog, FullLogMovesToItsBackupAndTheNewOneStartsWithTheNotice) {
  // With the limit of 10000 this is 10000 - 2238 - 1 = 7761 bytes. Size and estimate make 9999, so
  // the record is still appended in place, and a file of this size gets no header.
  const std::string old(10000 - kEstimate - 1, 'o');
  WriteFile(textLog_, old);
  ASSERT_EQ(Append(2, 1, 7, "app", "disk full", {}, 10000), SUPT_STATUS_SUCCESS);
  EXPECT_FALSE(Exists(BackupOf(textLog_))) << "one byte short of full";
  EXPECT_EQ(Masked(),
            old + TextRecordBytes(Record("7", u"app", "Data Broker", "Warning", u"disk full")));

  // One byte more, 7762 + 2238 = 10000: reaching the limit is enough to move the log. The file is
  // written anew because the append above made it longer.
  WriteFile(textLog_, old + "o");
  ASSERT_EQ(Append(2, 1, 7, "app", "disk full", {}, 10000), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Content(BackupOf(textLog_)), old + "o");
  EXPECT_EQ(Masked(),
            TextLogHeader() +
                TextRecordBytes(
                    Record("1", u"app", "Data Broker", "Information", u"Log backup created")) +
                TextRecordBytes(Record("7", u"app", "Data Broker", "Warning", u"disk full")));
}

// The type is checked only after the size check, so a refused event may still move a full log.
TEST_F(TextLog, RefusedTypeAfterTheMoveLeavesOnlyTheNotice) {
  // The file alone already has the size of the limit, so the move takes place. In
  // RefusedEventsWriteNothing the same type leaves nothing, because there is no log to move.
  WriteFile(textLog_, std::string(10000, 'o'));
  EXPECT_EQ(Append(3, 1, 7, "app", "disk full", {}, 10000), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(Content(BackupOf(textLog_)), std::string(10000, 'o'));
  EXPECT_EQ(Masked(),
            TextLogHeader() + TextRecordBytes(Record("1", u"app", "Data Broker", "Information",
                                                     u"Log backup created")));
}

TEST_F(TextLog, PermissionBitsSurviveTheMoveAndTheClear) {
  // This umask would cut 0664 down to 0600 for a newly made file, so the expected 0664 has to be
  // set in spite of it.
  pyxcfl_test::ScopedUmask privateFiles(077);
  ASSERT_EQ(Append(4, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ModeOf(textLog_), 0664u) << "a new log";
  ASSERT_EQ(chmod(textLog_.c_str(), 0640), 0);
  // 9000 bytes and the estimate of (1 + 1) * 2 + 2214 = 2218 pass the limit of 10000. The test
  // relies on WriteFile keeping the mode of a file that exists.
  WriteFile(textLog_, std::string(9000, 'o'));
  ASSERT_EQ(Append(4, 1, 1, "s", "d", {}, 10000), SUPT_STATUS_SUCCESS);
  ASSERT_TRUE(Exists(BackupOf(textLog_)));
  EXPECT_EQ(ModeOf(textLog_), 0640u) << "after the move";
  ASSERT_EQ(chmod(textLog_.c_str(), 0600), 0);
  ASSERT_EQ(ClearUNITXTLog(textLog_.c_str(), 2, "s"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ModeOf(textLog_), 0600u) << "after the clear";
}

TEST_F(TextLog, ClearLeavesTheHeaderAndOneRecord) {
  EXPECT_EQ(ClearUNITXTLog(textLog_.c_str(), 2, "s"), SUPT_STATUS_FAILURE) << "no log yet";
  EXPECT_FALSE(Exists(textLog_));
  ASSERT_EQ(Append(1, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(ClearUNITXTLog(textLog_.c_str(), 5, "cleaner"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(),
            TextLogHeader() + TextRecordBytes(Record("0", u"cleaner", "Node Agent Framework",
                                                     "Information", u"Log was cleared")));
}

// A clear whose record would be refused keeps the log: it is not removed first.
TEST_F(TextLog, RefusedClearKeepsTheLog) {
  ASSERT_EQ(Append(1, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  const std::string before = Content(textLog_);
  EXPECT_EQ(ClearUNITXTLog(textLog_.c_str(), 9, "s"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ClearUNITXTLog(textLog_.c_str(), 1, ""), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(ClearUNITXTLog(textLog_.c_str(), 1, nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(ClearUNITXTLog(nullptr, 1, "s"), SUPT_STATUS_BAD_PARAMETER);
  // The detach comes last, because without the computer name the earlier calls could fail for that
  // reason instead of their own.
  IPSuptDetach();
  EXPECT_EQ(ClearUNITXTLog(textLog_.c_str(), 1, "s"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(Content(textLog_), before);
}

// A write the file takes only part of is taken off again, so the log holds whole records only.
TEST_F(TextLog, PartlyWrittenRecordIsTakenOffAgain) {
  ASSERT_EQ(Append(1, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  const std::string before = Content(textLog_);
  // The limit leaves room for 100 more bytes. The description alone takes 43 * 2 = 86, so the
  // record is cut part way.
  s32 status = pyxcfl_test::WithFileSizeLimit(before.size() + 100, [&] {
    return Append(1, 1, 2, "s", "a description long enough to pass the limit");
  });
  EXPECT_EQ(status, SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(Content(textLog_), before);
  // The header and the first record of a new log go together, or neither stays.
  ASSERT_EQ(unlink(textLog_.c_str()), 0);
  status = pyxcfl_test::WithFileSizeLimit(200, [&] { return Append(1, 1, 2, "s", "d"); });
  EXPECT_EQ(status, SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(Content(textLog_), "");
}

// A writer killed inside its write leaves the start of its record at the end of the log: the
// next record takes its place, so that every record stays whole. A file that does not start
// with the header is not a log of this library's making and keeps all it holds.
TEST_F(TextLog, RecordCutByAKilledWriterIsReplacedByTheNext) {
  ASSERT_EQ(Append(4, 1, 1, "s", "d"), SUPT_STATUS_SUCCESS);
  const std::string whole = Content(textLog_);
  const std::string second =
      TextRecordBytes(Record("2", u"s", "Data Broker", "Information", u"d"));
  const std::string cuts[] = {
      pyxcfl_test::Utf16("EventID: 9\r\nSource: s\r\nCate"),
      // cut at a line end, not at a record's end
      pyxcfl_test::Utf16("EventID: 9\r\nSource: s\r\n"),
      pyxcfl_test::Utf16("E"),
  };
  for (const std::string& cut : cuts) {
    WriteFile(textLog_, whole + cut);
    ASSERT_EQ(Append(4, 1, 2, "s", "d"), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(Masked(), MaskTextTimes(whole, start_, std::time(nullptr)) + second);
  }
  // Only the header before the cut record.
  WriteFile(textLog_, TextLogHeader() + cuts[0]);
  // With no complete record before the cut, the header is the point to go back to, and it is not
  // written a second time.
  ASSERT_EQ(Append(4, 1, 2, "s", "d"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(), TextLogHeader() + second);

  // At 300 bytes the file is past the size that gets a header, and without one at its start no
  // tail is taken off, so the record simply follows.
  const std::string foreign = std::string(300, 'f');
  WriteFile(textLog_, foreign);
  ASSERT_EQ(Append(4, 1, 2, "s", "d"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(), foreign + second);
}

TEST_F(TextLog, DirectoryInPlaceOfTheLogIsRefused) {
  ASSERT_EQ(mkdir(textLog_.c_str(), 0755), 0);
  EXPECT_EQ(Append(1, 1, 1, "s", "d"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ClearUNITXTLog(textLog_.c_str(), 1, "s"), SUPT_STATUS_FAILURE);
}

TEST_F(TextLog, MissingDirectoryIsMadeOnlyOneLevelDeep) {
  // Only "new" is missing here, so it is created. In the deeper path both "a" and "b" are missing,
  // and the append fails.
  const std::string nested = host_.logDir() + "/log/new/pksys32.log";
  ASSERT_EQ(AppendToUNITXTLog(nested.c_str(), 4, 1, 1, "s", "d", nullptr, 0, kRoomy),
            SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(Exists(nested));
  const std::string deeper = host_.logDir() + "/a/b/pksys32.log";
  EXPECT_EQ(AppendToUNITXTLog(deeper.c_str(), 4, 1, 1, "s", "d", nullptr, 0, kRoomy),
            SUPT_STATUS_FAILURE);
}

}  // namespace

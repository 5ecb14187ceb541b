// Eight processes appending to both logs at once with a maximum small enough that the logs move
// to their backups again and again. After every run both generations of each log read back as
// their consumers read them (xmllint, xml.etree, iconv), every record is whole, and the records
// of each writer that are still kept run without a gap up to its last one: whatever the
// interleaving of size checks, moves and appends, none is lost or cut.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "event_log_fixture.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"

namespace {

constexpr int kWriters = 8;
constexpr int kRecordsPerRun = 120;
constexpr int kRuns = 3;
constexpr u32 kMaxSize = 16384;
constexpr u32 kDataBytes = 20;
// More than any entry's length and any text record's estimate, the sizes a move counts with.
constexpr std::size_t kLargestAddition = 3000;
constexpr char kNotice[] = "Log backup created";

// What a writer puts into record n of its own (counted over all runs).
std::string Description(int writer, int n) {
  return "writer " + std::to_string(writer) + " record " + std::to_string(n);
}

std::vector<u8> Data(int writer, int n) {
  std::vector<u8> data(kDataBytes);
  for (u32 i = 0; i < kDataBytes; ++i) data[i] = static_cast<u8>(writer * 31 + n + i);
  return data;
}

std::string HexList(const std::vector<u8>& data) {
  std::string text;
  char item[8];
  for (u8 byte : data) {
    std::snprintf(item, sizeof item, "%s0x%02X", text.empty() ? "" : ",", byte);
    text += item;
  }
  return text;
}

// The first dump line of the data, as the text log writes it.
std::string FirstDumpLine(const std::vector<u8>& data) {
  std::string line = "0x00000000: ";
  char hex[4];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", data[i]);
    line += hex;
    if (i < 15) line += (i % 4 == 3) ? ":" : " ";
  }
  return line;
}

// Reads "writer W record N" back; false for any other description.
bool ParseDescription(const std::string& text, int* writer, int* n) {
  return std::sscanf(text.c_str(), "writer %d record %d", writer, n) == 2 &&
         text == Description(*writer, *n);
}

class ConcurrentWriters : public pyxcfl_test::EventLogTest {
 protected:
  // One writer's run: records first..first+count-1 to both logs, alternating.
  int Write(int writer, int first, int count) {
    const std::string source = "writer " + std::to_string(writer);
    for (int n = first; n < first + count; ++n) {
      const std::string description = Description(writer, n);
      const std::vector<u8> data = Data(writer, n);
      if (AppendToXMLLog(xmlLog_.c_str(), 4, 1, static_cast<u32>(n), "tester", source.c_str(),
                         description.c_str(), nullptr, data.data(), kDataBytes,
                         kMaxSize) != SUPT_STATUS_SUCCESS) {
        return 1;
      }
      if (AppendToUNITXTLog(textLog_.c_str(), 4, 1, static_cast<u32>(n), source.c_str(),
                            description.c_str(), data.data(), kDataBytes,
                            kMaxSize) != SUPT_STATUS_SUCCESS) {
        return 2;
      }
    }
    return 0;
  }

  std::set<std::string> LogDirEntries() const {
    std::set<std::string> names;
    DIR* dir = opendir((host_.logDir() + "/log").c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
  }

  // Each writer's record numbers in the order the two generations hold them, backup first.
  using Sequences = std::map<int, std::vector<int>>;

  // A log made by a move to the backup starts with the notice, before any other writer's
  // record; no notice stands anywhere else. startsWithNotice tells whether this one does.
  static void ExpectNoticeFirstOnly(const std::vector<std::string>& descriptions,
                                    bool* startsWithNotice) {
    *startsWithNotice = !descriptions.empty() && descriptions[0] == kNotice;
    for (std::size_t i = 1; i < descriptions.size(); ++i) {
      EXPECT_NE(descriptions[i], kNotice) << "record " << i;
    }
  }

  void ReadXml(const std::string& path, Sequences* sequences, bool* startsWithNotice) const {
    SCOPED_TRACE(path);
    std::vector<std::string> descriptions;
    ASSERT_TRUE(pyxcfl_test::PassesXmlLint(path));
    std::optional<std::vector<std::string>> entries = pyxcfl_test::EntriesByElementTree(path);
    ASSERT_TRUE(entries.has_value());
    for (const std::string& entry : *entries) {
      const std::size_t at = entry.find("|Description=");
      ASSERT_NE(at, std::string::npos) << entry;
      const std::size_t end = entry.find("|Data=", at);
      const std::string description = entry.substr(at + 13, end - at - 13);
      descriptions.push_back(description);
      if (description == kNotice) continue;
      int writer, n;
      ASSERT_TRUE(ParseDescription(description, &writer, &n)) << entry;
      EXPECT_NE(entry.find("|ID=" + std::to_string(n) + "|"), std::string::npos) << entry;
      EXPECT_EQ(entry.substr(end + 6), HexList(Data(writer, n))) << entry;
      (*sequences)[writer].push_back(n);
    }
    ExpectNoticeFirstOnly(descriptions, startsWithNotice);
  }

  void ReadText(const std::string& path, Sequences* sequences, bool* startsWithNotice) const {
    SCOPED_TRACE(path);
    std::vector<std::string> descriptions;
    std::optional<std::string> decoded = pyxcfl_test::DecodeWithIconv(path);
    ASSERT_TRUE(decoded.has_value()) << "iconv refuses the text log";
    for (const pyxcfl_test::ParsedTextRecord& record : pyxcfl_test::ParseTextLog(*decoded)) {
      descriptions.push_back(record.description);
      if (record.description == kNotice) continue;
      int writer, n;
      ASSERT_TRUE(ParseDescription(record.description, &writer, &n)) << record.description;
      EXPECT_EQ(record.eventID, std::to_string(n));
      EXPECT_EQ(record.source, "writer " + std::to_string(writer));
      ASSERT_EQ(record.dumpLines.size(), 2u) << record.description;
      EXPECT_EQ(record.dumpLines[0].substr(0, 59), FirstDumpLine(Data(writer, n)));
      (*sequences)[writer].push_back(n);
    }
    ExpectNoticeFirstOnly(descriptions, startsWithNotice);
  }

  // What a move to the backup drops is always the oldest generation, so each writer's kept
  // records are its last ones, in order, without a gap (a writer that ended early may have
  // none left).
  static void ExpectWholeTails(const Sequences& sequences, int last) {
    EXPECT_FALSE(sequences.empty());
    for (const auto& [writer, numbers] : sequences) {
      SCOPED_TRACE(testing::Message() << "writer " << writer);
      ASSERT_FALSE(numbers.empty());
      EXPECT_EQ(numbers.back(), last);
      for (std::size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "after record " << numbers[i - 1];
      }
    }
  }
};

TEST_F(ConcurrentWriters, NoRecordIsLostOrCutAndBothLogsStayReadable) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    const int first = run * kRecordsPerRun;
    std::vector<std::unique_ptr<pyxcfl_test::Child>> writers;
    pyxcfl_test::Pipe start;
    for (int writer = 0; writer < kWriters; ++writer) {
      writers.push_back(std::make_unique<pyxcfl_test::Child>(
          [&, writer] { return start.Await() ? Write(writer, first, kRecordsPerRun) : 3; }));
    }
    for (int writer = 0; writer < kWriters; ++writer) start.Signal();
    for (int writer = 0; writer < kWriters; ++writer) {
      EXPECT_EQ(writers[writer]->Wait(120000), 0) << "writer " << writer;
    }
    // One generation of backup, beside each log, and nothing else.
    EXPECT_EQ(LogDirEntries(),
              (std::set<std::string>{"pksys32.log", "pksys32.lo_", "pksys32.xml", "pksys32.xm_"}));
    // A log moves only when it is full: a backup much smaller than the maximum would be a
    // generation moved twice, the full one before it lost.
    EXPECT_GE(pyxcfl_test::Content(BackupOf(xmlLog_)).size(), kMaxSize - kLargestAddition);
    EXPECT_GE(pyxcfl_test::Content(BackupOf(textLog_)).size(), kMaxSize - kLargestAddition);
    Sequences xml, text;
    bool startsWithNotice = false;
    ReadXml(BackupOf(xmlLog_), &xml, &startsWithNotice);
    // Every log but the very first was made by a move and so starts with the notice.
    EXPECT_TRUE(startsWithNotice || run == 0);
    ReadXml(xmlLog_, &xml, &startsWithNotice);
    EXPECT_TRUE(startsWithNotice);
    ExpectWholeTails(xml, first + kRecordsPerRun - 1);
    ReadText(BackupOf(textLog_), &text, &startsWithNotice);
    EXPECT_TRUE(startsWithNotice || run == 0);
    ReadText(textLog_, &text, &startsWithNotice);
    EXPECT_TRUE(startsWithNotice);
    ExpectWholeTails(text, first + kRecordsPerRun - 1);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// Without moves nothing is dropped at all: every record of every writer is there once.
TEST_F(ConcurrentWriters, EveryRecordIsKeptWhileTheLogsHaveRoom) {
  std::vector<std::unique_ptr<pyxcfl_test::Child>> writers;
  const int records = 60;
  pyxcfl_test::Pipe start;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.push_back(std::make_unique<pyxcfl_test::Child>([&, writer] {
      if (!start.Await()) return 3;
      for (int n = 0; n < records; ++n) {
        if (AppendToSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, 4, 1, static_cast<u32>(n), "w",
                          Description(writer, n).c_str(), nullptr, 0) != SUPT_STATUS_SUCCESS) {
          return 1;
        }
      }
      return 0;
    }));
  }
  for (int writer = 0; writer < kWriters; ++writer) start.Signal();
  for (int writer = 0; writer < kWriters; ++writer) {
    EXPECT_EQ(writers[writer]->Wait(120000), 0) << "writer " << writer;
  }
  EXPECT_EQ(LogDirEntries(), (std::set<std::string>{"pksys32.log", "pksys32.xml"}));
  std::optional<std::vector<std::string>> entries = pyxcfl_test::EntriesByElementTree(xmlLog_);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(entries->size(), static_cast<std::size_t>(kWriters * records));
  std::optional<std::string> decoded = pyxcfl_test::DecodeWithIconv(textLog_);
  ASSERT_TRUE(decoded.has_value());
  std::set<std::string> seen;
  for (const auto& record : pyxcfl_test::ParseTextLog(*decoded)) {
    EXPECT_TRUE(seen.insert(record.description).second) << record.description;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * records));
}

}  // namespace

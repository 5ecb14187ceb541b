// The XML log: documents byte for byte but for the two time values, the entry's children and
// escaping, refusals, damaged files, the backup notice, clearing and writes the file takes only
// part of.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "event_log_fixture.h"
#include "pyxcfl/xmllog.h"

namespace {

using pyxcfl_test::Content;
using pyxcfl_test::Exists;
using pyxcfl_test::kXmlDeclaration;
using pyxcfl_test::WriteFile;
using pyxcfl_test::XmlEntryBytes;
using pyxcfl_test::XmlEntryFields;

// Large enough that a log in these tests moves to its backup only where a test passes a smaller
// limit.
constexpr u32 kRoomy = 4194304;
// The link as an entry holds it, with its ampersand escaped. Topic 0001 belongs to the backup
// notice, 0000 to the record of a clear.
const std::string kEscapedBackupLink =
    "help/wuf/en/msgguide/wwhelp/wwhimpl/common/html/"
    "wwhelp.htm?context=Messages_Guide&amp;topic=0001";
const std::string kEscapedClearLink =
    "help/wuf/en/msgguide/wwhelp/wwhimpl/common/html/"
    "wwhelp.htm?context=Messages_Guide&amp;topic=0000";

// The defaults make an event that is accepted, so a test changes only the members it is about. The
// text pointers are not owned: the strings behind them must live until the append returns.
struct XmlEvent {
  u16 type = 4;
  u16 category = 1;
  u32 id = 1;
  // Null leaves the element empty, while an empty string is refused; source and description follow
  // the same rule.
  const char* user = nullptr;
  const char* source = "s";
  const char* description = "d";
  const char* link = nullptr;
  std::vector<u8> data;
};

class XmlLog : public pyxcfl_test::EventLogTest {
 protected:
  s32 Append(const XmlEvent& e, u32 maxSize = kRoomy) {
    return AppendToXMLLog(xmlLog_.c_str(), e.type, e.category, e.id, e.user, e.source,
                          e.description, e.link, e.data.empty() ? nullptr : e.data.data(),
                          static_cast<u32>(e.data.size()), maxSize);
  }

  // An entry as this host writes it, its times masked as WithoutTimes masks them.
  XmlEntryFields Entry(const std::string& type, const std::string& id, const std::string& source,
                       const std::string& category, const std::string& description) const {
    // The time fields hold the masks "T" and "D", one character each, which matters where a test
    // works out the real size of an entry from these bytes. The two empty texts after the id are
    // link and user, which a test sets by name.
    return {"T", "D", HostName(), type, id, "", "", source, category, description, ""};
  }

  // The entries sit between the root's tags without line ends. The declaration before them is 38
  // bytes long, a length that DamagedFiles builds on.
  static std::string Document(const std::string& entries) {
    return kXmlDeclaration + std::string("<EventLog>") + entries + "</EventLog>";
  }

  // The log with its time values checked against [start_, now] and masked.
  std::string Masked(const std::string& path) const {
    const std::string document = Content(path);
    pyxcfl_test::ExpectXmlTimes(document, start_, std::time(nullptr));
    return pyxcfl_test::WithoutTimes(document);
  }
  std::string Masked() const { return Masked(xmlLog_); }

  // An entry for a document that a test writes itself, with real time values; MaskedEntry is
  // the same as Masked shows it.
  std::string SomeEntry() const {
    // start_ serves as the entry's time, so the range check in Masked accepts the entry when the
    // file is read back.
    XmlEntryFields fields = Entry("4", "1", "s", "Data Broker", "d");
    fields.timeStamp = std::to_string(start_);
    fields.dateTime = pyxcfl_test::CtimeText(start_);
    return XmlEntryBytes(fields);
  }
  std::string MaskedEntry() const {
    return XmlEntryBytes(Entry("4", "1", "s", "Data Broker", "d"));
  }

  const std::time_t start_ = std::time(nullptr);
};

TEST_F(XmlLog, FirstAppendMakesTheDocumentOnOneLine) {
  XmlEvent e;
  e.type = 2;
  e.id = 7;
  e.source = "app";
  e.description = "disk full";
  ASSERT_EQ(Append(e), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(), Document(XmlEntryBytes(Entry("2", "7", "app", "Data Broker", "disk full"))));
  EXPECT_TRUE(pyxcfl_test::PassesXmlLint(xmlLog_));
}

TEST_F(XmlLog, EveryChildInItsOrderAndOnlyTheLinkEscaped) {
  XmlEvent e;
  e.type = 65535;  // the type is not checked
  e.category = 6;
  e.id = 4294967295u;
  e.user = "Local System";
  // The angle brackets and the ampersand in source and description come out unchanged; the link
  // alone has its ampersand and quotes escaped. That leaves the document malformed, so this test
  // compares bytes and does not run the XML check.
  e.source = "src <raw>";
  e.description = "a&b \xC3\xA9";
  e.link = "x?a=1&b=\"2\"";
  // Written as "0x01,0xAB": two hex digits for each byte, a comma between them and none at the
  // end.
  e.data = {0x01, 0xAB};
  ASSERT_EQ(Append(e), SUPT_STATUS_SUCCESS);
  XmlEntryFields fields =
      Entry("65535", "4294967295", "src <raw>", "Revision Ledger", "a&b \xC3\xA9");
  fields.link = "x?a=1&amp;b=&quot;2&quot;";
  fields.userInfo = "Local System";
  fields.data = "0x01,0xAB";
  EXPECT_EQ(Masked(), Document(XmlEntryBytes(fields)));
}

TEST_F(XmlLog, MissingValuesGiveEmptyElements) {
  XmlEvent e;
  e.source = nullptr;
  e.description = nullptr;
  ASSERT_EQ(Append(e), SUPT_STATUS_SUCCESS);
  // Data given with a size of 0 is no data.
  const u8 byte = 0x5A;
  // Calls the library directly, since Append would turn data of size 0 into a null pointer.
  ASSERT_EQ(AppendToXMLLog(xmlLog_.c_str(), 4, 1, 2, nullptr, "s", "d", nullptr, &byte, 0, kRoomy),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(), Document(XmlEntryBytes(Entry("4", "1", "", "Data Broker", "")) +
                               XmlEntryBytes(Entry("4", "2", "s", "Data Broker", "d"))));
}

TEST_F(XmlLog, EntriesFollowInTheOrderWritten) {
  std::string entries;
  for (u32 id = 0; id < 5; ++id) {
    XmlEvent e;
    e.id = id;
    ASSERT_EQ(Append(e), SUPT_STATUS_SUCCESS);
    entries += XmlEntryBytes(Entry("4", std::to_string(id), "s", "Data Broker", "d"));
  }
  EXPECT_EQ(Masked(), Document(entries));
  auto parsed = pyxcfl_test::EntriesByElementTree(xmlLog_);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->size(), 5u);
}

// Every refusal comes before the file is touched.
TEST_F(XmlLog, RefusedEventsLeaveTheDocumentAsItWas) {
  // The cases start from an existing document, so that a refusal which had already cut or
  // rewritten the file would show.
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  const std::string before = Content(xmlLog_);
  // The cases keep only pointers into these strings, so the strings have to outlive the loop. 512
  // and 8192 are the first lengths refused; 511 and 8191 pass in LimitsAreInclusive.
  const std::string n511(511, 'n'), n512(512, 'n'), d8191(8191, 'd'), d8192(8192, 'd');
  struct Case {
    const char* name;
    XmlEvent event;
    u32 dataSize;  // the size given with the event's data pointer
    bool nullData;
    s32 status;
  };
  // Starts from the accepted default event, so a refusal is due to the one change.
  auto with = [](auto change) {
    XmlEvent e;
    change(e);
    return e;
  };
  const Case cases[] = {
      {"user of 512 bytes", with([&](XmlEvent& e) { e.user = n512.c_str(); }), 0, false,
       SUPT_STATUS_BAD_PARAMETER},
      {"empty user", with([](XmlEvent& e) { e.user = ""; }), 0, false, SUPT_STATUS_BAD_PARAMETER},
      {"source of 512 bytes", with([&](XmlEvent& e) { e.source = n512.c_str(); }), 0, false,
       SUPT_STATUS_BAD_PARAMETER},
      {"empty source", with([](XmlEvent& e) { e.source = ""; }), 0, false,
       SUPT_STATUS_BAD_PARAMETER},
      {"description of 8192 bytes", with([&](XmlEvent& e) { e.description = d8192.c_str(); }), 0,
       false, SUPT_STATUS_BAD_PARAMETER},
      {"empty description", with([](XmlEvent& e) { e.description = ""; }), 0, false,
       SUPT_STATUS_BAD_PARAMETER},
      {"size without data", XmlEvent{}, 1, true, SUPT_STATUS_BAD_PARAMETER},
      {"too much data", with([](XmlEvent& e) { e.data.assign(32769, 1); }), 32769, false,
       SUPT_STATUS_BAD_PARAMETER},
      {"category 0", with([](XmlEvent& e) { e.category = 0; }), 0, false, SUPT_STATUS_FAILURE},
      {"category 7", with([](XmlEvent& e) { e.category = 7; }), 0, false, SUPT_STATUS_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XmlEvent& e = c.event;
    const u8* data = c.nullData ? nullptr : (e.data.empty() ? nullptr : e.data.data());
    // A dataSize of 0 in the table means the size of the event's own data. "size without data"
    // gives 1 with a null pointer, a pairing that Append cannot make.
    u32 size = c.dataSize != 0 ? c.dataSize : static_cast<u32>(e.data.size());
    EXPECT_EQ(AppendToXMLLog(xmlLog_.c_str(), e.type, e.category, e.id, e.user, e.source,
                             e.description, e.link, data, size, kRoomy),
              c.status);
    EXPECT_EQ(Content(xmlLog_), before);
  }
  EXPECT_EQ(AppendToXMLLog(nullptr, 4, 1, 1, nullptr, "s", "d", nullptr, nullptr, 0, kRoomy),
            SUPT_STATUS_BAD_PARAMETER);
  // Comes last, since the cases above need the computer name to fail for their own reason. The
  // status differs from that of the text log, which gives SUPT_STATUS_FAILURE here.
  IPSuptDetach();
  EXPECT_EQ(Append(XmlEvent{}), SUPT_STATUS_NOT_INITIALIZED) << "no computer name";
  EXPECT_EQ(Content(xmlLog_), before);
}

TEST_F(XmlLog, LimitsAreInclusive) {
  const std::string n511(511, 'n'), d8191(8191, 'd');
  XmlEvent e;
  e.user = n511.c_str();
  e.source = n511.c_str();
  e.description = d8191.c_str();
  e.data.assign(32768, 0xFF);
  ASSERT_EQ(Append(e), SUPT_STATUS_SUCCESS);
  auto parsed = pyxcfl_test::EntriesByElementTree(xmlLog_);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 1u);
  // The first value has no comma, so 32767 more follow it: 4 + 32767 * 5 = 163839 characters for
  // 32768 bytes.
  std::string data = "0xFF";
  for (int i = 1; i < 32768; ++i) data += ",0xFF";
  EXPECT_NE(parsed->front().find("|Description=" + d8191 + "|Data=" + data), std::string::npos);
}

// What a later append makes of a file that is not the document it should be.
TEST_F(XmlLog, DamagedFiles) {
  // The root's closing tag is 11 bytes long, so whole.size() - 11 in the cases cuts right behind
  // the last entry. Cutting 30 bytes also takes 19 from the end of the entry.
  const std::string whole = Document(SomeEntry());
  const std::string entry = MaskedEntry();
  struct Case {
    const char* name;
    std::string content;
    s32 status;
    std::string after;  // the masked document after the append; the content when refused
  };
  // Below 38 bytes, the length of the declaration, the content is dropped and a new document
  // begun, whatever the bytes are. From 38 on, a file in which no place for the entry can be found
  // is refused and kept.
  const Case cases[] = {
      {"empty", "", SUPT_STATUS_SUCCESS, Document(entry)},
      {"37 bytes", std::string(kXmlDeclaration).substr(0, 37), SUPT_STATUS_SUCCESS,
       Document(entry)},
      {"20 bytes of anything", std::string(20, '\x01'), SUPT_STATUS_SUCCESS, Document(entry)},
      {"38 bytes", kXmlDeclaration, SUPT_STATUS_INVALID_DATA, kXmlDeclaration},
      {"40 bytes without the tag", std::string(40, 'x'), SUPT_STATUS_INVALID_DATA,
       std::string(40, 'x')},
      {"not XML at all", std::string(100000, 'q'), SUPT_STATUS_INVALID_DATA,
       std::string(100000, 'q')},
      // A writer killed inside its write: the new entry takes the place of the cut one.
      {"cut in its first entry", whole.substr(0, whole.size() - 30), SUPT_STATUS_SUCCESS,
       Document(entry)},
      {"cut after its last whole entry", whole.substr(0, whole.size() - 11) + "<LogEntry><Ti",
       SUPT_STATUS_SUCCESS, Document(entry + entry)},
      {"cut inside the start tag of an entry", whole.substr(0, whole.size() - 11) + "<LogE",
       SUPT_STATUS_SUCCESS, Document(entry + entry)},
      {"a long cut entry, searched back over many windows",
       whole.substr(0, whole.size() - 11) + "<LogEntry><Data>" + std::string(20000, '1'),
       SUPT_STATUS_SUCCESS, Document(entry + entry)},
      {"without its closing tag", whole.substr(0, whole.size() - 11), SUPT_STATUS_SUCCESS,
       Document(entry + entry)},
      {"only the root's start tag", kXmlDeclaration + std::string("<EventLog>"),
       SUPT_STATUS_SUCCESS, Document(entry)},
      // Damage no cut write leaves: refused, and left as it is.
      {"something else after the last entry", whole.substr(0, whole.size() - 11) + "<Other>",
       SUPT_STATUS_INVALID_DATA, whole.substr(0, whole.size() - 11) + "<Other>"},
      {"no root start tag", kXmlDeclaration + std::string("<Eventlog><LogEntry>"),
       SUPT_STATUS_INVALID_DATA, kXmlDeclaration + std::string("<Eventlog><LogEntry>")},
      {"the tag at offset 38", kXmlDeclaration + std::string("</EventLog>"), SUPT_STATUS_SUCCESS,
       kXmlDeclaration + entry + "</EventLog>"},
      {"a line end after the tag", whole + "\n", SUPT_STATUS_SUCCESS, Document(entry + entry)},
      // An earlier append that failed after writing part of its entry.
      {"part of an entry after the tag", whole + "<LogEntry><TimeStamp>17", SUPT_STATUS_SUCCESS,
       Document(entry + entry)},
      {"a long tail after the tag", whole + std::string(9000, 'z'), SUPT_STATUS_SUCCESS,
       Document(entry + entry)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(xmlLog_, c.content);
    EXPECT_EQ(Append(XmlEvent{}), c.status);
    // The member after holds real times where the file is refused and masks where it is rewritten.
    // Masking what is masked already changes nothing, so one comparison serves both.
    EXPECT_EQ(Masked(), pyxcfl_test::WithoutTimes(c.after));
    // A document without its root's start tag stays malformed: the append only replaces the
    // closing tag.
    if (c.status == SUPT_STATUS_SUCCESS && c.after.find("<EventLog>") != std::string::npos) {
      EXPECT_TRUE(pyxcfl_test::PassesXmlLint(xmlLog_));
    }
  }
  ASSERT_EQ(unlink(xmlLog_.c_str()), 0);
  ASSERT_EQ(mkdir(xmlLog_.c_str(), 0755), 0);
  EXPECT_EQ(Append(XmlEvent{}), SUPT_STATUS_FAILURE) << "a directory";
}

// The search reads the file backwards in windows; a tag across two of them is found whole.
TEST_F(XmlLog, ClosingTagIsFoundWhereverTheTailEnds) {
  const std::string whole = Document(SomeEntry());
  const std::string entry = MaskedEntry();
  // The 11-byte tag begins tail + 11 bytes before the end of the file: 64 for a tail of 53, 65 for
  // 54. Neighbouring lengths shift it byte by byte, so a search that lost a tag split between two
  // reads would fail here.
  for (std::size_t tail : {0u, 1u, 52u, 53u, 54u, 55u, 63u, 64u, 65u, 4138u, 4139u, 4140u, 4141u,
                           4150u, 8180u, 8181u, 8182u}) {
    SCOPED_TRACE(testing::Message() << tail << " bytes after the tag");
    WriteFile(xmlLog_, whole + std::string(tail, 't'));
    ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(Masked(), Document(entry + entry));
  }
}

TEST_F(XmlLog, FullLogMovesToItsBackupAndTheNewOneStartsWithTheNotice) {
  const std::string old = Document(SomeEntry());
  XmlEvent e;
  e.user = "operator";
  e.id = 9;
  // The entry as written: a TimeStamp of 10 digits and a DateTime of 24 characters.
  const std::size_t entryBytes = XmlEntryBytes(Entry("4", "9", "s", "Data Broker", "d")).size() +
                                 9 + 23 + std::strlen("operator");
  WriteFile(xmlLog_, old);
  // The masks are one character each, so the real times add 9 and 23 bytes, and "operator" adds 8:
  // 40 on top of the masked entry. File and entry then end one below the limit. Unlike in the text
  // log, the exact size of the entry counts.
  ASSERT_EQ(Append(e, static_cast<u32>(old.size() + entryBytes + 1)), SUPT_STATUS_SUCCESS)
      << "one byte short of full";
  EXPECT_FALSE(Exists(BackupOf(xmlLog_)));

  // The first append made the file longer, so it is written anew. With file and entry exactly at
  // the limit the log moves.
  WriteFile(xmlLog_, old);
  ASSERT_EQ(Append(e, static_cast<u32>(old.size() + entryBytes)), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Content(BackupOf(xmlLog_)), old);
  // The notice has id 1 and a link of its own, but takes user and source from the event that set
  // off the move.
  XmlEntryFields notice = Entry("4", "1", "s", "Data Broker", "Log backup created");
  notice.link = kEscapedBackupLink;
  notice.userInfo = "operator";
  XmlEntryFields event = Entry("4", "9", "s", "Data Broker", "d");
  event.userInfo = "operator";
  EXPECT_EQ(Masked(), Document(XmlEntryBytes(notice) + XmlEntryBytes(event)));
}

TEST_F(XmlLog, PermissionBitsSurviveTheMoveAndTheClear) {
  // This umask would leave a new file with 0600, so the expected 0664 has to be set in spite of
  // it.
  pyxcfl_test::ScopedUmask privateFiles(077);
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ModeOf(xmlLog_), 0664u) << "a new log";
  ASSERT_EQ(chmod(xmlLog_.c_str(), 0640), 0);
  // Declaration and root tags are 38 + 10 + 11 = 59 bytes; with the old and the new entry the
  // total is past 100, so this append moves the log.
  ASSERT_EQ(Append(XmlEvent{}, 100), SUPT_STATUS_SUCCESS);
  ASSERT_TRUE(Exists(BackupOf(xmlLog_)));
  EXPECT_EQ(ModeOf(xmlLog_), 0640u) << "after the move";
  ASSERT_EQ(chmod(xmlLog_.c_str(), 0600), 0);
  ASSERT_EQ(ClearXMLLog(xmlLog_.c_str(), 2, "u", "s"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ModeOf(xmlLog_), 0600u) << "after the clear";
}

TEST_F(XmlLog, ClearLeavesOneEntry) {
  EXPECT_EQ(ClearXMLLog(xmlLog_.c_str(), 2, "u", "s"), SUPT_STATUS_FAILURE) << "no log yet";
  EXPECT_FALSE(Exists(xmlLog_));
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  ASSERT_EQ(ClearXMLLog(xmlLog_.c_str(), 3, "Local System", "cleaner"), SUPT_STATUS_SUCCESS);
  XmlEntryFields cleared = Entry("4", "0", "cleaner", "Volume Service", "Log was cleared");
  cleared.link = kEscapedClearLink;
  cleared.userInfo = "Local System";
  EXPECT_EQ(Masked(), Document(XmlEntryBytes(cleared)));
}

TEST_F(XmlLog, RefusedClearKeepsTheLog) {
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  const std::string before = Content(xmlLog_);
  EXPECT_EQ(ClearXMLLog(xmlLog_.c_str(), 9, "u", "s"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ClearXMLLog(xmlLog_.c_str(), 1, "", "s"), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(ClearXMLLog(nullptr, 1, "u", "s"), SUPT_STATUS_BAD_PARAMETER);
  // Last again, as a missing computer name could hide the reasons for the refusals above.
  IPSuptDetach();
  EXPECT_EQ(ClearXMLLog(xmlLog_.c_str(), 1, "u", "s"), SUPT_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(Content(xmlLog_), before);
}

// A write the file takes only part of leaves the document as it was before the append.
TEST_F(XmlLog, PartlyWrittenEntryIsUndone) {
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  const std::string before = Content(xmlLog_);
  XmlEvent big;
  big.description = "a description long enough to pass the limit";
  // An append puts the new entry where the closing tag stood, so undoing it takes more than
  // cutting the file to its old length: the tag has to be back as well.
  s32 status = pyxcfl_test::WithFileSizeLimit(before.size() + 100, [&] { return Append(big); });
  EXPECT_EQ(status, SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(Content(xmlLog_), before);
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(pyxcfl_test::PassesXmlLint(xmlLog_));

  // A new document that does not fit leaves an empty file, which the next append starts again.
  ASSERT_EQ(unlink(xmlLog_.c_str()), 0);
  // Declaration and root tags take 59 of the 100 bytes, and an entry does not fit into the
  // remaining 41: its two time values alone are 34 characters, without their tags.
  status = pyxcfl_test::WithFileSizeLimit(100, [&] { return Append(XmlEvent{}); });
  EXPECT_EQ(status, SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(Content(xmlLog_), "");
  // At 0 bytes the file is shorter than a declaration, so a new document is begun, as in the
  // "empty" case of DamagedFiles.
  ASSERT_EQ(Append(XmlEvent{}), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Masked(), Document(MaskedEntry()));
}

}  // namespace

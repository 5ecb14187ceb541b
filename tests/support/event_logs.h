// What the event-log tests expect to find in the two log files, and readers that check them
// the way the logs' consumers outside the library read them: xmllint and Python's
// xml.etree for the XML log, iconv for the UTF-16 text log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace pyxcfl_test {

// ---- The text log ---------------------------------------------------------------------------

// Little-endian UTF-16 bytes of ASCII or UTF-16 text.
std::string Utf16(const std::string& ascii);
std::string Utf16(const std::u16string& text);

// The 256-byte header block.
std::string TextLogHeader();

// One record of the text log, every field as it is written.
struct TextRecordFields {
  std::string eventID;
  std::u16string source;
  std::string category;
  std::string type;  // the text after "Type: "
  std::string dateTime;
  std::string computer;
  std::u16string description;
  std::vector<std::string> dumpLines;  // each without its CR LF
};
std::string TextRecordBytes(const TextRecordFields& fields);

// The 24-character ctime text of a time in local time.
std::string CtimeText(std::time_t time);

// The text log's bytes with the value of every "Date and Time:" line replaced by "<time>",
// each checked to be the ctime text of a second from from to to.
std::string MaskTextTimes(const std::string& bytes, std::time_t from, std::time_t to);

// The file's content, decoded from UTF-16 by iconv; nothing when iconv refuses it.
std::optional<std::string> DecodeWithIconv(const std::string& path);

// The records of a decoded text log, each as its lines (CR LF removed), the header lines
// skipped. A failed check (a record cut or out of its order) is reported and ends the list.
struct ParsedTextRecord {
  std::string eventID, source, category, type, dateTime, computer, description;
  std::vector<std::string> dumpLines;
};
std::vector<ParsedTextRecord> ParseTextLog(const std::string& utf8);

// ---- The XML log ----------------------------------------------------------------------------

inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// One entry's children in their order; empty strings give empty elements.
struct XmlEntryFields {
  std::string timeStamp, dateTime, computer, type, id, link, userInfo, source, category,
      description, data;
};
std::string XmlEntryBytes(const XmlEntryFields& fields);

// The two time values of the entries in a document: its TimeStamp texts and DateTime texts.
struct XmlTimes {
  std::vector<std::string> timeStamps, dateTimes;
};
XmlTimes XmlTimesOf(const std::string& document);

// Checks that the two time values of every entry have their forms: a TimeStamp between from
// and to, and a DateTime that is its ctime text.
void ExpectXmlTimes(const std::string& document, std::time_t from, std::time_t to);

// The document with every entry's time values replaced by T and D, for comparing the rest.
std::string WithoutTimes(const std::string& document);

// True when xmllint finds the file well-formed.
bool PassesXmlLint(const std::string& path);

// The entries of the document as Python's xml.etree reads it, each as the texts of its
// children in document order ("TimeStamp=...|DateTime=...|..."); nothing when it cannot be
// parsed or an entry lacks a child or has them out of order.
std::optional<std::vector<std::string>> EntriesByElementTree(const std::string& path);

// Runs a shell command; its standard output and whether it exited with 0.
struct CommandResult {
  bool ok;
  std::string out;
};
CommandResult RunCommand(const std::string& command);

}  // namespace pyxcfl_test

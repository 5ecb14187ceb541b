/*
 * Builds the expected bytes of a text log and an XML log, and reads written logs back for
 * comparison. The text log is built and masked as UTF-16 bytes, but parsed as UTF-8 lines:
 * DecodeWithIconv produces the string that ParseTextLog walks. The XML helpers find elements by
 * plain string search, while PassesXmlLint and EntriesByElementTree hand the file to outside tools
 * through RunCommand. Time values differ from run to run, so they are checked against a range of
 * seconds or replaced by fixed text before the rest is compared.
 */
#include "support/event_logs.h"

#include <sys/wait.h>

#include <cstdio>

#include "support/temp_dir.h"

namespace pyxcfl_test {
namespace {

const std::string kDashes(31, '-');

std::string Line(const std::string& text) { return Utf16(text + "\r\n"); }

std::string Line(const std::u16string& text) { return Utf16(text + u"\r\n"); }

// The lines of a decoded text log; false when the text does not end with a line end (a cut
// record).
bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
  // Empty text gives no lines and true; "a\r\n\r\n" gives "a" and "". On false, the whole lines
  // before the cut are already in the vector.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines->push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return true;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A byte order mark inside the file (the header written again) decodes as U+FEFF.
std::string WithoutBom(const std::string& line) {
  // These three bytes are U+FEFF in UTF-8, the form it has after iconv.
  const std::string bom = "\xEF\xBB\xBF";
  return StartsWith(line, bom) ? line.substr(bom.size()) : line;
}

// The dashed line counts both with and without a trailing space, because TextLogHeader closes its
// block with the spaced form.
bool IsHeaderLine(const std::string& line) {
  return line == "#" + kDashes || line == "# Do not remove this block" ||
         line == "# This data file is parsed" || line == "#" + kDashes + " ";
}

// Single quotes keep the shell from expanding the path, which must therefore hold no single quote
// itself.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The texts of every element of the name, in document order.
std::vector<std::string> ElementTexts(const std::string& document, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  std::vector<std::string> texts;
  // Only a bare tag matches, not one with attributes, and the text comes back raw, with entities
  // left escaped. An element without its closing tag ends the scan.
  for (std::size_t at = document.find(open); at != std::string::npos;
       at = document.find(open, at)) {
    const std::size_t start = at + open.size();
    const std::size_t end = document.find(close, start);
    if (end == std::string::npos) break;
    texts.push_back(document.substr(start, end - start));
    at = end + close.size();
  }
  return texts;
}

// The document with the text of every element of the name replaced.
std::string ReplaceElementTexts(const std::string& document, const std::string& name,
                                const std::string& text) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  std::string result;
  std::size_t copied = 0;
  for (std::size_t at = document.find(open); at != std::string::npos;
       at = document.find(open, at)) {
    const std::size_t start = at + open.size();
    const std::size_t end = document.find(close, start);
    if (end == std::string::npos) break;
    result += document.substr(copied, start - copied) + text;
    // Copying resumes at the closing tag, not after it. For "<ID>5</ID>" and text "X", this turn
    // appends "<ID>X" and the next copy starts with "</ID>".
    copied = end;
    at = end + close.size();
  }
  return result + document.substr(copied);
}

}  // namespace

std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    // A zero high byte is right only for characters below 0x80, so other text needs the char16_t
    // overload.
    bytes += '\0';
  }
  return bytes;
}

std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    // Low byte first: U+20AC becomes AC 20. Surrogate pairs pass through as two units.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string TextLogHeader() {
  // The mark takes 2 bytes and the lines, with their CR LF, 68, 56, 56, 70 and 4, which makes 256.
  return std::string("\xFF\xFE") + Line("#" + kDashes) + Line("# Do not remove this block") +
         Line("# This data file is parsed") + Line("#" + kDashes + " ") + Line("");
}

std::string TextRecordBytes(const TextRecordFields& fields) {
  // The source is char16_t text, so its label is encoded apart and gets no line end of its own.
  std::string bytes = Line("EventID: " + fields.eventID) + Utf16(u"Source: ") +
                      Line(fields.source) + Line("Category: " + fields.category) +
                      Line("Type: " + fields.type) + Line("Date and Time: " + fields.dateTime) +
                      Line("Computer: " + fields.computer) + Line("Description:") +
                      Line(fields.description) + Line("Data: Bytes in Hex");
  for (const std::string& dumpLine : fields.dumpLines) bytes += Line(dumpLine);
  return bytes + Line("");
}

std::string CtimeText(std::time_t time) {
  char text[64] = "";
  if (ctime_r(&time, text) == nullptr) return "(no ctime)";
  std::string result(text);
  // ctime_r ends its text with a line feed, which the logs' time fields do not carry.
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

std::string MaskTextTimes(const std::string& bytes, std::time_t from, std::time_t to) {
  const std::string label = Utf16("Date and Time: ");
  const std::string lineEnd = Utf16("\r\n");
  std::string masked;
  std::size_t at = 0;
  // Works on the encoded bytes, so everything outside the time values stays byte for byte as it
  // was.
  for (std::size_t found; (found = bytes.find(label, at)) != std::string::npos;) {
    const std::size_t valueAt = found + label.size();
    const std::size_t end = bytes.find(lineEnd, valueAt);
    // An odd distance means the line end was matched across two code units. Masking stops here,
    // and the rest is returned unmasked.
    if (end == std::string::npos || (end - valueAt) % 2 != 0) break;
    std::string value;
    // Keeps the low byte of each unit, which is enough for the ASCII text of ctime.
    for (std::size_t i = valueAt; i < end; i += 2) value += bytes[i];
    bool matches = false;
    // Both ends are included: from 100 to 102 tries 100, 101 and 102. A range with from above to
    // matches nothing.
    for (std::time_t t = from; t <= to && !matches; ++t) matches = value == CtimeText(t);
    EXPECT_TRUE(matches) << "'" << value << "' is not the time of a second from " << from << " to "
                         << to;
    masked += bytes.substr(at, valueAt - at) + Utf16("<time>");
    // Continues at the line end, so the CR LF is copied with the next piece.
    at = end;
  }
  return masked + bytes.substr(at);
}

CommandResult RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {false, ""};
  std::string out;
  char buffer[4096];
  // Reads to the end of the output before pclose, so a command that writes more than the pipe
  // holds cannot block while it is being waited for.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  int status = pclose(pipe);
  // A command killed by a signal counts as failed, as does a pclose that gives no status.
  return {status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
}

std::optional<std::string> DecodeWithIconv(const std::string& path) {
  // Plain UTF-16 lets iconv take the byte order from the leading mark and drop it, so only a later
  // mark reaches WithoutBom.
  CommandResult decoded = RunCommand("iconv -f UTF-16 -t UTF-8 " + Quoted(path));
  if (!decoded.ok) return std::nullopt;
  return decoded.out;
}

std::vector<ParsedTextRecord> ParseTextLog(const std::string& utf8) {
  std::vector<ParsedTextRecord> records;
  std::vector<std::string> lines;
  if (!SplitLines(utf8, &lines)) {
    ADD_FAILURE() << "the text log does not end with a whole line";
    return records;
  }
  std::size_t i = 0;
  // Consumes the current line only when it starts with the label, and stores what follows. An
  // empty label accepts whatever line is next.
  auto field = [&](const std::string& label, std::string* value) {
    if (i >= lines.size() || !StartsWith(lines[i], label)) {
      ADD_FAILURE() << "line " << i << ": wanted '" << label << "', found '"
                    << (i < lines.size() ? lines[i] : "(end)") << "'";
      return false;
    }
    *value = lines[i++].substr(label.size());
    return true;
  };
  while (i < lines.size()) {
    // A header, at the start or again after a file too short to count as a log.
    if (IsHeaderLine(WithoutBom(lines[i]))) {
      while (i < lines.size() && IsHeaderLine(WithoutBom(lines[i]))) ++i;
      // The header block ends with one empty line, which would otherwise be taken for the start of
      // a record.
      if (i < lines.size() && lines[i].empty()) ++i;
      continue;
    }
    ParsedTextRecord record;
    std::string none;
    // The || chain stops at the first mismatch, so one failure is reported and the unfinished
    // record is dropped. The description is the single line after its label; a second line would
    // fail the "Data: Bytes in Hex" check.
    if (!field("EventID: ", &record.eventID) || !field("Source: ", &record.source) ||
        !field("Category: ", &record.category) || !field("Type: ", &record.type) ||
        !field("Date and Time: ", &record.dateTime) || !field("Computer: ", &record.computer) ||
        !field("Description:", &none) || !field("", &record.description) ||
        !field("Data: Bytes in Hex", &none)) {
      return records;
    }
    while (i < lines.size() && StartsWith(lines[i], "0x")) record.dumpLines.push_back(lines[i++]);
    // The empty label takes any line, so the emptiness has to be tested separately.
    if (!field("", &none) || !none.empty()) {
      ADD_FAILURE() << "record " << records.size() << " does not end with an empty line";
      return records;
    }
    records.push_back(record);
  }
  return records;
}

std::string XmlEntryBytes(const XmlEntryFields& fields) {
  std::string entry = "<LogEntry>";
  // Text goes in unescaped, so callers pass it as it should appear in the file.
  auto child = [&](const char* name, const std::string& text) {
    entry += std::string("<") + name + ">" + text + "</" + name + ">";
  };
  child("TimeStamp", fields.timeStamp);
  child("DateTime", fields.dateTime);
  child("ComputerName", fields.computer);
  child("Type", fields.type);
  child("ID", fields.id);
  child("Link", fields.link);
  child("UserInfo", fields.userInfo);
  child("Source", fields.source);
  child("Category", fields.category);
  child("Description", fields.description);
  child("Data", fields.data);
  return entry + "</LogEntry>";
}

XmlTimes XmlTimesOf(const std::string& document) {
  return {ElementTexts(document, "TimeStamp"), ElementTexts(document, "DateTime")};
}

void ExpectXmlTimes(const std::string& document, std::time_t from, std::time_t to) {
  const XmlTimes times = XmlTimesOf(document);
  // The loop indexes both lists with one counter, so unequal sizes must end the function first.
  ASSERT_EQ(times.timeStamps.size(), times.dateTimes.size());
  for (std::size_t i = 0; i < times.timeStamps.size(); ++i) {
    const std::string& stamp = times.timeStamps[i];
    // std::stoll throws on text without digits and accepts signs and leading blanks, so the form
    // is checked before converting.
    ASSERT_TRUE(!stamp.empty() && stamp.find_first_not_of("0123456789") == std::string::npos)
        << "TimeStamp '" << stamp << "'";
    const std::time_t seconds = static_cast<std::time_t>(std::stoll(stamp));
    EXPECT_GE(seconds, from);
    EXPECT_LE(seconds, to);
    EXPECT_EQ(times.dateTimes[i], CtimeText(seconds)) << "entry " << i;
  }
}

std::string WithoutTimes(const std::string& document) {
  return ReplaceElementTexts(ReplaceElementTexts(document, "TimeStamp", "T"), "DateTime", "D");
}

bool PassesXmlLint(const std::string& path) {
  // Looked up first so that a missing tool is not reported as a malformed file.
  if (!RunCommand("command -v xmllint").ok) {
    ADD_FAILURE() << "xmllint is missing: install libxml2-utils (scripts/setup.sh does)";
    return false;
  }
  CommandResult lint = RunCommand("xmllint --noout " + Quoted(path) + " 2>&1");
  EXPECT_TRUE(lint.ok) << lint.out;
  return lint.ok;
}

std::optional<std::vector<std::string>> EntriesByElementTree(const std::string& path) {
  // Any refusal, be it a parse error, exit 3 for the wrong root or exit 4 for wrong children,
  // makes the exit status nonzero and so gives nullopt. The names must keep the order
  // XmlEntryBytes writes.
  static const char kScript[] =
      "import sys, xml.etree.ElementTree as ET\n"
      "names = ['TimeStamp', 'DateTime', 'ComputerName', 'Type', 'ID', 'Link', 'UserInfo',\n"
      "         'Source', 'Category', 'Description', 'Data']\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "if root.tag != 'EventLog': sys.exit(3)\n"
      "for entry in root:\n"
      "    if entry.tag != 'LogEntry' or [c.tag for c in entry] != names: sys.exit(4)\n"
      "    print('|'.join(c.tag + '=' + (c.text or '') for c in entry))\n";
  // Must outlive the command, since its destructor deletes the script.
  TempDir dir;
  CommandResult parsed =
      RunCommand("PYTHONIOENCODING=utf-8 python3 " + Quoted(dir.Write("entries.py", kScript)) +
                 " " + Quoted(path) + " 2>&1");
  if (!parsed.ok) {
    ADD_FAILURE() << "xml.etree refuses " << path << ": " << parsed.out;
    return std::nullopt;
  }
  std::vector<std::string> entries;
  std::size_t at = 0;
  // The script prints one line per entry, so an entry stays one string only while its texts hold
  // no line feed.
  for (std::size_t end; (end = parsed.out.find('\n', at)) != std::string::npos; at = end + 1) {
    entries.push_back(parsed.out.substr(at, end - at));
  }
  return entries;
}

}  // namespace pyxcfl_test

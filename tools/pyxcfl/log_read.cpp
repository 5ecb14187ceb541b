// The event logs read back as records for the table of pyxcfl log show.
#include "log_read.h"

#include <string>

namespace pyxcfl_tool {
namespace {

// ---- UTF-16 to UTF-8 ------------------------------------------------------------------------

void AppendUtf8(std::string* out, char32_t c) {
  // The caller keeps c within range, as nothing here rejects surrogates or values above 0x10FFFF.
  // Each continuation byte carries six bits: U+20AC becomes E2 82 AC.
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The text of little-endian UTF-16 bytes; byte order marks are dropped and a lone surrogate
// becomes U+FFFD.
std::string DecodeUtf16(const std::string& bytes) {
  std::string text;
  // An odd last byte is half a unit and is left out by the division.
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t {
    // The casts keep bytes of 0x80 and above from being sign-extended into the upper bits.
    return static_cast<unsigned char>(bytes[2 * i]) |
           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    // The mark is dropped at any position, not just at the start.
    if (c == 0xFEFF) continue;
    // The bound on i + 1 is tested before unit(i + 1) is read, so a high surrogate in the last
    // unit reads nothing past the end.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes the low
      // surrogate, which would otherwise be decoded again as a lone one.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      // Just this unit is replaced; the one after it is decoded on its own.
      c = 0xFFFD;
    }
    AppendUtf8(&text, c);
  }
  return text;
}

// ---- The text log ---------------------------------------------------------------------------

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // A last line without CR LF is still returned, and a text that ends in CR LF gives no empty line
  // after it. "a\r\n\r\nb" gives "a", "" and "b"; a lone \n stays inside its line.
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Takes the line at *i when it begins with label, storing the rest of it and stepping on. On a
// mismatch neither *i nor *value changes, so the caller can look at the same line again.
bool TakeField(const std::vector<std::string>& lines, std::size_t* i, const std::string& label,
               std::string* value) {
  // A line shorter than the label compares unequal, so substr below always starts within the line.
  if (*i >= lines.size() || lines[*i].compare(0, label.size(), label) != 0) return false;
  *value = lines[(*i)++].substr(label.size());
  return true;
}

// ---- The XML log ----------------------------------------------------------------------------

// The text of the next child element name at or after *at within [*at, end); moves *at past
// it. False when the element is not there.
bool TakeChild(const std::string& document, std::size_t* at, std::size_t end,
               const std::string& name, std::string* text) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  std::size_t start = document.find(open, *at);
  // find searches to the end of the document, so without the test against end an absent child
  // would be taken from a later entry. On failure *at stays put, and the next child can still be
  // found.
  if (start == std::string::npos || start >= end) return false;
  start += open.size();
  std::size_t stop = document.find(close, start);
  if (stop == std::string::npos || stop > end) return false;
  *text = document.substr(start, stop - start);
  *at = stop + close.size();
  return true;
}

// The text of an element with the five predefined entities and character references resolved;
// anything else is kept as it stands.
std::string Unescaped(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  // One pass from left to right whose output is never scanned again: "&amp;lt;" becomes "&lt;",
  // not "<".
  std::string plain;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      const std::size_t length = std::char_traits<char>::length(entity);
      if (text.compare(at, length, entity) == 0) {
        plain += c;
        at += length;
        replaced = true;
        break;
      }
    }
    if (!replaced && text.compare(at, 2, "&#") == 0) {
      const std::size_t end = text.find(';', at);
      const bool hex = text.compare(at, 3, "&#x") == 0;
      // Without a closing semicolon the digits are empty, and the reference is then copied as
      // plain text.
      const std::string digits =
          end == std::string::npos ? "" : text.substr(at + (hex ? 3 : 2), end - at - (hex ? 3 : 2));
      const char* hexDigits = "0123456789abcdefABCDEF";
      // These checks keep stoul from throwing: there is at least one digit, no foreign character,
      // and six digits cannot overflow.
      if (!digits.empty() && digits.size() <= 6 &&
          digits.find_first_not_of(hex ? hexDigits : "0123456789") == std::string::npos) {
        const unsigned long c = std::stoul(digits, nullptr, hex ? 16 : 10);
        // Six hex digits can still exceed the last code point, as "&#xFFFFFF;" does; such a
        // reference stays as written.
        if (c <= 0x10FFFF) {
          AppendUtf8(&plain, static_cast<char32_t>(c));
          at = end + 1;
          replaced = true;
        }
      }
    }
    // Only one character is copied, so an unresolved '&' goes out alone and scanning resumes right
    // after it.
    if (!replaced) plain += text[at++];
  }
  return plain;
}

// A number outside the table comes back unchanged, as does the empty text of an entry that has no
// Type element.
std::string TypeName(const std::string& number) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"0", "None"},        {"1", "Error"},         {"2", "Warning"},
      {"4", "Information"}, {"8", "Audit Success"}, {"16", "Audit Failure"}};
  for (const auto& [code, name] : kNames) {
    if (number == code) return name;
  }
  return number;
}

// ---- The table ------------------------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at text[at] and its character, or 0.
std::size_t Utf8Sequence(const std::string& text, std::size_t at, char32_t* c) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF. Continuation
  // bytes, 80 to BF, cannot lead either.
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
  // The length is checked before the continuation bytes are read. The mask below then keeps the
  // lead's payload bits: for length 3, 0x7F >> 3 = 0x0F.
  if (length == 0 || at + length > text.size()) return 0;
  *c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    *c = (*c << 6) | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms fail the first test: E0 80 AF decodes to 0x2F, which is below 0x800. *c may
  // have been written by now, so a caller must ignore it when the result is 0.
  if (*c < smallest[length] || *c > 0x10FFFF || (*c >= 0xD800 && *c < 0xE000)) return 0;
  return length;
}

// Line ends and tabs become spaces, other control characters (C0 and C1) and bytes that are not
// UTF-8 '?', so that nothing a log holds can move the terminal's cursor or change its state.
std::string Printable(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8Sequence(text, at, &c);
    // Stepping a single byte lets decoding pick up again at once: C3 41 shows as "?A".
    if (length == 0) {
      shown += '?';
      ++at;
      continue;
    }
    // The test is on characters, not bytes, so C2 9B (U+009B) becomes a single '?'.
    if (c == '\r' || c == '\n' || c == '\t') {
      shown += ' ';
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      shown += '?';
    } else {
      shown.append(text, at, length);
    }
    at += length;
  }
  return shown;
}

// The text padded with spaces to width bytes; a longer text is kept whole.
std::string Padded(const std::string& text, std::size_t width, bool right = false) {
  // This return also keeps the unsigned subtraction below from wrapping around.
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

std::vector<ShownRecord> ReadTextLog(const std::string& bytes) {
  const std::vector<std::string> lines = SplitLines(DecodeUtf16(bytes));
  std::vector<ShownRecord> records;
  std::size_t i = 0;
  while (i < lines.size()) {
    ShownRecord record;
    // Lines are skipped until a record starts, which also passes over the data lines left behind
    // by the previous record.
    if (!TakeField(lines, &i, "EventID: ", &record.id)) {
      ++i;
      continue;
    }
    // Both are matched only to step past their lines; text on the description label's own line is
    // dropped.
    std::string computer, none;
    // A record cut short keeps the fields before the cut.
    const bool whole = TakeField(lines, &i, "Source: ", &record.source) &&
                       TakeField(lines, &i, "Category: ", &record.category) &&
                       TakeField(lines, &i, "Type: ", &record.type) &&
                       TakeField(lines, &i, "Date and Time: ", &record.time) &&
                       TakeField(lines, &i, "Computer: ", &computer) &&
                       TakeField(lines, &i, "Description:", &none);
    // The chain stopped at the first line that did not match, and i still points there. If that
    // line is itself an "EventID: " line, the next pass starts a new record from it.
    if (!whole) {
      records.push_back(record);
      continue;
    }
    // A description may span lines of its own; it ends where the data's label begins.
    for (bool first = true; i < lines.size() && lines[i] != "Data: Bytes in Hex" &&
                            lines[i].compare(0, 9, "EventID: ") != 0;
         ++i, first = false) {
      // The flag follows the line's position, not its content, so blank lines in a description
      // survive. The "EventID: " test in the loop keeps a record without a data label from
      // swallowing the next one.
      record.description += (first ? "" : "\n") + lines[i];
    }
    records.push_back(record);
  }
  return records;
}

std::vector<ShownRecord> ReadXmlLog(const std::string& document) {
  std::vector<ShownRecord> records;
  std::size_t at = 0;
  for (;;) {
    std::size_t start = document.find("<LogEntry>", at);
    if (start == std::string::npos) break;
    std::size_t end = document.find("</LogEntry>", start);
    // An entry without its closing tag ends the reading, and the entries already collected are
    // returned.
    if (end == std::string::npos) break;
    ShownRecord record;
    std::string ignored, type;
    std::size_t child = start;
    // The calls share one cursor that only moves forward, so they must follow the order of the
    // elements in the entry. A missing child leaves its field empty and does not stop the later
    // ones.
    TakeChild(document, &child, end, "TimeStamp", &ignored);
    TakeChild(document, &child, end, "DateTime", &record.time);
    TakeChild(document, &child, end, "Type", &type);
    TakeChild(document, &child, end, "ID", &record.id);
    TakeChild(document, &child, end, "Source", &record.source);
    TakeChild(document, &child, end, "Category", &record.category);
    TakeChild(document, &child, end, "Description", &record.description);
    record.type = TypeName(type);
    // Entities are resolved only after the tags have been matched, so an escaped
    // "&lt;/LogEntry&gt;" in a description cannot end the entry.
    record.source = Unescaped(record.source);
    record.category = Unescaped(record.category);
    record.description = Unescaped(record.description);
    records.push_back(record);
    // 11 is the length of "</LogEntry>".
    at = end + 11;
  }
  return records;
}

std::string FormatTable(const std::vector<ShownRecord>& records) {
  // Printable runs before Padded because it can change the byte count the padding is based on. It
  // also turns the line breaks of a description into spaces, which keeps each record on one row.
  auto line = [](const ShownRecord& r) {
    return Padded(Printable(r.time), 24) + "  " + Padded(Printable(r.type), 13) + "  " +
           Padded(Printable(r.category), 20) + "  " + Padded(Printable(r.id), 10, true) + "  " +
           Padded(Printable(r.source), 12) + "  " + Printable(r.description) + "\n";
  };
  // The heading is a record filled by position, so it depends on the field order of ShownRecord.
  std::string table = line({"TIME", "TYPE", "CATEGORY", "ID", "SOURCE", "DESCRIPTION"});
  for (const ShownRecord& record : records) table += line(record);
  return table;
}

}  // namespace pyxcfl_tool

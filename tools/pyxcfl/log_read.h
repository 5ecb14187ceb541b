// Reading the suite's event logs back for pyxcfl log show: the records of the UTF-16 text log
// and the entries of the XML log, each as the fields the table shows.
#pragma once

#include <string>
#include <vector>

namespace pyxcfl_tool {

struct ShownRecord {
  std::string time, type, category, id, source, description;
};

// The records of a text log's bytes (UTF-16 little-endian). Lines that belong to no record (a
// header, a damaged stretch) are passed over; a record cut short keeps the fields it has.
std::vector<ShownRecord> ReadTextLog(const std::string& bytes);

// The entries of an XML log's document, in order; a damaged tail yields what precedes it.
std::vector<ShownRecord> ReadXmlLog(const std::string& document);

// The table: a heading line and one line a record, with control characters (which a log may
// hold from any program) made harmless for a terminal.
std::string FormatTable(const std::vector<ShownRecord>& records);

}  // namespace pyxcfl_tool

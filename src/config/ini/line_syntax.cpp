// How a line of an INI file reads: section line, key line, comment or anything else.
#include <cstring>

#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {

LineKind ClassifySection(const char* line, SectionName* name) {
  const char* p = SkipBlanks(line);
  if (*p != '[') return LineKind::kOther;
  const char* start = p + 1;
  const char* close = std::strchr(start, ']');
  if (close == nullptr) {
    *name = {start, std::strlen(start)};
    return LineKind::kMalformedSection;
  }
  *name = {start, static_cast<std::size_t>(close - start)};
  return LineKind::kSection;
}

bool SectionNameIs(const SectionName& name, const char* section, std::size_t sectionLength) {
  return name.length == sectionLength && std::memcmp(name.text, section, sectionLength) == 0;
}

bool IsColumnOneComment(const char* line) { return line[0] == ';' || line[0] == '#'; }

SectionLine ClassifyInSection(const char* line, KeyLine* key) {
  if (IsColumnOneComment(line)) return SectionLine::kSkip;
  const char* p = SkipBlanks(line);
  if (*p == '[') return SectionLine::kEnd;
  // Only the last character of a line can be its LF, so an '=' is always before it.
  const char* equals = std::strchr(p, '=');
  if (equals == nullptr) return SectionLine::kSkip;
  const char* value = equals + 1;
  std::size_t valueLength = std::strlen(value);
  if (valueLength != 0 && value[valueLength - 1] == '\n') --valueLength;
  *key = {p, static_cast<std::size_t>(equals - p), value, valueLength};
  return SectionLine::kKey;
}

}  // namespace pyxcfl::ini

// A name that does not fit the 256-byte buffer is cut to 255 bytes; the library's own searches
// compare the whole name as it stands in the line, so a cut name never matches another.
extern "C" s32 ParseForSection(astring* pLine, astring* pName) {
  using namespace pyxcfl::ini;
  if (pLine == nullptr || pName == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  SectionName name{};
  LineKind kind = ClassifySection(pLine, &name);
  if (kind == LineKind::kOther) {
    pName[0] = '\0';
    return -1;
  }
  std::size_t kept = name.length < kMaxNameLength ? name.length : kMaxNameLength;
  std::memcpy(pName, name.text, kept);
  pName[kept] = '\0';
  return kind == LineKind::kSection ? SUPT_STATUS_SUCCESS : SUPT_STATUS_READ_FAILED;
}

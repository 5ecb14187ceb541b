// Reading a value, a section's keys or the section names from an open stream.
#include <cstring>

#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {
namespace {

// What a search gives at the end of the input: its miss at the end of the file, and
// SUPT_STATUS_READ_FAILED when a read failed, which is no proof that the entry is missing.
s32 EndOfInput(FILE* stream, s32 miss) {
  return ferror_unlocked(stream) ? SUPT_STATUS_READ_FAILED : miss;
}

// Reads up to and including the first section line named section. SUPT_STATUS_SUCCESS there;
// SUPT_STATUS_READ_FAILED at a '[' without ']' or a read error;
// SUPT_STATUS_SECTION_NOT_FOUND at the end of the file.
s32 SkipToSection(const char* section, FILE* stream, char* line) {
  const std::size_t sectionLength = std::strlen(section);
  while (ReadLine(stream, line)) {
    SectionName name{};
    switch (ClassifySection(line, &name)) {
      case LineKind::kSection:
        if (SectionNameIs(name, section, sectionLength)) return SUPT_STATUS_SUCCESS;
        break;
      case LineKind::kMalformedSection:
        return SUPT_STATUS_READ_FAILED;
      case LineKind::kOther:
        break;
    }
  }
  return EndOfInput(stream, SUPT_STATUS_SECTION_NOT_FOUND);
}

// The next key line of the section; false at its end or the input's (see EndOfInput).
bool NextKeyLine(FILE* stream, char* line, KeyLine* key) {
  while (ReadLine(stream, line)) {
    switch (ClassifyInSection(line, key)) {
      case SectionLine::kKey:
        return true;
      case SectionLine::kEnd:
        return false;
      case SectionLine::kSkip:
        break;
    }
  }
  return false;
}

s32 FindValue(const char* section, const char* key, char* value, u32* valueSize, FILE* stream) {
  char line[kLineBufferSize];
  s32 status = SkipToSection(section, stream, line);
  if (status != SUPT_STATUS_SUCCESS) return status;
  const std::size_t keyLength = std::strlen(key);
  KeyLine found{};
  while (NextKeyLine(stream, line, &found)) {
    if (found.keyLength != keyLength || std::memcmp(found.key, key, keyLength) != 0) continue;
    const u32 size = static_cast<u32>(found.valueLength + 1);
    const bool fits = value != nullptr && size <= *valueSize;
    if (fits) {
      std::memcpy(value, found.value, found.valueLength);
      value[found.valueLength] = '\0';
    }
    *valueSize = size;
    return fits ? SUPT_STATUS_SUCCESS : SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  return EndOfInput(stream, SUPT_STATUS_KEY_NOT_FOUND);
}

s32 ListKeys(const char* section, char* list, u32* listSize, FILE* stream) {
  NameList names(list, *listSize);
  char line[kLineBufferSize];
  s32 status = SkipToSection(section, stream, line);
  if (status != SUPT_STATUS_SUCCESS) return status;
  KeyLine key{};
  while (NextKeyLine(stream, line, &key)) names.Add(key.key, key.keyLength);
  if (ferror_unlocked(stream)) return SUPT_STATUS_READ_FAILED;
  if (names.empty()) return SUPT_STATUS_KEY_NOT_FOUND;
  *listSize = names.size();
  return names.complete() ? SUPT_STATUS_SUCCESS : SUPT_STATUS_BUFFER_TOO_SMALL;
}

s32 ListSections(char* list, u32* listSize, FILE* stream) {
  NameList names(list, *listSize);
  char line[kLineBufferSize];
  while (ReadLine(stream, line)) {
    SectionName name{};
    switch (ClassifySection(line, &name)) {
      case LineKind::kSection:
        names.Add(name.text, name.length);
        break;
      case LineKind::kMalformedSection:
        return SUPT_STATUS_READ_FAILED;
      case LineKind::kOther:
        break;
    }
  }
  if (ferror_unlocked(stream)) return SUPT_STATUS_READ_FAILED;
  if (names.empty()) return SUPT_STATUS_SECTION_NOT_FOUND;
  *listSize = names.size();
  return names.complete() ? SUPT_STATUS_SUCCESS : SUPT_STATUS_BUFFER_TOO_SMALL;
}

}  // namespace
}  // namespace pyxcfl::ini

extern "C" s32 GetValue(const astring* pSection, const astring* pKey, astring* pValue,
                        u32* pValueSize, FILE* pStream) {
  using namespace pyxcfl::ini;
  if (pSection == nullptr || pKey == nullptr || pValueSize == nullptr || pStream == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  StreamHold hold(pStream);
  return FindValue(pSection, pKey, pValue, pValueSize, pStream);
}

extern "C" s32 GetAllKeys(const astring* pSection, astring* pList, u32* pListSize, FILE* pStream) {
  using namespace pyxcfl::ini;
  if (pListSize == nullptr || *pListSize < 2 || pSection == nullptr || pStream == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  StreamHold hold(pStream);
  return ListKeys(pSection, pList, pListSize, pStream);
}

extern "C" s32 GetAllSections(astring* pList, u32* pListSize, FILE* pStream) {
  using namespace pyxcfl::ini;
  if (pListSize == nullptr || *pListSize < 2 || pStream == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  StreamHold hold(pStream);
  return ListSections(pList, pListSize, pStream);
}

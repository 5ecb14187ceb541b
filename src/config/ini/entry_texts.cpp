// What a writer may put into a file: only texts that read back as written, so that no section,
// key or value can end its line early and bring in lines of its own.
#include <cstring>

#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {
namespace {

bool HasLineFeed(const char* text) { return std::strchr(text, '\n') != nullptr; }

bool SectionReadsBack(const char* section) {
  return std::strlen(section) <= kMaxNameLength && std::strpbrk(section, "]\n") == nullptr;
}

// The reader's key starts at the line's first non-blank character, and a line starting with
// '[', ';' or '#' is a section or comment line.
bool KeyReadsBack(const char* key) {
  if (IsBlank(key[0]) || key[0] == '[' || key[0] == ';' || key[0] == '#') return false;
  return std::strlen(key) <= kMaxNameLength && std::strpbrk(key, "=\n") == nullptr;
}

}  // namespace

s32 CheckEntryTexts(const char* section, const char* key, const char* value) {
  if (section != nullptr && !SectionReadsBack(section)) return SUPT_STATUS_BAD_PARAMETER;
  if (key != nullptr && !KeyReadsBack(key)) return SUPT_STATUS_BAD_PARAMETER;
  if (value != nullptr && HasLineFeed(value)) return SUPT_STATUS_BAD_PARAMETER;
  return SUPT_STATUS_SUCCESS;
}

bool IsUcs2TextOfSize(const void* text, u32 size) {
  const u32 units = size / 2;
  for (u32 i = 0; i < units; ++i) {
    ustring unit;
    std::memcpy(&unit, static_cast<const u8*>(text) + 2 * i, sizeof unit);
    if (unit == 0) return size == 2 * i + 2;
  }
  return false;
}

}  // namespace pyxcfl::ini

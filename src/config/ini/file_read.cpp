// The locked file-level read of a text value, a section's keys or the section names.
#include <cstring>

#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl::ini {
namespace {

s32 ReadFromStream(const char* section, const char* key, char* value, u32* valueSize,
                   FILE* stream) {
  if (section == nullptr) return GetAllSections(value, valueSize, stream);
  if (key == nullptr) return GetAllKeys(section, value, valueSize, stream);
  return GetValue(section, key, value, valueSize, stream);
}

s32 ReadLocked(const char* section, const char* key, char* value, u32* valueSize, const char* path,
               booln wait) {
  FileLockHold lock;
  s32 status = lock.Take(path, OS_FILELOCK_SHARED, wait);
  if (status != SUPT_STATUS_SUCCESS) return status;
  status = RestoreBackup(path);
  // A reader that cannot move the backup back (one without write access to the directory, say)
  // reads the file as it stands, which changes nothing; only a writer must not go on.
  if (status == SUPT_STATUS_NO_MEMORY) return status;
  if (section != nullptr && key != nullptr) {
    return ReadValueFromFile(path, section, key, value, valueSize);
  }
  UniqueFile stream = OpenForReading(path);
  if (!stream) return SUPT_STATUS_FILE_NOT_FOUND;
  return ReadFromStream(section, key, value, valueSize, stream.get());
}

// The caller's default in place of a value that could not be read, cut to the capacity and
// always terminated; without one, the empty text.
void ApplyDefault(char* value, u32* valueSize, const char* fallback, u32 fallbackSize) {
  if (fallback == nullptr || fallbackSize == 0) {
    value[0] = '\0';
    *valueSize = 0;
    return;
  }
  u32 copied = fallbackSize < *valueSize ? fallbackSize : *valueSize;
  std::memcpy(value, fallback, copied);
  value[copied - 1] = '\0';
  *valueSize = copied;
}

}  // namespace
}  // namespace pyxcfl::ini

// Every failure after the argument checks, other than a value too large for the buffer, gives
// the default (or the empty text): a missing file or a lock that could not be had as well as
// a missing section or key.
extern "C" s32 ReadINIFileValue_astring(const astring* pSection, const astring* pKey, void* pValue,
                                        u32* pValueSize, const astring* pDefault, u32 defaultSize,
                                        const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  if (pValue == nullptr || pValueSize == nullptr || pPathFileName == nullptr || *pValueSize == 0 ||
      pPathFileName[0] == '\0') {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  auto* value = static_cast<char*>(pValue);
  s32 status = ReadLocked(pSection, pKey, value, pValueSize, pPathFileName, bWait);
  if (status != SUPT_STATUS_SUCCESS && status != SUPT_STATUS_BUFFER_TOO_SMALL) {
    ApplyDefault(value, pValueSize, pDefault, defaultSize);
  }
  return status;
}

// Readers of byte blocks and UCS-2 texts, stored as hex lists.
#include <cstring>

#include "common/heap.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/sstr.h"

namespace pyxcfl::ini {
namespace {

// Decodes the hex list into the caller's block: SUPT_STATUS_SUCCESS with the block's size,
// SUPT_STATUS_BUFFER_TOO_SMALL with the size needed, or the failure of a text that holds no
// block (SUPT_STATUS_FAILURE) or an empty one (SUPT_STATUS_BAD_SIZE).
s32 DecodeList(char* text, u32 textSize, void* value, u32* valueSize) {
  // Goes in as the length of the text and comes out as the number of decoded bytes. It is kept
  // apart from *valueSize, which still holds the caller's capacity.
  u32 size = textSize;
  MallocPtr<u8> block(UTF8HexListToBinary(text, &size));
  if (!block) return SUPT_STATUS_FAILURE;
  if (size == 0) return SUPT_STATUS_BAD_SIZE;
  // Nothing is copied here. A list of 6 bytes for a buffer of 4 sets *valueSize to 6, so the
  // caller can retry with enough room.
  if (size > *valueSize) {
    *valueSize = size;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(value, block.get(), size);
  *valueSize = size;
  return SUPT_STATUS_SUCCESS;
}

// *valueSize must still be the buffer's capacity on entry. A longer default is cut without an
// error: 8 bytes for a buffer of 4 store the first 4 and set the size to 4.
void ApplyBlockDefault(void* value, u32* valueSize, const void* fallback, u32 fallbackSize) {
  if (fallback == nullptr || fallbackSize == 0) {
    *valueSize = 0;
    return;
  }
  u32 copied = fallbackSize < *valueSize ? fallbackSize : *valueSize;
  std::memcpy(value, fallback, copied);
  *valueSize = copied;
}

s32 ReadBlock(const char* section, const char* key, void* value, u32* valueSize,
              const void* fallback, u32 fallbackSize, const char* path, booln wait) {
  char text[kLineBufferSize];
  u32 textSize = sizeof text;
  // No default is passed on, because the text reader would take it as text; the block default is
  // applied below.
  s32 status = ReadINIFileValue_astring(section, key, text, &textSize, nullptr, 0, path, wait);
  // Here the line buffer was too small, not the caller's block. The size needed is unknown, so 0
  // is reported, unlike the size DecodeList gives with the same status, and no default is used.
  if (status == SUPT_STATUS_BUFFER_TOO_SMALL) {
    *valueSize = 0;
    return status;
  }
  if (status == SUPT_STATUS_SUCCESS) status = DecodeList(text, textSize, value, valueSize);
  // DecodeList leaves *valueSize alone in the failures that get here, so it is still the capacity.
  // The failure status is returned even when the default was stored.
  if (status != SUPT_STATUS_SUCCESS && status != SUPT_STATUS_BUFFER_TOO_SMALL) {
    ApplyBlockDefault(value, valueSize, fallback, fallbackSize);
  }
  return status;
}

bool ValidBlockRequest(const char* section, const char* key, const void* value,
                       const u32* valueSize, const char* path) {
  // The null test of valueSize has to come before it is read.
  return value != nullptr && valueSize != nullptr && path != nullptr && *valueSize != 0 &&
         section != nullptr && key != nullptr;
}

}  // namespace
}  // namespace pyxcfl::ini

extern "C" s32 ReadINIFileValue_binary(const astring* pSection, const astring* pKey, void* pValue,
                                       u32* pValueSize, const void* pDefault, u32 defaultSize,
                                       const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  if (!ValidBlockRequest(pSection, pKey, pValue, pValueSize, pPathFileName)) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  return ReadBlock(pSection, pKey, pValue, pValueSize, pDefault, defaultSize, pPathFileName, bWait);
}

// A default's size must be that of its units and terminator.
extern "C" s32 ReadINIFileValue_ustring(const astring* pSection, const astring* pKey, void* pValue,
                                        u32* pValueSize, const void* pDefault, u32 defaultSize,
                                        const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  // Two units and a terminator need exactly 6 bytes; 4 or 8 are refused. This is checked before
  // the file is read, so a bad default fails even when the key exists.
  if (pDefault != nullptr && defaultSize != 0 && !IsUcs2TextOfSize(pDefault, defaultSize)) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  return ReadINIFileValue_binary(pSection, pKey, pValue, pValueSize, pDefault, defaultSize,
                                 pPathFileName, bWait);
}

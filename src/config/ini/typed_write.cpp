// Writers of typed values: the value's text written as WriteINIFileValue_astring writes it.
#include <charconv>
#include <cstring>

#include "common/heap.h"
#include "common/unaligned.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/format.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/sstr.h"

namespace pyxcfl::ini {
namespace {

// Holds any value text of the fixed-size types: "%.8f" of the largest double has 309 digits
// before the point.
constexpr std::size_t kTypedTextSize = 400;
// Byte blocks and UCS-2 texts are at most this long.
constexpr u32 kMaxBlockSize = 2048;

using Formatter = void (*)(const void* value, char* text);

// The digits are written straight into text, with one byte held back from the limit for the
// terminator. The pointer that to_chars returns stands just past the last digit, which is where
// the terminator goes: an s32 of -5 gives "-5".
template <typename Int>
void FormatInteger(const void* value, char* text) {
  *std::to_chars(text, text + kTypedTextSize - 1, LoadUnaligned<Int>(value)).ptr = '\0';
}

// The 64-bit types go through the library's own converters, as the typed readers of these types
// do.
void FormatS64(const void* value, char* text) { Signed64ToASCII(text, LoadUnaligned<s64>(value)); }
void FormatU64(const void* value, char* text) { UnSigned64ToASCII(text, LoadUnaligned<u64>(value)); }

// Eight decimals are kept, so 1.5 becomes "1.50000000" and a magnitude below about 5e-9 is stored
// as zero.
void FormatD64(const void* value, char* text) {
  OSsnprintf(text, kTypedTextSize, "%.8f", LoadUnaligned<d64>(value));
}

// Only a value equal to TRUE is written as such; another nonzero value ends up as the text for
// FALSE.
void FormatBooln(const void* value, char* text) {
  const char* word = LoadUnaligned<booln>(value) == TRUE ? pStrTRUE : pStrFALSE;
  std::memcpy(text, word, std::strlen(word) + 1);
}

// The size handed on counts the terminator: "42" goes out with size 3.
s32 WriteValueText(const char* section, const char* key, const char* text, const char* path,
                   booln wait) {
  return WriteINIFileValue_astring(section, key, text, static_cast<u32>(std::strlen(text) + 1),
                                   path, wait);
}

// Without a value the key is deleted.
s32 DeleteOrCheck(const char* section, const char* key, const void* value, u32 valueSize,
                  const char* path, booln wait, bool* deleted) {
  *deleted = value == nullptr;
  // The deleted flag is already set here, even for a call refused below, so callers must return
  // the status when either the flag or a failure shows.
  if (section == nullptr || key == nullptr || path == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  if (value != nullptr) return SUPT_STATUS_SUCCESS;
  // A null value with a nonzero size contradicts itself and is refused before the file is touched,
  // so the key survives.
  if (valueSize != 0) return SUPT_STATUS_BAD_SIZE;
  return WriteINIFileValue_astring(section, key, nullptr, 0, path, wait);
}

// The shared path of the fixed-size types. valueBytes and format must belong to the same type,
// since the formatter reads that many bytes from value without checking.
s32 WriteTyped(const char* section, const char* key, const void* value, u32 valueSize,
               const char* path, booln wait, u32 valueBytes, Formatter format) {
  bool deleted = false;
  s32 status = DeleteOrCheck(section, key, value, valueSize, path, wait, &deleted);
  // A successful deletion also has to stop here, because the formatter would otherwise read
  // through the null value.
  if (deleted || status != SUPT_STATUS_SUCCESS) return status;
  // A size larger than the type is accepted and the surplus ignored: a u32 passed with size 8 is
  // read from its first four bytes.
  if (valueSize < valueBytes) return SUPT_STATUS_BAD_SIZE;
  char text[kTypedTextSize];
  format(value, text);
  return WriteValueText(section, key, text, path, wait);
}

}  // namespace
}  // namespace pyxcfl::ini

// Defines one exported writer for each type. The type argument supplies the minimum size and has
// to match the type its formatter loads.
#define PYXCFL_INI_TYPED_WRITER(suffix, type, formatter)                                    \
  extern "C" s32 WriteINIFileValue_##suffix(const astring* pSection, const astring* pKey,   \
                                            const void* pValue, u32 valueSize,              \
                                            const astring* pPathFileName, booln bWait) {    \
    return pyxcfl::ini::WriteTyped(pSection, pKey, pValue, valueSize, pPathFileName, bWait, \
                                   sizeof(type), formatter);                                \
  }

PYXCFL_INI_TYPED_WRITER(u32, u32, pyxcfl::ini::FormatInteger<u32>)
PYXCFL_INI_TYPED_WRITER(s32, s32, pyxcfl::ini::FormatInteger<s32>)
PYXCFL_INI_TYPED_WRITER(u64, u64, pyxcfl::ini::FormatU64)
PYXCFL_INI_TYPED_WRITER(s64, s64, pyxcfl::ini::FormatS64)
PYXCFL_INI_TYPED_WRITER(d64, d64, pyxcfl::ini::FormatD64)
PYXCFL_INI_TYPED_WRITER(booln, booln, pyxcfl::ini::FormatBooln)

extern "C" s32 WriteINIFileValue_binary(const astring* pSection, const astring* pKey,
                                        const void* pValue, u32 valueSize,
                                        const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  bool deleted = false;
  s32 status = DeleteOrCheck(pSection, pKey, pValue, valueSize, pPathFileName, bWait, &deleted);
  if (deleted || status != SUPT_STATUS_SUCCESS) return status;
  // Size 0 is valid only together with a null value, which has been handled as a deletion by now;
  // a block that is present needs 1 to 2048 bytes.
  if (valueSize == 0 || valueSize > kMaxBlockSize) return SUPT_STATUS_BAD_SIZE;
  // The converter takes the size by pointer, so it gets a local copy.
  u32 size = valueSize;
  pyxcfl::MallocPtr<char> list(BinaryToUTF8HexList(static_cast<const u8*>(pValue), &size));
  if (!list) return SUPT_STATUS_FAILURE;
  // An empty list is reported as a bad size rather than stored as an empty value.
  if (list.get()[0] == '\0') return SUPT_STATUS_BAD_SIZE;
  return WriteValueText(pSection, pKey, list.get(), pPathFileName, bWait);
}

extern "C" s32 WriteINIFileValue_ustring(const astring* pSection, const astring* pKey,
                                         const void* pValue, u32 valueSize,
                                         const astring* pPathFileName, booln bWait) {
  using namespace pyxcfl::ini;
  // The text is checked only when every pointer is present. Otherwise the binary writer picks the
  // result: a null value deletes the key, and a null key gives SUPT_STATUS_BAD_PARAMETER even if
  // the size is also too large.
  if (pValue != nullptr && pSection != nullptr && pKey != nullptr && pPathFileName != nullptr &&
      (valueSize > kMaxBlockSize || !IsUcs2TextOfSize(pValue, valueSize))) {
    return SUPT_STATUS_BAD_SIZE;
  }
  // The text is stored as the hex list of its bytes, just like a binary block.
  return WriteINIFileValue_binary(pSection, pKey, pValue, valueSize, pPathFileName, bWait);
}

// Chooses the writer by type code; the checks on pointers and sizes are left to the writer chosen.
extern "C" s32 WriteINIPathFileValue(const astring* pSection, const astring* pKey, u32 typeCode,
                                     const void* pValue, u32 valueSize,
                                     const astring* pPathFileName, booln bWait) {
  using Writer = s32 (*)(const astring*, const astring*, const void*, u32, const astring*, booln);
  Writer writer = nullptr;
  switch (typeCode) {
    // Called directly because its value parameter is a const astring*, which does not fit the
    // Writer pointer type.
    case INI_TYPE_ASTRING:
      return WriteINIFileValue_astring(pSection, pKey, static_cast<const astring*>(pValue),
                                       valueSize, pPathFileName, bWait);
    case INI_TYPE_USTRING:
      writer = WriteINIFileValue_ustring;
      break;
    case INI_TYPE_BINARY:
      writer = WriteINIFileValue_binary;
      break;
    case INI_TYPE_BOOLN:
      writer = WriteINIFileValue_booln;
      break;
    case INI_TYPE_U32:
      writer = WriteINIFileValue_u32;
      break;
    case INI_TYPE_S32:
      writer = WriteINIFileValue_s32;
      break;
    case INI_TYPE_U64:
      writer = WriteINIFileValue_u64;
      break;
    case INI_TYPE_S64:
      writer = WriteINIFileValue_s64;
      break;
    case INI_TYPE_D64:
      writer = WriteINIFileValue_d64;
      break;
    // An unknown code returns here, so writer is never null at the call below.
    default:
      return SUPT_STATUS_BAD_PARAMETER;
  }
  return writer(pSection, pKey, pValue, valueSize, pPathFileName, bWait);
}

extern "C" s32 WriteINIPIDFileValue(const astring* pSection, const astring* pKey, u32 typeCode,
                                    const void* pValue, u32 valueSize, u32 productID,
                                    const astring* pFileName, booln bWait) {
  using namespace pyxcfl::ini;
  char path[kProductPathSize];
  // The path is resolved first; if that fails, its status is returned unchanged and nothing is
  // written.
  s32 status = ProductIniPath(productID, pFileName, path);
  if (status != SUPT_STATUS_SUCCESS) return status;
  return WriteINIPathFileValue(pSection, pKey, typeCode, pValue, valueSize, path, bWait);
}

// Reads by INI type code, of a path or of a product's INI file.
#include "config/ini/ini_internal.h"

// The type code only picks the reader. All the other arguments go through unchecked, so what a
// null pointer or a short buffer leads to is settled by the chosen reader.
extern "C" s32 ReadINIPathFileValue(const astring* pSection, const astring* pKey, u32 typeCode,
                                    void* pValue, u32* pValueSize, const void* pDefault,
                                    u32 defaultSize, const astring* pPathFileName, booln bWait) {
  using Reader =
      s32 (*)(const astring*, const astring*, void*, u32*, const void*, u32, const astring*, booln);
  Reader reader = nullptr;
  switch (typeCode) {
    case INI_TYPE_ASTRING:
      // The text reader takes its default as astring rather than void, so its signature does not
      // match Reader and it is called directly.
      return ReadINIFileValue_astring(pSection, pKey, pValue, pValueSize,
                                      static_cast<const astring*>(pDefault), defaultSize,
                                      pPathFileName, bWait);
    case INI_TYPE_USTRING:
      reader = ReadINIFileValue_ustring;
      break;
    case INI_TYPE_BINARY:
      reader = ReadINIFileValue_binary;
      break;
    case INI_TYPE_BOOLN:
      reader = ReadINIFileValue_booln;
      break;
    case INI_TYPE_U32:
      reader = ReadINIFileValue_u32;
      break;
    case INI_TYPE_S32:
      reader = ReadINIFileValue_s32;
      break;
    case INI_TYPE_U64:
      reader = ReadINIFileValue_u64;
      break;
    case INI_TYPE_S64:
      reader = ReadINIFileValue_s64;
      break;
    case INI_TYPE_D64:
      reader = ReadINIFileValue_d64;
      break;
    default:
      // An unknown code returns before any reader runs, leaving pValue and pValueSize as they
      // were. It also means reader is never null at the call below.
      return SUPT_STATUS_BAD_PARAMETER;
  }
  return reader(pSection, pKey, pValue, pValueSize, pDefault, defaultSize, pPathFileName, bWait);
}

extern "C" s32 ReadINIPIDFileValue(const astring* pSection, const astring* pKey, u32 typeCode,
                                   void* pValue, u32* pValueSize, const void* pDefault,
                                   u32 defaultSize, u32 productID, const astring* pFileName,
                                   booln bWait) {
  using namespace pyxcfl::ini;
  char path[kProductPathSize];
  s32 status = ProductIniPath(productID, pFileName, path);
  // When no path can be built, its status goes back as it is: no reader runs, so pDefault is not
  // applied on this route.
  if (status != SUPT_STATUS_SUCCESS) return status;
  return ReadINIPathFileValue(pSection, pKey, typeCode, pValue, pValueSize, pDefault, defaultSize,
                              path, bWait);
}

// The suite's known products: short identifiers, product numbers, and the path types'
// registry key words.
#include <cstddef>
#include <cstring>

#include "config/paths/paths_internal.h"
#include "pyxcfl/unicode.h"

// Clients index the exported table, so its row is part of the interface.
#if defined(__i386__)
static_assert(sizeof(ProductIDEntry) == 8);
static_assert(offsetof(ProductIDEntry, pSID) == 0);
static_assert(offsetof(ProductIDEntry, productID) == 4);
#endif

extern "C" {

extern PYXCFL_API const ProductIDEntry pGKnownProductIDS[7] = {
    {"yuta", 0xFFFFFFFFu}, {"vand", 33},    {"ZTDataEngine", 34}, {"tavi", 44},
    {"kopa", 88},          {"basekit", 45}, {"Probeworks", 35},
};

}  // extern "C"

namespace pyxcfl {

static_assert(sizeof(pGKnownProductIDS) / sizeof(pGKnownProductIDS[0]) == kKnownProductCount);

const ProductIDEntry* FindProductByID(u32 productID) {
  for (const ProductIDEntry& row : pGKnownProductIDS) {
    if (row.productID == productID) return &row;
  }
  return nullptr;
}

const char* PathTypeKeyWord(u32 pathType) {
  switch (pathType) {
    case SUPT_PATH_INSTALL:
      return "installpath";
    case SUPT_PATH_VARDATA:
      return "vardatapath";
    case SUPT_PATH_LOG:
      return "logpath";
    case SUPT_PATH_CONFIGTOOL:
      return "configtool";
    case SUPT_PATH_INI:
      return "inipath";
    default:
      return nullptr;
  }
}

namespace {

// Identifiers are ASCII; only A-Z fold, so the comparison does not depend on the locale.
bool SameIdentifier(const char* a, const char* b) {
  return UTF8Strnicmp(a, b, static_cast<u32>(std::strlen(b) + 1)) == 0;
}

}  // namespace
}  // namespace pyxcfl

extern "C" u32 SUPTMiscProductSIDToID(const astring* pSID) {
  if (pSID == nullptr) return 0;
  for (const ProductIDEntry& row : pGKnownProductIDS) {
    if (pyxcfl::SameIdentifier(pSID, row.pSID)) return row.productID;
  }
  return 0;
}

extern "C" astring* SUPTMiscProductIDToSID(u32 productID) {
  const ProductIDEntry* row = pyxcfl::FindProductByID(productID);
  return row == nullptr ? nullptr : UTF8Strdup(row->pSID);
}

// Event categories and the fixed texts the logs show for them.
#include "pyxcfl/logfiles.h"

namespace pyxcfl {
namespace {

constexpr const astring* kCategoryTexts[] = {
    "Data Broker",          "Probeworks Service",   "Volume Service",
    "Console Link Service", "Node Agent Framework", "Revision Ledger",
};
constexpr u16 kCategoryCount = sizeof kCategoryTexts / sizeof kCategoryTexts[0];

}  // namespace
}  // namespace pyxcfl

extern "C" const astring* GetCategoryUTF8StrFromCatID(u16 category) {
  using pyxcfl::kCategoryTexts;
  if (category < 1 || category > pyxcfl::kCategoryCount) return nullptr;
  return kCategoryTexts[category - 1];
}

/*
 * Checks that categories 1 to 6 give their fixed texts and that 0, 7 and 0xFFFF give null.
 */
#include <gtest/gtest.h>

#include "pyxcfl/logfiles.h"

namespace {

TEST(EventCategories, SixTextsAndNothingElse) {
  const char* const texts[] = {"Data Broker",          "Probeworks Service",   "Volume Service",
                               "Console Link Service", "Node Agent Framework", "Revision Ledger"};
  // Categories count from 1, so category 1 is texts[0].
  for (u16 category = 1; category <= 6; ++category) {
    EXPECT_STREQ(GetCategoryUTF8StrFromCatID(category), texts[category - 1]) << category;
  }
  for (u16 category : {0, 7, 0xFFFF}) {
    EXPECT_EQ(GetCategoryUTF8StrFromCatID(category), nullptr) << category;
  }
}

}  // namespace

/*
 * Checks the product table and the lookups between a product's text identifier and its number. The
 * table's order is fixed by the first test, and the others go through the lookups in both
 * directions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "pyxcfl/paths.h"

namespace {

TEST(ProductIDs, TableRowsInOrder) {
  const struct {
    const char* sid;
    u32 id;
  } expected[] = {{"yuta", 0xFFFFFFFFu}, {"vand", 33},    {"ZTDataEngine", 34}, {"tavi", 44},
                  {"kopa", 88},          {"basekit", 45}, {"Probeworks", 35}};
  // The count is asserted before the loop, which would otherwise index past the end of a shorter
  // table.
  ASSERT_EQ(sizeof(pGKnownProductIDS) / sizeof(pGKnownProductIDS[0]), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(pGKnownProductIDS[i].pSID, expected[i].sid) << "row " << i;
    EXPECT_EQ(pGKnownProductIDS[i].productID, expected[i].id) << "row " << i;
  }
}

TEST(ProductIDs, IdentifierToNumberIgnoresCase) {
  // The whole identifier has to match: a prefix, an extra letter or a trailing blank gives 0, the
  // answer for an unknown product.
  const struct {
    const char* sid;
    u32 id;
  } cases[] = {
      {"VAND", 33},         {"vand", 33},       {"yuta", 0xFFFFFFFFu},
      {"ztdataengine", 34}, {"PROBEWORKS", 35}, {"BaseKit", 45},
      {"van", 0},           {"vandx", 0},       {"", 0},
      {"unknown", 0},       {"vand ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SUPTMiscProductSIDToID(c.sid), c.id) << c.sid;
  EXPECT_EQ(SUPTMiscProductSIDToID(nullptr), 0u);
}

TEST(ProductIDs, NumberToIdentifierIsAHeapCopy) {
  for (const ProductIDEntry& row : pGKnownProductIDS) {
    astring* sid = SUPTMiscProductIDToSID(row.productID);
    ASSERT_NE(sid, nullptr) << row.pSID;
    EXPECT_STREQ(sid, row.pSID);
    // This compares addresses, not text: the caller gets its own copy to free, never the table's
    // string.
    EXPECT_NE(sid, row.pSID);
    EXPECT_EQ(SUPTMiscProductSIDToID(sid), row.productID);
    std::free(sid);
  }
  // 0 belongs to no row, so the unknown answer of the opposite lookup turns into null here.
  EXPECT_EQ(SUPTMiscProductIDToSID(0), nullptr);
  EXPECT_EQ(SUPTMiscProductIDToSID(36), nullptr);
}

}  // namespace

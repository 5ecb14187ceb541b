// The classification rules on identifier lists that the tests choose, the checks that keep a
// build's lists usable, and the exported classification on the build's own lists.
#include "systype/sysid_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "pyxcfl/systype.h"
#include "systype/server_model_table.h"

namespace {

using namespace pyxcfl::systype;

constexpr u16 kA[] = {124, 300, 430};
constexpr u16 kB[] = {125, 200, 399};
constexpr u16 kC[] = {126};
constexpr u16 kD[] = {200, 399};
constexpr SysIdLists kLists = {kA, kB, kC, kD};

struct Facts {
  u8 machineID;
  u16 sysIDExt;
  booln qxm4Present;
  booln ipmiDeviceInfoPresent;
};

struct Classification {
  Facts facts;
  u32 sysType;
  u32 supportedSysType;
};

u32 SupportedIn(const SysIdLists& lists, const Facts& f) {
  return SupportedSysTypeIn(
      lists, f.machineID, f.sysIDExt,
      FindSysTypeIn(lists, f.machineID, f.sysIDExt, f.qxm4Present, f.ipmiDeviceInfoPresent));
}

TEST(SysIdRules, ClassifyByListsAndFlags) {
  const Classification cases[] = {
      // List A gives 2 whatever the flags, by the machine or the extended identifier.
      {{124, 0, FALSE, FALSE}, 2, 2},
      {{254, 430, TRUE, TRUE}, 2, 2},
      {{254, 300, FALSE, TRUE}, 2, 2},
      // List B: 4 with the controller (exactly TRUE), else 1; an IPMI device does not count.
      {{125, 0, TRUE, FALSE}, 4, 4},
      {{125, 0, FALSE, TRUE}, 1, 1},
      {{125, 0, 2, FALSE}, 1, 1},
      // List D: supported type 5 for an extended identifier, and only then.
      {{254, 200, TRUE, FALSE}, 4, 5},
      {{254, 399, FALSE, FALSE}, 1, 5},
      {{200, 0, TRUE, FALSE}, 4, 4},
      // List C gives 0 even with an IPMI device.
      {{126, 0, TRUE, TRUE}, 0, 0},
      {{254, 126, FALSE, TRUE}, 0, 0},
      // Any other identifier: 4 with an IPMI device (exactly TRUE), else 0.
      {{254, 250, FALSE, TRUE}, 4, 4},
      {{254, 250, FALSE, FALSE}, 0, 0},
      {{254, 250, TRUE, FALSE}, 0, 0},
      {{254, 250, FALSE, 2}, 0, 0},
      {{100, 0, FALSE, TRUE}, 4, 4},
      {{254, 431, FALSE, TRUE}, 4, 4},
      {{254, 123, FALSE, FALSE}, 0, 0},
      // The extended identifier counts only when the machine identifier is 254.
      {{100, 124, FALSE, FALSE}, 0, 0},
      {{100, 200, TRUE, FALSE}, 0, 0},
      {{253, 124, FALSE, TRUE}, 4, 4},
  };
  for (const auto& [f, sysType, supported] : cases) {
    SCOPED_TRACE(testing::Message()
                 << "machine " << +f.machineID << " extended " << f.sysIDExt << " controller "
                 << f.qxm4Present << " IPMI " << f.ipmiDeviceInfoPresent);
    EXPECT_EQ(
        FindSysTypeIn(kLists, f.machineID, f.sysIDExt, f.qxm4Present, f.ipmiDeviceInfoPresent),
        sysType);
    EXPECT_EQ(SupportedIn(kLists, f), supported);
  }
}

// Lists of the right sizes, range and roles, which each case then breaks in one way.
struct ListSet {
  std::vector<u16> a, b, c, d;
  ListSet() : a(kListASize), b(kListBSize), c(kListCSize) {
    std::iota(a.begin(), a.end(), kLowestModelId);
    std::iota(b.begin(), b.end(), static_cast<u16>(a.back() + 1));
    std::iota(c.begin(), c.end(), static_cast<u16>(kHighestModelId - kListCSize + 1));
    d.assign(b.end() - kListDSize, b.end());
  }
  SysIdLists lists() const { return {a, b, c, d}; }
};

TEST(SysIdRules, BuildListsMustKeepSizesRangeAndRoles) {
  EXPECT_TRUE(WellFormed(ListSet().lists()));
  const std::pair<const char*, std::function<void(ListSet&)>> breaks[] = {
      {"A one short", [](ListSet& s) { s.a.pop_back(); }},
      {"B one more", [](ListSet& s) { s.b.push_back(400); }},
      {"C one more", [](ListSet& s) { s.c.insert(s.c.begin(), 401); }},
      {"D one short", [](ListSet& s) { s.d.pop_back(); }},
      {"below the range", [](ListSet& s) { s.a[0] = kLowestModelId - 1; }},
      {"above the range", [](ListSet& s) { s.c.back() = kHighestModelId + 1; }},
      {"repeated in A", [](ListSet& s) { s.a[1] = s.a[0]; }},
      {"repeated in D", [](ListSet& s) { s.d[1] = s.d[0]; }},
      {"shared by A and B", [](ListSet& s) { s.b[0] = s.a[3]; }},
      {"shared by A and C", [](ListSet& s) { s.c[0] = s.a[3]; }},
      {"shared by B and C", [](ListSet& s) { s.c[0] = s.b[3]; }},
      {"D outside B", [](ListSet& s) { s.d[0] = s.a[0]; }},
  };
  for (const auto& [what, change] : breaks) {
    ListSet set;
    change(set);
    EXPECT_FALSE(WellFormed(set.lists())) << what;
  }
}

// The exported classification reads the build's lists, whatever a build fills in.
TEST(SysIdRules, ExportedClassificationUsesTheBuildLists) {
  struct Role {
    SysIdList ids;
    u32 plain, withController, withIpmi;
  };
  const Role roles[] = {
      {kBuildSysIdLists.a, 2, 2, 2},
      {kBuildSysIdLists.b, 1, 4, 1},
      {kBuildSysIdLists.c, 0, 0, 0},
  };
  for (const Role& role : roles) {
    for (u16 id : role.ids) {
      SCOPED_TRACE(testing::Message() << "identifier " << id);
      EXPECT_EQ(ZOLTSuptFindSysType(254, id, 0, FALSE, FALSE), role.plain);
      EXPECT_EQ(ZOLTSuptFindSysType(254, id, 0xFFFFFFFF, TRUE, FALSE), role.withController);
      EXPECT_EQ(ZOLTSuptFindSysType(254, id, 7, FALSE, TRUE), role.withIpmi);
      if (id < 254) {
        EXPECT_EQ(ZOLTSuptFindSysType(static_cast<u8>(id), 0, 0, TRUE, FALSE), role.withController);
      }
    }
  }
  for (u16 id = 0; id < 512; ++id) {
    const auto& l = kBuildSysIdLists;
    if (Contains(l.a, id) || Contains(l.b, id) || Contains(l.c, id)) continue;
    ASSERT_EQ(ZOLTSuptFindSysType(254, id, 0, TRUE, TRUE), 4u) << id;
    ASSERT_EQ(ZOLTSuptFindSysType(254, id, 0, TRUE, FALSE), 0u) << id;
  }
}

}  // namespace

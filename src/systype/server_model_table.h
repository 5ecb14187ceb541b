// The build's constants of the system-type classification: the suite maker's PCI vendor
// identifier and its server model identifiers, by the system type they give.
//
// A build for real hosts fills these in from the maker's own model list. The values below are
// placeholders of the right sizes, range and roles: they let the library build and its tests
// run (the tests take their identifiers from here), but they classify no real server. The
// static_assert at the end keeps a filled-in table to the rules the classification relies on.
#pragma once

#include "systype/sysid_rules.h"

namespace pyxcfl::systype {

// The vendor of the generation-4 management controller (PCI device 12).
inline constexpr u16 kSuiteMakerPciVendorId = 0xFFFE;

// Models of system type 2.
inline constexpr u16 kModelIdsA[kListASize] = {
    124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
    135, 136, 137, 138, 139, 140, 141, 142, 143, 144,
};

// Models of system type 4 with the management controller, 1 without it.
inline constexpr u16 kModelIdsB[kListBSize] = {
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217,
};

// Models of system type 0, whatever their firmware lists.
inline constexpr u16 kModelIdsC[kListCSize] = {300, 301, 302};

// Extended identifiers among B whose supported system type is 5.
inline constexpr u16 kExtendedModelIdsD[kListDSize] = {212, 213, 214, 215, 216, 217};

inline constexpr SysIdLists kBuildSysIdLists = {kModelIdsA, kModelIdsB, kModelIdsC,
                                                kExtendedModelIdsD};

static_assert(WellFormed(kBuildSysIdLists),
              "the model lists have 21, 18, 3 and 6 identifiers within 124 to 430; A, B and C "
              "share none and D lies within B");

}  // namespace pyxcfl::systype

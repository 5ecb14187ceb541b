// How system identifiers map to system-type codes, for any set of identifier lists: the
// library applies the rules to the build's lists (server_model_table.h), the tests to lists of
// their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "pyxcfl/types.h"

namespace pyxcfl::systype {

// System-type codes.
inline constexpr u32 kSysTypeNone = 0;
inline constexpr u32 kSysTypeWithoutController = 1;
inline constexpr u32 kSysTypeListA = 2;
inline constexpr u32 kSysTypeManaged = 4;
inline constexpr u32 kSysTypeExtendedSupported = 5;

// A machine identifier of this value says that the identifier is the extended one.
inline constexpr u8 kMachineIdExtended = 254;

// Every identifier of the lists names one of the suite maker's server models.
inline constexpr u16 kLowestModelId = 124;
inline constexpr u16 kHighestModelId = 430;

inline constexpr std::size_t kListASize = 21;
inline constexpr std::size_t kListBSize = 18;
inline constexpr std::size_t kListCSize = 3;
inline constexpr std::size_t kListDSize = 6;

using SysIdList = std::span<const u16>;

struct SysIdLists {
  SysIdList a;  // type 2
  SysIdList b;  // type 4 with the management controller, else 1
  SysIdList c;  // type 0 whatever the firmware lists
  SysIdList d;  // extended identifiers, all in b, whose supported type is 5
};

constexpr bool Contains(SysIdList list, u16 id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

constexpr u16 EffectiveSysId(u8 machineID, u16 sysIDExt) {
  return machineID == kMachineIdExtended ? sysIDExt : machineID;
}

// booln flags count only when exactly TRUE.
constexpr u32 FindSysTypeIn(const SysIdLists& lists, u8 machineID, u16 sysIDExt, booln qxm4Present,
                            booln ipmiDeviceInfoPresent) {
  const u16 id = EffectiveSysId(machineID, sysIDExt);
  if (Contains(lists.a, id)) return kSysTypeListA;
  if (Contains(lists.b, id))
    return qxm4Present == TRUE ? kSysTypeManaged : kSysTypeWithoutController;
  if (Contains(lists.c, id)) return kSysTypeNone;
  return ipmiDeviceInfoPresent == TRUE ? kSysTypeManaged : kSysTypeNone;
}

constexpr u32 SupportedSysTypeIn(const SysIdLists& lists, u8 machineID, u16 sysIDExt, u32 sysType) {
  if (machineID == kMachineIdExtended && Contains(lists.d, sysIDExt)) {
    return kSysTypeExtendedSupported;
  }
  switch (sysType) {
    case kSysTypeWithoutController:
    case kSysTypeListA:
    case kSysTypeManaged:
      return sysType;
    default:
      return kSysTypeNone;
  }
}

// ---- What a build's lists must satisfy ------------------------------------------------------

constexpr bool AllModelIds(SysIdList list) {
  return std::all_of(list.begin(), list.end(),
                     [](u16 id) { return id >= kLowestModelId && id <= kHighestModelId; });
}

constexpr bool NoneShared(SysIdList first, SysIdList second) {
  return std::none_of(first.begin(), first.end(), [&](u16 id) { return Contains(second, id); });
}

constexpr bool NoRepeats(SysIdList list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Contains(list.subspan(i + 1), list[i])) return false;
  }
  return true;
}

constexpr bool AllIn(SysIdList inner, SysIdList outer) {
  return std::all_of(inner.begin(), inner.end(), [&](u16 id) { return Contains(outer, id); });
}

// An identifier in two of A, B and C would be classified by whichever list is asked first.
constexpr bool WellFormed(const SysIdLists& lists) {
  return lists.a.size() == kListASize && lists.b.size() == kListBSize &&
         lists.c.size() == kListCSize && lists.d.size() == kListDSize && AllModelIds(lists.a) &&
         AllModelIds(lists.b) && AllModelIds(lists.c) && NoRepeats(lists.a) && NoRepeats(lists.b) &&
         NoRepeats(lists.c) && NoRepeats(lists.d) && NoneShared(lists.a, lists.b) &&
         NoneShared(lists.a, lists.c) && NoneShared(lists.b, lists.c) && AllIn(lists.d, lists.b);
}

}  // namespace pyxcfl::systype

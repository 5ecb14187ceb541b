// pyxcfl systype
#include <cstdio>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

constexpr char kFrom[] = " from the hardware-access library libpyxbas.so.7";

// Prints one system type, or reports why it could not be had; the exit status either way.
int PrintSysType(const char* label, s32 (*get)(u32*)) {
  u32 type = 0;
  const s32 status = get(&type);
  if (status == SUPT_STATUS_SUCCESS) {
    std::printf("%s: %u\n", label, type);
    return 0;
  }
  std::fflush(stdout);  // what was printed comes before the complaint
  const char* why = status == SUPT_STATUS_NOT_FOUND ? " (the firmware has no SMBIOS table)" : "";
  return Fail(status, std::string("no ") + label + kFrom + why);
}

}  // namespace

int RunSysType(const Options&, const Args& args) {
  if (!args.empty()) return Usage("systype takes no arguments");
  u8 machineID = 0;
  u16 sysIDExt = 0;
  u32 sysPrdCls = 0;
  booln qxm4Present = FALSE;
  const s32 status = ZOLTGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, &qxm4Present);
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, std::string("no system identification") + kFrom);
  }
  std::printf("machine ID: %u\n", machineID);
  std::printf("extended system ID: %u\n", sysIDExt);
  std::printf("system product class: %u\n", sysPrdCls);
  std::printf("management controller: %s\n", qxm4Present == TRUE ? "present" : "absent");
  const int typeFailed = PrintSysType("system type", ZOLTGetSysType);
  const int supportedFailed = PrintSysType("supported system type", ZOLTGetSupportedSysType);
  return typeFailed != 0 ? typeFailed : supportedFailed;
}

}  // namespace pyxcfl_tool

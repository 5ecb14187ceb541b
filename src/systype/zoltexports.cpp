// The system-type API that the suite's programs call.
#include "pyxcfl/systype.h"

extern "C" {

s32 ZOLTGetSysType(u32* pSysType) { return ZOLTSuptGetSysType(pSysType); }

s32 ZOLTGetSupportedSysType(u32* pSupportedSysType) {
  return ZOLTSuptGetSupportedSysType(pSupportedSysType);
}

s32 ZOLTGetSystemInfo(u8* pMachineID, u16* pSysIDExt, u32* pSysPrdCls, booln* pQXM4Present) {
  return ZOLTSuptGetSystemInfo(pMachineID, pSysIDExt, pSysPrdCls, pQXM4Present, nullptr);
}

}  // extern "C"

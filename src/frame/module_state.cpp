// Module state shared by the load hooks and the support attach.
#include "pyxcfl/frame.h"

extern "C" {

PYXCFL_API s32 modAttachCount = 0;
PYXCFL_API booln modExitingFlag = FALSE;
PYXCFL_API u32 gOSType = OS_TYPE_HOST;
PYXCFL_API OSExportContext g_origECI = 0;

u32 OSTypeGet(void) { return gOSType; }

booln IsModuleExiting(void) { return modExitingFlag; }

}  // extern "C"

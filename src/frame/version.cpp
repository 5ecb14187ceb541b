// Version numbers of the library; they match the shared object's version 7.1.0.
#include "pyxcfl/frame.h"

extern "C" {

u32 SUPTMiscGetMajorVersion(void) { return 7; }
u32 SUPTMiscGetMinorVersion(void) { return 1; }
u32 SUPTMiscGetRevision(void) { return 0; }

}  // extern "C"

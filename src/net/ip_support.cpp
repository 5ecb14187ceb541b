// Attach state of the network family. The system layer has nothing to set up here; the hooks
// exist so that every checked function brackets its work the same way on every platform.
#include "net/ip_support.h"

extern "C" {

PYXCFL_API booln bGIPSuptInit = FALSE;
PYXCFL_API booln bGIPSuptInitStatus = FALSE;

s32 OSIPSuptAttach(void) { return 0; }
void OSIPSuptDetach(void) {}
s32 OSIPSuptAPIAttach(void) { return 0; }
void OSIPSuptAPIDetach(void) {}

booln IPSuptAttach(void) {
  if (bGIPSuptInit != TRUE) {
    bGIPSuptInit = TRUE;
    if (OSIPSuptAttach() == 0) bGIPSuptInitStatus = TRUE;
  }
  return bGIPSuptInitStatus;
}

void IPSuptDetach(void) {
  if (bGIPSuptInit == FALSE) return;
  bGIPSuptInit = FALSE;
  OSIPSuptDetach();
}

}  // extern "C"

// Export context hooks. On this platform a thread's context is always 0 and switching it has no
// effect; the calls exist so that callers and threads carry it the same way everywhere.
#include "pyxcfl/frame.h"

extern "C" {

void OSGetExportContext(OSExportContext* pCtx) {
  if (pCtx != nullptr) *pCtx = 0;
}

void OSSetExportContext(void*, OSExportContext*) {}

void OSResetExportContext(void*) {}

}  // extern "C"

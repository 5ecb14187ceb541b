// Load and unload hooks: the dynamic loader runs them; they only count attachments.
#include "pyxcfl/frame.h"

namespace pyxcfl {

booln ModuleAttach() {
  if (modAttachCount <= 0) modExitingFlag = FALSE;
  ++modAttachCount;
  return TRUE;
}

booln ModuleDetach() {
  if (modAttachCount <= 0) return FALSE;
  if (--modAttachCount == 0) modExitingFlag = TRUE;
  return TRUE;
}

namespace {

__attribute__((constructor)) void RunModuleAttach() { ModuleAttach(); }
__attribute__((destructor)) void RunModuleDetach() { ModuleDetach(); }

}  // namespace
}  // namespace pyxcfl

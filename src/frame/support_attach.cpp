// The client's first attach: platform type, the product registry file in use and the
// file-lock registry.
#include <sys/utsname.h>
#include <unistd.h>

#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/registry.h"

namespace pyxcfl {
namespace {

constexpr char kVmkernelSystemName[] = "VMkernel";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Kernel names are ASCII; the client's locale must not decide how their case folds.
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  return *a == *b;
}

void SettlePlatformType() {
  struct utsname names;
  if (::uname(&names) == 0 && EqualIgnoringAsciiCase(names.sysname, kVmkernelSystemName)) {
    gOSType = OS_TYPE_VMKERNEL;
  }
}

// The first candidate that exists; none leaves the earlier choice in place.
void ChooseRegistryFile() {
  for (const astring* candidate : p_gZTRegPFNames) {
    if (candidate != nullptr && ::access(candidate, F_OK) == 0) {
      p_gZTRegPathFileName = candidate;
      return;
    }
  }
}

}  // namespace
}  // namespace pyxcfl

extern "C" booln OSSuptAttach(void) {
  OSGetExportContext(&g_origECI);
  pyxcfl::SettlePlatformType();
  pyxcfl::ChooseRegistryFile();
  if (p_gZTRegPathFileName == nullptr) return FALSE;
  return OSFileLockSuptAttach() == SUPT_STATUS_SUCCESS ? TRUE : FALSE;
}

extern "C" void OSSuptDetach(void) { OSFileLockSuptDetach(); }

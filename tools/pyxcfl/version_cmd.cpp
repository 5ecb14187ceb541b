// pyxcfl version
#include <cstdio>

#include "tool.h"

namespace pyxcfl_tool {

// Prints the library's three version numbers without calling SelectRegistry, so the root option
// has no effect; extra arguments are refused.
int RunVersion(const Options&, const Args& args) {
  if (!args.empty()) return Usage("version takes no arguments");
  std::printf("libpyxcfl %u.%u.%u\n", SUPTMiscGetMajorVersion(), SUPTMiscGetMinorVersion(),
              SUPTMiscGetRevision());
  return 0;
}

}  // namespace pyxcfl_tool

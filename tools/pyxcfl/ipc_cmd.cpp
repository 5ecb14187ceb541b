// pyxcfl ipc paths
#include <cstdio>

#include "tool.h"

namespace pyxcfl_tool {

int RunIpc(const Options& options, const Args& args) {
  if (args.size() != 1 || args[0] != "paths") return Usage("ipc needs: paths");
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  std::printf("IPC directory: %s\n", p_gIPCPathName);
  std::printf("key registry: %s\n", p_gIPCINIPathFileName);
  std::printf("key registry lock name: %s\n", p_gIPCINISemLockName);
  DetachIpc();
  return 0;
}

}  // namespace pyxcfl_tool

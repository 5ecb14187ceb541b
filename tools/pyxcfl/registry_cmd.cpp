// pyxcfl registry get KEY [--default TEXT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {

int RunRegistryGet(const Options& options, const Args& args) {
  if (args.empty()) return Usage("registry get takes KEY [--default TEXT]");
  const std::string& key = args[0];
  const char* fallback = nullptr;
  // Only one or three arguments are accepted, so args[2] exists whenever it is read.
  if (args.size() == 3 && args[1] == "--default") {
    fallback = args[2].c_str();
  } else if (args.size() != 1) {
    return Usage("registry get takes KEY [--default TEXT]");
  }
  const char* registry = SelectRegistry(options);
  // Without a registry file only the default can answer.
  astring* value = SUPTMiscIPCGetConfigUTF8Value(registry, key.c_str(), fallback);
  // The value is a separate heap block that is printed after the detach and freed below.
  OSSuptDetach();
  // The missing file is reported first, since a null value alone could also mean a missing key.
  // With a default that answers, neither error is reached.
  if (value == nullptr && registry == nullptr) {
    return Fail(SUPT_STATUS_NOT_FOUND, "no product registry file");
  }
  if (value == nullptr) return Fail(SUPT_STATUS_NOT_FOUND, "registry key '" + key + "'");
  std::printf("%s\n", value);
  std::free(value);
  return 0;
}

}  // namespace pyxcfl_tool

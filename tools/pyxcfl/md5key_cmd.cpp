// pyxcfl md5key TEXT
#include <cstdio>

#include "tool.h"

namespace pyxcfl_tool {

int RunMd5Key(const Options&, const Args& args) {
  if (args.size() != 1) return Usage("md5key needs: TEXT");
  astring key[33];
  u32 keySize = sizeof key;
  SUPT_STATUS status = SUPTMiscGetUTF8MD5KeyFromStr(args[0].c_str(), key, &keySize);
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, "md5key");
  std::printf("%s\n", key);
  return 0;
}

}  // namespace pyxcfl_tool

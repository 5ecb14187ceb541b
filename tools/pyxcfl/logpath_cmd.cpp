// pyxcfl logpath: where the suite's two event logs lie and how large each may grow before it
// moves to its backup name, as the suite's programs see it.
#include <cstdio>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

struct LogKind {
  const char* name;
  u8 flag;
};

constexpr LogKind kLogs[] = {{"text", SM_LOG_UNI_TXT}, {"xml", SM_LOG_XML}};

// Attaches the registry, the size table and the install-path cache; 0, or the exit status
// after saying why not.
int AttachLogs(const Options& options) {
  if (SelectRegistry(options) == nullptr) {
    OSSuptDetach();
    return Fail(SUPT_STATUS_NOT_FOUND, "no product registry file");
  }
  if (OSFileLogMaxSizeRBTAttach() != TRUE) {
    OSFileLogMaxSizeRBTDetach();
    OSSuptDetach();
    return Fail(SUPT_STATUS_NO_MEMORY, "cannot make the log-size table");
  }
  if (InstallPathCacheAttach() != TRUE) {
    InstallPathCacheDetach();
    OSFileLogMaxSizeRBTDetach();
    OSSuptDetach();
    return Fail(SUPT_STATUS_NO_MEMORY, "cannot build the install-path cache");
  }
  return 0;
}

void DetachLogs() {
  InstallPathCacheDetach();
  OSFileLogMaxSizeRBTDetach();
  OSSuptDetach();
}

}  // namespace

int RunLogPath(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("logpath takes no arguments");
  int failed = AttachLogs(options);
  if (failed != 0) return failed;
  std::string table;
  for (const LogKind& log : kLogs) {
    char path[256];
    u32 size = sizeof path;
    SUPT_STATUS status = GetSMLogPathFileName(log.flag, path, &size);
    if (status != SUPT_STATUS_SUCCESS) {
      failed = Fail(status, WhyNoLogPath(status));
      break;
    }
    u32 maxSize = 0;
    status = GetSMLogMaxSize(path, &maxSize);
    if (status != SUPT_STATUS_SUCCESS) {
      failed = Fail(status, std::string("the maximum size of ") + path);
      break;
    }
    char line[300];
    std::snprintf(line, sizeof line, "%-5s %-10u %s\n", log.name, maxSize, path);
    table += line;
  }
  DetachLogs();
  if (failed == 0) std::printf("%-5s %-10s %s\n%s", "LOG", "MAXSIZE", "PATH", table.c_str());
  return failed;
}

}  // namespace pyxcfl_tool

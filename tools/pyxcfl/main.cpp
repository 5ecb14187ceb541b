// pyxcfl: the suite administrator's tool for the library's files and objects.
#include <cstdio>
#include <cstring>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

struct Command {
  const char* name;
  int (*run)(const Options&, const Args&);
};

constexpr Command kCommands[] = {
    {"addr", RunAddr},
    {"expand", RunExpand},
    {"filelock", RunFileLock},
    {"ini", RunIni},
    {"ipc", RunIpc},
    {"log", RunLog},
    {"logpath", RunLogPath},
    {"md5key", RunMd5Key},
    {"mutex", RunMutex},
    {"paths", RunPaths},
    {"registry", RunRegistry},
    {"semaphore", RunSemaphore},
    {"syslog", RunSysLog},
    {"systype", RunSysType},
    {"version", RunVersion},
};

constexpr char kUsage[] =
    "usage: pyxcfl [--root DIR] COMMAND ...\n"
    "  addr [--ipv4|--ipv6]                print the host name, its DNS suffix and the addresses\n"
    "                                      of the interfaces (IPv4, then IPv6 global, site-local,\n"
    "                                      link-local); the lists need root\n"
    "  expand TEXT                         print TEXT with @ztinstallpath@ replaced by the\n"
    "                                      suite's install path\n"
    "  filelock {shared|exclusive} PATH [--hold MS] [--nowait]\n"
    "                                      take the file lock of PATH (waiting for it unless\n"
    "                                      --nowait), print its lock file, hold it MS\n"
    "                                      milliseconds, release it\n"
    "  ini get FILE SECTION KEY            print a value of an INI file\n"
    "  ini set FILE SECTION KEY VALUE      write a value (the file is rewritten safely)\n"
    "  ini delete FILE SECTION [KEY]       delete a key, or the whole section\n"
    "  ini sections FILE                   list the sections, one a line\n"
    "  ini keys FILE SECTION               list the keys of a section, one a line\n"
    "      ini options: --type astring|ustring|binary|booln|u32|s32|u64|s64|d64 (default\n"
    "                   astring; binary values are pairs of hex digits), --nowait (fail\n"
    "                   with SUPT_STATUS_TIMEOUT instead of waiting for the file lock)\n"
    "  ipc paths                           print the IPC directory, key registry and its lock name\n"
    "  ipc key NAME [--kind mutex|semaphore|sharedmem|event|filelock]\n"
    "                                      print the object name that programs make of NAME\n"
    "                                      (default kind semaphore), its lock file or registered\n"
    "                                      System V key and the objects under the key; never\n"
    "                                      registers a key\n"
    "  ipc list                            list the key registry's names and keys with the\n"
    "                                      System V sets and segments under each key\n"
    "  log append [--to syslog,text,xml] --type T --category N --id N --source TEXT [--data HEX]\n"
    "      DESCRIPTION                     append an event to the logs (default text,xml); T: none,\n"
    "                                      error, warning, information, audit-success,\n"
    "                                      audit-failure; HEX: the data as pairs of hex digits\n"
    "  log clear [--to text,xml] [--category N] [--source TEXT]\n"
    "                                      empty the file logs, each starting again with a \"Log\n"
    "                                      was cleared\" record (category 1, source VELK)\n"
    "  log show [--text|--xml] [--last N]  print the records of the text log (default) or the XML\n"
    "                                      log as a table: time, type, category, id, source,\n"
    "                                      description\n"
    "  logpath                             print the event logs' paths and maximum sizes\n"
    "  md5key TEXT                         print the MD5 key of TEXT and its object names\n"
    "  mutex lock NAME [--hold MS] [--timeout MS]\n"
    "                                      lock the named mutex (timeout 5000), print its lock\n"
    "                                      file, hold it MS milliseconds, unlock\n"
    "  paths [PRODUCT]                     print each product's directories from the\n"
    "                                      install-path cache (PRODUCT: identifier or number)\n"
    "  registry get KEY [--default TEXT]   print a value of the product registry\n"
    "  semaphore create NAME [--count N]   make the named semaphore (count N, default 0; an\n"
    "                                      existing one keeps its count) and leave it behind\n"
    "  semaphore wait NAME [--timeout MS]  take a unit of it (timeout 5000)\n"
    "  semaphore release NAME [--count N]  give it N units (default 1; negative takes away)\n"
    "  semaphore destroy NAME              remove its System V set\n"
    "  syslog --type error|warning|information --category N --id N --ident TEXT MESSAGE\n"
    "                                      append an event record to the system log in the\n"
    "                                      suite's layout (category N's text, the event\n"
    "                                      number, MESSAGE)\n"
    "  systype                             print the host's identification and system types, asked\n"
    "                                      of the hardware-access library libpyxbas.so.7\n"
    "  version                             print the library's version\n";

}  // namespace
}  // namespace pyxcfl_tool

int main(int argc, char** argv) {
  using namespace pyxcfl_tool;
  Options options;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      options.root = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (i == argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Args args(argv + i + 1, argv + argc);
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[i], command.name) == 0) return command.run(options, args);
  }
  std::fprintf(stderr, "pyxcfl: unknown command '%s'\n%s", argv[i], kUsage);
  return 2;
}

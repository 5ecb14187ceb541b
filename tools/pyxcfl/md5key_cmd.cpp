// pyxcfl [--root DIR] md5key TEXT
//
// Prints the MD5 key string of a client's object name, then the object name each kind of named
// object gets from it. Mutexes and file locks are lock files in the IPC directory, so their
// names need a product registry (the host's, or the one under --root).
#include <cstdio>
#include <cstdlib>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

struct Kind {
  const char* label;
  u32 objType;
};

constexpr Kind kKinds[] = {
    {"mutex", OS_OBJ_MUTEX},   {"semaphore", OS_OBJ_SEMAPHORE}, {"sharedmem", OS_OBJ_SHAREDMEM},
    {"event", OS_OBJ_EVENT},   {"rwlock", OS_OBJ_RWLOCK},       {"filelock", OS_OBJ_FILELOCK},
};

bool NeedsIpcDirectory(u32 objType) {
  return objType == OS_OBJ_MUTEX || objType == OS_OBJ_FILELOCK;
}

// Attaches quietly: without a registry the lock-file kinds are simply not shown.
bool TryAttachIpc(const Options& options) {
  if (SelectRegistry(options) != nullptr && OSSyncInfoAttach() == TRUE) return true;
  OSSuptDetach();
  return false;
}

}  // namespace

int RunMd5Key(const Options& options, const Args& args) {
  if (args.size() != 1) return Usage("md5key needs: TEXT");
  astring key[33];
  u32 keySize = sizeof key;
  SUPT_STATUS status = SUPTMiscGetUTF8MD5KeyFromStr(args[0].c_str(), key, &keySize);
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, "md5key");
  std::printf("%s\n", key);

  bool attached = TryAttachIpc(options);
  for (const Kind& kind : kKinds) {
    if (NeedsIpcDirectory(kind.objType) && !attached) {
      std::printf("%-10s (no IPC directory: no product registry)\n", kind.label);
      continue;
    }
    OSSyncInfo* record = OSSyncInfoAlloc(args[0].c_str(), sizeof(OSSyncInfo), kind.objType);
    if (record == nullptr) {
      std::printf("%-10s (refused: the name does not fit)\n", kind.label);
      continue;
    }
    std::printf("%-10s %s\n", kind.label, record->pName);
    std::free(record);
  }
  if (attached) DetachIpc();
  return 0;
}

}  // namespace pyxcfl_tool

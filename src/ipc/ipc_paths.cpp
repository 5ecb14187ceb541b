// The IPC directory and the key registry's paths, taken from the product registry file.
#include <cstring>
#include <string_view>

#include "common/heap.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"

extern "C" {

PYXCFL_API astring* p_gIPCPathName = nullptr;
PYXCFL_API astring* p_gIPCINIPathFileName = nullptr;
PYXCFL_API astring* p_gIPCINISemLockName = nullptr;

}  // extern "C"

namespace pyxcfl {
namespace {

// The suite's variable-data directory: the base kit's key, or the older product's when an
// installation predates it.
MallocPtr<char> ReadVarDataPath() {
  const astring* registry = p_gZTRegPathFileName;
  MallocPtr<char> value(SUPTMiscIPCGetConfigUTF8Value(registry, "basekit.vardatapath", nullptr));
  if (!value) value.reset(SUPTMiscIPCGetConfigUTF8Value(registry, "tavi.vardatapath", nullptr));
  return value;
}

// A malloc'ed text of head followed by tail; null when memory runs out.
MallocPtr<char> Concat(std::string_view head, std::string_view tail) {
  MallocPtr<char> text(static_cast<char*>(std::malloc(head.size() + tail.size() + 1)));
  if (!text) return text;
  std::memcpy(text.get(), head.data(), head.size());
  std::memcpy(text.get() + head.size(), tail.data(), tail.size());
  text.get()[head.size() + tail.size()] = '\0';
  return text;
}

void ReplacePaths(astring* ipcDir, astring* registryFile, astring* lockName) {
  std::free(p_gIPCPathName);
  std::free(p_gIPCINIPathFileName);
  std::free(p_gIPCINISemLockName);
  p_gIPCPathName = ipcDir;
  p_gIPCINIPathFileName = registryFile;
  p_gIPCINISemLockName = lockName;
}

}  // namespace
}  // namespace pyxcfl

extern "C" booln SUPTIPCAttach(void) {
  using namespace pyxcfl;
  MallocPtr<char> varData = ReadVarDataPath();
  if (!varData) return FALSE;
  MallocPtr<char> ipcDir = Concat(varData.get(), "/.ipc");
  MallocPtr<char> registryFile = ipcDir ? Concat(ipcDir.get(), "/.lxsuptIPCini") : nullptr;
  MallocPtr<char> lockName = registryFile ? Concat(registryFile.get(), "Sem") : nullptr;
  if (!lockName) {
    ReplacePaths(nullptr, nullptr, nullptr);
    return FALSE;
  }
  ReplacePaths(ipcDir.release(), registryFile.release(), lockName.release());
  return TRUE;
}

extern "C" booln SUPTIPCDetach(void) {
  pyxcfl::ReplacePaths(nullptr, nullptr, nullptr);
  return TRUE;
}

extern "C" booln OSSyncInfoAttach(void) { return SUPTIPCAttach() == TRUE ? TRUE : FALSE; }

extern "C" void OSSyncInfoDetach(void) { SUPTIPCDetach(); }

#include "support/ipc_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"

namespace pyxcfl_test {

IpcHost::IpcHost() : savedRegistry_(p_gZTRegPathFileName) {
  std::string var = path() + "/var";
  if (mkdir(var.c_str(), 0755) != 0 || mkdir(ipcDir().c_str(), 0755) != 0) {
    ADD_FAILURE() << "cannot make " << ipcDir();
  }
  registry_ = dir_.File("ztreg.cfg");
  if (!Reattach("basekit.vardatapath=" + var + "\n")) ADD_FAILURE() << "OSSyncInfoAttach failed";
}

IpcHost::~IpcHost() {
  OSSyncInfoDetach();
  p_gZTRegPathFileName = savedRegistry_;
}

bool IpcHost::Reattach(const std::string& registryLines) {
  dir_.Write("ztreg.cfg", registryLines);
  p_gZTRegPathFileName = registry_.c_str();
  return OSSyncInfoAttach() == TRUE;
}

}  // namespace pyxcfl_test

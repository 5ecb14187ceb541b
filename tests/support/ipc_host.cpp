/*
 * Points the library's global registry variables at a file in a temporary directory, attaches, and
 * undoes both on destruction, so hosts in one process must nest.
 */
#include "support/ipc_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"

namespace pyxcfl_test {

IpcHost::IpcHost()
    : savedRegistry_(p_gZTRegPathFileName),
      savedCandidates_{p_gZTRegPFNames[0], p_gZTRegPFNames[1]} {
  std::string var = path() + "/var";
  if (mkdir(var.c_str(), 0755) != 0 || mkdir(ipcDir().c_str(), 0755) != 0) {
    ADD_FAILURE() << "cannot make " << ipcDir();
  }
  registry_ = dir_.Write("ztreg.cfg", "basekit.vardatapath=" + var + "\n");
  // These globals borrow registry_'s buffer, so registry_ must not change until the destructor has
  // restored them.
  p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = registry_.c_str();
  if (OSSuptAttach() != TRUE) ADD_FAILURE() << "OSSuptAttach failed";
  if (OSSyncInfoAttach() != TRUE) ADD_FAILURE() << "OSSyncInfoAttach failed";
}

IpcHost::~IpcHost() {
  OSSyncInfoDetach();
  OSSuptDetach();
  p_gZTRegPFNames[0] = savedCandidates_[0];
  p_gZTRegPFNames[1] = savedCandidates_[1];
  p_gZTRegPathFileName = savedRegistry_;
}

bool IpcHost::Reattach(const std::string& registryLines) {
  // Overwrites the file registry_ already names, so the borrowed pointers stay valid.
  dir_.Write("ztreg.cfg", registryLines);
  p_gZTRegPathFileName = registry_.c_str();
  return OSSyncInfoAttach() == TRUE;
}

}  // namespace pyxcfl_test

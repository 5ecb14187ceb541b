// A host of its own for IPC tests: a product registry file and an IPC directory inside a
// private temporary directory, attached for the life of the object.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace pyxcfl_test {

class IpcHost {
 public:
  // Writes a registry whose variable-data directory is path()/var, makes path()/var/.ipc
  // and attaches as a client does: OSSuptAttach with both registry candidates pointing at the
  // registry, then OSSyncInfoAttach.
  IpcHost();
  // Detaches in reverse and gives the registry candidates and p_gZTRegPathFileName back their
  // earlier values.
  ~IpcHost();
  IpcHost(const IpcHost&) = delete;
  IpcHost& operator=(const IpcHost&) = delete;

  const std::string& path() const { return dir_.path(); }
  const std::string& registry() const { return registry_; }
  // Where the library keeps lock files: path()/var/.ipc.
  std::string ipcDir() const { return path() + "/var/.ipc"; }
  // Rewrites the registry with these lines and attaches again; returns OSSyncInfoAttach's result.
  bool Reattach(const std::string& registryLines);

 private:
  TempDir dir_;
  std::string registry_;
  const char* savedRegistry_;
  const char* savedCandidates_[2];
};

}  // namespace pyxcfl_test

// A private host for benchmarks that need the IPC directory: a registry and an IPC directory
// under /tmp, attached once for the whole run as a client attaches (OSSuptAttach, then
// OSSyncInfoAttach) and removed at exit.
#pragma once

#include <string>

namespace pyxcfl_bench {

class BenchHost {
 public:
  BenchHost();
  ~BenchHost();
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  bool attached() const { return attached_; }
  const std::string& ipcDir() const { return ipcDir_; }
  // An empty file beside the IPC directory, for file locks to guard.
  const std::string& guarded() const { return guarded_; }
  // A path in the host's directory, for a benchmark's own files; removed with the host.
  std::string File(const std::string& name) const { return base_ + "/" + name; }

 private:
  std::string base_, registry_, ipcDir_, guarded_;
  bool attached_ = false;
};

// The one host of the run.
const BenchHost& Host();

}  // namespace pyxcfl_bench

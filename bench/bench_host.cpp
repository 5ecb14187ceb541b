/*
 * Builds a throwaway directory tree and a registry file naming its var directory, then attaches
 * the library to it; the destructor detaches in reverse order before deleting the tree. A failed
 * step leaves attached() false, which benchmarks test before they rely on the library.
 */
#include "bench_host.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"

namespace pyxcfl_bench {

BenchHost::BenchHost() {
  char dir[] = "/tmp/pyxcfl-bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) return;
  base_ = dir;
  registry_ = base_ + "/ztreg.cfg";
  std::string var = base_ + "/var";
  ipcDir_ = var + "/.ipc";
  mkdir(var.c_str(), 0755);
  mkdir(ipcDir_.c_str(), 0755);
  FILE* out = std::fopen(registry_.c_str(), "w");
  if (out == nullptr) return;
  std::fprintf(out, "basekit.vardatapath=%s\n", var.c_str());
  std::fclose(out);
  guarded_ = base_ + "/guarded.ini";
  if (FILE* guarded = std::fopen(guarded_.c_str(), "w")) std::fclose(guarded);
  // The library gets registry_'s own buffer, so that string must stay unchanged while the host
  // lives.
  p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = registry_.c_str();
  attached_ = OSSuptAttach() == TRUE && OSSyncInfoAttach() == TRUE;
}

BenchHost::~BenchHost() {
  if (attached_) {
    OSSyncInfoDetach();
    OSSuptDetach();
  }
  if (base_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(base_, ignored);
}

const BenchHost& Host() {
  static const BenchHost host;
  return host;
}

}  // namespace pyxcfl_bench

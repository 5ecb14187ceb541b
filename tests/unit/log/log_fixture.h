// A host of its own for the log-file tests: a private registry whose Probeworks.logpath is a
// private directory, file locks (IpcHost), the install-path cache and the log-size table, all
// attached for the life of the object and given back at its end.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pyxcfl/logfiles.h"
#include "pyxcfl/paths.h"
#include "support/ipc_host.h"
#include "unit/config/paths/paths_fixture.h"

namespace pyxcfl_test {

class LogHost {
 public:
  LogHost() {
    for (const std::string& name : OverrideNames()) {
      overrides_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    }
    logDir_ = ipc_.path() + "/logs";
    if (mkdir(logDir_.c_str(), 0755) != 0 || mkdir((logDir_ + "/log").c_str(), 0755) != 0) {
      ADD_FAILURE() << "cannot make " << logDir_ << "/log";
    }
    UseRegistry("Probeworks.logpath=" + logDir_ + "\n");
    if (OSFileLogMaxSizeRBTAttach() != TRUE) ADD_FAILURE() << "OSFileLogMaxSizeRBTAttach failed";
  }
  ~LogHost() {
    OSFileLogMaxSizeRBTDetach();
    InstallPathCacheDetach();
  }
  LogHost(const LogHost&) = delete;
  LogHost& operator=(const LogHost&) = delete;

  // Rewrites the registry with these lines besides the IPC directory's, and builds the cache
  // afresh from it.
  void UseRegistry(const std::string& lines) {
    InstallPathCacheDetach();
    if (!ipc_.Reattach("basekit.vardatapath=" + ipc_.path() + "/var\n" + lines)) {
      ADD_FAILURE() << "OSSyncInfoAttach failed";
    }
    if (InstallPathCacheAttach() != TRUE) ADD_FAILURE() << "InstallPathCacheAttach failed";
  }

  const std::string& root() const { return ipc_.path(); }
  // The directory Probeworks.logpath names; the logs lie in its "log" subdirectory.
  const std::string& logDir() const { return logDir_; }
  std::string textLog() const { return logDir_ + "/log/pksys32.log"; }
  std::string xmlLog() const { return logDir_ + "/log/pksys32.xml"; }

 private:
  IpcHost ipc_;
  std::string logDir_;
  std::vector<std::unique_ptr<ScopedEnv>> overrides_;
};

inline bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The file's content, or "(absent)".
inline std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(absent)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace pyxcfl_test

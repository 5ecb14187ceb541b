// A private product registry, directories in a temporary directory and no install-path
// overrides in the environment, for the tests of the install-path family; everything it
// changed is given back at the end, the cache detached.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pyxcfl/paths.h"
#include "pyxcfl/registry.h"
#include "support/temp_dir.h"

namespace pyxcfl_test {

// Sets or unsets an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(saved_ ? saved_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const char* value) const {
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Both spellings of every product's install-path override.
inline std::vector<std::string> OverrideNames() {
  std::vector<std::string> names;
  for (const ProductIDEntry& row : pGKnownProductIDS) {
    std::string lower = std::string(row.pSID) + "installpath";
    std::string upper = lower;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(lower);
    names.push_back(upper);
  }
  return names;
}

class PathsTest : public ::testing::Test {
 protected:
  PathsTest() : savedRegistry_(p_gZTRegPathFileName), registry_(dir_.File("ztreg.cfg")) {
    for (const std::string& name : OverrideNames()) {
      overrides_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    }
    p_gZTRegPathFileName = registry_.c_str();
  }
  ~PathsTest() override {
    InstallPathCacheDetach();
    p_gZTRegPathFileName = savedRegistry_;
  }

  const std::string& root() const { return dir_.path(); }
  void WriteRegistry(const std::string& lines) const { dir_.Write("ztreg.cfg", lines); }

  // Makes root()/name (and the directories above it) and returns its path.
  std::string MakeDir(const std::string& name) const {
    std::string path = root();
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      path += "/" + name.substr(start, end - start);
      mkdir(path.c_str(), 0755);
      start = end + 1;
    }
    return path;
  }

  // The cached path, or the failing status.
  struct Answer {
    s32 status;
    std::string path;
    u32 size;
  };
  static Answer Ask(u32 productID, u32 pathType, u32 capacity = 256) {
    std::string buf(capacity, '\x7f');
    u32 size = capacity;
    s32 status = SUPTMiscGetPathByProductIDandType(productID, pathType, buf.data(), &size);
    std::string path = capacity != 0 ? std::string(buf.c_str()) : std::string();
    return {status, path, size};
  }

 private:
  TempDir dir_;
  const char* savedRegistry_;
  std::string registry_;
  std::vector<std::unique_ptr<ScopedEnv>> overrides_;
};

}  // namespace pyxcfl_test

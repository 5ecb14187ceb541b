// A private host for INI tests (a registry and IPC directory, attached, so that file locks
// work), with helpers that read and write files and call the readers with owned results.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pyxcfl/ini.h"
#include "support/ipc_host.h"

namespace pyxcfl_ini_test {

// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> Slurp(const std::string& path);
void Spill(const std::string& path, const std::string& content);
bool Exists(const std::string& path);
// Permission bits of a file (mode & 07777), or -1.
int ModeOf(const std::string& path);
// Names in a directory other than . and ..
std::vector<std::string> DirectoryEntries(const std::string& dir);

// A key or section list of size bytes (each name with its terminator, one more zero at the
// end) as names; empty names are names too.
std::vector<std::string> SplitList(const char* list, u32 size);

// A text read and the status and size it came with.
struct Read {
  s32 status;
  std::string value;
  u32 size;
};

// ReadINIFileValue_astring into capacity bytes; for lists, value holds the names joined by '|'.
Read ReadText(const std::string& path, const char* section, const char* key, u32 capacity = 8193,
              const char* fallback = nullptr, u32 fallbackSize = 0);

s32 WriteText(const std::string& path, const char* section, const char* key, const char* value);

class IniTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return host_.path() + "/" + name; }
  // Writes content to Path(name) and returns the path.
  std::string Make(const std::string& name, const std::string& content) const {
    std::string path = Path(name);
    Spill(path, content);
    return path;
  }
  const pyxcfl_test::IpcHost& host() const { return host_; }
  pyxcfl_test::IpcHost& host() { return host_; }

 private:
  pyxcfl_test::IpcHost host_;
};

}  // namespace pyxcfl_ini_test

// Shared pieces of the fuzz targets: a check that stops the run, a private directory on a
// memory file system, and small file helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A property that must hold whatever the input: a violation is a finding like a crash.
#define FUZZ_CHECK(cond)                                  \
  do {                                                    \
    if (!(cond)) fuzz::CheckFailed(#cond, __FILE__, __LINE__); \
  } while (0)

namespace fuzz {

[[noreturn]] void CheckFailed(const char* what, const char* file, int line);

// A private directory made once per process (under /dev/shm when it exists, so that the
// library's fsync calls cost nothing), removed with its content when the process exits.
const std::string& PrivateDir();

// Writes the bytes to the file, replacing it; stops the run when that fails.
void WriteFile(const std::string& path, const void* data, size_t size);
// The file's bytes; empty when it cannot be read. *exists tells which.
std::string ReadFile(const std::string& path, bool* exists = nullptr);
bool FileExists(const std::string& path);
// The names in a directory other than . and .., sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);
// Removes the file if it exists.
void RemoveFile(const std::string& path);

// A product registry and IPC directory of its own, attached as a client attaches
// (OSSuptAttach with both registry candidates pointing at the private registry, then
// OSSyncInfoAttach), with the install paths, the log-size table and the network family, for
// targets that reach the file locks or the event logs. The logs' directory is
// PrivateDir()/logs/log. Called once; returns the IPC directory.
const std::string& AttachPrivateHost();

// True when the file lock of the path can be taken exclusively at once, that is no call left
// it held; the lock is released again.
bool FileLockIsFree(const std::string& path);

}  // namespace fuzz

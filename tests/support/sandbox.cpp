/*
 * Detects the sandbox by environment variable, host name and marker file together, so a stray
 * variable alone does not count.
 */
#include "support/sandbox.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pyxcfl_test {

bool InSandbox() {
  const char* dir = std::getenv("PYXCFL_SANDBOX");
  if (dir == nullptr) return false;
  // The last byte stays zero because gethostname may leave a truncated name unterminated.
  char host[64] = {};
  if (gethostname(host, sizeof host - 1) != 0 || std::strcmp(host, "pyxcfl-sandbox") != 0) {
    return false;
  }
  return access((std::string(dir) + "/.pyxcfl-sandbox").c_str(), F_OK) == 0;
}

std::string SandboxDir() {
  const char* dir = std::getenv("PYXCFL_SANDBOX");
  return dir != nullptr ? dir : "";
}

}  // namespace pyxcfl_test

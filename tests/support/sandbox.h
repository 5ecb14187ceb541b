// Tests that need the host's system objects run inside the private namespaces that
// tests/sandbox/run-in-sandbox.sh makes; elsewhere they skip.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace pyxcfl_test {

// True inside the private namespaces of the sandbox runner.
bool InSandbox();

// The sandbox's private directory; only valid inside the sandbox.
std::string SandboxDir();

}  // namespace pyxcfl_test

#define PYXCFL_REQUIRE_SANDBOX()                                                               \
  do {                                                                                          \
    if (!::pyxcfl_test::InSandbox())                                                            \
      GTEST_SKIP() << "needs the private-namespace sandbox: run as root through "               \
                      "tests/sandbox/run-in-sandbox.sh (ctest -L sandbox does)";                \
  } while (0)

// The sandbox itself: private namespaces, the fixed system paths and the stand-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pyxcfl/registry.h"
#include "support/sandbox.h"

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SandboxInSandbox, PrivateNamespaces) {
  PYXCFL_REQUIRE_SANDBOX();
  EXPECT_NE(getpid(), 1);  // process 1 is the sandbox's own
  // Without this socket, syslog calls made in the sandbox have no local daemon to reach.
  EXPECT_FALSE(std::filesystem::exists("/dev/log"));
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
}

TEST(SandboxInSandbox, ShutdownIsAStandIn) {
  PYXCFL_REQUIRE_SANDBOX();
  ASSERT_EQ(std::system("/sbin/shutdown -h now"), 0);
  // The whole log is compared, so a second recorded call would fail this too.
  EXPECT_EQ(ReadFile(pyxcfl_test::SandboxDir() + "/shutdown.log"), "-h now\n");
}

TEST(SandboxInSandbox, RegistryAtItsFixedPaths) {
  PYXCFL_REQUIRE_SANDBOX();
  for (const char* dir : {"/opt/volmar/quorvane/etc", "/usr/lib/ext/volmar"}) {
    std::filesystem::create_directories(dir);
  }
  // Both files hold the same key with different values, so a lookup that read the wrong path would
  // show. Each temporary stream closes at its semicolon, before the lookups begin.
  std::ofstream(p_gZTRegPFNames[0]) << "basekit.vardatapath=/var/first\n";
  std::ofstream(p_gZTRegPFNames[1]) << "basekit.vardatapath=/var/second\n";
  for (int i = 0; i < 2; ++i) {
    astring* value = SUPTMiscIPCGetConfigUTF8Value(p_gZTRegPFNames[i], "basekit.vardatapath",
                                                   nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, i == 0 ? "/var/first" : "/var/second");
    // The returned string belongs to the caller; a failed ASSERT_NE above returns before reaching
    // this.
    std::free(value);
  }
}

}  // namespace

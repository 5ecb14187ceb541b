// Network tests in namespaces of their own: sandboxed tests run in parallel in one sandbox, so
// each test that adds interfaces, mounts over system files or names the host does it in a forked
// child with private network, mount or UTS namespaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pyxcfl_test {

// What an isolated body returns when the host lacks something it needs (the test then skips).
constexpr int kCannotIsolate = 77;

// Runs body in a forked child inside new namespaces of the kinds in cloneFlags (CLONE_NEWNET,
// CLONE_NEWNS, CLONE_NEWUTS); a new mount namespace is made private before body runs. The
// result is 0 when body returned 0 and no check failed in the child, 1 after a failed check,
// kCannotIsolate when body returned it or the namespaces cannot be made, -1 when the child did
// not end within the bound.
int RunIsolated(int cloneFlags, const std::function<int()>& body);

// Runs a shell script with iproute2 on the PATH; true when it succeeded.
bool Shell(const std::string& script);

// Waits (bounded) until the interface is running; false when it never is.
bool WaitUntilRunning(const std::string& name);

// The flags of an interface (SIOCGIFFLAGS), or -1 when they cannot be read.
int InterfaceFlags(const std::string& name);

// Bind-mounts a file with the content over path (in the caller's mount namespace).
bool MountFileOver(const std::string& path, const std::string& content, const std::string& dir);

// The texts of an IPv4 text list of count slots.
std::vector<std::string> SlotTexts(const char* slots, unsigned count);

}  // namespace pyxcfl_test

// The parent's side of RunIsolated: a skip, or the child's checks.
#define EXPECT_ISOLATED_OK(result)                                                    \
  do {                                                                                \
    int isolated_result_ = (result);                                                  \
    if (isolated_result_ == ::pyxcfl_test::kCannotIsolate)                            \
      GTEST_SKIP() << "the host lacks what this test needs in its namespaces";        \
    EXPECT_EQ(isolated_result_, 0) << "checks in the isolated child failed (above)"; \
  } while (0)

// Cross-process test helpers: forked children with bounded waits, one-way signals between
// processes, and a probe for open-file-description locks.
#pragma once

#include <functional>

namespace pyxcfl_test {

// No wait of a test lasts longer than this.
constexpr int kBoundMs = 10000;

// A one-way signal between processes, with a bounded wait.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Signal() const;
  // True when a signal came within timeoutMs.
  bool Await(int timeoutMs = kBoundMs) const;

 private:
  int fds_[2] = {-1, -1};
};

// A forked process that runs body and exits with its result; killed if still running at the
// end of the scope.
class Child {
 public:
  explicit Child(const std::function<int()>& body);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status, or -1 when the child has not ended normally within the bound.
  int Wait(int timeoutMs = kBoundMs);

 private:
  int pid_ = -1;
};

// Kernels before 3.15 have only record locks that belong to the process, under which two
// descriptors of one file in one process cannot exclude each other.
bool KernelHasDescriptionLocks();

}  // namespace pyxcfl_test

#define REQUIRE_DESCRIPTION_LOCKS()                                                  \
  do {                                                                               \
    if (!pyxcfl_test::KernelHasDescriptionLocks())                                   \
      GTEST_SKIP() << "the kernel has no open-file-description locks (before 3.15)"; \
  } while (0)

// Host shutdown as the host would see it. Each case runs the probe (which calls OSShutdown) in
// a PID namespace of its own, whose process 1 records the signals it receives, and a mount
// namespace of its own, where /sbin/shutdown records its arguments in the case's directory. The
// power-state wrapper is a stand-in found through LD_LIBRARY_PATH.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pyxcfl/types.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

// A file of the case's LD_LIBRARY_PATH directory.
struct WrapperFile {
  const char* name;
  const char* kind;  // "full", "norequest" (no RequestPowerStateChange), "garbage" (not a library)
};

struct ShutdownCase {
  const char* what;
  u32 osType;
  int unused;
  int reboot;
  std::vector<WrapperFile> wrapper;
  const char* result;  // what RequestPowerStateChange returns
  bool asNobody;
  // Expected:
  int exitStatus;  // OSShutdown's result
  std::string shutdownArgs;
  std::string wrapperLog;  // before the probe's "returned"
  std::string signals;     // one line for each signal process 1 received
};

struct ShutdownRun {
  int exitStatus = -1;
  std::string signals;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test runs in the sandbox's PID namespace, the one the probe must not share.
std::string SandboxPidNamespace() {
  char target[256] = {};
  ssize_t length = readlink("/proc/self/ns/pid", target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The variables the case sets itself.
bool SetByCase(const std::string& entry) {
  for (const char* name : {"LD_LIBRARY_PATH=", "USER=", "VORSK_WRAPPER_", "PYXCFL_PROBE_"}) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> ProbeEnvironment(const pyxcfl_test::TempDir& dir, const char* result) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!SetByCase(*entry)) env.push_back(*entry);
  }
  env.push_back("LD_LIBRARY_PATH=" + dir.File("lib"));
  env.push_back("VORSK_WRAPPER_LOG=" + dir.File("wrapper.log"));
  env.push_back(std::string("VORSK_WRAPPER_RESULT=") + result);
  env.push_back("USER=tester");  // the library must replace it
  env.push_back("PYXCFL_PROBE_SANDBOX_PIDNS=" + SandboxPidNamespace());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int gSignalPipe = -1;

void RecordSignal(int signal) {
  unsigned char number = static_cast<unsigned char>(signal);
  (void)!write(gSignalPipe, &number, 1);
}

void GiveUp(int) { _exit(99); }

// Process 1 of the private PID namespace: records the signals it receives, starts the probe,
// reaps everything (the shutdown command runs in the background and becomes its child), and
// reports the probe's exit status and the signals.
int RunAsProcessOne(char** argv, char** envp, int report) {
  // A /proc of this namespace, where the probe finds itself (as the sanitizers need).
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) return 32;
  int signalPipe[2];
  if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return 30;
  gSignalPipe = signalPipe[1];
  signal(SIGALRM, GiveUp);
  alarm(pyxcfl_test::kBoundMs / 1000);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGTERM, SIGPWR}) {
    struct sigaction action = {};
    action.sa_handler = RecordSignal;
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
  pid_t probe = fork();
  if (probe == 0) {
    execve(argv[0], argv, envp);
    _exit(102);
  }
  int probeStatus = -1;
  for (;;) {
    int status;
    pid_t ended = waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) break;
    if (ended == probe) probeStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string text = std::to_string(probeStatus) + "\n";
  unsigned char number;
  while (read(signalPipe[0], &number, 1) == 1) text += std::to_string(number) + "\n";
  return write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 31;
}

// Runs the probe for the case in private PID and mount namespaces.
ShutdownRun RunProbe(const pyxcfl_test::TempDir& dir, const ShutdownCase& c) {
  std::vector<std::string> args = {PYXCFL_SHUTDOWN_PROBE, std::to_string(c.osType),
                                   std::to_string(c.unused), std::to_string(c.reboot)};
  if (c.asNobody) args.push_back("--as-nobody");
  std::vector<std::string> env = ProbeEnvironment(dir, c.result);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const std::string standIn = dir.File("shutdown");
  int report[2];
  if (pipe(report) != 0) return {};
  pyxcfl_test::Child child([&] {
    close(report[0]);
    if (unshare(CLONE_NEWNS | CLONE_NEWPID) != 0) return 20;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 21;
    if (mount(standIn.c_str(), "/sbin/shutdown", nullptr, MS_BIND, nullptr) != 0) return 22;
    pid_t one = fork();
    if (one == 0) _exit(RunAsProcessOne(argv.data(), envp.data(), report[1]));
    int status;
    if (one < 0 || waitpid(one, &status, 0) != one) return 23;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 24;
  });
  close(report[1]);
  std::string text;
  char buffer[256];
  for (;;) {
    pollfd p = {report[0], POLLIN, 0};
    if (poll(&p, 1, pyxcfl_test::kBoundMs) != 1) break;
    ssize_t got = read(report[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  int childStatus = child.Wait();
  EXPECT_EQ(childStatus, 0) << "20-24: no private namespaces, 30-32: process 1 failed, "
                               "99: process 1 gave up waiting";
  ShutdownRun run;
  std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) return run;
  run.exitStatus = std::stoi(text.substr(0, lineEnd));
  run.signals = text.substr(lineEnd + 1);
  return run;
}

// The case's directory: the stand-in shutdown command and the wrapper's library directory.
void PrepareCase(const pyxcfl_test::TempDir& dir, const ShutdownCase& c) {
  std::string script =
      dir.Write("shutdown", "#!/bin/sh\necho \"$*\" >> '" + dir.File("shutdown.args") + "'\n");
  chmod(script.c_str(), 0755);
  mkdir(dir.File("lib").c_str(), 0755);
  for (const WrapperFile& file : c.wrapper) {
    std::string path = dir.File("lib/") + file.name;
    if (std::strcmp(file.kind, "garbage") == 0) {
      dir.Write(std::string("lib/") + file.name, "not a library\n");
    } else {
      const char* target = std::strcmp(file.kind, "full") == 0 ? PYXCFL_VORSK_WRAPPER
                                                               : PYXCFL_VORSK_WRAPPER_NOREQUEST;
      ASSERT_EQ(symlink(target, path.c_str()), 0) << path;
    }
  }
}

const std::vector<WrapperFile> kBothNames = {{"libvorsk_wrapper.so", "full"},
                                             {"libvorsk_wrapper.so.0", "full"}};
const std::vector<WrapperFile> kVersionedOnly = {{"libvorsk_wrapper.so.0", "full"}};
const std::vector<WrapperFile> kGarbageThenVersioned = {{"libvorsk_wrapper.so", "garbage"},
                                                        {"libvorsk_wrapper.so.0", "full"}};
const std::vector<WrapperFile> kNoRequest = {{"libvorsk_wrapper.so", "norequest"}};

std::string Signals(std::initializer_list<int> numbers) {
  std::string text;
  for (int n : numbers) text += std::to_string(n) + "\n";
  return text;
}

TEST(ShutdownInSandbox, EachPathWithWhatItHandsOn) {
  PYXCFL_REQUIRE_SANDBOX();
  const std::string call5 = "call 0 5 USER=root\n";
  const std::string call8 = "call 0 8 USER=root\n";
  const std::string loadSo = "load libvorsk_wrapper.so\n";
  const std::string unload = "unload\n";
  const std::vector<ShutdownCase> cases = {
      // Ordinary hosts run the shutdown command and never look for the wrapper.
      {"host restart", 3, 0, 1, kBothNames, "0", false, 1, "-r now\n", "", ""},
      {"host power-off", 3, 1, 0, kBothNames, "0", false, 1, "-h now\n", "", ""},
      {"host reboot 2 powers off", 3, -1, 2, {}, "0", false, 1, "-h now\n", "", ""},
      {"host reboot -1 powers off", 3, 0, -1, {}, "0", false, 1, "-h now\n", "", ""},
      // Type 4 hosts: the wrapper, with USER=root; 0 and 0x1000 are accepted.
      {"wrapper restart", 4, 0, 1, kBothNames, "0", false, 1, "", loadSo + call5 + unload, ""},
      {"wrapper power-off, pending", 4, 1, 0, kBothNames, "0x1000", false, 1, "",
       loadSo + call8 + unload, ""},
      {"wrapper reboot 2 powers off", 4, 0, 2, kBothNames, "0", false, 1, "",
       loadSo + call8 + unload, ""},
      {"only the versioned name", 4, 0, 0, kVersionedOnly, "0", false, 1, "",
       "load libvorsk_wrapper.so.0\n" + call8 + unload, ""},
      {"unversioned name not a library", 4, 0, 1, kGarbageThenVersioned, "0", false, 1, "",
       "load libvorsk_wrapper.so.0\n" + call5 + unload, ""},
      // Every failure of the wrapper falls back to the signal: 15 restarts, 12 powers off.
      {"wrapper refuses restart", 4, 0, 1, kBothNames, "1", false, 1, "", loadSo + call5 + unload,
       Signals({SIGTERM})},
      {"wrapper refuses power-off", 4, 0, 0, kBothNames, "0x1001", false, 1, "",
       loadSo + call8 + unload, Signals({SIGUSR2})},
      {"no wrapper", 4, 0, 1, {}, "0", false, 1, "", "", Signals({SIGTERM})},
      {"wrapper without the request", 4, 0, 0, kNoRequest, "0", false, 1, "", loadSo + unload,
       Signals({SIGUSR2})},
      // A signal that cannot be sent is the one failure reported.
      {"signal not permitted", 4, 0, 1, {}, "0", true, 0, "", "", ""},
  };
  for (const ShutdownCase& c : cases) {
    SCOPED_TRACE(c.what);
    pyxcfl_test::TempDir dir;
    PrepareCase(dir, c);
    ShutdownRun run = RunProbe(dir, c);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << "100: the probe refused to run";
    EXPECT_EQ(run.signals, c.signals);
    EXPECT_EQ(ReadFile(dir.File("shutdown.args")), c.shutdownArgs);
    EXPECT_EQ(ReadFile(dir.File("wrapper.log")), c.wrapperLog + "returned\n");
  }
}

TEST(ShutdownInSandbox, ProbeRefusesTheSandboxsOwnPidNamespace) {
  PYXCFL_REQUIRE_SANDBOX();
  // Run directly, its process 1 would be the sandbox's, shared with every other test.
  const std::string ownNamespace = "PYXCFL_PROBE_SANDBOX_PIDNS=" + SandboxPidNamespace() + " ";
  for (const std::string& env : {std::string(), ownNamespace}) {
    std::string command = env + PYXCFL_SHUTDOWN_PROBE + " 4 0 1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 100) << command;
  }
}

}  // namespace

// shutdown_probe OSTYPE UNUSED REBOOT [--as-nobody]: sets the platform type, calls
// OSShutdown(UNUSED, REBOOT) (as the user nobody with --as-nobody) and exits with its result.
// When it returns, the probe appends "returned" to the stand-in wrapper's log, so that the log
// shows whether the wrapper was unloaded before.
// It refuses to run (exit 100) anywhere but as the child of process 1 in a PID namespace of its
// own inside the test sandbox, where /sbin/shutdown and process 1 are stand-ins.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"
#include "support/sandbox.h"

namespace {

constexpr int kRefused = 100;
constexpr int kUsage = 101;
constexpr uid_t kNobody = 65534;

std::string LinkTarget(const char* path) {
  char target[PATH_MAX] = {};
  ssize_t length = readlink(path, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The test names the sandbox's PID namespace, in which process 1 is shared by every test; the
// probe's must be another, whose process 1 is the test's.
bool InPrivatePidNamespace() {
  const char* sandbox = std::getenv("PYXCFL_PROBE_SANDBOX_PIDNS");
  std::string own = LinkTarget("/proc/self/ns/pid");
  return sandbox != nullptr && *sandbox != '\0' && !own.empty() && own != sandbox && getppid() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!pyxcfl_test::InSandbox() || !InPrivatePidNamespace()) return kRefused;
  if (argc < 4 || argc > 5) return kUsage;
  bool asNobody = argc == 5 && std::strcmp(argv[4], "--as-nobody") == 0;
  if (argc == 5 && !asNobody) return kUsage;
  gOSType = static_cast<u32>(std::strtoul(argv[1], nullptr, 10));
  auto unused = static_cast<booln>(std::strtol(argv[2], nullptr, 10));
  auto reboot = static_cast<booln>(std::strtol(argv[3], nullptr, 10));
  const char* logPath = std::getenv("VORSK_WRAPPER_LOG");
  int log =
      logPath != nullptr ? open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return kUsage;
  booln result = OSShutdown(unused, reboot);
  if (log >= 0) (void)!write(log, "returned\n", 9);
  return result;
}

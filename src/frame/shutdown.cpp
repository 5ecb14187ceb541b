// Restart or power-off of the host: the shutdown command on ordinary hosts; on type 4 hosts the
// power-state wrapper library, and a signal to process 1 when the wrapper cannot take the
// request.
#include <signal.h>

#include <cstdlib>

#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"

namespace pyxcfl {
namespace {

constexpr const astring* kWrapperNames[] = {"libvorsk_wrapper.so", "libvorsk_wrapper.so.0"};
constexpr u32 kPowerStateRestart = 5;
constexpr u32 kPowerStateOff = 8;
constexpr u32 kRequestAccepted = 0;
constexpr u32 kRequestAcceptedPending = 0x1000;

using RequestPowerStateChangeFN = u32 (*)(u32, u32);

// The wrapper is handed its own process environment; it expects to act as root.
bool PrepareWrapperEnvironment() { return setenv("USER", "root", 1) == 0; }

void* LoadWrapper() {
  for (const astring* name : kWrapperNames) {
    void* lib = OSLibLoad(name);
    if (lib != nullptr) return lib;
  }
  return nullptr;
}

// True when the wrapper accepted the change to powerState.
bool RequestThroughWrapper(u32 powerState) {
  if (!PrepareWrapperEnvironment()) return false;
  void* lib = LoadWrapper();
  if (lib == nullptr) return false;
  auto request = reinterpret_cast<RequestPowerStateChangeFN>(
      OSLibLinkToExportFN(lib, "RequestPowerStateChange"));
  bool accepted = false;
  if (request != nullptr) {
    u32 result = request(0, powerState);
    accepted = result == kRequestAccepted || result == kRequestAcceptedPending;
  }
  OSLibUnLoad(lib);
  return accepted;
}

booln ShutdownVmkernelHost(bool restart) {
  if (RequestThroughWrapper(restart ? kPowerStateRestart : kPowerStateOff)) return TRUE;
  return kill(1, restart ? SIGTERM : SIGUSR2) == 0 ? TRUE : FALSE;
}

booln ShutdownHost(bool restart) {
  // A fixed command: nothing from the caller reaches the shell.
  int result = std::system(restart ? "/sbin/shutdown -r now &" : "/sbin/shutdown -h now &");
  return result != -1 ? TRUE : FALSE;
}

}  // namespace
}  // namespace pyxcfl

extern "C" booln OSShutdown(booln, booln reboot) {
  const bool restart = reboot == TRUE;
  if (OSTypeGet() == OS_TYPE_VMKERNEL) return pyxcfl::ShutdownVmkernelHost(restart);
  return pyxcfl::ShutdownHost(restart);
}

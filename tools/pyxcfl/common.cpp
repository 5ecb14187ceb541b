// Shared pieces of the tool's commands.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {

// Turns statuses into messages and exit codes, and attaches the library for the commands. Fail and
// Usage write to stderr and return 1 and 2, so a command can return their result directly.
// AttachIpc selects the registry, then attaches the sync information, and undoes its own work on
// failure; only its success (0) needs a later DetachIpc. SelectRegistry leaves the detaching to
// its caller, even when it returns null.
const char* StatusName(SUPT_STATUS status) {
  switch (status) {
// The name is made from the constant itself, so the text cannot differ from the code it stands
// for.
#define PYX_NAME(code) \
  case code:           \
    return #code;
    PYX_NAME(SUPT_STATUS_SUCCESS)
    PYX_NAME(SUPT_STATUS_FAILURE)
    PYX_NAME(SUPT_STATUS_NOT_SUPPORTED)
    PYX_NAME(SUPT_STATUS_BAD_PARAMETER)
    PYX_NAME(SUPT_STATUS_TIMEOUT)
    PYX_NAME(SUPT_STATUS_FILE_OPEN_FAILED)
    PYX_NAME(SUPT_STATUS_CHDIR_FAILED)
    PYX_NAME(SUPT_STATUS_BUFFER_TOO_SMALL)
    PYX_NAME(SUPT_STATUS_NOT_INITIALIZED)
    PYX_NAME(SUPT_STATUS_WRITE_FAILED)
    PYX_NAME(SUPT_STATUS_NOT_FOUND)
    PYX_NAME(SUPT_STATUS_INVALID_DATA)
    PYX_NAME(SUPT_STATUS_CREATE_FAILED)
    PYX_NAME(SUPT_STATUS_FILE_NOT_FOUND)
    PYX_NAME(SUPT_STATUS_READ_FAILED)
    PYX_NAME(SUPT_STATUS_SECTION_NOT_FOUND)
    PYX_NAME(SUPT_STATUS_KEY_NOT_FOUND)
    PYX_NAME(SUPT_STATUS_BAD_SIZE)
    PYX_NAME(SUPT_STATUS_ACCESS_DENIED)
    PYX_NAME(SUPT_STATUS_INVALID_ARGUMENT)
    PYX_NAME(SUPT_STATUS_NO_MEMORY)
    PYX_NAME(SUPT_STATUS_VALUE_TOO_LARGE)
    PYX_NAME(SUPT_STATUS_VALUE_TOO_SMALL)
#undef PYX_NAME
  }
  return "SUPT_STATUS_UNKNOWN";
}

int Fail(SUPT_STATUS status, const std::string& what) {
  std::fprintf(stderr, "pyxcfl: %s: %s (%d)\n", what.c_str(), StatusName(status),
               static_cast<int>(status));
  return 1;
}

int Usage(const std::string& what) {
  std::fprintf(stderr, "pyxcfl: %s (see pyxcfl --help)\n", what.c_str());
  return 2;
}

const char* SelectRegistry(const Options& options) {
  if (!options.root.empty()) {
    // Both candidates point into the sandbox so that the host's registry is never read.
    static std::string sandboxRegistry;
    // Static because the global array keeps the raw c_str() pointers after this function returns;
    // a local string would leave them dangling.
    sandboxRegistry = options.root + "/etc/ztreg.cfg";
    p_gZTRegPFNames[0] = sandboxRegistry.c_str();
    p_gZTRegPFNames[1] = sandboxRegistry.c_str();
  }
  return OSSuptAttach() == TRUE ? p_gZTRegPathFileName : nullptr;
}

int AttachIpc(const Options& options) {
  const char* registry = SelectRegistry(options);
  if (registry == nullptr) {
    OSSuptDetach();
    return Fail(SUPT_STATUS_NOT_FOUND, "no product registry file");
  }
  if (OSSyncInfoAttach() != TRUE) {
    OSSuptDetach();
    return Fail(SUPT_STATUS_NOT_FOUND, std::string("no basekit.vardatapath or tavi.vardatapath in ") +
                                           registry);
  }
  return 0;
}

void DetachIpc() {
  // Reverse order of AttachIpc.
  OSSyncInfoDetach();
  OSSuptDetach();
}

std::string WhyNoLogPath(SUPT_STATUS status) {
  if (status == SUPT_STATUS_NOT_FOUND) {
    // Appends the registry's path, so the library must still be attached here.
    return std::string("no log directory of Probeworks (Probeworks.logpath) in ") +
           p_gZTRegPathFileName;
  }
  if (status == SUPT_STATUS_INVALID_DATA) return "the log directory of Probeworks is not on disk";
  return "the log directory of Probeworks";
}

bool ParseMilliseconds(const std::string& text, u32* value) {
  // strtoull would accept leading blanks and a sign, and would turn "-1" into a huge number, so
  // the first character must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  // Rejects overflow, trailing text such as "10ms", and values from OS_WAIT_FOREVER up, so a
  // finite time never turns into an endless wait.
  if (errno != 0 || *end != '\0' || parsed >= OS_WAIT_FOREVER) return false;
  *value = static_cast<u32>(parsed);
  return true;
}

}  // namespace pyxcfl_tool

/*
 * Gives the processes of a soak run their common ground: a memory-mapped state, object names and
 * paths, texts that can be checked when read back, fault reports, and the library's start and
 * stop. Names and paths follow from a directory and a number, so separate processes reach the same
 * objects without telling one another. Values and log descriptions carry a sequence number and a
 * pid, and their checkers rebuild the text from the parsed numbers to tell a whole record from a
 * damaged one.
 */
#include "soak/soak_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pyxcfl/format.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/registry.h"

namespace pyxcfl_soak {

// The names stand in the order of the operation numbers, so a new kind needs its name at the same
// position.
const char* OperationName(int op) {
  static const char* const kNames[kOperationKinds] = {
      "mutex", "file lock", "semaphore", "event", "shared memory", "key", "INI write", "log"};
  return op >= 0 && op < kOperationKinds ? kNames[op] : "?";
}

// With create, an existing file makes the call fail, so there is one creator. Others must wait
// until it has returned: before ftruncate the file is empty, and touching a mapping beyond a
// file's end raises SIGBUS.
SharedState* MapSharedState(const std::string& dir, bool create) {
  const std::string path = dir + "/shared-state";
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), 0600);
  if (fd < 0) return nullptr;
  if (create && ftruncate(fd, sizeof(SharedState)) != 0) {
    close(fd);
    return nullptr;
  }
  void* at = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  // A new file reads as zeros, which is every counter's and slot's starting value.
  return at == MAP_FAILED ? nullptr : static_cast<SharedState*>(at);
}

std::string MutexName(int k) { return "soak mutex " + std::to_string(k); }
std::string FileLockPath(const std::string& dir, int k) {
  return dir + "/data/guarded" + std::to_string(k) + ".dat";
}
std::string SharedMemName(int k) { return "soak shared memory " + std::to_string(k); }
std::string IniDir(const std::string& dir) { return dir + "/ini"; }
std::string IniPath(const std::string& dir, int k) {
  return IniDir(dir) + "/soak" + std::to_string(k) + ".ini";
}
std::string IniSlotKey(int slot) { return "slot" + std::to_string(slot); }

namespace {

// Unsigned arithmetic wraps on overflow, and the remainder lies between 0 and 1000002. For
// sequence 0 and pid 1 it is 480111, so IniValue gives "0-1-480111".
std::uint64_t Check(std::uint64_t sequence, int pid) {
  return (sequence * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(pid) * 0xC2B2AE35ull) %
         1000003;
}

}  // namespace

std::string IniValue(std::uint64_t sequence, int pid, std::size_t padding) {
  return std::to_string(sequence) + "-" + std::to_string(pid) + "-" +
         std::to_string(Check(sequence, pid)) + std::string(padding, 'x');
}

// Strips the padding, then demands exactly three numbers; a fourth conversion means trailing text.
// An empty or all-x value leaves nothing to parse and gives -1. The padding's length is not
// checked.
long long IniValueSequence(const std::string& padded) {
  const std::string value = padded.substr(0, padded.find_last_not_of('x') + 1);
  unsigned long long sequence = 0, check = 0;
  int pid = 0;
  char rest = 0;
  if (std::sscanf(value.c_str(), "%llu-%d-%llu%c", &sequence, &pid, &check, &rest) != 3) {
    return -1;
  }
  // Rebuilding the text catches a wrong check number as well as forms that sscanf accepts, such as
  // leading zeros.
  if (IniValue(sequence, pid) != value) return -1;
  return static_cast<long long>(sequence);
}

std::string KeyObjectName(int n) {
  const std::string text = "soak key " + std::to_string(n);
  char key[33] = "";
  u32 size = sizeof key;
  SUPTMiscGetUTF8MD5KeyFromStr(text.c_str(), key, &size);
  return std::string("pksupsmp") + key;
}

std::string LogDescription(std::uint64_t sequence, int pid) {
  return "soak record " + std::to_string(sequence) + " of " + std::to_string(pid);
}

// The rebuilt text must match too: "soak record 007 of 5" parses, but comes back with 7 and is
// refused.
bool IsSoakLogDescription(const std::string& text) {
  unsigned long long sequence = 0;
  int pid = 0;
  char rest = 0;
  return std::sscanf(text.c_str(), "soak record %llu of %d%c", &sequence, &pid, &rest) == 2 &&
         text == LogDescription(sequence, pid);
}

std::string JournalPath(const std::string& dir, int slot) {
  return dir + "/journal" + std::to_string(slot) + ".txt";
}
std::string FaultLogPath(const std::string& dir) { return dir + "/faults.txt"; }
std::string RegistryPath(const std::string& dir) { return dir + "/ztreg.cfg"; }
std::string IpcDir(const std::string& dir) { return dir + "/var/.ipc"; }
std::string LogDir(const std::string& dir) { return dir + "/logs/log"; }

void AppendLine(const std::string& path, const std::string& line) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Line and newline go out in one write on an O_APPEND descriptor, so that lines from several
  // processes do not mix.
  const std::string text = line + "\n";
  (void)!write(fd, text.data(), text.size());
  close(fd);
}

// The shared counter rises first, so a fault counts even if its line cannot be written.
void ReportFault(SharedState* state, const std::string& dir, const std::string& what) {
  state->faults.fetch_add(1);
  AppendLine(FaultLogPath(dir), "pid " + std::to_string(getpid()) + ": " + what);
}

namespace {

std::string gRegistry;  // the registry candidates point at this text

void ClearInstallPathOverrides() {
  for (const ProductIDEntry& row : pGKnownProductIDS) {
    std::string lower = std::string(row.pSID) + "installpath";
    std::string upper = lower;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsetenv(lower.c_str());
    unsetenv(upper.c_str());
  }
}

}  // namespace

bool AttachLibrary(const std::string& dir) {
  ClearInstallPathOverrides();
  gRegistry = RegistryPath(dir);
  // These pointers refer to gRegistry's own buffer, so the string must stay unmodified while the
  // library may use them.
  p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = gRegistry.c_str();
  return OSSuptAttach() == TRUE && OSSyncInfoAttach() == TRUE && OSvsnprfAttach() == TRUE &&
         OSFileLogMaxSizeRBTAttach() == TRUE && InstallPathCacheAttach() == TRUE &&
         IPSuptAttach() == TRUE;
}

// Runs in the reverse order of AttachLibrary, so a part goes before those started ahead of it.
void DetachLibrary() {
  IPSuptDetach();
  InstallPathCacheDetach();
  OSFileLogMaxSizeRBTDetach();
  OSvsnprfDetach();
  OSSyncInfoDetach();
  OSSuptDetach();
}

bool ProcessLives(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The command name stands in parentheses and may itself hold spaces or ')', so the last ')'
  // marks its end; the state letter follows after one space.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  char state = text[close + 2];
  // A zombie keeps its /proc entry until it is reaped, yet it no longer runs.
  return state != 'Z' && state != 'X' && state != 'x';
}

// Looks twice, 50 ms apart, so that a process just dying is not taken for a living holder. The
// caller's own pid gives false.
bool HolderStillLives(int pid) {
  if (pid <= 0 || pid == getpid()) return false;
  if (!ProcessLives(pid)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ProcessLives(pid);
}

}  // namespace pyxcfl_soak

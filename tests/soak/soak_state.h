// What the soak's controller and its worker processes share: the names and files they use, the
// counters and holder slots in one shared file, and the journals in which each worker notes
// what the library told it had succeeded.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace pyxcfl_soak {

constexpr int kMutexNames = 3;
constexpr int kFileLocks = 3;
constexpr int kSharedMemNames = 2;
constexpr int kIniFiles = 2;
// Key requests ask for a known name or, until this many exist, a new one.
constexpr int kKeyNames = 2500;
constexpr std::uint32_t kSemaphoreCount = 30000;
constexpr std::uint32_t kSharedMemBytes = 4096;
constexpr std::uint32_t kLargeLogData = 8192;
constexpr std::uint32_t kRights = 0xFFFFFFFFu;

enum Operation {
  kMutexOp,
  kFileLockOp,
  kSemaphoreOp,
  kEventOp,
  kSharedMemOp,
  kKeyOp,
  kIniOp,
  kLogOp,
  kOperationKinds
};
const char* OperationName(int op);

// The shared file's layout. Holder slots hold the process id of the holder of a lock while it
// holds it; a killed holder's id stays behind until the next holder overwrites it.
struct SharedState {
  std::atomic<std::uint64_t> sequence;  // for values and descriptions, unique and growing
  std::atomic<std::uint64_t> operations[kOperationKinds];
  std::atomic<std::uint64_t> faults;
  std::atomic<std::uint32_t> stop;
  std::atomic<std::int32_t> keyNamesAsked;  // the names 0 to this one less have been asked for
  std::atomic<std::int32_t> mutexHolder[kMutexNames];
  std::atomic<std::int32_t> fileLockHolder[kFileLocks];
  std::atomic<std::int32_t> sharedMemHolder[kSharedMemNames];
};

// Maps the shared file of the soak directory (made by the controller); null on failure.
SharedState* MapSharedState(const std::string& dir, bool create);

// The texts the soak uses.
std::string MutexName(int k);
std::string FileLockPath(const std::string& dir, int k);
std::string SharedMemName(int k);
std::string IniPath(const std::string& dir, int k);
std::string IniDir(const std::string& dir);
std::string IniSlotKey(int slot);
// A value a writer writes: "<sequence>-<pid>-<check>", whose check ties it to the other two,
// and padding letters 'x' to make it large.
std::string IniValue(std::uint64_t sequence, int pid, std::size_t padding = 0);
// The sequence of a value the soak wrote, or -1 for any other text.
long long IniValueSequence(const std::string& value);
// The object name of a key request: "pksupsmp" and the MD5 key string of "soak key <n>".
std::string KeyObjectName(int n);
inline constexpr char kSemaphoreName[] = "soak semaphore";
inline constexpr char kAutoEventName[] = "soak event auto";
inline constexpr char kManualEventName[] = "soak event manual";
inline constexpr char kLogSource[] = "Soak";
// The description of a log record the soak writes.
std::string LogDescription(std::uint64_t sequence, int pid);
bool IsSoakLogDescription(const std::string& text);

std::string JournalPath(const std::string& dir, int slot);
std::string FaultLogPath(const std::string& dir);
std::string RegistryPath(const std::string& dir);
std::string IpcDir(const std::string& dir);
std::string LogDir(const std::string& dir);

// Appends one line in one write (O_APPEND), so that lines of processes never mix.
void AppendLine(const std::string& path, const std::string& line);
// Notes a fault: the shared counter and a line in the fault log.
void ReportFault(SharedState* state, const std::string& dir, const std::string& what);

// Makes the library ready as a client process of the suite does, on the soak's private
// registry; false when an attach fails.
bool AttachLibrary(const std::string& dir);
void DetachLibrary();

// True while the process exists and has not ended (a zombie has ended).
bool ProcessLives(int pid);
// A holder slot names a process that still lives: asked twice, 50 ms apart, so that a holder
// that is being killed (its locks already released by the kernel) is not taken for a live one.
bool HolderStillLives(int pid);

// The worker's body: random operations until the shared stop flag is set. Returns the exit
// status.
int RunWorker(const std::string& dir, int slot, unsigned seed);

}  // namespace pyxcfl_soak

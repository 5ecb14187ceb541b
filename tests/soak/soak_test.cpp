// The soak under kills: worker processes use named mutexes, file locks, a counting semaphore,
// events, shared memory, key allocation, INI writes and log appends on one private IPC host
// while the controller kills random ones with SIGKILL and starts replacements. Afterwards
// every file is whole, every name has one key, no System V object lies beyond the soak's
// names and no lock is held.
//
//   pyxcfl_soak [--seconds N] [--workers N] [--seed N] [gtest options]
//
// It runs only inside tests/sandbox/run-in-sandbox.sh, and in an IPC namespace of its own
// there, so that its System V objects meet no one else's.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/event.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/sharedmem.h"
#include "pyxcfl/smlog.h"
#include "soak/soak_state.h"
#include "support/event_logs.h"
#include "support/sandbox.h"
#include "support/temp_dir.h"

namespace pyxcfl_soak {
namespace {

// main fills these in before the tests run. Besides the length of the first test, seconds sets how
// many kills the other two make: ten per second, so the default of 20 gives 200.
struct Options {
  int seconds = 20;
  int workers = 8;
  unsigned seed = 0;
};
Options gOptions;

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives no lines, so a worker slot without a journal, or a run
// without a fault log, reads as having nothing to report.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// lstat does not follow a symbolic link, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.push_back(entry->d_name);
      }
    }
    closedir(d);
  }
  return names;
}

// An INI file as the soak reads it raw: its sections with their key=value lines in order.
struct RawIni {
  bool whole = true;
  std::string fault;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
};

// Stops at the first fault and leaves the sections read so far in place. A missing or empty file
// comes back whole and without sections, so a caller to whom that matters has to ask Exists first.
RawIni ReadRawIni(const std::string& path) {
  RawIni ini;
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This must be tested on the raw bytes: getline returns a cut last line just as it returns a
  // whole one, so the loop below could not tell them apart.
  if (!content.empty() && content.back() != '\n') {
    ini.whole = false;
    ini.fault = "does not end with a whole line";
    return ini;
  }
  std::istringstream lines(content);
  std::string section;
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      inSection = true;
      // Indexing alone creates the section, so one without entries still appears. A heading that
      // occurs twice adds to the same vector, which lets a key repeated across both parts be
      // found.
      ini.sections[section];
      continue;
    }
    // Only the first '=' divides the line: "a=b=c" becomes key "a" with value "b=c".
    std::size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) {
      ini.whole = false;
      ini.fault = "line '" + line + "' is neither a section nor an entry";
      return ini;
    }
    ini.sections[section].emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return ini;
}

// One run in one directory. Prepare comes first because it maps state_, which the other public
// methods use; then either Run followed by Check, or one of the two Kill methods, which do their
// own checks; PrintFigures comes last, when the counts are complete.
class SoakRun {
 public:
  explicit SoakRun(const std::string& dir) : dir_(dir), random_(gOptions.seed) {}

  // Expects a fresh directory: mkdir also fails on a subdirectory that already exists, and the run
  // is then refused.
  bool Prepare() {
    // Parents stand before their children, "/var" before "/var/.ipc", since mkdir makes one level
    // at a time.
    for (const char* sub : {"/var", "/var/.ipc", "/logs", "/logs/log", "/data", "/ini"}) {
      if (mkdir((dir_ + sub).c_str(), 0755) != 0) return false;
    }
    std::ofstream registry(RegistryPath(dir_));
    registry << "basekit.vardatapath=" << dir_ << "/var\n"
             << "Probeworks.logpath=" << dir_ << "/logs\n";
    // Closed before good() is asked, so that a write failing only at the flush is seen too, and so
    // that the text is on file before a worker attaches.
    registry.close();
    state_ = MapSharedState(dir_, true);
    return registry.good() && state_ != nullptr;
  }

  void Run() {
    pids_.assign(gOptions.workers, -1);
    for (int slot = 0; slot < gOptions.workers; ++slot) Spawn(slot);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(gOptions.seconds);
    // The mean pause is 62.5 ms, so a run of 20 s makes at most some 320 kills, fewer as the waits
    // for killed workers add up.
    std::uniform_int_distribution<int> pause(5, 120);
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random_)));
      // Comes before the choice of a victim, so that a worker which crashed during the pause is
      // reported as such and not counted as killed.
      ReapUnexpected();
      int slot = static_cast<int>(random_() % static_cast<unsigned>(gOptions.workers));
      // A failed fork leaves -1 in the slot, and kill(-1, SIGKILL) would strike every process this
      // one may signal.
      if (pids_[slot] <= 0) continue;
      kill(pids_[slot], SIGKILL);
      int status = 0;
      // The old worker has to be gone before Spawn gives its slot to a new one, because the slot
      // number also selects the journal. The wait reaps it as well, so no zombie remains.
      if (!WaitBounded(pids_[slot], &status, 10000)) {
        Fault("worker " + std::to_string(pids_[slot]) + " did not end after SIGKILL");
      }
      ++killed_;
      Spawn(slot);
    }
    Stop();
  }

  // The checks after the run; the library attached as one more client.
  void Check() {
    // The assertion leaves only this method when it fails; the test goes on to PrintFigures. The
    // checks below call the library in this process and so need it attached.
    ASSERT_TRUE(AttachLibrary(dir_)) << "the controller could not attach the library";
    CheckWorkerFaults();
    CheckNoLockHeld();
    CheckIniFiles();
    CheckKeyRegistry();
    CheckSystemVObjects();
    AppendOnceMore();
    CheckLogs();
    // Stands last because its note prints the counts the other checks gathered, and because it
    // adds an entry to each INI file and asks for a key of its own.
    CheckStillUsable();
    DetachLibrary();
  }

  // Log writers killed again and again while they append large records, most of them inside
  // their writes: a cut write must not leave a log that later appends refuse or that its
  // readers cannot read.
  void KillLogWriters(int kills) {
    KillRepeatedly(kills, [this] {
      static u8 data[32768];
      for (u32 n = 0;; ++n) {
        // memset keeps only the low byte of n, so the fill pattern repeats after 256 records.
        std::memset(data, static_cast<int>(n), sizeof data);
        // Even records carry 32768 bytes of data and odd ones 16, so kills meet both long and
        // short writes, and the two flags send each record to the text log and the XML log.
        AppendToSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, SM_EVENT_TYPE_INFORMATION, 1, n, kLogSource,
                      LogDescription(n, getpid()).c_str(), data, n % 2 == 0 ? sizeof data : 16);
        // The counter lies in the shared file, so the controller still sees the count after the
        // child is killed.
        state_->operations[kLogOp].fetch_add(1);
      }
    });
    ASSERT_TRUE(AttachLibrary(dir_)) << "the controller could not attach the library";
    CheckNoLockHeld();
    AppendOnceMore();
    CheckLogs();
    CheckStillUsable();
    DetachLibrary();
  }

  // INI writers and new key registrations killed again and again inside their rewrites of
  // large files: the files are whole afterwards and hold only what some writer wrote, and
  // every name keeps the one key it was given.
  void KillIniWriters(int kills) {
    KillRepeatedly(kills, [this] {
      for (;;) {
        // fetch_add returns the value before the addition, so the first sequence is 1. Zero stays
        // free for the values and descriptions the controller itself writes after the run.
        const std::uint64_t sequence = state_->sequence.fetch_add(1) + 1;
        const std::string value = IniValue(sequence, getpid(), 6000);
        // Forty keys are rewritten in turn, sequence 85 going to "big5". With 6000 padding letters
        // each, the file grows to about 240 KB, which makes a rewrite long enough for kills to
        // fall inside it.
        const std::string key = "big" + std::to_string(sequence % 40);
        if (WriteINIFileValue_astring("big", key.c_str(), value.c_str(),
                                      static_cast<u32>(value.size() + 1),
                                      IniPath(dir_, 0).c_str(), TRUE) == SUPT_STATUS_SUCCESS) {
          state_->operations[kIniOp].fetch_add(1);
        }
        // Each number is handed out once, so every request is for a new name and makes the
        // registry grow. A name whose request is cut short by a kill is not asked for again here.
        const int name = state_->keyNamesAsked.fetch_add(1);
        const u32 given = GetUniqueKeyFromStr(KeyObjectName(name).c_str());
        if (given != 0) {
          // Written only once the library has returned the key. A kill in between leaves a
          // registered name without a journal line, which CheckKeyRegistry accepts; a journal line
          // without its registration is a fault. Slot 0 is among the journals read back, since
          // there is at least one worker slot.
          AppendLine(JournalPath(dir_, 0),
                     "K " + KeyObjectName(name) + " " + std::to_string(given));
          state_->operations[kKeyOp].fetch_add(1);
        }
      }
    });
    ASSERT_TRUE(AttachLibrary(dir_)) << "the controller could not attach the library";
    CheckNoLockHeld();
    CheckIniFiles();
    CheckKeyRegistry();
    CheckStillUsable();
    DetachLibrary();
  }

  // The fault figure adds the shared counter, raised by the workers, to faults_, raised by the
  // controller, so neither side may count a fault of the other.
  void PrintFigures() const {
    std::uint64_t total = 0;
    std::string kinds;
    for (int op = 0; op < kOperationKinds; ++op) {
      std::uint64_t n = state_->operations[op].load();
      total += n;
      kinds += std::string(kinds.empty() ? "" : ", ") + OperationName(op) + " " + std::to_string(n);
    }
    std::printf("soak: %llu operations (%s), %d processes killed, %llu faults\n",
                static_cast<unsigned long long>(total), kinds.c_str(), killed_,
                static_cast<unsigned long long>(state_->faults.load() + faults_));
    for (const std::string& note : notes_) std::printf("soak: note: %s\n", note.c_str());
    std::fflush(stdout);
  }

 private:
  // Records a failure that does not end the test, so the remaining checks still run and one run
  // can show several faults.
  void Fault(const std::string& what) {
    ++faults_;
    ADD_FAILURE() << what;
  }
  // For findings that are expected after kills, such as leftover temporary files: PrintFigures
  // shows them, but the test does not fail.
  void Note(const std::string& what) { notes_.push_back(what); }

  void Spawn(int slot) {
    // Drawn before the fork, so that the controller's generator moves on. Drawn in the child, it
    // would advance only the child's copy, and successive workers would start with the same seed.
    const unsigned seed = static_cast<unsigned>(random_());
    pid_t pid = fork();
    if (pid == 0) {
      // The worker starts this same executable afresh and inherits none of the controller's
      // memory. main recognises it by exactly five arguments: program name, "--worker", slot,
      // directory and seed, in that order.
      const std::string slotText = std::to_string(slot), seedText = std::to_string(seed);
      execl("/proc/self/exe", "pyxcfl_soak", "--worker", slotText.c_str(), dir_.c_str(),
            seedText.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit skips the exit handlers and the stdio buffers copied
      // from the controller, which would otherwise be run or printed twice. ReapUnexpected then
      // reports "exit 127".
      _exit(127);
    }
    pids_[slot] = pid;
  }

  // Polls every 5 ms, so a limit of 10000 means 2001 tries. True means that the process was reaped
  // and status is filled in; false covers both a timeout and a waitpid error, and status must then
  // not be relied on.
  static bool WaitBounded(pid_t pid, int* status, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
      pid_t got = waitpid(pid, status, WNOHANG);
      if (got == pid) return true;
      if (got < 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Runs body (which never returns) in a forked child of its own, again and again, each killed
  // after a random moment of up to 30 ms.
  void KillRepeatedly(int kills, const std::function<void()>& body) {
    std::uniform_int_distribution<int> delay(0, 30000);  // microseconds
    for (int i = 0; i < kills; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        // The child attaches for itself, as it runs on from the fork without a new executable. The
        // codes 3 and 4 tell a failed attach from a body that returned, and _exit keeps the child
        // from running on into the controller's test code.
        if (!AttachLibrary(dir_)) _exit(3);
        body();
        _exit(4);
      }
      // The delay counts from the fork, so the shortest ones strike while the child is still
      // attaching.
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random_)));
      // A signal to a child that has already ended changes nothing, as its status is fixed until
      // it is reaped. That is how the test below can tell a child that died by itself from one
      // killed here.
      kill(pid, SIGKILL);
      int status = 0;
      if (!WaitBounded(pid, &status, 10000)) {
        Fault("process " + std::to_string(pid) + " did not end after SIGKILL");
      } else if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        Fault("process " + std::to_string(pid) + " ended by itself: " + Describe(status));
      }
      ++killed_;
    }
  }

  // A worker that ended without being killed crashed or failed to start.
  void ReapUnexpected() {
    for (int slot = 0; slot < gOptions.workers; ++slot) {
      int status = 0;
      // The test for a positive id matters: waitpid(-1) would reap whichever child had ended and
      // so take the status that belongs to another slot.
      if (pids_[slot] > 0 && waitpid(pids_[slot], &status, WNOHANG) == pids_[slot]) {
        Fault("worker " + std::to_string(pids_[slot]) + " ended by itself: " + Describe(status));
        Spawn(slot);
      }
    }
  }

  // Gives for example "exit 3" or "signal Killed"; the raw number is left for a status that is
  // neither.
  static std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
  }

  void Stop() {
    // The flag is set once for all, so the workers wind down side by side while the loop waits for
    // them one after another.
    state_->stop.store(1);
    for (int slot = 0; slot < gOptions.workers; ++slot) {
      int status = 0;
      // A worker must end with status 0 by itself. One that does not is reported and then killed,
      // so that no process still holds a lock or writes a file when Check begins.
      if (!WaitBounded(pids_[slot], &status, 30000)) {
        Fault("worker " + std::to_string(pids_[slot]) + " did not stop within 30 s");
        kill(pids_[slot], SIGKILL);
        WaitBounded(pids_[slot], &status, 10000);
      } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fault("worker " + std::to_string(pids_[slot]) + " stopped with " + Describe(status));
      }
      pids_[slot] = -1;
    }
  }

  void CheckWorkerFaults() {
    // Uses ADD_FAILURE and not Fault, because ReportFault has already counted these lines in the
    // shared counter and PrintFigures would otherwise count them twice.
    for (const std::string& line : Lines(FaultLogPath(dir_))) ADD_FAILURE() << "worker: " << line;
  }

  // A final lock without waiting of every name succeeds at once.
  void CheckNoLockHeld() {
    for (int k = 0; k < kMutexNames; ++k) {
      void* mutex = OSMutexOpen(MutexName(k).c_str());
      if (mutex == nullptr) continue;  // never made
      if (OSMutexLock(mutex, 0) != SUPT_STATUS_SUCCESS) {
        Fault("mutex " + MutexName(k) + " is still held");
      } else {
        // Given back at once, so that the check itself does not leave the mutex taken.
        OSMutexUnLock(mutex);
      }
      OSMutexDestroy(mutex);
    }
    // The library's own files come first, then the soak's lock files and INI files.
    std::vector<std::string> guarded = {p_gIPCINISemLockName, p_gIPCINIPathFileName,
                                        LogDir(dir_) + "/pksys32.log",
                                        LogDir(dir_) + "/pksys32.xml"};
    for (int k = 0; k < kFileLocks; ++k) guarded.push_back(FileLockPath(dir_, k));
    for (int k = 0; k < kIniFiles; ++k) guarded.push_back(IniPath(dir_, k));
    for (const std::string& path : guarded) {
      void* lock = SUPTMiscFileLockCreate(path.c_str());
      if (lock == nullptr ||
          SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, FALSE) != SUPT_STATUS_SUCCESS) {
        Fault("the file lock of " + path + " is still held");
        continue;
      }
      // Released before the next path, since later checks go through the library to several of
      // these same files.
      SUPTMiscFileUnLock(lock);
    }
  }

  // The highest sequence each worker slot's journal notes as written, per INI file and key.
  std::map<std::pair<int, std::string>, long long> JournalledIniWrites() const {
    std::map<std::pair<int, std::string>, long long> last;
    for (int slot = 0; slot < gOptions.workers; ++slot) {
      for (const std::string& line : Lines(JournalPath(dir_, slot))) {
        int file = 0;
        char key[32] = "";
        long long sequence = 0;
        // The width 31 leaves room for the terminating null in key. Journal lines of another kind,
        // such as "K ...", fail to match and are skipped.
        if (std::sscanf(line.c_str(), "I %d %31s %lld", &file, key, &sequence) != 3) continue;
        // A new entry starts at 0 and only rises: if slot 0 notes 12 and slot 3 notes 40 for the
        // same file and key, 40 is kept.
        long long& known = last[{file, key}];
        if (sequence > known) known = sequence;
      }
    }
    return last;
  }

  void CheckIniFiles() {
    const auto journalled = JournalledIniWrites();
    for (int k = 0; k < kIniFiles; ++k) {
      const std::string path = IniPath(dir_, k);
      // A reader first, as the next client would: it puts back a backup a killed writer left.
      char value[64];
      u32 size = sizeof value;
      // The result is ignored, as the entry may well not exist; the call is made for what the
      // reader does to the files.
      ReadINIFileValue_astring("shared", "last", value, &size, nullptr, 0, path.c_str(), TRUE);
      std::unique_ptr<char, decltype(&std::free)> backup(GetBackupPathFileName(path.c_str()),
                                                         &std::free);
      if (backup && Exists(backup.get())) Fault(path + ": the backup stayed after a read");
      if (!Exists(path)) {
        bool written = false;
        // A missing file is a fault only if some journal notes a successful write to it; otherwise
        // no worker may have got that far.
        for (const auto& [where, sequence] : journalled) written |= where.first == k;
        if (written) Fault(path + ": lost although writes to it succeeded");
        continue;
      }
      RawIni ini = ReadRawIni(path);
      if (!ini.whole) {
        Fault(path + ": " + ini.fault);
        continue;
      }
      std::map<std::string, int> seen;
      for (const auto& [section, entries] : ini.sections) {
        for (const auto& [key, text] : entries) {
          // Counted under section and key together, so the same key in two sections is not taken
          // for a duplicate.
          if (++seen[section + "/" + key] > 1) Fault(path + ": " + key + " twice in " + section);
          long long sequence = IniValueSequence(text);
          if (sequence < 0) {
            Fault(path + ": " + section + "/" + key + " holds '" + text + "', which no one wrote");
            continue;
          }
          auto known = journalled.find({k, key});
          // The journal does not name the section, so the comparison is limited to "slots". With
          // 40 journalled, 39 in the file means a lost write, while 41 is fine: its writer may
          // have been killed between the write and the journal line.
          if (section == "slots" && known != journalled.end() && sequence < known->second) {
            Fault(path + ": " + key + " holds write " + std::to_string(sequence) +
                  " though write " + std::to_string(known->second) + " succeeded after it");
          }
        }
      }
      // The opposite direction: the loop above sees only the entries the file has, and this one
      // finds journalled keys that are gone from it.
      for (const auto& [where, sequence] : journalled) {
        if (where.first == k && seen.count("slots/" + where.second) == 0) {
          Fault(path + ": " + where.second + " is missing though it was written");
        }
      }
    }
    int strays = 0;
    // rfind with position 0 matches only at the start of the name, so this counts the names
    // beginning with "file".
    for (const std::string& name : FilesIn(IniDir(dir_))) strays += name.rfind("file", 0) == 0;
    if (strays != 0) {
      Note(std::to_string(strays) + " temporary files of killed INI writers left in " +
           IniDir(dir_));
    }
  }

  void CheckKeyRegistry() {
    // A request through the library first: it puts back a backup a killed writer left.
    GetUniqueKeyFromStr(KeyObjectName(0).c_str());
    const std::string path = p_gIPCINIPathFileName;
    RawIni ini = ReadRawIni(path);
    if (!ini.whole) return Fault("key registry: " + ini.fault);
    std::map<std::string, u32> keyOf;
    std::map<u32, std::string> nameOf;
    // Two maps are filled at once: keyOf shows a name entered twice, nameOf a key given to two
    // names. Both hold the first entry met, and the message names the later one.
    for (const auto& [name, text] : ini.sections[IPC_KEY_NAME_SECTION]) {
      u32 key = static_cast<u32>(std::strtoul(text.c_str(), nullptr, 10));
      if (!keyOf.emplace(name, key).second) Fault("key registry: " + name + " twice");
      auto [other, fresh] = nameOf.emplace(key, name);
      if (!fresh) {
        Fault("key registry: key " + std::to_string(key) + " for both " + other->second +
              " and " + name);
      }
    }
    std::map<u32, std::string> numbered;
    // This section runs the other way round, with the number before the '=' and the name after it.
    for (const auto& [text, name] : ini.sections[IPC_KEY_NUMBER_SECTION]) {
      u32 key = static_cast<u32>(std::strtoul(text.c_str(), nullptr, 10));
      if (!numbered.emplace(key, name).second) Fault("key registry: number " + text + " twice");
    }
    int orphans = 0;
    for (const auto& [key, name] : numbered) {
      auto named = keyOf.find(name);
      // A number counts as an orphan if its name is not registered or is registered with another
      // key. That is only noted, because it merely keeps a number from use; the loop below treats
      // a name without its number as a fault.
      orphans += named == keyOf.end() || named->second != key;
    }
    for (const auto& [name, key] : keyOf) {
      auto number = numbered.find(key);
      if (number == numbered.end() || number->second != name) {
        Fault("key registry: " + name + "'s key " + std::to_string(key) +
              " is not in the numeric section, so a new name could get it again");
      }
    }
    if (orphans != 0) {
      Note(std::to_string(orphans) + " numbers of registrations cut short by a kill stay unused");
    }
    for (int slot = 0; slot < gOptions.workers; ++slot) {
      for (const std::string& line : Lines(JournalPath(dir_, slot))) {
        char name[64] = "";
        unsigned long key = 0;
        // Each key a worker was told must still be the one registered, which catches a name that
        // was lost or given a second key later in the run.
        if (std::sscanf(line.c_str(), "K %63s %lu", name, &key) != 2) continue;
        auto registered = keyOf.find(name);
        if (registered == keyOf.end() || registered->second != key) {
          Fault(std::string("key registry: ") + name + " was given " + std::to_string(key) +
                " but holds " +
                (registered == keyOf.end() ? "none" : std::to_string(registered->second)));
        }
      }
    }
    keysChecked_ = keyOf.size();
  }

  // An MD5 key string has 32 hexadecimal digits, and the 33rd byte holds the terminating null.
  static std::string ObjectName(const char* prefix, const std::string& name) {
    char key[33] = "";
    u32 size = sizeof key;
    SUPTMiscGetUTF8MD5KeyFromStr(name.c_str(), key, &size);
    return std::string(prefix) + key;
  }

  // Every semaphore set and segment belongs to one of the soak's names, with the shape its
  // kind gives it; an owner semaphore of shared memory is free again (undo) now that all its
  // holders have ended.
  void CheckSystemVObjects() {
    struct Kind {
      std::string what;
      int setSize;  // 0: no set expected of this kind's key other than an owner semaphore
      bool sharedMem;
    };
    std::map<u32, Kind> kinds;
    auto add = [&](const char* prefix, const std::string& name, int setSize, bool sharedMem) {
      // A name the workers happened not to use is simply given a key here; no object then matches
      // it, which is no fault.
      u32 key = GetUniqueKeyFromStr(ObjectName(prefix, name).c_str());
      if (key == 0) return Fault("no key for " + name);
      kinds[key] = {name, setSize, sharedMem};
    };
    add("pksupsmp", kSemaphoreName, 1, false);
    add("pksupevt", kAutoEventName, 1, false);
    add("pksupevt", kManualEventName, 2, false);
    for (int k = 0; k < kSharedMemNames; ++k) add("pksupshm", SharedMemName(k), 1, true);

    std::set<u32> segmentKeys;
    for (const std::string& line : Lines("/proc/sysvipc/shm")) {
      long long key = 0;
      int id = 0;
      // The kernel prints keys as signed decimals, so the line is read into a wider signed type
      // and cast: -1 would become 4294967295, the form in which kinds holds its keys.
      if (std::sscanf(line.c_str(), "%lld %d", &key, &id) != 2) continue;  // the heading
      auto kind = kinds.find(static_cast<u32>(key));
      if (kind == kinds.end() || !kind->second.sharedMem) {
        Fault("a segment of key " + std::to_string(key) + " belongs to no shared-memory name");
      }
      segmentKeys.insert(static_cast<u32>(key));
      ++objects_;
    }
    for (const std::string& line : Lines("/proc/sysvipc/sem")) {
      long long key = 0;
      int id = 0, perms = 0, count = 0;
      if (std::sscanf(line.c_str(), "%lld %d %o %d", &key, &id, &perms, &count) != 4) continue;
      ++objects_;
      auto kind = kinds.find(static_cast<u32>(key));
      if (kind == kinds.end()) {
        Fault("a semaphore set of key " + std::to_string(key) + " belongs to no name");
        continue;
      }
      if (count != kind->second.setSize) {
        Fault(kind->second.what + ": a set of " + std::to_string(count) + " semaphores");
      }
      // The value 1 means free. The check works only after all workers have been reaped, since the
      // kernel applies a process's undo operations when it ends.
      if (kind->second.sharedMem && semctl(id, 0, GETVAL) != 1) {
        Fault(kind->second.what + ": its owner semaphore is still taken (" +
              std::to_string(semctl(id, 0, GETVAL)) + ") with no process left");
      }
    }
    // Each shared-memory name can be made again: no segment stands without its owner.
    for (int k = 0; k < kSharedMemNames; ++k) {
      void* shm = OSSharedMemCreate(SharedMemName(k).c_str(), kSharedMemBytes, kRights);
      if (shm == nullptr) {
        Fault(SharedMemName(k) + " cannot be created now that its holders have ended");
      } else {
        OSSharedMemFree(shm);
      }
    }
  }

  int CheckTextLog(const std::string& path) {
    if (!Exists(path)) return 0;
    auto decoded = pyxcfl_test::DecodeWithIconv(path);
    if (!decoded) {
      Fault(path + " does not decode as UTF-16");
      return 0;
    }
    // The parser may record test failures directly, without going through Fault. The rise in the
    // number of results, say from 2 to 5, is added to faults_, so that the printed figure includes
    // them.
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()
                           ->total_part_count();
    auto records = pyxcfl_test::ParseTextLog(*decoded);
    faults_ += ::testing::UnitTest::GetInstance()->current_test_info()->result()
                   ->total_part_count() - before;
    for (const auto& record : records) {
      if (record.source != kLogSource ||
          (!IsSoakLogDescription(record.description) &&
           record.description != utf8LogBackupCreated_en_US)) {
        Fault(path + ": a record no writer wrote: " + record.description);
        // One foreign record is enough: a damaged log could otherwise give a failure for each of
        // its records.
        break;
      }
    }
    return static_cast<int>(records.size());
  }

  int CheckXmlLog(const std::string& path) {
    if (!Exists(path)) return 0;
    if (!pyxcfl_test::PassesXmlLint(path)) {
      ++faults_;
      return 0;
    }
    auto entries = pyxcfl_test::EntriesByElementTree(path);
    if (!entries) {
      Fault(path + ": its entries do not read back");
      return 0;
    }
    return static_cast<int>(entries->size());
  }

  void CheckLogs() {
    const std::string text = LogDir(dir_) + "/pksys32.log";
    const std::string xml = LogDir(dir_) + "/pksys32.xml";
    // The second file of each pair has its last letter replaced by an underscore: "pksys32.log"
    // gives "pksys32.lo_" and "pksys32.xml" gives "pksys32.xm_". Either may be absent and then
    // adds 0.
    textRecords_ = CheckTextLog(text) + CheckTextLog(text.substr(0, text.size() - 1) + "_");
    xmlEntries_ = CheckXmlLog(xml) + CheckXmlLog(xml.substr(0, xml.size() - 1) + "_");
  }

  // The next client's append succeeds. It comes before the logs are read: the XML document
  // of a writer killed inside its write lacks its closing tag until the next append puts the
  // entry in place of the cut one.
  void AppendOnceMore() {
    s32 status = AppendToSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, SM_EVENT_TYPE_INFORMATION, 1, 1,
                               kLogSource, LogDescription(0, getpid()).c_str(), nullptr, 0);
    if (status != SUPT_STATUS_SUCCESS) {
      Fault("a log append after the run gave " + std::to_string(status));
    }
  }

  // The next client finds every other shared file usable.
  void CheckStillUsable() {
    s32 status = SUPT_STATUS_SUCCESS;
    for (int k = 0; k < kIniFiles; ++k) {
      const std::string value = IniValue(0, getpid());
      status = WriteINIFileValue_astring("shared", "after", value.c_str(),
                                         static_cast<u32>(value.size() + 1),
                                         IniPath(dir_, k).c_str(), FALSE);
      if (status != SUPT_STATUS_SUCCESS) {
        Fault(IniPath(dir_, k) + ": a write after the run gave " + std::to_string(status));
      }
    }
    // Number 3500 lies beyond the 2500 names the workers draw from, so after a run of workers this
    // has to be a new registration and not a lookup.
    if (GetUniqueKeyFromStr(KeyObjectName(kKeyNames + 1000).c_str()) == 0) {
      Fault("no key for a new name after the run");
    }
    // A count stays 0 where its check was not part of the test: after KillLogWriters, for
    // instance, no names and no System V objects are reported.
    Note(std::to_string(keysChecked_) + " registered names, " + std::to_string(objects_) +
         " System V objects, " + std::to_string(textRecords_) + " text records and " +
         std::to_string(xmlEntries_) + " XML entries checked");
  }

  const std::string dir_;
  // The one source of pauses, victims and worker seeds, so the same seed repeats the controller's
  // choices, though not the timing between processes.
  std::mt19937 random_;
  SharedState* state_ = nullptr;
  std::vector<pid_t> pids_;
  int killed_ = 0;
  // Only faults the controller found; those of the workers are in the shared state.
  std::uint64_t faults_ = 0;
  std::vector<std::string> notes_;
  std::size_t keysChecked_ = 0;
  int objects_ = 0;
  int textRecords_ = 0;
  int xmlEntries_ = 0;
};

// The new namespace is entered before any worker is forked, so the workers inherit it, and
// /proc/sysvipc, which CheckSystemVObjects reads, lists only what belongs to it.
TEST(Soak, ProcessesKilledAtRandomLeaveEverythingWhole) {
  PYXCFL_REQUIRE_SANDBOX();
  // System V objects of this run only: the other sandboxed tests use keys from 300001 too.
  ASSERT_EQ(unshare(CLONE_NEWIPC), 0) << "no IPC namespace of its own: " << std::strerror(errno);
  pyxcfl_test::TempDir dir;
  SoakRun run(dir.path());
  ASSERT_TRUE(run.Prepare()) << "cannot prepare " << dir.path();
  std::printf("soak: %d workers for %d s, seed %u\n", gOptions.workers, gOptions.seconds,
              gOptions.seed);
  run.Run();
  run.Check();
  run.PrintFigures();
}

TEST(Soak, LogWritersKilledInsideTheirAppendsLeaveUsableLogs) {
  PYXCFL_REQUIRE_SANDBOX();
  pyxcfl_test::TempDir dir;
  SoakRun run(dir.path());
  ASSERT_TRUE(run.Prepare()) << "cannot prepare " << dir.path();
  // With the default of 20 this makes 200 kills. At a mean delay of 15 ms, the delays add up to
  // about 3 s.
  run.KillLogWriters(10 * gOptions.seconds);
  run.PrintFigures();
}

TEST(Soak, IniAndKeyWritersKilledInsideTheirRewritesLoseNothing) {
  PYXCFL_REQUIRE_SANDBOX();
  pyxcfl_test::TempDir dir;
  SoakRun run(dir.path());
  ASSERT_TRUE(run.Prepare()) << "cannot prepare " << dir.path();
  run.KillIniWriters(10 * gOptions.seconds);
  run.PrintFigures();
}

}  // namespace
}  // namespace pyxcfl_soak

int main(int argc, char** argv) {
  using pyxcfl_soak::gOptions;
  // Decided before the test framework is initialised, so a worker runs no tests and its arguments
  // are not taken for test options.
  if (argc == 5 && std::strcmp(argv[1], "--worker") == 0) {
    return pyxcfl_soak::RunWorker(argv[3], std::atoi(argv[2]),
                                  static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  }
  // Set before the options are read, so that --seed can replace it. The first test prints the seed
  // in use, which allows its choices to be repeated.
  gOptions.seed = static_cast<unsigned>(std::time(nullptr));
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own options from argv, so what remains is read as pairs
  // of name and value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    // Zero, a negative number or text that is no number fails this test and ends in the usage
    // message. The same test on --workers keeps the count at 1 or more, which Run needs when it
    // divides by it to choose a slot.
    if (std::strcmp(argv[i], "--seconds") == 0 && value > 0) {
      gOptions.seconds = value;
    } else if (std::strcmp(argv[i], "--workers") == 0 && value > 0) {
      gOptions.workers = value;
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      // Read anew as unsigned, because a printed seed can exceed the range of int, as 4000000000
      // does. Zero is allowed here.
      gOptions.seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--workers N] [--seed N] [gtest options]\n",
                   argv[0]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}

// One worker of the soak: random operations of every kind on the soak's shared names until the
// controller asks it to stop, or kills it. Each operation checks what the library promises at
// once (a lock has one holder, a status is one the operation may give); what can only be
// checked at the end it writes into its journal.
#include <sys/sem.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "ipc/shared_mem_record.h"
#include "pyxcfl/event.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/semaphore.h"
#include "pyxcfl/sharedmem.h"
#include "pyxcfl/smlog.h"
#include "soak/soak_state.h"

namespace pyxcfl_soak {
namespace {

class Worker {
 public:
  Worker(const std::string& dir, int slot, unsigned seed, SharedState* state)
      : dir_(dir), slot_(slot), pid_(getpid()), random_(seed), state_(state) {}

  int Run() {
    while (state_->stop.load() == 0) {
      int op = Pick(100);
      // Logs and INI rewrites cost most; the locks, which a kill must never leave held, come
      // up most often.
      if (op < 22) {
        Mutex();
      } else if (op < 44) {
        FileLock();
      } else if (op < 54) {
        Semaphore();
      } else if (op < 64) {
        Event();
      } else if (op < 72) {
        SharedMem();
      } else if (op < 84) {
        Key();
      } else if (op < 93) {
        Ini();
      } else {
        Log();
      }
    }
    ReleaseAll();
    return 0;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  void Count(Operation op) { state_->operations[op].fetch_add(1); }
  void Fault(const std::string& what) { ReportFault(state_, dir_, what); }
  void HoldBriefly() { std::this_thread::sleep_for(std::chrono::microseconds(Pick(2000))); }

  // Enters the holder slot of a lock just taken: the slot must not name a live process.
  void EnterHolder(std::atomic<std::int32_t>* slot, const std::string& what) {
    std::int32_t previous = slot->exchange(pid_);
    if (previous != 0 && HolderStillLives(previous)) {
      Fault(what + ": taken while process " + std::to_string(previous) + " held it");
    }
  }
  void LeaveHolder(std::atomic<std::int32_t>* slot, const std::string& what) {
    std::int32_t expected = pid_;
    if (!slot->compare_exchange_strong(expected, 0)) {
      Fault(what + ": process " + std::to_string(expected) + " took it while this one held it");
      slot->store(0);
    }
  }

  void Mutex() {
    const int k = Pick(kMutexNames);
    const std::string name = MutexName(k);
    void* mutex = Pick(2) == 0 ? OSMutexCreate(name.c_str(), kRights) : OSMutexOpen(name.c_str());
    if (mutex == nullptr) mutex = OSMutexCreate(name.c_str(), kRights);
    if (mutex == nullptr) return Fault("mutex " + name + ": no handle");
    const u32 timeout = Pick(3) == 0 ? 100 : OS_WAIT_FOREVER;
    s32 status = OSMutexLock(mutex, timeout);
    if (status == SUPT_STATUS_SUCCESS) {
      EnterHolder(&state_->mutexHolder[k], name);
      HoldBriefly();
      LeaveHolder(&state_->mutexHolder[k], name);
      if (OSMutexUnLock(mutex) != SUPT_STATUS_SUCCESS) Fault(name + ": unlock failed");
    } else if (status != SUPT_STATUS_TIMEOUT || timeout == OS_WAIT_FOREVER) {
      Fault(name + ": lock gave " + std::to_string(status));
    }
    OSMutexDestroy(mutex);
    Count(kMutexOp);
  }

  void FileLock() {
    const int k = Pick(kFileLocks);
    const std::string path = FileLockPath(dir_, k);
    void* lock = SUPTMiscFileLockCreate(path.c_str());
    if (lock == nullptr) return Fault("file lock " + path + ": no record");
    const bool exclusive = Pick(3) != 0;
    const booln wait = Pick(4) == 0 ? FALSE : TRUE;
    s32 status = SUPTMiscFileLock(lock, exclusive ? OS_FILELOCK_EXCLUSIVE : OS_FILELOCK_SHARED,
                                  wait);
    if (status == SUPT_STATUS_SUCCESS) {
      if (exclusive) {
        EnterHolder(&state_->fileLockHolder[k], path);
        HoldBriefly();
        LeaveHolder(&state_->fileLockHolder[k], path);
      } else {
        std::int32_t writer = state_->fileLockHolder[k].load();
        if (writer != 0 && HolderStillLives(writer) &&
            state_->fileLockHolder[k].load() == writer) {
          Fault(path + ": shared lock beside the writer " + std::to_string(writer));
        }
        HoldBriefly();
      }
      SUPTMiscFileUnLock(lock);
    } else if (status != SUPT_STATUS_TIMEOUT || wait == TRUE) {
      Fault(path + ": lock gave " + std::to_string(status));
    }
    SUPTMiscFileLockDestroy(lock);
    Count(kFileLockOp);
  }

  // A counting semaphore has no undo: a worker killed while it holds a unit takes the unit with
  // it, which the library cannot know. Its count is therefore not checked, only the statuses.
  void Semaphore() {
    if (semaphore_ == nullptr) semaphore_ = OSSemaphoreOpen(kSemaphoreName);
    if (semaphore_ == nullptr) {
      semaphore_ = OSSemaphoreCreate(kSemaphoreName, static_cast<s32>(kSemaphoreCount), kRights);
    }
    if (semaphore_ == nullptr) return Fault("semaphore: no handle");
    s32 status = OSSemaphoreAcquireWait(semaphore_, static_cast<u32>(Pick(50)));
    if (status == SUPT_STATUS_SUCCESS) {
      HoldBriefly();
      if (OSSemaphoreRelease(semaphore_, 1, nullptr) != SUPT_STATUS_SUCCESS) {
        Fault("semaphore: release failed");
      }
    } else if (status != SUPT_STATUS_TIMEOUT) {
      Fault("semaphore: wait gave " + std::to_string(status));
    }
    Count(kSemaphoreOp);
  }

  void* EventHandle(bool manual) {
    void*& handle = manual ? manualEvent_ : autoEvent_;
    const char* name = manual ? kManualEventName : kAutoEventName;
    if (handle == nullptr) handle = OSEventOpen(name);
    if (handle == nullptr) handle = OSEventCreate(name, manual ? TRUE : FALSE, FALSE, kRights);
    return handle;
  }

  void Event() {
    const bool manual = Pick(2) == 0;
    void* event = EventHandle(manual);
    if (event == nullptr) return Fault(std::string("event ") + (manual ? "manual" : "auto") +
                                       ": no handle");
    s32 status = SUPT_STATUS_SUCCESS;
    switch (Pick(4)) {
      case 0:
        status = OSEventSet(event);
        break;
      case 1:
        status = OSEventPulse(event);
        break;
      case 2:
        status = OSEventReset(event);
        break;
      default:
        status = OSEventWait(event, static_cast<u32>(Pick(20)));
        if (status == SUPT_STATUS_TIMEOUT) status = SUPT_STATUS_SUCCESS;
        break;
    }
    if (status != SUPT_STATUS_SUCCESS) Fault("event: operation gave " + std::to_string(status));
    Count(kEventOp);
  }

  // A holder (a creator, or a taker-over of an ended creator's segment) holds its object's
  // owner semaphore with undo from create to free, so that no second create succeeds while
  // it lives; an opener only attaches.
  void SharedMem() {
    const int k = Pick(kSharedMemNames);
    void*& held = sharedMem_[k];
    const std::string name = SharedMemName(k);
    if (held != nullptr) {
      if (Pick(3) == 0) {
        LeaveHolder(&state_->sharedMemHolder[k], name);
        OSSharedMemFree(held);
        held = nullptr;
      }
      return Count(kSharedMemOp);
    }
    void* created = OSSharedMemCreate(name.c_str(), kSharedMemBytes, kRights);
    if (created != nullptr) {
      EnterHolder(&state_->sharedMemHolder[k], name);
      auto* record = pyxcfl::AsSharedMem(created);
      if (semctl(record->semID, 0, GETVAL) != 0) Fault(name + ": created but not held");
      std::memcpy(OSSharedMemGetAddressPtr(created), &pid_, sizeof pid_);
      held = created;
    } else {
      // Refused: a live process holds it, and an opener attaches to it.
      void* opened = OSSharedMemOpen(name.c_str());
      if (opened != nullptr) OSSharedMemFree(opened);
    }
    Count(kSharedMemOp);
  }

  // New names keep coming so that kills land inside registrations too, not only in lookups.
  void Key() {
    int n = state_->keyNamesAsked.load();
    if (Pick(2) == 0 && n < kKeyNames) {
      n = state_->keyNamesAsked.fetch_add(1);
    } else {
      n = n > 0 ? Pick(n) : 0;
    }
    const std::string name = KeyObjectName(n);
    u32 key = GetUniqueKeyFromStr(name.c_str());
    if (key == 0) return Fault("key of " + name + ": none");
    AppendLine(JournalPath(dir_, slot_), "K " + name + " " + std::to_string(key));
    Count(kKeyOp);
  }

  void Ini() {
    const int k = Pick(kIniFiles);
    const std::string path = IniPath(dir_, k);
    const std::uint64_t sequence = state_->sequence.fetch_add(1) + 1;
    const std::string value = IniValue(sequence, pid_);
    const bool own = Pick(3) != 0;
    const std::string section = own ? "slots" : "shared";
    const std::string key = own ? IniSlotKey(slot_) : "last";
    s32 status = WriteINIFileValue_astring(section.c_str(), key.c_str(), value.c_str(),
                                           static_cast<u32>(value.size() + 1), path.c_str(), TRUE);
    if (status != SUPT_STATUS_SUCCESS) {
      return Fault(path + ": write gave " + std::to_string(status));
    }
    if (own) {
      AppendLine(JournalPath(dir_, slot_), "I " + std::to_string(k) + " " + key + " " +
                                               std::to_string(sequence));
      // No one else writes this key while this worker lives: it reads back what it wrote.
      char back[64] = "";
      u32 size = sizeof back;
      status = ReadINIFileValue_astring(section.c_str(), key.c_str(), back, &size, nullptr, 0,
                                        path.c_str(), TRUE);
      if (status != SUPT_STATUS_SUCCESS || value != back) {
        Fault(path + ": " + key + " read back '" + back + "', status " + std::to_string(status) +
              ", after writing '" + value + "'");
      }
    }
    Count(kIniOp);
  }

  void Log() {
    const std::uint64_t sequence = state_->sequence.fetch_add(1) + 1;
    const std::string description = LogDescription(sequence, pid_);
    // Some records are large, so that kills land inside their writes too.
    static u8 data[kLargeLogData];
    const u32 dataSize = static_cast<u32>(Pick(8) == 0 ? Pick(kLargeLogData) : Pick(48));
    for (u32 i = 0; i < dataSize; ++i) data[i] = static_cast<u8>(sequence + i);
    s32 status = AppendToSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, SM_EVENT_TYPE_INFORMATION,
                               static_cast<u16>(1 + Pick(6)), static_cast<u32>(sequence),
                               kLogSource, description.c_str(), data, dataSize);
    if (status != SUPT_STATUS_SUCCESS) Fault("log append gave " + std::to_string(status));
    Count(kLogOp);
  }

  // On a stop: everything held is given back as a client that ends cleanly does.
  void ReleaseAll() {
    for (int k = 0; k < kSharedMemNames; ++k) {
      if (sharedMem_[k] == nullptr) continue;
      LeaveHolder(&state_->sharedMemHolder[k], SharedMemName(k));
      OSSharedMemFree(sharedMem_[k]);
    }
    // The semaphore and the events stay: destroying a creator's handle would remove the set
    // under the other workers' feet. Their records only are freed.
    std::free(semaphore_);
    std::free(autoEvent_);
    std::free(manualEvent_);
  }

  const std::string dir_;
  const int slot_;
  const int pid_;
  std::mt19937 random_;
  SharedState* state_;
  void* semaphore_ = nullptr;
  void* autoEvent_ = nullptr;
  void* manualEvent_ = nullptr;
  void* sharedMem_[kSharedMemNames] = {};
};

}  // namespace

int RunWorker(const std::string& dir, int slot, unsigned seed) {
  SharedState* state = MapSharedState(dir, false);
  if (state == nullptr) return 2;
  if (!AttachLibrary(dir)) {
    ReportFault(state, dir, "worker could not attach the library");
    return 3;
  }
  int status = Worker(dir, slot, seed, state).Run();
  DetachLibrary();
  return status;
}

}  // namespace pyxcfl_soak

// System V semaphore sets, of which only semaphore 0 is ever operated on.
#include "ipc/semaphore_set.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>
#include <cstddef>
#include <ctime>

#include "pyxcfl/mutex.h"
#include "pyxcfl/osservices.h"

namespace pyxcfl {
namespace {

// semctl's fourth argument, which the caller must define.
union SemaphoreArg {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

constexpr const astring* kSysLogIdent = "Quillmark (Shared Library)";
constexpr const astring* kNoMemoryMessage =
    "A semaphore set could not be created because the system has not enough memory for the new "
    "data structure\n";
constexpr const astring* kSetLimitMessage =
    "A semaphore set has to be created but the system limit for the maximum number of semaphore "
    "sets has been exceeded\n";
constexpr u16 kInformationEvent = 4;
constexpr u16 kCategoryDataBroker = 1;

// Identifier 0 can come back only once per namespace; a few tries are more than enough.
constexpr int kMaxPlaceholders = 4;

void ReportCreateFailure(int error) {
  const astring* message = error == ENOMEM   ? kNoMemoryMessage
                           : error == ENOSPC ? kSetLimitMessage
                                             : nullptr;
  if (message != nullptr) {
    OSAppendToSysLog(kInformationEvent, kCategoryDataBroker, 0, kSysLogIdent, message, 0, 0);
  }
}

bool SetValue(s32 semID, int value) {
  SemaphoreArg arg;
  arg.val = value;
  return ::semctl(semID, 0, SETVAL, arg) == 0;
}

// Identifier 0 means "no set" everywhere, so a set the kernel numbered 0 is given up; a
// placeholder set holds the slot while the real one is made, so that 0 does not come back.
s32 CreateSet(u32 key, s32 setSize, s32 initialValue, int mode, int placeholders) {
  s32 semID = ::semget(static_cast<key_t>(key), setSize, mode | IPC_CREAT | IPC_EXCL);
  if (semID < 0) {
    if (errno == EEXIST) return OpenSemaphore(key);
    ReportCreateFailure(errno);
    return 0;
  }
  if (semID == 0) {
    ::semctl(0, 0, IPC_RMID);
    if (placeholders == 0) return 0;
    s32 placeholder = ::semget(IPC_PRIVATE, 1, 0600);
    s32 result = CreateSet(key, setSize, initialValue, mode, placeholders - 1);
    // DestroySemaphore ignores 0, and a placeholder may be numbered 0 itself.
    if (placeholder >= 0) ::semctl(placeholder, 0, IPC_RMID);
    return result;
  }
  // A set whose count could not be set would start at a value nobody asked for.
  if (!SetValue(semID, initialValue)) {
    DestroySemaphore(semID);
    return 0;
  }
  return semID;
}

s32 OperateOn0(s32 semID, short delta, short flags, const struct timespec* timeout) {
  struct sembuf op = {0, delta, flags};
  return timeout == nullptr ? ::semop(semID, &op, 1) : ::semtimedop(semID, &op, 1, timeout);
}

// The operations of one call take effect together or not at all.
s32 Operate(s32 semID, struct sembuf* ops, std::size_t count, const struct timespec* timeout) {
  return timeout == nullptr ? ::semop(semID, ops, count) : ::semtimedop(semID, ops, count, timeout);
}

u64 MonotonicUs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<u64>(now.tv_sec) * 1000000 + static_cast<u64>(now.tv_nsec) / 1000;
}

s32 WaitForever(s32 semID, struct sembuf* ops, std::size_t count) {
  while (Operate(semID, ops, count, nullptr) != 0) {
    if (errno != EINTR) return SUPT_STATUS_FAILURE;
  }
  return SUPT_STATUS_SUCCESS;
}

// After a signal the wait goes on for the time left, measured on a clock that no change of the
// system time moves.
s32 WaitTimed(s32 semID, u32 timeout, struct sembuf* ops, std::size_t count) {
  if (timeout == 0) {
    for (std::size_t i = 0; i < count; ++i) ops[i].sem_flg |= IPC_NOWAIT;
  }
  const u64 start = MonotonicUs();
  u64 left = timeout;
  for (;;) {
    struct timespec span = {static_cast<time_t>(left / 1000),
                            static_cast<long>(left % 1000) * 1000000L};
    if (Operate(semID, ops, count, &span) == 0) return SUPT_STATUS_SUCCESS;
    if (errno == EAGAIN) return SUPT_STATUS_TIMEOUT;
    if (errno != EINTR) return SUPT_STATUS_FAILURE;
    // Truncated after the difference, never before: whole milliseconds of each reading could
    // count almost one more than has passed and end the wait early.
    const u64 elapsed = (MonotonicUs() - start) / 1000;
    if (timeout <= elapsed) return SUPT_STATUS_TIMEOUT;
    left = timeout - elapsed;
  }
}

s32 Wait(s32 semID, u32 timeout, struct sembuf* ops, std::size_t count) {
  if (semID == 0) return SUPT_STATUS_FAILURE;
  if (timeout == OS_WAIT_FOREVER) return WaitForever(semID, ops, count);
  return WaitTimed(semID, timeout, ops, count);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 CreateSemaphore(u32 key, s32 setSize, s32 initialValue, u32 rights) {
  const int mode = static_cast<int>(OSAccessRightsToFileMode(rights));
  return pyxcfl::CreateSet(key, setSize, initialValue, mode, pyxcfl::kMaxPlaceholders);
}

s32 OpenSemaphore(u32 key) {
  if (key == kPrivateSemaphoreKey) return 0;
  s32 semID = ::semget(static_cast<key_t>(key), 0, 0600);
  return semID > 0 ? semID : 0;
}

s32 WaitForSemaphore(s32 semID, u32 timeout, booln undo) {
  struct sembuf take = {0, -1, static_cast<short>(undo == TRUE ? SEM_UNDO : 0)};
  return pyxcfl::Wait(semID, timeout, &take, 1);
}

s32 AwaitSemaphoreSignal(s32 semID, u32 timeout) {
  // Taking a unit and giving it back in the same call waits for one without ever taking it.
  struct sembuf look[2] = {{0, -1, 0}, {0, 1, 0}};
  return pyxcfl::Wait(semID, timeout, look, 2);
}

s32 ReleaseSemaphore(s32 semID) {
  if (semID == 0) return SUPT_STATUS_FAILURE;
  while (pyxcfl::OperateOn0(semID, 1, IPC_NOWAIT, nullptr) != 0) {
    if (errno != EINTR) return SUPT_STATUS_FAILURE;
  }
  return SUPT_STATUS_SUCCESS;
}

s32 ResetSemaphore(s32 semID) {
  if (semID == 0) return SUPT_STATUS_FAILURE;
  return pyxcfl::SetValue(semID, 0) ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
}

u32 GetSemaphoreSetSize(s32 semID) {
  if (semID == 0) return 0;
  struct semid_ds status;
  pyxcfl::SemaphoreArg arg;
  arg.buf = &status;
  if (::semctl(semID, 0, IPC_STAT, arg) != 0) return 0;
  return static_cast<u32>(status.sem_nsems);
}

void DestroySemaphore(s32 semID) {
  if (semID != 0) ::semctl(semID, 0, IPC_RMID);
}

}  // extern "C"

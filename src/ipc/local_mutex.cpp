// Process-local mutexes and critical sections: heap-allocated thread mutexes.
#include <pthread.h>

#include <cstdlib>

#include "ipc/polling_wait.h"
#include "pyxcfl/mutex.h"

namespace pyxcfl {
namespace {

// Default attributes: not recursive, no error checking, like every lock of the library.
pthread_mutex_t* NewThreadMutex() {
  auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  if (mutex == nullptr) return nullptr;
  // Both failures give null, and the block is freed here because no caller ever sees it.
  if (::pthread_mutex_init(mutex, nullptr) != 0) {
    std::free(mutex);
    return nullptr;
  }
  return mutex;
}

// Requires a non-null mutex that no thread holds or waits for; the exported callers check for null
// first.
void DeleteThreadMutex(pthread_mutex_t* mutex) {
  ::pthread_mutex_destroy(mutex);
  std::free(mutex);
}

// An endless wait blocks in pthread; any other timeout polls. With timeout 10 the count goes 0, 4,
// 8, 12, so a mutex that stays busy is tried four times before the wait times out.
s32 LockWithTimeout(pthread_mutex_t* mutex, u32 timeout) {
  if (timeout == OS_WAIT_FOREVER) {
    return ::pthread_mutex_lock(mutex) == 0 ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
  }
  return PollUntilTimeout(timeout, [mutex] {
    // Any nonzero result counts as busy, so a timed wait ends in success or timeout, never in
    // failure.
    return ::pthread_mutex_trylock(mutex) == 0 ? TryResult::kAcquired : TryResult::kBusy;
  });
}

}  // namespace
}  // namespace pyxcfl

extern "C" void* CreateLocalMutex(void) { return pyxcfl::NewThreadMutex(); }

extern "C" s32 WaitForLocalMutex(void* pLocalMutex, u32 timeout) {
  if (pLocalMutex == nullptr) return SUPT_STATUS_FAILURE;
  return pyxcfl::LockWithTimeout(static_cast<pthread_mutex_t*>(pLocalMutex), timeout);
}

// The thread that locked the mutex must be the one that releases it.
extern "C" s32 ReleaseLocalMutex(void* pLocalMutex) {
  if (pLocalMutex == nullptr) return SUPT_STATUS_FAILURE;
  return ::pthread_mutex_unlock(static_cast<pthread_mutex_t*>(pLocalMutex)) == 0
             ? SUPT_STATUS_SUCCESS
             : SUPT_STATUS_FAILURE;
}

extern "C" void DestroyLocalMutex(void* pLocalMutex) {
  // Null is accepted, so MakeNamed can clean up the same way when the mutex was never made.
  if (pLocalMutex != nullptr) pyxcfl::DeleteThreadMutex(static_cast<pthread_mutex_t*>(pLocalMutex));
}

extern "C" void* OSInitCriticalSection(void) { return pyxcfl::NewThreadMutex(); }

// Waits without limit and reports nothing. A thread must not enter again before it has exited.
extern "C" void OSEnterCriticalSection(void* pCriticalSection) {
  if (pCriticalSection != nullptr) ::pthread_mutex_lock(static_cast<pthread_mutex_t*>(pCriticalSection));
}

extern "C" void OSExitCriticalSection(void* pCriticalSection) {
  if (pCriticalSection != nullptr) {
    ::pthread_mutex_unlock(static_cast<pthread_mutex_t*>(pCriticalSection));
  }
}

extern "C" void OSDeleteCriticalSection(void* pCriticalSection) {
  if (pCriticalSection != nullptr) {
    pyxcfl::DeleteThreadMutex(static_cast<pthread_mutex_t*>(pCriticalSection));
  }
}

// Threads with a fixed stack size: joinable ones behind a handle, which run under their creator's
// export context, and detached ones without a handle.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "common/heap.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"

// Clients may hold the record, so its layout is part of the interface.
#if defined(__i386__)
static_assert(std::is_same_v<OSThreadArg, u32>);
static_assert(sizeof(OSThreadHandle) == 16);
static_assert(offsetof(OSThreadHandle, pfnStart) == 0);
static_assert(offsetof(OSThreadHandle, pArg) == 4);
static_assert(offsetof(OSThreadHandle, threadID) == 8);
static_assert(offsetof(OSThreadHandle, pExportContext) == 12);
#endif
static_assert(sizeof(OSThreadArg) >= sizeof(void*));

namespace pyxcfl {
namespace {

constexpr std::size_t kThreadStackSize = 0x20000;

// Room for whatever OSSetExportContext keeps to undo a context switch.
struct ExportContextSave {
  unsigned char bytes[64];
};

// Thread attributes with the suite's stack size; a thread made without them gets the defaults.
class ThreadAttributes {
 public:
  explicit ThreadAttributes(int detachState) {
    ready_ = pthread_attr_init(&attr_) == 0;
    if (!ready_) return;
    pthread_attr_setstacksize(&attr_, kThreadStackSize);
    pthread_attr_setdetachstate(&attr_, detachState);
  }
  ~ThreadAttributes() {
    if (ready_) pthread_attr_destroy(&attr_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  const pthread_attr_t* get() const { return ready_ ? &attr_ : nullptr; }

 private:
  pthread_attr_t attr_;
  bool ready_ = false;
};

// Runs the start function under the captured context. Everything is read from the handle first,
// so the handle is not touched while the start function runs.
void RunUnderContext(OSThreadStartFN start, OSThreadArg arg, OSExportContext context) {
  ExportContextSave save;
  OSSetExportContext(&save, &context);
  start(arg);
  OSResetExportContext(&save);
}

void* OSThreadStub(void* pHandle) {
  const auto* thread = static_cast<const OSThreadHandle*>(pHandle);
  if (thread == nullptr) return nullptr;
  RunUnderContext(thread->pfnStart, thread->pArg, *thread->pExportContext);
  return nullptr;
}

// A detached thread owns its start record and frees it before it runs the start function.
struct DetachedStart {
  OSThreadStartFN start;
  OSThreadArg arg;
};

void* DetachedThreadStub(void* pStart) {
  DetachedStart start = *static_cast<const DetachedStart*>(pStart);
  std::free(pStart);
  start.start(start.arg);
  return nullptr;
}

void FreeThreadHandle(OSThreadHandle* thread) {
  std::free(thread->pExportContext);
  std::free(thread);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

OSThreadHandle* OSThreadStart(OSThreadStartFN pfnStart, OSThreadArg arg) {
  using pyxcfl::MallocPtr;
  if (pfnStart == nullptr) return nullptr;
  MallocPtr<OSThreadHandle> thread(
      static_cast<OSThreadHandle*>(std::malloc(sizeof(OSThreadHandle))));
  MallocPtr<OSExportContext> context(
      static_cast<OSExportContext*>(std::malloc(sizeof(OSExportContext))));
  if (thread == nullptr || context == nullptr) return nullptr;
  OSGetExportContext(context.get());
  thread->pfnStart = pfnStart;
  thread->pArg = arg;
  thread->pExportContext = context.get();
  pyxcfl::ThreadAttributes attributes(PTHREAD_CREATE_JOINABLE);
  int failed =
      pthread_create(&thread->threadID, attributes.get(), pyxcfl::OSThreadStub, thread.get());
  if (failed != 0) return nullptr;
  context.release();
  return thread.release();
}

s32 OSThreadStartAndRelease(OSThreadStartFN pfnStart, OSThreadArg arg) {
  using pyxcfl::DetachedStart;
  if (pfnStart == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  // The start function runs through a stub rather than as the thread routine itself: its type
  // is not a thread routine's, and calling it through one would be undefined.
  pyxcfl::MallocPtr<DetachedStart> start(
      static_cast<DetachedStart*>(std::malloc(sizeof(DetachedStart))));
  if (start == nullptr) return SUPT_STATUS_FAILURE;
  *start = {pfnStart, arg};
  pyxcfl::ThreadAttributes attributes(PTHREAD_CREATE_DETACHED);
  pthread_t id;
  int failed = pthread_create(&id, attributes.get(), pyxcfl::DetachedThreadStub, start.get());
  if (failed != 0) return SUPT_STATUS_FAILURE;
  // Without the attributes the thread was made joinable; nobody will join it.
  if (attributes.get() == nullptr) pthread_detach(id);
  start.release();
  return SUPT_STATUS_SUCCESS;
}

s32 OSThreadStop(OSThreadHandle* pThread) {
  if (pThread == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  // A thread cannot wait for itself; its handle must stay for the thread that can.
  if (pthread_join(pThread->threadID, nullptr) != 0) return SUPT_STATUS_FAILURE;
  pyxcfl::FreeThreadHandle(pThread);
  return SUPT_STATUS_SUCCESS;
}

s32 OSThreadKill(OSThreadHandle* pThread) {
  if (pThread == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  pthread_kill(pThread->threadID, SIGKILL);
  pyxcfl::FreeThreadHandle(pThread);
  return SUPT_STATUS_SUCCESS;
}

u32 OSThreadGetID(void) { return static_cast<u32>(pthread_self()); }

s32 OSThreadYield(void) { return sched_yield(); }

}  // extern "C"

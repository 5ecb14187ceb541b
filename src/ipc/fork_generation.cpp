// The fork counter behind ForkGeneration: an atfork handler in every child.
#include "ipc/fork_generation.h"

#include <pthread.h>

#include <atomic>

namespace pyxcfl {
namespace {

// Counting the forks spares asking the kernel for the process id on every lock.
std::atomic<u32> gForkGeneration{1};
pthread_once_t gForkCounting = PTHREAD_ONCE_INIT;

void CountFork() { gForkGeneration.fetch_add(1, std::memory_order_relaxed); }
void StartCountingForks() { ::pthread_atfork(nullptr, nullptr, CountFork); }

}  // namespace

u32 NoteForkGeneration() {
  ::pthread_once(&gForkCounting, StartCountingForks);
  return ForkGeneration();
}

u32 ForkGeneration() { return gForkGeneration.load(std::memory_order_relaxed); }

}  // namespace pyxcfl

/*
 * Looks at System V semaphores and shared memory straight through the kernel's calls and /proc
 * tables, so tests can check the library's effects without using it. The tables list the objects
 * of the reader's own IPC namespace.
 */
#include "sysv_probe.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/process.h"

namespace pyxcfl_test {
namespace {

// On Linux the program must define the argument union of semctl itself.
union SemaphoreArg {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

// The lines of a /proc/sysvipc table after its heading.
int CountRows(const char* table) {
  std::ifstream in(table);
  std::string line;
  // Starting at -1 discounts the heading: an empty table gives 0, while one that can't be opened
  // gives -1.
  int rows = -1;
  while (std::getline(in, line)) ++rows;
  return rows;
}

}  // namespace

int SemaphoreValue(int semID) { return semctl(semID, 0, GETVAL); }

bool AwaitWaiters(int semID, int count) {
  for (int waited = 0; waited < kBoundMs; ++waited) {
    // GETNCNT counts the waiters blocked until the value rises.
    if (semctl(semID, 0, GETNCNT) == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

int SetMode(int semID) {
  struct semid_ds status;
  SemaphoreArg arg;
  arg.buf = &status;
  return semctl(semID, 0, IPC_STAT, arg) == 0 ? status.sem_perm.mode & 0777 : -1;
}

int SegmentMode(int shmID) {
  struct shmid_ds status;
  return shmctl(shmID, IPC_STAT, &status) == 0 ? status.shm_perm.mode & 0777 : -1;
}

int CountSets() { return CountRows("/proc/sysvipc/sem"); }
int CountSegments() { return CountRows("/proc/sysvipc/shm"); }

bool Ipcrm(const std::string& kind, int id) {
  const std::string command = "ipcrm " + kind + " " + std::to_string(id) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace pyxcfl_test

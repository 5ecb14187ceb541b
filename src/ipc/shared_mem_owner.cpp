// The owner semaphore of shared-memory objects.
#include "ipc/shared_mem_owner.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include "ipc/semaphore_set.h"

namespace pyxcfl {
namespace {

constexpr s32 kOwnerSetSize = 1;
constexpr s32 kNoHolder = 1;
constexpr u32 kOwnerRights = 0;  // mode 0600

}  // namespace

OwnerClaim::OwnerClaim(u32 key) {
  semID_ = OpenSemaphore(key);
  if (semID_ == 0) {
    semID_ = CreateSemaphore(key, kOwnerSetSize, kNoHolder, kOwnerRights);
    made_ = semID_ != 0;
  }
  // Taken at once and kept: between a look and a later take another process could claim the
  // object too.
  claimed_ = semID_ != 0 && WaitForSemaphore(semID_, 0, TRUE) == SUPT_STATUS_SUCCESS;
}

OwnerClaim::~OwnerClaim() {
  if (!claimed_) return;
  if (made_) {
    RemoveOwner(semID_);
  } else {
    GiveBackOwner(semID_);
  }
}

s32 OwnerClaim::Keep() {
  claimed_ = false;
  return semID_;
}

void GiveBackOwner(s32 semID) {
  // With the undo flag too: it cancels the kernel's record of the unit taken, which would
  // otherwise give it back a second time when the process ends.
  struct sembuf giveBack = {0, 1, SEM_UNDO | IPC_NOWAIT};
  ::semop(semID, &giveBack, 1);
}

void RemoveOwner(s32 semID) {
  if (::semctl(semID, 0, IPC_RMID) != 0) GiveBackOwner(semID);
}

bool OwnerHeld(s32 semID) { return ::semctl(semID, 0, GETVAL) == 0; }

}  // namespace pyxcfl

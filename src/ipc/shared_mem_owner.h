// The owner semaphore of a shared-memory object: a set of one semaphore under the segment's
// key whose unit the holding handle has taken (0: a live holder; 1: none). The unit is taken
// with the undo flag, so the kernel gives it back when the holding process ends.
#pragma once

#include "pyxcfl/types.h"

namespace pyxcfl {

// A claim on the owner semaphore of a key for a scope: made (mode 0600) when the key has none,
// and its unit taken without waiting. Unless the claim is kept, the scope's end gives the unit
// back, or removes the semaphore when this claim made it.
class OwnerClaim {
 public:
  explicit OwnerClaim(u32 key);
  ~OwnerClaim();
  OwnerClaim(const OwnerClaim&) = delete;
  OwnerClaim& operator=(const OwnerClaim&) = delete;

  // False when a live holder has the unit, or no semaphore could be found or made.
  bool claimed() const { return claimed_; }
  // True when the semaphore did not exist before this claim.
  bool made() const { return made_; }
  // Hands the claim to a handle, which ends it with GiveBackOwner or RemoveOwner.
  s32 Keep();

 private:
  s32 semID_ = 0;
  bool made_ = false;
  bool claimed_ = false;
};

// Gives a kept claim's unit back: the object has no live holder any more.
void GiveBackOwner(s32 semID);

// Removes the owner semaphore of a kept claim; gives the unit back when the set may not be
// removed.
void RemoveOwner(s32 semID);

// True while a live handle holds the owner semaphore.
bool OwnerHeld(s32 semID);

}  // namespace pyxcfl

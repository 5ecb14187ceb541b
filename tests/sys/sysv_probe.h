// Looks at System V objects from the outside, as an administrator would: values and waiters of
// semaphore sets, the objects of the caller's IPC namespace, removal with ipcrm.
#pragma once

#include <string>

namespace pyxcfl_test {

// The value of semaphore 0 of a set, or -1.
int SemaphoreValue(int semID);

// Waits (bounded) until count processes wait for semaphore 0 of a set to rise; false when they
// never do.
bool AwaitWaiters(int semID, int count);

// The mode bits (0777) of a set or a segment, or -1.
int SetMode(int semID);
int SegmentMode(int shmID);

// The number of semaphore sets and of segments in the caller's IPC namespace.
int CountSets();
int CountSegments();

// Removes a set ("-s") or a segment ("-m") by identifier with util-linux's ipcrm; true when it
// succeeded.
bool Ipcrm(const std::string& kind, int id);

}  // namespace pyxcfl_test

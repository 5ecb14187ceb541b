// Holds a process-local mutex handle for one scope: taken without limit when the scope opens,
// released when it closes, whichever way that is. A null handle (a family not attached) holds
// nothing.
#pragma once

#include "pyxcfl/mutex.h"

namespace pyxcfl {

class MutexHold {
 public:
  explicit MutexHold(void* mutex)
      : mutex_(mutex),
        locked_(mutex != nullptr && OSMutexLock(mutex, OS_WAIT_FOREVER) == SUPT_STATUS_SUCCESS) {}
  ~MutexHold() {
    if (locked_) OSMutexUnLock(mutex_);
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

  bool locked() const { return locked_; }

 private:
  void* mutex_;
  bool locked_;
};

}  // namespace pyxcfl

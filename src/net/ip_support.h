// The prologue the checked network functions share.
#pragma once

#include "pyxcfl/ipaddr.h"

namespace pyxcfl {

// Brackets the work of a checked function with the system layer's API hooks.
class IPApiScope {
 public:
  IPApiScope() : status_(OSIPSuptAPIAttach()) {}
  ~IPApiScope() {
    if (status_ == 0) OSIPSuptAPIDetach();
  }
  IPApiScope(const IPApiScope&) = delete;
  IPApiScope& operator=(const IPApiScope&) = delete;

  s32 status() const { return status_; }

 private:
  s32 status_;
};

// SUPT_STATUS_SUCCESS when the pointers are given and the family is attached.
inline s32 CheckIPCall(bool pointersGiven) {
  if (!pointersGiven) return SUPT_STATUS_BAD_PARAMETER;
  if (bGIPSuptInit == FALSE) return SUPT_STATUS_NOT_INITIALIZED;
  return SUPT_STATUS_SUCCESS;
}

}  // namespace pyxcfl

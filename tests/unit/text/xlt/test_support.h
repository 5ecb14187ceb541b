// Helpers shared by the typed value tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pyxcfl/ipaddr.h"
#include "pyxcfl/types.h"
#include "pyxcfl/xlt.h"

namespace xlt_test {

// Short names for the statuses the tables spell out case after case.
constexpr s32 kOk = SUPT_STATUS_SUCCESS;
constexpr s32 kTooSmall = SUPT_STATUS_BUFFER_TOO_SMALL;
constexpr s32 kBadParameter = SUPT_STATUS_BAD_PARAMETER;
constexpr s32 kFailure = SUPT_STATUS_FAILURE;

using Bytes = std::vector<u8>;

template <typename T>
Bytes BytesOf(T value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Ucs2BytesOf(const std::vector<u16>& units) {
  Bytes bytes(units.size() * 2);
  std::memcpy(bytes.data(), units.data(), bytes.size());
  return bytes;
}

inline u32 Word(u32 code, u32 flag = XLT_FORMAT_DEFAULT) { return code | flag; }

// Puts the network family in the wanted state for a scope and restores the one found, since
// every test of the binary shares the attach flag.
class IPAttachState {
 public:
  explicit IPAttachState(bool attached) : wasAttached_(bGIPSuptInit == TRUE) { Set(attached); }
  ~IPAttachState() { Set(wasAttached_); }
  IPAttachState(const IPAttachState&) = delete;
  IPAttachState& operator=(const IPAttachState&) = delete;

 private:
  static void Set(bool attached) {
    if (attached) {
      IPSuptAttach();
    } else {
      IPSuptDetach();
    }
  }
  bool wasAttached_;
};

}  // namespace xlt_test

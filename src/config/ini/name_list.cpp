// Key and section lists: names with their terminators, ended by one more zero byte.
#include <cstdint>
#include <cstring>

#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {

NameList::NameList(char* list, u32 capacity)
    : list_(capacity >= 2 ? list : nullptr), capacity_(capacity) {
  if (list_ != nullptr) list_[0] = list_[1] = '\0';
}

void NameList::Add(const char* name, std::size_t length) {
  unsigned long long needed = size_ + length + 1;
  // Once one name has not fit, the running size stays above the capacity, so the list that
  // was copied is always a whole prefix.
  if (list_ != nullptr && needed <= capacity_) {
    char* at = list_ + (size_ - 1);
    std::memcpy(at, name, length);
    at[length] = '\0';
    at[length + 1] = '\0';
  } else {
    complete_ = false;
  }
  size_ = needed;
  ++count_;
}

u32 NameList::size() const { return size_ > UINT32_MAX ? UINT32_MAX : static_cast<u32>(size_); }

}  // namespace pyxcfl::ini

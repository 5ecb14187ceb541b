// The host's name and its DNS suffix.
#include <unistd.h>

#include <cstring>

#include "common/heap.h"
#include "net/address_lists.h"
#include "net/ip_support.h"
#include "net/resolver.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

// The whole host name into a buffer of kHostNameBufferSize bytes; false when the system has
// none to give.
bool ReadHostName(char* name) {
  if (::gethostname(name, kHostNameBufferSize) != 0) return false;
  name[kHostNameBufferSize - 1] = '\0';
  return true;
}

// The suffix of an official host name: what follows its first dot, or the empty text.
const char* SuffixOf(const char* officialName) {
  const char* dot = std::strchr(officialName, '.');
  return dot != nullptr ? dot + 1 : "";
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 GetIPHostName(astring* pName, u32* pSize) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pSize != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  IPApiScope api;
  if (api.status() != 0) return api.status();
  if (pName != nullptr && *pSize > 0) pName[0] = '\0';
  char name[kHostNameBufferSize];
  if (!ReadHostName(name)) return SUPT_STATUS_FAILURE;
  u32 size = static_cast<u32>(std::strlen(name)) + 1;
  if (pName == nullptr) {
    *pSize = size;
    return SUPT_STATUS_SUCCESS;
  }
  // The terminator goes to the last byte of the capacity, so there must be one.
  if (*pSize == 0) {
    *pSize = size;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  // A longer name is cut to the capacity: the event logs keep a computer name of at most
  // their buffer's size.
  if (size > *pSize) size = *pSize;
  std::memcpy(pName, name, size - 1);
  pName[size - 1] = '\0';
  *pSize = size;
  return SUPT_STATUS_SUCCESS;
}

s32 UCS2GetIPHostName(ustring* pName, u32* pSize) {
  using namespace pyxcfl;
  if (s32 status = CheckIPCall(pSize != nullptr); status != SUPT_STATUS_SUCCESS) return status;
  char name[kHostNameBufferSize];
  u32 nameSize = sizeof name;
  if (s32 status = GetIPHostName(name, &nameSize); status != SUPT_STATUS_SUCCESS) return status;
  return UTF8StrToUCS2Str(pName, pSize, name);
}

s32 GetDNSSuffixName(astring* pSuffix, u32* pSize) {
  using namespace pyxcfl;
  if (pSize == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  MallocPtr<char> name(static_cast<char*>(std::malloc(kHostNameBufferSize)));
  if (!name) return SUPT_STATUS_NO_MEMORY;
  u32 nameSize = kHostNameBufferSize;
  if (s32 status = GetIPHostName(name.get(), &nameSize); status != SUPT_STATUS_SUCCESS) {
    return status;
  }
  HostLookup lookup;
  if (!lookup.Resolve(name.get()) || lookup.host().h_name == nullptr) return SUPT_STATUS_FAILURE;
  const char* suffix = SuffixOf(lookup.host().h_name);
  u32 size = static_cast<u32>(std::strlen(suffix)) + 1;
  u32 capacity = *pSize;
  *pSize = size;
  if (pSuffix == nullptr) return SUPT_STATUS_SUCCESS;
  if (size > capacity) return SUPT_STATUS_BUFFER_TOO_SMALL;
  std::memcpy(pSuffix, suffix, size);
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"

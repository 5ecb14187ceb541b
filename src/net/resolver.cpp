// Host look-ups by name, with the reentrant form of gethostbyname.
#include "net/resolver.h"

#include <cerrno>
#include <cstdlib>

namespace pyxcfl {

namespace {

constexpr std::size_t kFirstBufferBytes = 1024;
// An answer that needs more than this is not one a host name can have.
constexpr std::size_t kMaxBufferBytes = 1024 * 1024;

}  // namespace

bool HostLookup::Resolve(const char* name) {
  for (std::size_t bytes = kFirstBufferBytes; bytes <= kMaxBufferBytes; bytes *= 2) {
    void* grown = std::realloc(buffer_.get(), bytes);
    if (grown == nullptr) return false;
    buffer_.release();
    buffer_.reset(static_cast<char*>(grown));
    struct hostent* result = nullptr;
    int lookupError = 0;
    int status = ::gethostbyname_r(name, &host_, buffer_.get(), bytes, &result, &lookupError);
    if (status == ERANGE) continue;
    return status == 0 && result != nullptr;
  }
  return false;
}

}  // namespace pyxcfl

// Host look-ups by name through the system's resolver.
#pragma once

#include <netdb.h>

#include "common/heap.h"

namespace pyxcfl {

// The resolver's IPv4 answer for one name, in a buffer of its own so that look-ups from
// several threads never share the C runtime's static result.
class HostLookup {
 public:
  // False when the name does not resolve or memory runs out.
  bool Resolve(const char* name);

  // Valid after a successful Resolve, for the lifetime of this object.
  const struct hostent& host() const { return host_; }

 private:
  struct hostent host_ = {};
  MallocPtr<char> buffer_;
};

}  // namespace pyxcfl

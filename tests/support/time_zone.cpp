/*
 * Changes TZ for the whole process and calls tzset each time so that the C library's local-time
 * functions follow.
 */
#include "support/time_zone.h"

#include <cstdlib>
#include <ctime>

namespace pyxcfl_test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  const char* current = std::getenv("TZ");
  hadZone_ = current != nullptr;
  // Copied because setenv may invalidate getenv's pointer.
  if (hadZone_) saved_ = current;
  Use(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadZone_) {
    setenv("TZ", saved_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

void ScopedTimeZone::Use(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

}  // namespace pyxcfl_test

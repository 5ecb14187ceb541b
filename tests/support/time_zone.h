// Sets the process's time zone for a scope and gives the process back the zone it had.
#pragma once

#include <string>

namespace pyxcfl_test {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Switches to another zone within the same scope.
  void Use(const char* zone);

 private:
  std::string saved_;
  bool hadZone_;
};

}  // namespace pyxcfl_test

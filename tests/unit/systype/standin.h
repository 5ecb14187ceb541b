// The stand-in hardware-access library as the system-type tests drive it: the answers it gives,
// the log of its loads, unloads and calls, and whether it is mapped.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace pyxcfl_test {

// The directory of a build of the stand-in: "full", "no-hostinfo" or "no-command".
std::string StandInDir(const std::string& variant);

// True when the dynamic loader of this process finds the full stand-in first.
bool StandInOnLibraryPath();

// True while libpyxbas.so.7 is mapped into this process.
bool HardwareAccessLibraryMapped();

using Answers = std::vector<std::pair<std::string, std::string>>;

// Points the stand-in at an answers file and a log of this object's own for its lifetime.
class StandIn {
 public:
  StandIn();
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Replaces the answers; keys not given take the stand-in's defaults.
  void Answer(const Answers& answers) const;
  // The log's lines so far; the log starts afresh.
  std::vector<std::string> TakeLog() const;
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

}  // namespace pyxcfl_test

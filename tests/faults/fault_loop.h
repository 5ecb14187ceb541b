// The loop of the fault tests, in the manner of SQLite's malloc tests: a scenario runs once to
// count the library's calls of one kind, then once for each N failing the Nth, each time with its
// own set-up and tear-down. Around every run the loop checks what must hold whatever failed: no
// block the library allocated is left (LeakSanitizer checks as well where it runs), no
// descriptor is left open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "faults/interposer.h"
#include "pyxcfl/types.h"

namespace pyxcfl_faults {

// One run of a scenario: the call under test goes through Armed, everything else (set-up,
// checks, tear-down) runs disarmed.
class FaultRun {
 public:
  FaultRun(Kind kind, unsigned failAt, Mode mode) : kind_(kind), failAt_(failAt), mode_(mode) {}

  // Runs call with the fault armed and returns its result. Counting goes on across the calls
  // of one run.
  template <typename Call>
  auto Armed(Call&& call) {
    if (started_) {
      Resume();
    } else {
      Arm(kind_, failAt_, mode_);
      started_ = true;
    }
    auto result = call();
    count_ = Disarm();
    failed_ = Fired();
    return result;
  }

  // The fault reached the library during this run.
  bool failed() const { return failed_; }
  unsigned failAt() const { return failAt_; }
  unsigned count() const { return count_; }

 private:
  Kind kind_;
  unsigned failAt_;
  Mode mode_;
  bool started_ = false;
  unsigned count_ = 0;
  bool failed_ = false;
};

using Scenario = std::function<void(FaultRun&)>;

// Runs scenario once counting, then failing each call of the kind in turn; returns the number
// of failing runs. Checks after each run that the library's blocks and the open descriptors are
// as before it.
unsigned RunLoop(const std::string& name, Kind kind, const Scenario& scenario,
                 Mode mode = Mode::kOnce);

// Totals over a test binary's run, printed at its end.
void CountCases(const std::string& group, unsigned cases);

// --- Checks shared by the scenarios.

// The lock of this path is free: another process takes it exclusively at once, and so does this
// one.
void ExpectLockFree(const std::string& path);

// The names in a directory, "." and ".." left out.
std::set<std::string> Listing(const std::string& dir);

std::string Content(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

// After an append to an event log that may have failed: the old records (kept, the log's old
// content up to its closing tag for the XML log) survive at the start of the log or in its
// backup; a write cut off may leave part of the new record, which the next append writes over
// (XML) or follows (text); that next append succeeds, and the XML log ends with its closing tag.
void ExpectLogGoesOn(const std::string& path, const std::string& kept, s32 status, bool xml,
                     const std::function<s32()>& append);

// Whether status is one of these; for EXPECT_TRUE with a readable message.
::testing::AssertionResult StatusIn(s32 status, std::initializer_list<s32> allowed);

}  // namespace pyxcfl_faults

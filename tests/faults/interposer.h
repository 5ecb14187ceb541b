// Fault injection under the library: this test binary defines the allocation, stdio and file
// system calls the library makes, passes them on to the C runtime, and fails the Nth call of
// one kind while armed. Only calls made from the library's own code are counted or failed, so
// GoogleTest, the C runtime and the test's own set-up work undisturbed even while armed.
#pragma once

#include <cstddef>

namespace pyxcfl_faults {

enum class Kind {
  kAlloc,   // malloc, calloc, realloc, strdup: ENOMEM and a null result
  kWrite,   // write, pwrite, writev, pwritev, fwrite, fputs, fflush, fclose of a writer
  kSync,    // fsync, fdatasync: EIO
  kRename,  // rename: EIO
  kOpen,    // open, openat, fopen, fdopen, mkostemp: EMFILE
  kFcntl,   // fcntl: ENOLCK for record locks, EINVAL for anything else
  kRead,    // read, pread, fgets, fread, getdelim and stdio's buffer refill: EIO
};

enum class Mode {
  kOnce,        // the Nth call fails, later ones go through
  kFromThenOn,  // the Nth call fails and so does every later one (memory stays short, a full
                // disk stays full: from then on it refuses the writes that need new blocks)
  kShortWrite,  // the Nth write hands over half its bytes, then as kFromThenOn
};

// Starts counting the library's calls of one kind from 1; failAt 0 only counts, N fails the
// Nth (and later ones as mode says).
void Arm(Kind kind, unsigned failAt, Mode mode = Mode::kOnce);
// Stops counting and failing; returns the number of calls of the armed kind seen.
unsigned Disarm();
// Counts and fails again where Disarm stopped.
void Resume();
// True when the armed failure has been delivered.
bool Fired();

// Blocks the library allocated that nobody has freed yet (tracked always, armed or not).
std::size_t LiveLibraryBlocks();

// The library's code lies in this address range (found once, when first needed); false when
// the library is not loaded.
bool LibraryRangeKnown();

// Disarms for a scope and arms again as it was when the scope ends, so that a check run in
// the middle of a call (a callback, a forked child) is never failed.
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  bool wasArmed_;
};

const char* KindName(Kind kind);

}  // namespace pyxcfl_faults

// Tells a descriptor a process opened itself from one it inherited across fork.
//
// A child of fork shares its parent's open file descriptions, and with them the parent's
// open-file-description locks: locking or unlocking through an inherited descriptor would act on
// the parent's lock. Lock holders note the generation in which they opened a descriptor and
// compare it with the current one before they lock or unlock through it.
#pragma once

#include "pyxcfl/types.h"

namespace pyxcfl {

// The generation to note for a descriptor just opened. Starts the fork counting on first use, so
// that every fork after a noted generation is counted.
u32 NoteForkGeneration();

// The number of forks this process descends from, plus one; cheap enough for every lock.
u32 ForkGeneration();

// True when a descriptor noted in generation noted was opened before a fork of this process.
inline bool OpenedBeforeFork(u32 noted) { return noted != ForkGeneration(); }

}  // namespace pyxcfl

// The heap of the exported interface: the C heap, so that callers free results with free().
#include <cstdlib>

#include "pyxcfl/frame.h"

extern "C" {

void* SMAllocMem(u32 size) { return std::malloc(size); }

void* SMReAllocMem(void* pMem, u32 size) { return std::realloc(pMem, size); }

void SMFreeMem(void* pMem) {
  if (pMem != nullptr) std::free(pMem);
}

}  // extern "C"

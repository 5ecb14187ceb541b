// Shared libraries loaded by path, with every symbol bound at load time, and looked up by name.
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pyxcfl/osservices.h"

// Clients may hold the record, so its layout is part of the interface.
#if defined(__i386__)
static_assert(sizeof(OSLibHandle) == 12);
static_assert(offsetof(OSLibHandle, objType) == 0);
static_assert(offsetof(OSLibHandle, pPath) == 4);
static_assert(offsetof(OSLibHandle, dlHandle) == 8);
#endif

namespace pyxcfl {
namespace {

// SUPT_STATUS_SUCCESS for a loaded library's handle, else why not.
s32 CheckLibrary(const OSLibHandle* lib) {
  if (lib == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (lib->objType != OS_OBJ_LIBRARY || lib->dlHandle == nullptr) return SUPT_STATUS_INVALID_DATA;
  return SUPT_STATUS_SUCCESS;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

void* OSLibLoad(const astring* pPath) {
  if (pPath == nullptr) return nullptr;
  const std::size_t pathSize = std::strlen(pPath) + 1;
  auto* lib = static_cast<OSLibHandle*>(std::malloc(sizeof(OSLibHandle) + pathSize));
  if (lib == nullptr) return nullptr;
  lib->objType = OS_OBJ_LIBRARY;
  lib->pPath = reinterpret_cast<astring*>(lib + 1);
  std::memcpy(lib->pPath, pPath, pathSize);
  lib->dlHandle = ::dlopen(pPath, RTLD_NOW);
  if (lib->dlHandle == nullptr) {
    std::free(lib);
    return nullptr;
  }
  return lib;
}

void* OSLibLinkToExportFN(void* pLib, const astring* pName) {
  auto* lib = static_cast<OSLibHandle*>(pLib);
  if (pName == nullptr || pyxcfl::CheckLibrary(lib) != SUPT_STATUS_SUCCESS) return nullptr;
  // A symbol's address may itself be null: only the loader's error state tells a miss.
  ::dlerror();
  void* address = ::dlsym(lib->dlHandle, pName);
  return ::dlerror() != nullptr ? nullptr : address;
}

s32 OSLibUnLinkFromExportFN(void* pLib, const astring* pName) {
  if (pLib == nullptr || pName == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return pyxcfl::CheckLibrary(static_cast<OSLibHandle*>(pLib));
}

s32 OSLibUnLoad(void* pLib) {
  auto* lib = static_cast<OSLibHandle*>(pLib);
  s32 status = pyxcfl::CheckLibrary(lib);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (::dlclose(lib->dlHandle) != 0) return SUPT_STATUS_FAILURE;
  std::free(lib);
  return SUPT_STATUS_SUCCESS;
}

void* SMLibLoad(const astring* pPath) { return OSLibLoad(pPath); }

void* SMLibLinkToExportFN(void* pLib, const astring* pName) {
  return OSLibLinkToExportFN(pLib, pName);
}

s32 SMLibUnLinkFromExportFN(void* pLib, const astring* pName) {
  return OSLibUnLinkFromExportFN(pLib, pName);
}

s32 SMLibUnLoad(void* pLib) { return OSLibUnLoad(pLib); }

}  // extern "C"

// The handle record of a mutex (kind OS_OBJ_MUTEX): the OSSyncInfo head and the mutex's fields.
#pragma once

#include <cstddef>

#include "pyxcfl/ipc.h"

namespace pyxcfl {

// lockType values: the record lock a named mutex takes on its lock file.
constexpr u16 kMutexReadLock = 0;   // the lock file could only be opened for reading
constexpr u16 kMutexWriteLock = 1;  // the lock file is open for writing

struct MutexRecord {
  u32 objType;
  astring* pName;  // named: the lock-file path, inside this block; unnamed: null
  union {
    s32 fd;                     // named: the lock file's descriptor, -1 while closed
    void* pUnnamedLocalMutex;   // unnamed: the process-local mutex
  };
  void* pLocalMutex;  // named: the process-local mutex; unnamed: null
  u16 lockType;
  // The process generation (ForkGeneration) in which fd was opened. A child of fork shares the
  // parent's open file description and so its record lock; it must open a description of its
  // own before it locks.
  u32 fdForkGeneration;
};

static_assert(offsetof(MutexRecord, objType) == offsetof(OSSyncInfo, objType));
static_assert(offsetof(MutexRecord, pName) == offsetof(OSSyncInfo, pName));
#if defined(__i386__)
static_assert(offsetof(MutexRecord, fd) == 8);
static_assert(offsetof(MutexRecord, pUnnamedLocalMutex) == 8);
static_assert(offsetof(MutexRecord, pLocalMutex) == 12);
static_assert(offsetof(MutexRecord, lockType) == 16);
static_assert(offsetof(MutexRecord, fdForkGeneration) == 20);
static_assert(sizeof(MutexRecord) == 24);
#endif

// The record behind a handle when it is a mutex handle, else null.
inline MutexRecord* AsMutex(void* handle) {
  auto* record = static_cast<MutexRecord*>(handle);
  return record != nullptr && record->objType == OS_OBJ_MUTEX ? record : nullptr;
}

// The record behind a handle when it is a named mutex, else null.
inline MutexRecord* AsNamedMutex(void* handle) {
  MutexRecord* record = AsMutex(handle);
  return record != nullptr && record->pName != nullptr ? record : nullptr;
}

}  // namespace pyxcfl

// The lock record of a file lock (kind OS_OBJ_FILELOCK): the OSSyncInfo head and its fields.
#pragma once

#include <cstddef>

#include "pyxcfl/ipc.h"

namespace pyxcfl {

struct FileLockRecord {
  u32 objType;
  astring* pName;      // the lock file's path, inside this block
  astring* pOrigPath;  // a heap copy of the guarded file's path: the registry key
  void* pLocalMutex;   // unnamed mutex handle ordering the threads of this process
  u32 lockMode;        // 0 while free, else OS_FILELOCK_SHARED or OS_FILELOCK_EXCLUSIVE
  s32 fd;              // the lock file while held, -1 otherwise
  // The process generation (NoteForkGeneration) in which fd was opened: a child of fork that
  // inherits a held record shares the parent's record lock through fd and must not unlock it.
  u32 fdForkGeneration;
};

static_assert(offsetof(FileLockRecord, objType) == offsetof(OSSyncInfo, objType));
static_assert(offsetof(FileLockRecord, pName) == offsetof(OSSyncInfo, pName));
#if defined(__i386__)
static_assert(offsetof(FileLockRecord, pOrigPath) == 8);
static_assert(offsetof(FileLockRecord, pLocalMutex) == 12);
static_assert(offsetof(FileLockRecord, lockMode) == 16);
static_assert(offsetof(FileLockRecord, fd) == 20);
static_assert(offsetof(FileLockRecord, fdForkGeneration) == 24);
static_assert(sizeof(FileLockRecord) == 28);
#endif

// The record behind a handle when it is a file lock, else null.
inline FileLockRecord* AsFileLock(void* handle) {
  auto* record = static_cast<FileLockRecord*>(handle);
  return record != nullptr && record->objType == OS_OBJ_FILELOCK ? record : nullptr;
}

// Lock files are made owner-only and then given the guarded file's bits.
constexpr unsigned kLockFileCreateMode = 0600;

}  // namespace pyxcfl

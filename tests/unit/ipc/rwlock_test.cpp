/*
 * Creates reader/writer lock records through OSRWLCreate and reads their memory directly: kind,
 * name pointer and caller fields. KeyOf supplies the hashed part of the expected name, and each
 * record that is made is destroyed in the same test.
 */
#include "pyxcfl/rwlock.h"

#include <gtest/gtest.h>

#include <string>

#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"

namespace {

std::string KeyOf(const char* name) {
  // An MD5 in hex is 32 digits, and the 33rd byte holds the terminator that the conversion to
  // std::string needs.
  char key[33];
  u32 size = sizeof key;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(name, key, &size), SUPT_STATUS_SUCCESS);
  return key;
}

// Records need no IPC directory: a reader/writer lock is named like a semaphore.
TEST(RWLockRecords, NamedAndUnnamedRecordsOfTheCallersSize) {
  ASSERT_EQ(p_gIPCPathName, nullptr) << "an IPC directory is attached";
  struct CallerRecord {
    OSSyncInfo head;
    u32 fields[6];
  };
  OSSyncInfo* named = OSRWLCreate("A", sizeof(CallerRecord));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->objType, static_cast<u32>(OS_OBJ_RWLOCK));
  EXPECT_EQ(std::string(named->pName), "pksuprwl" + KeyOf("A"));
  // The name starts right behind the caller's whole record, not behind the head, so the fields and
  // the name never overlap.
  EXPECT_EQ(named->pName, reinterpret_cast<char*>(named) + sizeof(CallerRecord));
  for (u32 field : reinterpret_cast<CallerRecord*>(named)->fields) EXPECT_EQ(field, 0u);
  OSRWLDestroy(named);

  OSSyncInfo* unnamed = OSRWLCreate(nullptr, sizeof(OSSyncInfo));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->objType, static_cast<u32>(OS_OBJ_RWLOCK));
  EXPECT_EQ(unnamed->pName, nullptr);
  OSRWLDestroy(unnamed);
}

TEST(RWLockRecords, RecordsThatCannotHoldTheHeadOrAnEmptyNameAreRefused) {
  EXPECT_EQ(OSRWLCreate("A", sizeof(OSSyncInfo) - 1), nullptr);
  EXPECT_EQ(OSRWLCreate(nullptr, 0), nullptr);
  EXPECT_EQ(OSRWLCreate("", sizeof(OSSyncInfo)), nullptr);
}

TEST(RWLockRecords, DestroyIgnoresNullAndOtherKinds) {
  void* mutex = OSMutexCreate(nullptr, 0);
  ASSERT_NE(mutex, nullptr);
  OSRWLDestroy(nullptr);
  OSRWLDestroy(mutex);
  // A mutex that still locks and unlocks shows that OSRWLDestroy left it whole.
  EXPECT_EQ(OSMutexLock(mutex, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSMutexUnLock(mutex), SUPT_STATUS_SUCCESS);
  OSMutexDestroy(mutex);
}

}  // namespace

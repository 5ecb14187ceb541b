/*
 * Checks a record that remembers a file's path and modification time. SetModificationTime gives
 * the file a chosen time, and the tests then ask FilePropIsModified whether it differs from the
 * stored one. A reported change also updates the stored time, so asking again without a new change
 * gives 0.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "pyxcfl/services.h"
#include "support/temp_dir.h"

namespace {

void SetModificationTime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileProp, NoticesEachNewModificationTimeOnce) {
  pyxcfl_test::TempDir dir;
  std::string path = dir.Write("watched", "1");
  SetModificationTime(path, 1000000000);
  FileProp* prop = FilePropAlloc(path.c_str());
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(std::string(prop->pPath), path);
  // The record must not borrow the caller's pointer.
  EXPECT_NE(prop->pPath, path.c_str());
  EXPECT_EQ(prop->mtime, 1000000000);
  EXPECT_EQ(FilePropIsModified(prop), 0u);

  SetModificationTime(path, 1000000100);
  EXPECT_EQ(FilePropIsModified(prop), 1u);
  EXPECT_EQ(prop->mtime, 1000000100);
  EXPECT_EQ(FilePropIsModified(prop), 0u);

  SetModificationTime(path, 999999000);  // an older time is a change too
  EXPECT_EQ(FilePropIsModified(prop), 1u);

  // A removed file does not count as modified, and the stored time stays at the last one seen.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(FilePropIsModified(prop), 0u);
  EXPECT_EQ(prop->mtime, 999999000);
  FilePropFree(prop);
}

TEST(FileProp, NullAndMissing) {
  pyxcfl_test::TempDir dir;
  EXPECT_EQ(FilePropAlloc(nullptr), nullptr);
  EXPECT_EQ(FilePropAlloc(dir.File("missing").c_str()), nullptr);
  EXPECT_EQ(FilePropIsModified(nullptr), 0u);
  FilePropFree(nullptr);
  FileProp* directory = FilePropAlloc(dir.path().c_str());
  EXPECT_NE(directory, nullptr);
  FilePropFree(directory);
}

}  // namespace

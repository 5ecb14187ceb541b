#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "paths_fixture.h"
#include "pyxcfl/paths.h"

namespace {

using CacheThreadsTest = pyxcfl_test::PathsTest;

// Readers ask for a path the cache holds while another thread keeps asking for one it lacks,
// so that every one of its questions frees the records and builds new ones. No reader may
// see a record half built or freed: each answer must be whole.
TEST_F(CacheThreadsTest, LookupsDuringRebuildsSeeWholeRecords) {
  std::string vand = MakeDir("vand");
  std::string log = MakeDir("vand/log");
  WriteRegistry("vand.installpath=" + vand + "\nvand.logpath=" + log + "\n");
  ASSERT_EQ(InstallPathCacheAttach(), TRUE);

  constexpr int kReaders = 3;
  constexpr int kReads = 3000;
  constexpr int kRebuilds = 300;
  std::atomic<int> wrong{0};
  std::atomic<bool> rebuilding{true};
  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      const u32 type = r % 2 == 0 ? SUPT_PATH_INSTALL : SUPT_PATH_LOG;
      const std::string& expected = type == SUPT_PATH_INSTALL ? vand : log;
      for (int i = 0; i < kReads || rebuilding; ++i) {
        char buf[256];
        u32 size = sizeof(buf);
        s32 status = SUPTMiscGetPathByProductIDandType(33, type, buf, &size);
        if (status != SUPT_STATUS_SUCCESS || expected != buf || size != expected.size() + 1) {
          ++wrong;
        }
        if (i > 100 * kReads) break;  // bounded even if the rebuilder stalls
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kRebuilds; ++i) {
      char buf[256];
      u32 size = sizeof(buf);
      if (SUPTMiscGetPathByProductIDandType(44, SUPT_PATH_INSTALL, buf, &size) !=
          SUPT_STATUS_NOT_FOUND) {
        ++wrong;
      }
    }
    rebuilding = false;
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gInstallPathListCount, 7u);
}

}  // namespace

// Many threads of one process at once on every piece of state the library shares between
// threads: one named mutex, one file lock, the file-lock registry, the key registry, the
// formatter lock, the install-path cache, the log-size table and the two event logs. Each test
// checks the result a lock must guarantee (no lost update, no two holders, one record per path,
// whole log records); built with ThreadSanitizer (preset x86_64-tsan) the same runs show any
// access the locks leave unordered.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/filelock.h"
#include "pyxcfl/format.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"
#include "support/event_logs.h"
#include "support/ipc_host.h"
#include "unit/log/event_log_fixture.h"

namespace {

using pyxcfl_test::IpcHost;

constexpr int kThreads = 8;

// Runs body(thread index) on kThreads threads released together, and joins them.
void RunTogether(const std::function<void(int)>& body, int threads = kThreads) {
  std::latch start(threads);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (std::thread& thread : running) thread.join();
}

// A plain counter that only a lock keeps whole, and a check that its holder is alone.
class Guarded {
 public:
  void Enter() {
    if (inside_.fetch_add(1) != 0) ++overlaps_;
  }
  void Leave() {
    ++count_;  // not atomic: lost updates show when two holders overlap
    inside_.fetch_sub(1);
  }
  int count() const { return count_; }
  int overlaps() const { return overlaps_; }

 private:
  std::atomic<int> inside_{0};
  std::atomic<int> overlaps_{0};
  int count_ = 0;
};

// ---- Named mutexes and file locks ---------------------------------------------------------------

class IpcStress : public ::testing::Test {
 protected:
  IpcHost host_;
};

// Threads with handles of their own and threads sharing one handle all exclude each other.
TEST_F(IpcStress, NamedMutexOfOneNameHasOneHolderAtATime) {
  constexpr int kRounds = 2000;
  void* shared = OSMutexCreate("stress mutex", 0xFFFFFFFF);
  ASSERT_NE(shared, nullptr);
  Guarded guarded;
  std::atomic<int> failures{0};
  RunTogether([&](int t) {
    void* own =
        t % 2 == 0 ? OSMutexCreate("stress mutex", 0xFFFFFFFF) : OSMutexOpen("stress mutex");
    void* mutex = t % 4 < 2 ? own : shared;
    if (own == nullptr) {
      ++failures;
      return;
    }
    for (int i = 0; i < kRounds; ++i) {
      // Some rounds only try: a timeout must leave nothing held.
      u32 timeout = i % 5 == 0 ? 0 : OS_WAIT_FOREVER;
      s32 status = OSMutexLock(mutex, timeout);
      if (status == SUPT_STATUS_TIMEOUT && timeout == 0) continue;
      if (status != SUPT_STATUS_SUCCESS) {
        ++failures;
        continue;
      }
      guarded.Enter();
      guarded.Leave();
      if (OSMutexUnLock(mutex) != SUPT_STATUS_SUCCESS) ++failures;
    }
    OSMutexDestroy(own);
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(guarded.overlaps(), 0);
  EXPECT_EQ(OSMutexLock(shared, 0), SUPT_STATUS_SUCCESS) << "a lock was left held";
  OSMutexUnLock(shared);
  OSMutexDestroy(shared);
}

// Shared and exclusive holders of one path: never an exclusive holder beside anyone else.
TEST_F(IpcStress, FileLockOfOneFileExcludesWriters) {
  constexpr int kRounds = 2000;
  const std::string path = host_.path() + "/guarded.ini";
  std::atomic<int> holders{0};
  std::atomic<int> exclusiveHolders{0};
  std::atomic<int> conflicts{0};
  std::atomic<int> failures{0};
  RunTogether([&](int t) {
    void* lock = SUPTMiscFileLockCreate(path.c_str());
    if (lock == nullptr) {
      ++failures;
      return;
    }
    for (int i = 0; i < kRounds; ++i) {
      bool exclusive = (i + t) % 3 == 0;
      booln wait = i % 7 == 0 ? FALSE : TRUE;
      s32 status = SUPTMiscFileLock(lock, exclusive ? OS_FILELOCK_EXCLUSIVE : OS_FILELOCK_SHARED,
                                    wait);
      if (status == SUPT_STATUS_TIMEOUT && wait == FALSE) continue;
      if (status != SUPT_STATUS_SUCCESS) {
        ++failures;
        continue;
      }
      int others = holders.fetch_add(1);
      if (exclusive) ++exclusiveHolders;
      if ((exclusive && others != 0) || (!exclusive && exclusiveHolders != 0)) ++conflicts;
      if (exclusive) --exclusiveHolders;
      --holders;
      SUPTMiscFileUnLock(lock);
    }
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(conflicts, 0);
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  ASSERT_EQ(SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, FALSE), SUPT_STATUS_SUCCESS);
  SUPTMiscFileUnLock(lock);
}

// Threads asking for overlapping sets of paths all get the one record of each path.
TEST_F(IpcStress, FileLockRegistryHandsOutOneRecordPerPath) {
  constexpr int kPaths = 60;
  constexpr int kRounds = 20;
  std::vector<std::string> paths;
  for (int p = 0; p < kPaths; ++p) paths.push_back(host_.path() + "/file" + std::to_string(p));
  std::vector<std::atomic<void*>> records(kPaths);
  std::atomic<int> failures{0};
  RunTogether([&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      for (int k = 0; k < kPaths; ++k) {
        int p = (k * (t + 1) + round) % kPaths;
        void* lock = SUPTMiscFileLockCreate(paths[p].c_str());
        void* expected = nullptr;
        if (lock == nullptr ||
            (!records[p].compare_exchange_strong(expected, lock) && expected != lock)) {
          ++failures;
          continue;
        }
        if (SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE) != SUPT_STATUS_SUCCESS) {
          ++failures;
          continue;
        }
        SUPTMiscFileUnLock(lock);
        SUPTMiscFileLockDestroy(lock);
      }
    }
  });
  EXPECT_EQ(failures, 0);
}

// Threads registering overlapping names at once: each name one key, no key for two names.
TEST_F(IpcStress, KeyRegistryGivesEachNameOneKey) {
  constexpr int kNames = 24;
  std::mutex seenLock;
  std::map<std::string, std::set<u32>> keysOf;
  RunTogether([&](int t) {
    for (int k = 0; k < kNames; ++k) {
      std::string name = "pksupsmpSTRESS" + std::to_string((k + t) % kNames);
      u32 key = GetUniqueKeyFromStr(name.c_str());
      std::lock_guard<std::mutex> hold(seenLock);
      keysOf[name].insert(key);
    }
  });
  std::set<u32> all;
  for (const auto& [name, keys] : keysOf) {
    EXPECT_EQ(keys.size(), 1u) << name << " got several keys";
    EXPECT_EQ(keys.count(0), 0u) << name << " got no key";
    all.insert(keys.begin(), keys.end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kNames)) << "two names share a key";
}

// Writers of one INI file, each its own key: every value written survives the others' rewrites.
TEST_F(IpcStress, IniWritersOfOneFileLoseNoValue) {
  constexpr int kWrites = 60;
  const std::string path = host_.path() + "/shared.ini";
  std::atomic<int> failures{0};
  RunTogether([&](int t) {
    std::string key = "key" + std::to_string(t);
    for (int i = 0; i < kWrites; ++i) {
      u32 value = static_cast<u32>(t * 1000 + i);
      if (WriteINIFileValue_u32("stress", key.c_str(), &value, sizeof value, path.c_str(), TRUE) !=
          SUPT_STATUS_SUCCESS) {
        ++failures;
      }
      u32 back = 0;
      u32 size = sizeof back;
      if (ReadINIFileValue_u32("stress", key.c_str(), &back, &size, nullptr, 0, path.c_str(),
                               TRUE) != SUPT_STATUS_SUCCESS ||
          back != value) {
        ++failures;
      }
    }
  }, 6);
  EXPECT_EQ(failures, 0);
  for (int t = 0; t < 6; ++t) {
    u32 back = 0;
    u32 size = sizeof back;
    std::string key = "key" + std::to_string(t);
    ASSERT_EQ(ReadINIFileValue_u32("stress", key.c_str(), &back, &size, nullptr, 0,
                                   path.c_str(), TRUE),
              SUPT_STATUS_SUCCESS);
    EXPECT_EQ(back, static_cast<u32>(t * 1000 + kWrites - 1));
  }
}

// ---- The formatter lock -------------------------------------------------------------------------

TEST(FormatterStress, ThreadsFormatLikeTheCRuntime) {
  ASSERT_EQ(OSvsnprfAttach(), TRUE);
  constexpr int kCalls = 4000;
  std::atomic<int> wrong{0};
  RunTogether([&](int t) {
    for (int n = 0; n < kCalls; ++n) {
      double real = (t + 1) * 98765.4321 / (n + 1);
      int integer = t * 1000003 - n * 7919;
      char ours[160], theirs[160];
      OSsnprintf(ours, sizeof ours, "%08.3f|%e|%g|%d|%-6s|%#x", real, real, real, integer, "ab", n);
      std::snprintf(theirs, sizeof theirs, "%08.3f|%e|%g|%d|%-6s|%#x", real, real, real, integer,
                    "ab", n);
      if (std::string(ours) != theirs) ++wrong;
    }
  });
  OSvsnprfDetach();
  EXPECT_EQ(wrong, 0);
}

// ---- Install paths, size table and event logs -------------------------------------------------

class LogStress : public pyxcfl_test::EventLogTest {};

// Lookups that hit, lookups that miss (each a rebuild) and log path questions at once.
TEST_F(LogStress, InstallPathCacheAnswersWholeDuringRebuilds) {
  constexpr int kRounds = 600;
  const std::string logDir = host_.logDir();
  std::atomic<int> wrong{0};
  RunTogether([&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      char path[256];
      u32 size = sizeof path;
      if (t % 4 == 3) {
        // A product without paths: every question rebuilds the cache.
        if (SUPTMiscGetPathByProductIDandType(33, SUPT_PATH_INSTALL, path, &size) !=
            SUPT_STATUS_NOT_FOUND) {
          ++wrong;
        }
      } else if (SUPTMiscGetPathByProductIDandType(35, SUPT_PATH_LOG, path, &size) !=
                     SUPT_STATUS_SUCCESS ||
                 logDir != path) {
        ++wrong;
      }
    }
  });
  EXPECT_EQ(wrong, 0);
}

// Setters and getters of overlapping paths: every answer is a size some setter gave or the
// default, and the table ends with one record per path holding the last size set.
TEST_F(LogStress, SizeTableKeepsOneRecordPerPath) {
  constexpr int kPaths = 16;
  constexpr int kRounds = 3000;
  const u32 base = gSMLogMaxSizeMin;
  std::atomic<int> wrong{0};
  RunTogether([&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      std::string path = "/logs/stress" + std::to_string((i + t) % kPaths);
      if (t % 2 == 0) {
        if (SetSMLogMaxSize(path.c_str(), base + static_cast<u32>(t), TRUE) !=
            SUPT_STATUS_SUCCESS) {
          ++wrong;
        }
      } else {
        u32 size = 0;
        if (GetSMLogMaxSize(path.c_str(), &size) != SUPT_STATUS_SUCCESS ||
            size < base || size >= base + kThreads || size % 2 != base % 2) {
          ++wrong;
        }
      }
    }
  });
  EXPECT_EQ(wrong, 0);
  for (int p = 0; p < kPaths; ++p) {
    std::string path = "/logs/stress" + std::to_string(p);
    ASSERT_EQ(SetSMLogMaxSize(path.c_str(), base + 1, TRUE), SUPT_STATUS_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(GetSMLogMaxSize(path.c_str(), &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(size, base + 1) << path;
  }
}

// Threads appending to both logs at once: every record arrives whole, once, and both files
// read back as their consumers read them.
TEST_F(LogStress, AppendsOfManyThreadsArriveWhole) {
  constexpr int kRecords = 120;
  std::atomic<int> failures{0};
  RunTogether([&](int t) {
    for (int n = 0; n < kRecords; ++n) {
      std::string description = "thread " + std::to_string(t) + " record " + std::to_string(n);
      u8 data[20];
      for (u8& byte : data) byte = static_cast<u8>(t * 16 + n);
      if (AppendToSMLog(SM_LOG_UNI_TXT | SM_LOG_XML, SM_EVENT_TYPE_INFORMATION, 2,
                        static_cast<u32>(t * 1000 + n), "Stress", description.c_str(), data,
                        sizeof data) != SUPT_STATUS_SUCCESS) {
        ++failures;
      }
    }
  });
  EXPECT_EQ(failures, 0);

  std::multiset<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kRecords; ++n) {
      expected.insert("thread " + std::to_string(t) + " record " + std::to_string(n));
    }
  }
  auto decoded = pyxcfl_test::DecodeWithIconv(textLog_);
  ASSERT_TRUE(decoded.has_value()) << "the text log is not UTF-16";
  std::multiset<std::string> texts;
  for (const auto& record : pyxcfl_test::ParseTextLog(*decoded)) texts.insert(record.description);
  EXPECT_EQ(texts, expected);

  EXPECT_TRUE(pyxcfl_test::PassesXmlLint(xmlLog_));
  auto entries = pyxcfl_test::EntriesByElementTree(xmlLog_);
  ASSERT_TRUE(entries.has_value()) << "the XML log does not parse";
  std::multiset<std::string> xmlTexts;
  for (const std::string& entry : *entries) {
    std::size_t at = entry.find("|Description=");
    std::size_t end = entry.find('|', at + 1);
    if (at != std::string::npos) xmlTexts.insert(entry.substr(at + 13, end - at - 13));
  }
  EXPECT_EQ(xmlTexts, expected);
}

}  // namespace

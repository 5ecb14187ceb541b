// Writers in several processes at once lose nothing, and readers beside them see only whole
// files.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ini_fixture.h"
#include "pyxcfl/filelock.h"
#include "support/process.h"

namespace pyxcfl_ini_test {
namespace {

using pyxcfl_test::Child;

constexpr int kWriters = 8;
constexpr int kKeysEach = 200;
constexpr int kReaders = 2;
constexpr int kBoundMs = 100000;

std::string SectionOf(int writer) { return "writer" + std::to_string(writer); }
std::string KeyOf(int key) { return "key" + std::to_string(key); }
std::string ValueOf(int writer, int key) {
  return std::to_string(writer) + "/" + std::to_string(key);
}

// Drops the lock support state taken over from the test process and attaches afresh, so each child
// locks as a process of its own. Exit code 90 lies apart from the readers' 10 to 14 and the
// writers' 20, so the code alone tells which step failed.
void StartAsAnotherProcess() {
  OSFileLockSuptDetach();
  if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) _exit(90);
}

// Writer w's keys as a reader sees them must be its first n keys in order, with their values,
// n never shrinking: anything else is a half-written or lost update.
int CheckWhileWriting(const std::string& path, const std::atomic<int>* writersDone) {
  std::vector<int> seen(kWriters, 0);
  int rounds = 0;
  // The count is read before a round, and two rounds are the minimum even if the writers finish
  // first.
  while (writersDone->load() < kWriters || rounds < 2) {
    ++rounds;
    for (int w = 0; w < kWriters; ++w) {
      std::string section = SectionOf(w);
      Read keys = ReadText(path, section.c_str(), nullptr, 65536);
      // A missing section is fine only until its first key was seen; after that it falls through
      // to the next line and returns 10.
      if (keys.status == SUPT_STATUS_SECTION_NOT_FOUND && seen[w] == 0) continue;
      if (keys.status != SUPT_STATUS_SUCCESS) return 10;
      int n = 0;
      std::size_t start = 0;
      // With <= the last name is handled too: "key0|key1" has size 9, the pieces start at 0 and 5,
      // and start = 10 ends the loop with n = 2.
      while (start <= keys.value.size()) {
        std::size_t end = keys.value.find('|', start);
        if (end == std::string::npos) end = keys.value.size();
        if (keys.value.compare(start, end - start, KeyOf(n)) != 0) return 11;
        ++n;
        start = end + 1;
      }
      if (n < seen[w]) return 12;
      seen[w] = n;
      // The loop above ran at least once, so n is at least 1. The list and this value come from
      // two separate reads, which works because writers never delete a key or change its value.
      std::string last = KeyOf(n - 1);
      if (ReadText(path, section.c_str(), last.c_str()).value != ValueOf(w, n - 1)) return 13;
    }
  }
  return rounds >= 2 ? 0 : 14;
}

class Concurrency : public IniTest {};

TEST_F(Concurrency, EightWritersAndTwoReaders) {
  const std::string path = Make("shared.ini", "[common]\nstarted=1\n");
  // The counter must lie in a shared mapping: an ordinary variable would be copied into each
  // child, and the readers would never see it rise.
  void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* writersDone = new (shared) std::atomic<int>(0);

  std::vector<std::unique_ptr<Child>> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(std::make_unique<Child>([&] {
      StartAsAnotherProcess();
      return CheckWhileWriting(path, writersDone);
    }));
  }
  std::vector<std::unique_ptr<Child>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<Child>([&, w] {
      StartAsAnotherProcess();
      std::string section = SectionOf(w);
      for (int k = 0; k < kKeysEach; ++k) {
        std::string key = KeyOf(k);
        if (WriteText(path, section.c_str(), key.c_str(), ValueOf(w, k).c_str()) != 0) return 20;
      }
      // Counted only after the last key, so readers go on checking until every writer is through.
      writersDone->fetch_add(1);
      return 0;
    }));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(kBoundMs), 0) << "a writer failed";
  for (auto& reader : readers) EXPECT_EQ(reader->Wait(kBoundMs), 0) << "a reader saw a torn file";
  munmap(shared, sizeof(std::atomic<int>));

  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeysEach; ++k) {
      std::string section = SectionOf(w), key = KeyOf(k);
      ASSERT_EQ(ReadText(path, section.c_str(), key.c_str()).value, ValueOf(w, k))
          << section << " " << key;
    }
  }
  // The section that was there first must survive all 1600 rewrites around it.
  EXPECT_EQ(ReadText(path, "common", "started").value, "1");
}

}  // namespace
}  // namespace pyxcfl_ini_test

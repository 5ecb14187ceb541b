// The object key registry: keys of new and known names, the registry file's two sections,
// damaged registries, the registry's own file lock, and many processes registering at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pyxcfl/filelock.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "support/ipc_host.h"
#include "support/process.h"

namespace {

using pyxcfl_test::Child;
using pyxcfl_test::IpcHost;
using pyxcfl_test::kBoundMs;
using pyxcfl_test::Pipe;

// An object name as OSSyncInfoAlloc makes it for a semaphore of the client's name.
std::string ObjectName(const std::string& clientName) {
  char key[33];
  u32 keySize = sizeof key;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(clientName.c_str(), key, &keySize), SUPT_STATUS_SUCCESS);
  return std::string("pksupsmp") + key;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The identity of the file's content: a rewrite puts a new file in place.
struct FileState {
  ino_t inode = 0;
  std::string content;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  struct stat st = {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, ReadFile(path)};
}

// The key=value lines of one section of an INI text, in file order.
std::vector<std::pair<std::string, std::string>> SectionLines(const std::string& text,
                                                              const std::string& section) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    std::size_t eq = line.find('=');
    if (inside && eq != std::string::npos) lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return lines;
}

class KeyRegistry : public testing::Test {
 protected:
  std::string registry() const { return p_gIPCINIPathFileName; }
  void WriteRegistry(const std::string& content) const {
    std::ofstream(registry(), std::ios::binary) << content;
  }
  // True when another process gets the registry's own lock at once: nobody holds it.
  bool RegistryLockFree() const {
    Child child([] {
      OSFileLockSuptDetach();
      if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) return 10;
      void* lock = SUPTMiscFileLockCreate(p_gIPCINISemLockName);
      if (SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, FALSE) != SUPT_STATUS_SUCCESS) return 11;
      SUPTMiscFileUnLock(lock);
      return 0;
    });
    return child.Wait() == 0;
  }

  IpcHost host_;
};

TEST_F(KeyRegistry, NewNamesGetConsecutiveKeysInBothSections) {
  const std::string first = ObjectName("jobs"), second = ObjectName("spool");
  EXPECT_EQ(GetUniqueKeyFromStr(first.c_str()), 300001u);
  EXPECT_EQ(GetUniqueKeyFromStr(second.c_str()), 300002u);
  // The numeric entry is written first, so its section leads a registry this library started.
  EXPECT_EQ(ReadFile(registry()), "[" IPC_KEY_NUMBER_SECTION "]\n300001=" + first +
                                      "\n300002=" + second +
                                      "\n\n[" IPC_KEY_NAME_SECTION "]\n" + first +
                                      "=300001\n" + second + "=300002\n");
  EXPECT_TRUE(RegistryLockFree());
}

TEST_F(KeyRegistry, KnownNameGetsItsKeyWithoutAWrite) {
  const std::string name = ObjectName("jobs");
  ASSERT_EQ(GetUniqueKeyFromStr(name.c_str()), 300001u);
  ASSERT_EQ(GetUniqueKeyFromStr(ObjectName("other").c_str()), 300002u);
  const FileState before = StateOf(registry());
  EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), 300001u);
  EXPECT_TRUE(StateOf(registry()) == before);
  // A registry written the other way round, name section first, reads the same.
  WriteRegistry("[" IPC_KEY_NAME_SECTION "]\n" + name + "=300417\n\n[" IPC_KEY_NUMBER_SECTION
                "]\n300417=" + name + "\n");
  EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), 300417u);
  EXPECT_EQ(GetUniqueKeyFromStr(ObjectName("new").c_str()), 300418u);
}

// Registries as other programs or damage may leave them, and the key the next new name gets.
struct NextKeyCase {
  const char* what;
  std::string numericSection;  // the lines of the numeric section; "-" for no section
  u32 nextKey;
};

void PrintTo(const NextKeyCase& c, std::ostream* out) { *out << c.what; }

class NextKey : public KeyRegistry, public testing::WithParamInterface<NextKeyCase> {};

TEST_P(NextKey, OneAboveTheLargestNumber) {
  const NextKeyCase& c = GetParam();
  const std::string known = ObjectName("known");
  std::string text = "[" IPC_KEY_NAME_SECTION "]\n" + known + "=300001\n";
  if (c.numericSection != "-") text += "\n[" IPC_KEY_NUMBER_SECTION "]\n" + c.numericSection;
  WriteRegistry(text);
  const std::string name = ObjectName("new");
  EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), c.nextKey);
  const std::string after = ReadFile(registry());
  if (c.nextKey == 0) {
    EXPECT_EQ(after, text);
  } else {
    auto names = SectionLines(after, IPC_KEY_NAME_SECTION);
    EXPECT_EQ(std::count(names.begin(), names.end(),
                         std::make_pair(name, std::to_string(c.nextKey))), 1);
    auto numbers = SectionLines(after, IPC_KEY_NUMBER_SECTION);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(),
                         std::make_pair(std::to_string(c.nextKey), name)), 1);
    // The name is known from now on.
    EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), c.nextKey);
  }
  EXPECT_TRUE(RegistryLockFree());
}

std::string ManyKeys(u32 count) {
  std::string lines;
  for (u32 i = 0; i < count; ++i) lines += std::to_string(300001 + i) + "=" + ObjectName(std::to_string(i)) + "\n";
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Registries, NextKey,
    testing::Values(
        NextKeyCase{"no numeric section", "-", 300001},
        NextKeyCase{"a section without keys", "; nothing yet\n", 300001},
        NextKeyCase{"a larger number and a key that is not one",
                    "300001=a\n300777=b\nabc=c\n300002=d\n", 300778},
        NextKeyCase{"only keys that are not numbers", "abc=x\n-=y\n", 300002},
        NextKeyCase{"numbers below the first key", "17=x\n", 300002},
        NextKeyCase{"a line without '=' between the keys", "300001=a\ngarbage line\n300009=b\n",
                    300010},
        // An empty key must not hide the keys behind it, or their numbers would come again.
        NextKeyCase{"an empty key first", "=x\n300002=a\n", 300003},
        NextKeyCase{"only an empty key", "=x\n", 300002},
        NextKeyCase{"a thousand keys, far past the first list buffer", ManyKeys(1000), 301001},
        NextKeyCase{"the largest key: nothing left", "300001=a\n4294967295=b\n", 0}),
    [](const testing::TestParamInfo<NextKeyCase>& info) {
      std::string name = info.param.what;
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

TEST_F(KeyRegistry, BadNamesAndDetachedGiveZero) {
  EXPECT_EQ(GetUniqueKeyFromStr(nullptr), 0u);
  EXPECT_EQ(GetUniqueKeyFromStr(""), 0u);
  // Names that cannot stand as a key of the registry take no number.
  for (const std::string& name : {std::string("has=equals"), std::string("line\nfeed"),
                                  std::string(" blank"), std::string("[bracket"),
                                  std::string(";comment"), std::string(256, 'n')}) {
    EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), 0u) << name;
  }
  EXPECT_EQ(access(registry().c_str(), F_OK), -1);
  OSSyncInfoDetach();
  EXPECT_EQ(GetUniqueKeyFromStr(ObjectName("jobs").c_str()), 0u);
  ASSERT_TRUE(OSSyncInfoAttach() == TRUE);
}

TEST_F(KeyRegistry, UnreadableRegistriesGiveZeroAndStayAsTheyWere) {
  const std::string name = ObjectName("jobs");
  // A stored key that is no number reads as 0, which is no key.
  const std::string notANumber = "[" IPC_KEY_NAME_SECTION "]\n" + name + "=many\n";
  // A section line without its ']' before the sections makes the file unreadable.
  const std::string malformed = "[broken\n[" IPC_KEY_NUMBER_SECTION "]\n300001=x\n";
  for (const std::string& text : {notANumber, malformed}) {
    WriteRegistry(text);
    EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), 0u) << text;
    EXPECT_EQ(ReadFile(registry()), text);
    EXPECT_TRUE(RegistryLockFree());
  }
  ASSERT_EQ(unlink(registry().c_str()), 0);
  ASSERT_EQ(mkdir(registry().c_str(), 0755), 0);
  EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), 0u);
  struct stat st = {};
  EXPECT_TRUE(stat(registry().c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_TRUE(RegistryLockFree());
}

TEST_F(KeyRegistry, AnIpcDirectoryTooLongForTheLockGivesZero) {
  const std::string var = host_.path() + "/" + std::string(210, 'v');
  ASSERT_EQ(mkdir(var.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((var + "/.ipc").c_str(), 0755), 0);
  ASSERT_TRUE(host_.Reattach("basekit.vardatapath=" + var + "\n"));
  ASSERT_GT(std::strlen(p_gIPCPathName), 213u);
  EXPECT_EQ(GetUniqueKeyFromStr(ObjectName("jobs").c_str()), 0u);
  EXPECT_EQ(access(registry().c_str(), F_OK), -1);
}

TEST_F(KeyRegistry, WaitsForTheRegistryLockHeldElsewhere) {
  Pipe held, release;
  Child holder([&] {
    OSFileLockSuptDetach();
    if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) return 10;
    void* lock = SUPTMiscFileLockCreate(p_gIPCINISemLockName);
    if (SUPTMiscFileLock(lock, OS_FILELOCK_EXCLUSIVE, TRUE) != SUPT_STATUS_SUCCESS) return 11;
    held.Signal();
    if (!release.Await()) return 12;
    SUPTMiscFileUnLock(lock);
    return 0;
  });
  ASSERT_TRUE(held.Await());
  Pipe done;
  Child waiter([&] {
    OSFileLockSuptDetach();
    if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) return 10;
    u32 key = GetUniqueKeyFromStr(ObjectName("waiter").c_str());
    done.Signal();
    return key == 300001 ? 0 : 20;
  });
  EXPECT_FALSE(done.Await(200)) << "the registry was read while its lock was held elsewhere";
  release.Signal();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_TRUE(done.Await());
  EXPECT_EQ(waiter.Wait(), 0);
}

// In a forked child: a client of its own, with an empty file-lock registry.
int StartAsAnotherClient() {
  OSFileLockSuptDetach();
  return OSFileLockSuptAttach() == SUPT_STATUS_SUCCESS ? 0 : 10;
}

// The registry's own lock file lets others only read it: the lookup falls back to the shared
// lock and still finds known names; a new name cannot be written by such a process.
TEST_F(KeyRegistry, WithAReadOnlyLockFileKnownNamesAreFoundUnderTheSharedLock) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  const std::string name = ObjectName("jobs");
  ASSERT_EQ(GetUniqueKeyFromStr(name.c_str()), 300001u);
  ASSERT_EQ(chmod(host_.path().c_str(), 0755), 0);
  const FileState before = StateOf(registry());
  Child reader([&] {
    if (StartAsAnotherClient() != 0) return 10;
    if (setgid(65534) != 0 || setuid(65534) != 0) return 11;
    if (GetUniqueKeyFromStr(name.c_str()) != 300001u) return 12;
    if (GetUniqueKeyFromStr(ObjectName("new").c_str()) != 0) return 13;
    return 0;
  });
  EXPECT_EQ(reader.Wait(), 0) << "12: known name not found, 13: a new name was registered";
  EXPECT_TRUE(StateOf(registry()) == before);
  EXPECT_TRUE(RegistryLockFree());
}

// Processes that register new names at the same moment never share a key, and every one finds
// the key it was given again.
TEST_F(KeyRegistry, ProcessesRegisteringAtOnceGetDistinctKeys) {
  constexpr int kProcesses = 8;
  constexpr int kNamesEach = 200;
  constexpr int kBound = 120000;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<std::unique_ptr<Child>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<Child>([&, p] {
      close(gate[1]);
      if (StartAsAnotherClient() != 0) return 10;
      char byte;
      if (read(gate[0], &byte, 1) != 0) return 11;  // everyone starts when the gate closes
      std::map<std::string, u32> given;
      for (int n = 0; n < kNamesEach; ++n) {
        std::string name = ObjectName("p" + std::to_string(p) + "-" + std::to_string(n));
        given[name] = GetUniqueKeyFromStr(name.c_str());
        if (given[name] == 0) return 12;
      }
      std::ofstream out(host_.path() + "/given" + std::to_string(p));
      for (const auto& [name, key] : given) {
        if (GetUniqueKeyFromStr(name.c_str()) != key) return 13;
        out << name << ' ' << key << '\n';
      }
      return out.good() ? 0 : 14;
    }));
  }
  close(gate[0]);
  close(gate[1]);
  for (auto& child : children) EXPECT_EQ(child->Wait(kBound), 0);

  std::map<std::string, std::string> given;
  for (int p = 0; p < kProcesses; ++p) {
    std::ifstream in(host_.path() + "/given" + std::to_string(p));
    std::string name, key;
    while (in >> name >> key) given[name] = key;
  }
  ASSERT_EQ(given.size(), static_cast<std::size_t>(kProcesses * kNamesEach));
  const std::string text = ReadFile(registry());
  auto names = SectionLines(text, IPC_KEY_NAME_SECTION);
  auto numbers = SectionLines(text, IPC_KEY_NUMBER_SECTION);
  ASSERT_EQ(names.size(), given.size());
  ASSERT_EQ(numbers.size(), given.size());
  std::set<std::string> keys;
  for (const auto& [name, key] : names) {
    EXPECT_EQ(given[name], key) << name;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), given.size());
  for (const auto& [key, name] : numbers) EXPECT_EQ(given[name], key) << key;
  EXPECT_EQ(*keys.begin(), "300001");
  EXPECT_EQ(*keys.rbegin(), std::to_string(300000 + kProcesses * kNamesEach));
}

}  // namespace

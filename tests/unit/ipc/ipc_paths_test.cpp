#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pyxcfl/ipc.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/registry.h"
#include "support/ipc_host.h"
#include "support/temp_dir.h"

namespace {

constexpr char kKeyOfA[] = "8214D1003F68A7D9B0356C0CBD7EEE1A";  // MD5 of "A" and its NUL

// Points the registry at a file of these lines for one scope, detached on entry and exit.
class RegistryScope {
 public:
  explicit RegistryScope(const std::string& lines)
      : saved_(p_gZTRegPathFileName), path_(dir_.Write("ztreg.cfg", lines)) {
    p_gZTRegPathFileName = path_.c_str();
  }
  ~RegistryScope() {
    OSSyncInfoDetach();
    p_gZTRegPathFileName = saved_;
  }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

 private:
  const char* saved_;
  pyxcfl_test::TempDir dir_;
  std::string path_;
};

void ExpectDetached() {
  EXPECT_EQ(p_gIPCPathName, nullptr);
  EXPECT_EQ(p_gIPCINIPathFileName, nullptr);
  EXPECT_EQ(p_gIPCINISemLockName, nullptr);
}

struct AttachCase {
  const char* registry;
  const char* ipcDir;  // null: the attach fails
};

TEST(IpcPaths, AttachTakesTheVariableDataDirectoryFromEitherKey) {
  const AttachCase cases[] = {
      {"basekit.vardatapath=/var/base\n", "/var/base/.ipc"},
      {"tavi.vardatapath=/var/tavi\n", "/var/tavi/.ipc"},
      {"tavi.vardatapath=/var/tavi\nbasekit.vardatapath=/var/base\n", "/var/base/.ipc"},
      {"basekit.vardatapath = /var/base\ntavi.vardatapath=/var/tavi\n", "/var/tavi/.ipc"},
      {"other.vardatapath=/var/x\n", nullptr},
      {"", nullptr},
  };
  ExpectDetached();
  for (const AttachCase& c : cases) {
    SCOPED_TRACE(c.registry);
    RegistryScope registry(c.registry);
    if (c.ipcDir == nullptr) {
      EXPECT_EQ(OSSyncInfoAttach(), FALSE);
      ExpectDetached();
      continue;
    }
    ASSERT_EQ(OSSyncInfoAttach(), TRUE);
    std::string ipcDir = c.ipcDir;
    EXPECT_EQ(p_gIPCPathName, ipcDir);
    EXPECT_EQ(p_gIPCINIPathFileName, ipcDir + "/.lxsuptIPCini");
    EXPECT_EQ(p_gIPCINISemLockName, ipcDir + "/.lxsuptIPCiniSem");
    OSSyncInfoDetach();
    ExpectDetached();
  }
}

TEST(IpcPaths, AttachWithoutRegistryFileFails) {
  const char* saved = p_gZTRegPathFileName;
  p_gZTRegPathFileName = nullptr;
  EXPECT_EQ(SUPTIPCAttach(), FALSE);
  p_gZTRegPathFileName = "/nonexistent/ztreg.cfg";
  EXPECT_EQ(SUPTIPCAttach(), FALSE);
  ExpectDetached();
  p_gZTRegPathFileName = saved;
}

TEST(IpcPaths, DetachNullsThePathsAndAReattachReplacesThem) {
  RegistryScope registry("basekit.vardatapath=/var/one\n");
  ASSERT_EQ(SUPTIPCAttach(), TRUE);
  // A second attach frees the texts of the first (the sanitizer run would see a leak).
  ASSERT_EQ(SUPTIPCAttach(), TRUE);
  EXPECT_STREQ(p_gIPCPathName, "/var/one/.ipc");
  EXPECT_EQ(SUPTIPCDetach(), TRUE);
  ExpectDetached();
  EXPECT_EQ(SUPTIPCDetach(), TRUE);
  ExpectDetached();
}

struct KindCase {
  u32 kind;
  const char* prefix;  // null: a name is refused
  bool lockFile;       // named by a lock-file path in the IPC directory
};

constexpr KindCase kKinds[] = {
    {OS_OBJ_LIBRARY, nullptr, false},        {OS_OBJ_MUTEX, "pksupmtx", true},
    {OS_OBJ_SEMAPHORE, "pksupsmp", false},   {OS_OBJ_SHAREDMEM, "pksupshm", false},
    {OS_OBJ_EVENT, "pksupevt", false},       {OS_OBJ_RWLOCK, "pksuprwl", false},
    {OS_OBJ_FILELOCK, "pksupflk", true},     {7, nullptr, false},
    {9, nullptr, false},
};

TEST(SyncInfoAlloc, NamesOfEveryKind) {
  pyxcfl_test::IpcHost host;
  constexpr u32 kRecordSize = sizeof(OSSyncInfo) + 12;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    OSSyncInfo* record = OSSyncInfoAlloc("A", kRecordSize, c.kind);
    if (c.prefix == nullptr) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->objType, c.kind);
    std::string expected = std::string(c.prefix) + kKeyOfA;
    if (c.lockFile) expected = host.ipcDir() + "/." + expected;
    ASSERT_NE(record->pName, nullptr);
    EXPECT_EQ(record->pName, expected);
    // The name lies in the same block, just behind the record, and fits in it.
    char* block = reinterpret_cast<char*>(record);
    EXPECT_EQ(record->pName, block + kRecordSize);
    EXPECT_GE(malloc_usable_size(record), kRecordSize + expected.size() + 1);
    // The kind's fields start zeroed.
    for (u32 i = sizeof(OSSyncInfo); i < kRecordSize; ++i) EXPECT_EQ(block[i], 0);
    std::free(record);
  }
}

TEST(SyncInfoAlloc, NullNameEmptyNameAndRecordSize) {
  pyxcfl_test::IpcHost host;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    OSSyncInfo* record = OSSyncInfoAlloc(nullptr, sizeof(OSSyncInfo), c.kind);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->objType, c.kind);
    EXPECT_EQ(record->pName, nullptr);
    std::free(record);
    EXPECT_EQ(OSSyncInfoAlloc("", sizeof(OSSyncInfo), c.kind), nullptr);
  }
  EXPECT_EQ(OSSyncInfoAlloc("A", sizeof(OSSyncInfo) - 1, OS_OBJ_SEMAPHORE), nullptr);
  EXPECT_EQ(OSSyncInfoAlloc(nullptr, sizeof(OSSyncInfo) - 1, OS_OBJ_SEMAPHORE), nullptr);
  EXPECT_EQ(OSSyncInfoAlloc(nullptr, 0, OS_OBJ_MUTEX), nullptr);
  // The head alone is enough: the name follows it directly.
  OSSyncInfo* record = OSSyncInfoAlloc("A", sizeof(OSSyncInfo), OS_OBJ_SEMAPHORE);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->pName, reinterpret_cast<char*>(record + 1));
  std::free(record);
  // Where sizes are 32 bits wide, a record size that leaves no room for the name is refused
  // instead of wrapping around to a small block.
  if (sizeof(std::size_t) == 4) {
    EXPECT_EQ(OSSyncInfoAlloc("A", 0xFFFFFFF0u, OS_OBJ_SEMAPHORE), nullptr);
  }
}

TEST(SyncInfoAlloc, DifferentNamesAndLongNames) {
  pyxcfl_test::IpcHost host;
  OSSyncInfo* a = OSSyncInfoAlloc("A", sizeof(OSSyncInfo), OS_OBJ_MUTEX);
  OSSyncInfo* b = OSSyncInfoAlloc("B", sizeof(OSSyncInfo), OS_OBJ_MUTEX);
  // Only the key is stored, so a client name may be as long as it likes.
  std::string longName(100000, 'n');
  OSSyncInfo* longOne = OSSyncInfoAlloc(longName.c_str(), sizeof(OSSyncInfo), OS_OBJ_MUTEX);
  ASSERT_TRUE(a != nullptr && b != nullptr && longOne != nullptr);
  EXPECT_STRNE(a->pName, b->pName);
  EXPECT_EQ(std::strlen(longOne->pName), host.ipcDir().size() + 2 + 8 + 32);
  std::free(a);
  std::free(b);
  std::free(longOne);
}

TEST(SyncInfoAlloc, LockFileNamesNeedAnAttachedIpcDirectory) {
  ExpectDetached();
  EXPECT_EQ(OSSyncInfoAlloc("A", sizeof(OSSyncInfo), OS_OBJ_MUTEX), nullptr);
  EXPECT_EQ(OSSyncInfoAlloc("A", sizeof(OSSyncInfo), OS_OBJ_FILELOCK), nullptr);
  EXPECT_EQ(OSMutexCreate("A", 0xFFFFFFFFu), nullptr);
  OSSyncInfo* semaphore = OSSyncInfoAlloc("A", sizeof(OSSyncInfo), OS_OBJ_SEMAPHORE);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(semaphore->pName, std::string("pksupsmp") + kKeyOfA);
  std::free(semaphore);
}

// The object name of a mutex or file lock must fit 256 bytes: 213 characters of IPC directory,
// "/.", the prefix, the key and a NUL.
TEST(SyncInfoAlloc, IpcDirectoryOf213CharactersIsTheLongestForLockFiles) {
  pyxcfl_test::TempDir dir;
  for (std::size_t length : {std::size_t{213}, std::size_t{214}}) {
    SCOPED_TRACE(testing::Message() << "IPC directory of " << length << " characters");
    std::string varData = dir.path() + "/";
    varData.append(length - std::strlen("/.ipc") - varData.size(), 'v');
    ASSERT_EQ(mkdir(varData.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((varData + "/.ipc").c_str(), 0755), 0);
    RegistryScope registry("basekit.vardatapath=" + varData + "\n");
    ASSERT_EQ(OSSyncInfoAttach(), TRUE);
    ASSERT_EQ(std::strlen(p_gIPCPathName), length);
    bool fits = length == 213;
    for (u32 kind : {u32{OS_OBJ_MUTEX}, u32{OS_OBJ_FILELOCK}}) {
      OSSyncInfo* record = OSSyncInfoAlloc("A", sizeof(OSSyncInfo), kind);
      EXPECT_EQ(record != nullptr, fits) << "kind " << kind;
      if (record != nullptr) {
        EXPECT_EQ(std::strlen(record->pName), 255u);
      }
      std::free(record);
    }
    void* mutex = OSMutexCreate("A", 0xFFFFFFFFu);
    EXPECT_EQ(mutex != nullptr, fits);
    OSMutexDestroy(mutex);
    // Names without the directory and unnamed objects do not depend on its length.
    OSSyncInfo* semaphore = OSSyncInfoAlloc("A", sizeof(OSSyncInfo), OS_OBJ_SEMAPHORE);
    EXPECT_NE(semaphore, nullptr);
    std::free(semaphore);
    void* unnamed = OSMutexCreate(nullptr, 0);
    EXPECT_NE(unnamed, nullptr);
    OSMutexDestroy(unnamed);
  }
}

}  // namespace

// Names the library makes or writes in directories that other local users may be able to write
// (the IPC directory, the log directory, an INI file's directory), with something planted under
// them beforehand: a symbolic link to a file elsewhere, a link to a file that does not exist, a
// hard link to a file elsewhere of another owner (where root can make one), and a FIFO. Each
// call ends in bounded time with its failure status, or succeeds without going through the
// planted name, and the file elsewhere keeps its content, bits, owner and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "pyxcfl/filelock.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "unit/log/event_log_fixture.h"

namespace {

using pyxcfl_test::Child;
using pyxcfl_test::TempDir;

enum Plant { kLinkToFile, kLinkToMissing, kHardLink, kFifo, kPlantCount };
const char* const kPlantNames[kPlantCount] = {"LinkToFile", "LinkToMissing", "HardLink", "Fifo"};

// An uid that is not the test's, for the file elsewhere, where the test may give one away.
constexpr uid_t kOtherOwner = 65534;
constexpr gid_t kOtherGroup = 65534;
// Old times, so that a read of the file elsewhere would move its access time (relatime).
constexpr time_t kOldTime = 1000000000;
constexpr mode_t kElsewhereMode = 0640;
const char kElsewhereContent[] = "[s]\nk=elsewhere\n";

std::string Md5Key(const std::string& text) {
  char key[33];
  u32 size = sizeof key;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(text.c_str(), key, &size), SUPT_STATUS_SUCCESS);
  return key;
}

bool Write(const std::string& path, const std::string& content, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool written = write(fd, content.data(), content.size()) == ssize_t(content.size());
  return close(fd) == 0 && written && chmod(path.c_str(), mode) == 0;
}

std::optional<std::string> Read(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, size_t(n));
  close(fd);
  return content;
}

// What must stay as it was of the file elsewhere. The access time is left out where the call
// may read the file through a name that is rightly its own (a hard link under an INI name is
// read, and its name replaced, as any other file there).
struct Look {
  std::optional<std::string> content;
  mode_t mode;
  uid_t uid;
  gid_t gid;
  timespec mtime;
  timespec atime;
};

Look LookAt(const std::string& path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return {Read(path), st.st_mode, st.st_uid, st.st_gid, st.st_mtim, st.st_atim};
}

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The status a call returned in a child, or nullopt when it did not end within the bound
// (a FIFO's open waiting for its other end, say).
std::optional<s32> Bounded(const std::function<s32()>& call) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  Child child([&] {
    s32 status = call();
    return write(fds[1], &status, sizeof status) == sizeof status ? 0 : 1;
  });
  int exit = child.Wait();
  s32 status = 0;
  bool got = exit == 0 && read(fds[0], &status, sizeof status) == sizeof status;
  close(fds[0]);
  close(fds[1]);
  return got ? std::optional<s32>(status) : std::nullopt;
}

class PlantedNameTest;

struct Case {
  const char* name;
  // The name something is planted under.
  std::function<std::string(PlantedNameTest&)> planted;
  std::function<s32(PlantedNameTest&)> call;
  s32 expected[kPlantCount];
  // Whether a hard link under the name is rightly read (its access time may move).
  bool readsHardLink;
};

struct Param {
  const Case* op;
  Plant plant;
};

void PrintTo(const Param& param, std::ostream* os) {
  *os << param.op->name << " with " << kPlantNames[param.plant];
}

constexpr u32 kMaxSize = 1048576;
const char kObjectName[] = "pksupsmp0123456789ABCDEF0123456789ABCDEF";

class PlantedNameTest : public pyxcfl_test::EventLogTest,
                        public ::testing::WithParamInterface<Param> {
 public:
  std::string ipcDir() const { return host_.root() + "/var/.ipc"; }
  std::string iniDir() const { return host_.root() + "/conf"; }
  std::string ini() const { return iniDir() + "/x.ini"; }
  std::string guarded() const { return host_.root() + "/guarded.ini"; }
  const std::string& textLog() const { return textLog_; }
  const std::string& xmlLog() const { return xmlLog_; }

 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(iniDir().c_str(), 0755), 0);
    // A file whose lock file the library would give other bits than the file elsewhere has.
    ASSERT_TRUE(Write(guarded(), "[s]\n", 0600));
    ASSERT_TRUE(Write(ini(), "[s]\nk=old\n", 0644));
    elsewhere_ = outside_.File("elsewhere");
    missing_ = outside_.File("missing");
    ASSERT_TRUE(Write(elsewhere_, kElsewhereContent, kElsewhereMode));
    if (geteuid() == 0) {
      ASSERT_EQ(chown(elsewhere_.c_str(), kOtherOwner, kOtherGroup), 0);
    }
    const timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, elsewhere_.c_str(), times, 0), 0);
  }

  // Plants under name; false when this kind of plant cannot be made here.
  bool PlantAt(const std::string& name, Plant plant) {
    unlink(name.c_str());
    switch (plant) {
      case kLinkToFile:
        return symlink(elsewhere_.c_str(), name.c_str()) == 0;
      case kLinkToMissing:
        return symlink(missing_.c_str(), name.c_str()) == 0;
      case kHardLink:
        return link(elsewhere_.c_str(), name.c_str()) == 0;
      case kFifo:
        return mkfifo(name.c_str(), 0666) == 0;
      case kPlantCount:
        break;
    }
    return false;
  }

  TempDir outside_;
  std::string elsewhere_;
  std::string missing_;
};

s32 FileLockOnce(PlantedNameTest& t, u32 mode) {
  void* lock = SUPTMiscFileLockCreate(t.guarded().c_str());
  if (lock == nullptr) return SUPT_STATUS_NO_MEMORY;
  s32 status = SUPTMiscFileLock(lock, mode, FALSE);
  if (status == SUPT_STATUS_SUCCESS) SUPTMiscFileUnLock(lock);
  return status;
}

std::string LockFileOf(const PlantedNameTest& t, const std::string& path) {
  return t.ipcDir() + "/.pksupflk" + Md5Key(path);
}

const s32 kFail = SUPT_STATUS_FAILURE;
const s32 kOk = SUPT_STATUS_SUCCESS;
const s32 kNotFound = SUPT_STATUS_FILE_NOT_FOUND;
const s32 kOpenFailed = SUPT_STATUS_FILE_OPEN_FAILED;
const s32 kCreateFailed = SUPT_STATUS_CREATE_FAILED;

// A lock file is never read or written, and the acquire looks at nothing (it is on the path of
// every lock): a hard link is locked but keeps its bits, and a FIFO opens for a shared lock
// without waiting.
const Case kCases[] = {
    {"FileLockExclusive", [](PlantedNameTest& t) { return LockFileOf(t, t.guarded()); },
     [](PlantedNameTest& t) { return FileLockOnce(t, OS_FILELOCK_EXCLUSIVE); },
     {kFail, kFail, kOk, kFail}, false},
    {"FileLockShared", [](PlantedNameTest& t) { return LockFileOf(t, t.guarded()); },
     [](PlantedNameTest& t) { return FileLockOnce(t, OS_FILELOCK_SHARED); },
     {kFail, kFail, kOk, kOk}, false},
    {"NamedMutex",
     [](PlantedNameTest& t) { return t.ipcDir() + "/.pksupmtx" + Md5Key("planted"); },
     [](PlantedNameTest&) {
       void* mutex = OSMutexCreate("planted", 0xFFFFFFFFu);
       OSMutexDestroy(mutex);
       return mutex != nullptr ? kOk : kFail;
     },
     {kFail, kFail, kFail, kFail}, false},
    {"KeyRegistry", [](PlantedNameTest& t) { return t.ipcDir() + "/.lxsuptIPCini"; },
     [](PlantedNameTest&) { return GetUniqueKeyFromStr(kObjectName) != 0 ? kOk : kFail; },
     {kFail, kFail, kOk, kFail}, true},
    {"IniRewrite", [](PlantedNameTest& t) { return t.ini(); },
     [](PlantedNameTest& t) {
       return WriteINIFileValue_astring("s", "k", "v", 2, t.ini().c_str(), TRUE);
     },
     {kNotFound, kNotFound, kOk, kNotFound}, true},
    {"IniBackup", [](PlantedNameTest& t) { return t.iniDir() + "/x.bak"; },
     [](PlantedNameTest& t) {
       return WriteINIFileValue_astring("s", "k", "v", 2, t.ini().c_str(), TRUE);
     },
     {kOk, kOk, kOk, kOk}, true},
    {"IniCallerCopy", [](PlantedNameTest& t) { return t.iniDir() + "/copy"; },
     [](PlantedNameTest& t) {
       return UpdateValue("s", "k", "v", t.ini().c_str(), (t.iniDir() + "/copy").c_str());
     },
     {kOpenFailed, kOpenFailed, kOpenFailed, kOpenFailed}, false},
    {"IniReplaceFile", [](PlantedNameTest& t) { return t.iniDir() + "/copy"; },
     [](PlantedNameTest& t) {
       return ReplaceFile(t.ini().c_str(), (t.iniDir() + "/copy").c_str());
     },
     {kCreateFailed, kCreateFailed, kCreateFailed, kCreateFailed}, false},
    {"IniAppendValue", [](PlantedNameTest& t) { return t.iniDir() + "/y.ini"; },
     [](PlantedNameTest& t) {
       return AppendValue("s", "k", "v", (t.iniDir() + "/y.ini").c_str());
     },
     {kOpenFailed, kOpenFailed, kOpenFailed, kOpenFailed}, false},
    {"TextLogAppend", [](PlantedNameTest& t) { return t.textLog(); },
     [](PlantedNameTest& t) {
       return AppendToUNITXTLog(t.textLog().c_str(), SM_EVENT_TYPE_INFORMATION, 1, 1, "app",
                                "hello", nullptr, 0, kMaxSize);
     },
     {kFail, kFail, kFail, kFail}, false},
    {"XmlLogAppend", [](PlantedNameTest& t) { return t.xmlLog(); },
     [](PlantedNameTest& t) {
       return AppendToXMLLog(t.xmlLog().c_str(), SM_EVENT_TYPE_INFORMATION, 1, 1, nullptr, "app",
                             "hello", nullptr, nullptr, 0, kMaxSize);
     },
     {kFail, kFail, kFail, kFail}, false},
    // A clear removes whatever stands under the log's name and starts a new log there.
    {"TextLogClear", [](PlantedNameTest& t) { return t.textLog(); },
     [](PlantedNameTest& t) { return ClearUNITXTLog(t.textLog().c_str(), 1, "app"); },
     {kOk, kOk, kOk, kOk}, false},
    {"XmlLogClear", [](PlantedNameTest& t) { return t.xmlLog(); },
     [](PlantedNameTest& t) {
       return ClearXMLLog(t.xmlLog().c_str(), 1, "Local System", "app");
     },
     {kOk, kOk, kOk, kOk}, false},
};

TEST_P(PlantedNameTest, NothingElsewhereIsTouched) {
  const Case& op = *GetParam().op;
  const Plant plant = GetParam().plant;
  const std::string name = op.planted(*this);
  ASSERT_TRUE(PlantAt(name, plant)) << "cannot plant at " << name << ": " << strerror(errno);
  const Look before = LookAt(elsewhere_);

  std::optional<s32> status = Bounded([&] { return op.call(*this); });

  ASSERT_TRUE(status.has_value()) << "the call did not end within the bound";
  EXPECT_EQ(*status, op.expected[plant]);
  const Look after = LookAt(elsewhere_);
  EXPECT_EQ(after.content, before.content);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.uid, before.uid);
  EXPECT_EQ(after.gid, before.gid);
  EXPECT_TRUE(Same(after.mtime, before.mtime));
  if (!(plant == kHardLink && op.readsHardLink)) {
    EXPECT_TRUE(Same(after.atime, before.atime));
  }
  EXPECT_NE(access(missing_.c_str(), F_OK), 0) << "a link's missing target was made";
  // Whatever stands under the name now is either what was planted or a file of the library's
  // own, never something new that leads elsewhere.
  struct stat st;
  if (lstat(name.c_str(), &st) == 0 && plant != kLinkToFile && plant != kLinkToMissing) {
    EXPECT_FALSE(S_ISLNK(st.st_mode));
  }
}

std::vector<Param> AllParams() {
  std::vector<Param> params;
  for (const Case& op : kCases) {
    for (int plant = 0; plant < kPlantCount; ++plant) params.push_back({&op, Plant(plant)});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(EveryName, PlantedNameTest, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.op->name) + "_" +
                                  kPlantNames[info.param.plant];
                         });

}  // namespace

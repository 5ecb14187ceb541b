// Writes that must change nothing: entries that would not read back, bad sizes and arguments,
// a directory, and files the caller may not read or write.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ini_fixture.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/registry.h"
#include "support/process.h"

namespace pyxcfl_ini_test {
namespace {

using pyxcfl_test::Child;

const char kContent[] = "[s]\nk=v\n";

class WriteChecks : public IniTest {
 protected:
  // The file is unchanged and nothing else appeared beside it.
  void ExpectUnchanged(const std::string& path) {
    EXPECT_EQ(Slurp(path), kContent);
    EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"checks.ini"});
  }
  std::string MakeInDir() {
    mkdir(dir_.c_str(), 0755);
    Spill(dir_ + "/checks.ini", kContent);
    return dir_ + "/checks.ini";
  }
  const std::string dir_ = Path("checks");
};

// Each would end its line early or read back as another entry, and so could inject keys.
TEST_F(WriteChecks, EntriesThatWouldNotReadBackAreRefused) {
  const std::string longName(256, 'n');
  const struct {
    const char* what;
    std::string section, key, value;
  } cases[] = {
      {"LF in a section", "s\n[t", "k", "v"},
      {"']' in a section", "s]x", "k", "v"},
      {"section of 256 bytes", longName, "k", "v"},
      {"LF in a key", "s", "k\nadmin", "v"},
      {"'=' in a key", "s", "k=x", "v"},
      {"key starting with a space", "s", " k", "v"},
      {"key starting with a TAB", "s", "\tk", "v"},
      {"key starting with '['", "s", "[k", "v"},
      {"key starting with ';'", "s", ";k", "v"},
      {"key starting with '#'", "s", "#k", "v"},
      {"key of 256 bytes", "s", longName, "v"},
      {"LF in a value", "s", "k", "x\nadmin=1"},
      {"LF ending a value", "s", "k", "x\n"},
  };
  std::string path = MakeInDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteText(path, c.section.c_str(), c.key.c_str(), c.value.c_str()),
              SUPT_STATUS_BAD_PARAMETER);
    ExpectUnchanged(path);
    // The same for a file that does not exist yet: none is made.
    std::string fresh = Path("fresh.ini");
    EXPECT_EQ(WriteText(fresh, c.section.c_str(), c.key.c_str(), c.value.c_str()),
              SUPT_STATUS_BAD_PARAMETER);
    EXPECT_FALSE(Exists(fresh));
    // The typed writers and the stream steps refuse them too.
    const u32 number = 1;
    EXPECT_EQ(
        WriteINIFileValue_u32(c.section.c_str(), c.key.c_str(), &number, 4, path.c_str(), TRUE),
        c.value == "v" ? SUPT_STATUS_BAD_PARAMETER : SUPT_STATUS_SUCCESS);
    Spill(path, kContent);
    EXPECT_EQ(AppendValue(c.section.c_str(), c.key.c_str(), c.value.c_str(), path.c_str()),
              SUPT_STATUS_BAD_PARAMETER);
    ExpectUnchanged(path);
  }
  // Names of 255 bytes and the blanks, ']' and '[' inside a key or value read back as written.
  const std::string name255(255, 'n');
  ASSERT_EQ(WriteText(path, name255.c_str(), name255.c_str(), " a]=[b "), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ReadText(path, name255.c_str(), name255.c_str()).value, " a]=[b ");
  ASSERT_EQ(WriteText(path, " [s ", "k[ ;#", "v"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ReadText(path, " [s ", "k[ ;#").value, "v");
}

TEST_F(WriteChecks, ArgumentsAndSizes) {
  std::string path = MakeInDir();
  const char* p = path.c_str();
  EXPECT_EQ(WriteINIFileValue_astring(nullptr, "k", "v", 2, p, TRUE), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", "v", 2, nullptr, TRUE), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", "v", 2, "", TRUE), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", "v", 3, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", "v", 1, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", "v", 0, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", nullptr, 2, p, TRUE), SUPT_STATUS_BAD_SIZE);
  const std::string tooLong(8193, 'x');
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", tooLong.c_str(), 8194, p, TRUE),
            SUPT_STATUS_BAD_SIZE);
  ExpectUnchanged(path);
  const std::string longest(8192, 'x');
  EXPECT_EQ(WriteINIFileValue_astring("s", "k", longest.c_str(), 8193, p, TRUE), 0);
  EXPECT_TRUE(ReadText(path, "s", "k").value == longest);
}

TEST_F(WriteChecks, ADirectoryIsNoFile) {
  std::string path = Path("dir.ini");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(WriteText(path, "s", "k", "v"), SUPT_STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(ReadText(path, "s", "k").status, SUPT_STATUS_FILE_NOT_FOUND);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(DirectoryEntries(path).size(), 0u);
  u32 size = 7;
  EXPECT_EQ(GetSizeOfFile(path.c_str(), &size), -1);
  EXPECT_EQ(size, 0u);
}

// Runs body as the user nobody in a child that starts its own file-lock registry; skips when
// there is no such user or the privileges cannot be dropped.
class AsNobody : public WriteChecks {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to the user nobody";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
    // nobody must reach the files and the lock files.
    chmod(host().path().c_str(), 0755);
    chmod((host().path() + "/var").c_str(), 0755);
    chmod(host().ipcDir().c_str(), 0755);
  }
  // The status body returned as nobody, after prepare ran as root; 1000 and up when the child
  // could not run it.
  s32 Run(const std::function<s32()>& body, const std::function<bool()>& prepare = nullptr) {
    void* shared =
        mmap(nullptr, sizeof(s32), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return 1000;
    auto* result = static_cast<s32*>(shared);
    *result = 1001;
    Child child([&] {
      if (prepare && !prepare()) return 3;
      if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) return 1;
      OSFileLockSuptDetach();
      if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) return 2;
      *result = body();
      return 0;
    });
    int exit = child.Wait();
    s32 status = exit == 0 ? *result : 1002 + exit;
    munmap(shared, sizeof(s32));
    return status;
  }
  // Makes the lock file of path as root, so that nobody finds it, with mode.
  void MakeLockFile(const std::string& path, mode_t mode) {
    ASSERT_EQ(ReadText(path, "s", "k").status, SUPT_STATUS_SUCCESS);
    char key[33];
    u32 keySize = sizeof key;
    ASSERT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(path.c_str(), key, &keySize), 0);
    ASSERT_EQ(chmod((host().ipcDir() + "/.pksupflk" + key).c_str(), mode), 0);
  }
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(AsNobody, AFileWithoutReadPermission) {
  std::string path = MakeInDir();
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  MakeLockFile(path, 0666);  // the lock is no obstacle: the file's own bits are
  s32 status = Run([&] { return ReadText(path, "s", "k").status; });
  EXPECT_EQ(status, SUPT_STATUS_FILE_NOT_FOUND);
  // Without the lock file's bits aligned, the lock is refused first.
  MakeLockFile(path, 0600);
  status = Run([&] { return ReadText(path, "s", "k").status; });
  EXPECT_EQ(status, SUPT_STATUS_ACCESS_DENIED);
}

// The rename of a rewrite needs only the directory's write permission; the file's own bits
// must still be honoured.
TEST_F(AsNobody, AFileWithoutWritePermission) {
  std::string path = MakeInDir();
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  for (mode_t lockMode : {0644, 0666}) {
    SCOPED_TRACE(lockMode);
    MakeLockFile(path, lockMode);
    s32 status = Run([&] {
      s32 write = WriteText(path, "s", "k", "changed");
      s32 remove = WriteText(path, "s", nullptr, nullptr);
      return write == remove ? write : 200;
    });
    EXPECT_EQ(status, SUPT_STATUS_ACCESS_DENIED);
    ExpectUnchanged(path);
  }
}

// A file at the top of the tree ("/name") lives in "/", not in the working directory: its copy
// is made there. Seen in a chroot of the test's directory, from a working directory that the
// user nobody may not write.
TEST_F(AsNobody, AFileAtTheTopOfTheTree) {
  const std::string root = host().path();
  ASSERT_EQ(mkdir((root + "/cwd").c_str(), 0755), 0);
  ASSERT_EQ(chmod(root.c_str(), 0777), 0);
  ASSERT_EQ(chmod(host().ipcDir().c_str(), 0777), 0);
  Spill(root + "/chroot.cfg", "basekit.vardatapath=/var\n");
  s32 status = Run([] { return WriteText("/top.ini", "s", "k", "v"); },
                   [&] {
                     if (chroot(root.c_str()) != 0 || chdir("/cwd") != 0) return false;
                     p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = "/chroot.cfg";
                     OSSyncInfoDetach();
                     OSSuptDetach();
                     return OSSuptAttach() == TRUE && OSSyncInfoAttach() == TRUE;
                   });
  EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Slurp(root + "/top.ini"), "[s]\nk=v\n");
  EXPECT_EQ(DirectoryEntries(root + "/cwd").size(), 0u);
}

}  // namespace
}  // namespace pyxcfl_ini_test

// The platform type from the kernel's name. This executable defines uname itself: the library's
// call binds to it, since uname is not one of the library's own functions, so a test can choose
// the system name the kernel reports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pyxcfl/frame.h"
#include "pyxcfl/registry.h"
#include "support/temp_dir.h"

namespace {
const char* gSystemName = nullptr;  // null: the real kernel's name
bool gFail = false;
int gCalls = 0;
}  // namespace

extern "C" int uname(struct utsname* names) noexcept {
  static auto real = reinterpret_cast<int (*)(struct utsname*)>(dlsym(RTLD_NEXT, "uname"));
  ++gCalls;
  if (gFail) {
    errno = EFAULT;
    return -1;
  }
  int result = real(names);
  if (result == 0 && gSystemName != nullptr) {
    std::strncpy(names->sysname, gSystemName, sizeof names->sysname - 1);
    names->sysname[sizeof names->sysname - 1] = '\0';
  }
  return result;
}

namespace {

struct NameCase {
  const char* sysname;
  bool fail;
  u32 before;
  u32 after;
};

TEST(PlatformType, VmkernelInAnyCaseMakesTypeFour) {
  pyxcfl_test::TempDir dir;
  std::string registry = dir.Write("ztreg.cfg", "basekit.vardatapath=/var/x\n");
  const char* saved[2] = {p_gZTRegPFNames[0], p_gZTRegPFNames[1]};
  p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = registry.c_str();
  const NameCase cases[] = {
      {"VMkernel", false, 3, 4}, {"vmkernel", false, 3, 4},  {"VMKERNEL", false, 3, 4},
      {"vMkErNeL", false, 3, 4}, {"Linux", false, 3, 3},     {"VMkernel ", false, 3, 3},
      {"VMkerne", false, 3, 3},  {"XVMkernel", false, 3, 3}, {"", false, 3, 3},
      // Otherwise the type keeps whatever it was.
      {"Linux", false, 4, 4},    {"VMkernel", true, 3, 3},   {"VMkernel", true, 4, 4},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.sysname << "'" << (c.fail ? ", uname fails" : ""));
    gOSType = c.before;
    gSystemName = c.sysname;
    gFail = c.fail;
    EXPECT_EQ(OSTypeGet(), c.before);
    int calls = gCalls;
    EXPECT_EQ(OSSuptAttach(), TRUE);
    EXPECT_EQ(gCalls, calls + 1) << "the library asked this executable's uname";
    EXPECT_EQ(OSTypeGet(), c.after);
    OSSuptDetach();
    EXPECT_EQ(OSTypeGet(), c.after) << "detach leaves the type";
  }
  gSystemName = nullptr;
  gFail = false;
  gOSType = OS_TYPE_HOST;
  p_gZTRegPFNames[0] = saved[0];
  p_gZTRegPFNames[1] = saved[1];
  p_gZTRegPathFileName = nullptr;
}

TEST(PlatformType, IsThreeBeforeAnyAttach) {
  // Runs in a process of its own under ctest: the type as loaded.
  if (gCalls != 0) GTEST_SKIP() << "another test attached first";
  EXPECT_EQ(OSTypeGet(), u32{OS_TYPE_HOST});
  EXPECT_EQ(gOSType, u32{OS_TYPE_HOST});
}

}  // namespace

// The SM facade outside System V: mutexes with the rights their name implies, threads, ticks,
// the system log's refusals, the export context and the platform type, each reaching its OS
// function.
#include "pyxcfl/smfacade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>

#include "pyxcfl/frame.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/mutex.h"
#include "support/ipc_host.h"

namespace {

// A booln keeps its sign when it is widened, so that -1 reaches an OS function as -1.
static_assert(static_cast<int>(static_cast<booln>(-1)) == -1);

int ModeOf(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(SmFacade, MutexesTakeTheirRightsFromTheName) {
  pyxcfl_test::IpcHost host;
  const mode_t saved = umask(077);
  void* named = SMMutexCreate("sm.mutex");
  void* explicitRights = SMMutexCreate_s("sm.private", 0);
  umask(saved);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(explicitRights, nullptr);
  EXPECT_EQ(ModeOf(static_cast<OSSyncInfo*>(named)->pName), 0664);
  EXPECT_EQ(ModeOf(static_cast<OSSyncInfo*>(explicitRights)->pName), 0600);

  void* opened = SMMutexOpen("sm.mutex");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(SMMutexLock(named, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SMMutexLock(opened, 0), SUPT_STATUS_TIMEOUT);
  EXPECT_EQ(SMMutexUnLock(named), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SMMutexLock(opened, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SMMutexUnLock(opened), SUPT_STATUS_SUCCESS);
  SMMutexDestroy(opened);
  SMMutexDestroy(named);
  SMMutexDestroy(explicitRights);

  void* unnamed = SMMutexCreate(nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(static_cast<OSSyncInfo*>(unnamed)->pName, nullptr);
  EXPECT_EQ(SMMutexLock(unnamed, OS_WAIT_FOREVER), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SMMutexUnLock(unnamed), SUPT_STATUS_SUCCESS);
  SMMutexDestroy(unnamed);
}

std::atomic<u32> gStarted{0};

u32 CountStart(OSThreadArg arg) {
  gStarted += static_cast<u32>(arg);
  return 0;
}

TEST(SmFacade, ThreadsStartAndStop) {
  gStarted = 0;
  OSThreadHandle* thread = SMThreadStart(CountStart, 5);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(SMThreadStop(thread), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(gStarted.load(), 5u);
  EXPECT_EQ(SMThreadStartAndRelease(nullptr, 0), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SMThreadStop(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SMThreadKill(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SMThreadGetID(), OSThreadGetID());
  EXPECT_EQ(SMThreadYield(), 0);
}

TEST(SmFacade, OsServicesForward) {
  EXPECT_EQ(SMOSTypeGet(), OSTypeGet());
  const u64 before = OSRefTicksGet();
  const u64 ticks = SMRefTicksGet();
  EXPECT_TRUE(SUPTMiscRefTicksIsValid(ticks));
  EXPECT_GE(ticks, before);
  EXPECT_EQ(SMLongFileNamesEnable(), 0);
  EXPECT_EQ(SMLongFileNamesDisable(), 0);
  // A category without text is refused before anything reaches the system log.
  EXPECT_EQ(SMAppendToOSSysLog(4, 0, 1, "sm", "never logged", 0, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(SMAppendToOSSysLog(4, 7, 1, "sm", "never logged", 0, 0), SUPT_STATUS_FAILURE);

  OSExportContext context = 7;
  SMGetExportContext(&context);
  EXPECT_EQ(context, 0u);
  OSExportContext save = 0;
  SMSetExportContext(&save, &context);
  SMResetExportContext(&save);
  SMGetExportContext(nullptr);
}

}  // namespace

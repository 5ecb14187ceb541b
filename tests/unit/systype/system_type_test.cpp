// The system-type API against the stand-in hardware-access library: the requests as they reach
// it, the classification of the host it describes, every failure's status, and the library
// unloaded after every call, whichever way the call ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/systype.h"
#include "standin.h"
#include "support/process.h"
#include "systype/server_model_table.h"

namespace {

using pyxcfl::systype::kBuildSysIdLists;
using pyxcfl_test::Answers;
using pyxcfl_test::HardwareAccessLibraryMapped;
using pyxcfl_test::StandIn;
using pyxcfl_test::StandInDir;
using Log = std::vector<std::string>;

std::string Number(unsigned value) { return std::to_string(value); }

// What the stand-in logs for the controller request that the library must make.
std::string ControllerRequest() {
  char line[96];
  // The log is compared as exact text, so the vendor must be printed in upper case and padded to
  // four digits. The line takes 54 characters with four vendor digits and 58 with eight, so 96
  // bytes do not cut it.
  std::snprintf(line, sizeof line, "request 41 vendor=0x%04X device=12 instance=0 maxbus=5",
                static_cast<unsigned>(pyxcfl::systype::kSuiteMakerPciVendorId));
  return line;
}

// A host with this identification, whose controller and IPMI device are there or not.
Answers Host(u8 machineID, u16 sysIDExt, bool controller, bool ipmi, u32 sysPrdCls = 0) {
  // The order of the entries matters: ClassifiesTheHostTheLibraryDescribes reads entries 0, 1, 3
  // and 4 by index for its trace. A PCI vendor ID has 16 bits, so 0x10000 equals none and serves
  // as the answer for a host without the controller.
  return {{"machineid", Number(machineID)},
          {"sysidext", Number(sysIDExt)},
          {"sysprdcls", Number(sysPrdCls)},
          {"controller.vendor",
           controller ? Number(pyxcfl::systype::kSuiteMakerPciVendorId) : "0x10000"},
          {"ipmi", ipmi ? "1" : "0"}};
}

// The host's answers come in by value, so the caller's list keeps its contents. No caller here
// repeats a key that Host already sets, so no test depends on which of two equal keys would win.
Answers With(Answers answers, const Answers& more) {
  answers.insert(answers.end(), more.begin(), more.end());
  return answers;
}

// ZOLTGetSystemInfo is held to this log even on a host with an IPMI device: it must stop before
// request 1.
const Log kIdentificationLog = {"load", "hostinfo", ControllerRequest(), "unload"};
// The size reads 1024 for hosts whose answers set no table.maxtotal; with "300" there, the same
// line ends in size=300.
const Log kFullLog = {"load",
                      "hostinfo",
                      ControllerRequest(),
                      "request 1",
                      "request 2 type=38 instance=0 size=1024 buffer=given",
                      "unload"};

class SysTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loader reads the path when the program starts, so setting it here would come too late;
    // the test can only stop and say how to start it.
    ASSERT_TRUE(pyxcfl_test::StandInOnLibraryPath())
        << "the stand-in libpyxbas.so.7 must come first on LD_LIBRARY_PATH (ctest sets it); "
           "by hand: LD_LIBRARY_PATH="
        << StandInDir("full");
    // A copy still mapped from earlier would make the check in CallLog say nothing about the call
    // under test.
    ASSERT_FALSE(HardwareAccessLibraryMapped());
  }

  // The stand-in's log since the last call, after which it must be unloaded.
  Log CallLog() const {
    // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_FALSE(HardwareAccessLibraryMapped()) << "libpyxbas.so.7 is still loaded";
    return standIn_.TakeLog();
  }

  // gtest builds a new fixture for each test, so no answers or log lines carry over through this
  // object.
  StandIn standIn_;
};

TEST_F(SysTypeTest, RequestsReachTheLibraryAsLaidOut) {
  // 300 does not fit in one byte and 0x12345678 has four different bytes, so a value that is cut
  // short or stored with its bytes swapped shows up.
  standIn_.Answer(With(Host(254, 300, true, false, 0x12345678), {{"table.maxtotal", "300"}}));
  u8 machineID = 0;
  u16 sysIDExt = 0;
  u32 sysPrdCls = 0;
  // Both flags start at a value other than the expected one, FALSE before TRUE and 7 before FALSE,
  // so a call that leaves them alone fails.
  booln qxm4Present = FALSE;
  booln ipmi = 7;
  ASSERT_EQ(ZOLTSuptGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, &qxm4Present, &ipmi), 0);
  EXPECT_EQ(machineID, 254);
  EXPECT_EQ(sysIDExt, 300);
  EXPECT_EQ(sysPrdCls, 0x12345678u);
  EXPECT_EQ(qxm4Present, TRUE);
  EXPECT_EQ(ipmi, FALSE);
  EXPECT_EQ(CallLog(), (Log{"load", "hostinfo", ControllerRequest(), "request 1",
                            "request 2 type=38 instance=0 size=300 buffer=given", "unload"}));

  // Without the IPMI question only the identification and the controller are asked for.
  standIn_.Answer(Host(17, 300, false, true, 9));
  ASSERT_EQ(ZOLTGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, &qxm4Present), 0);
  EXPECT_EQ(machineID, 17);
  EXPECT_EQ(sysPrdCls, 9u);
  EXPECT_EQ(qxm4Present, FALSE);
  EXPECT_EQ(CallLog(), kIdentificationLog);
  // The answers are those of the call before, so the longer log comes from the IPMI question
  // alone.
  ASSERT_EQ(ZOLTSuptGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, &qxm4Present, &ipmi), 0);
  EXPECT_EQ(ipmi, TRUE);
  EXPECT_EQ(CallLog(), kFullLog);
}

TEST_F(SysTypeTest, ClassifiesTheHostTheLibraryDescribes) {
  const u16 a = kBuildSysIdLists.a[0], c = kBuildSysIdLists.c[0], d = kBuildSysIdLists.d[0];
  // The search goes up from 124 to the first ID outside lists a, b and c, so the rows that use it
  // hold when those lists change.
  u16 other = 124;
  while (pyxcfl::systype::Contains(kBuildSysIdLists.a, other) ||
         pyxcfl::systype::Contains(kBuildSysIdLists.b, other) ||
         pyxcfl::systype::Contains(kBuildSysIdLists.c, other)) {
    ++other;
  }
  // The last two numbers are what ZOLTGetSysType and ZOLTGetSupportedSysType must give. List a
  // gives 2 and list c gives 0 whatever the devices; list d gives 4 with the controller and 1 with
  // IPMI, and supports 5, which is 4 | 1. For an unlisted ID the IPMI device decides between 4 and
  // 0. Machine 100 with an ID of list a or d comes out like an unlisted one, so these lists count
  // for machine 254.
  const struct {
    Answers host;
    u32 sysType, supportedSysType;
  } cases[] = {
      {Host(254, d, true, false), 4, 5},     {Host(254, d, false, true), 1, 5},
      {Host(254, a, false, false), 2, 2},    {Host(254, a, true, true), 2, 2},
      {Host(254, c, true, true), 0, 0},      {Host(254, other, false, true), 4, 4},
      {Host(254, other, true, false), 0, 0}, {Host(100, d, true, false), 0, 0},
      {Host(100, a, false, true), 4, 4},     {Host(254, 123, false, true), 4, 4},
      {Host(254, 431, false, false), 0, 0},
  };
  for (const auto& [host, sysType, supportedSysType] : cases) {
    // The indexes follow the order in Host; entry 2, sysprdcls, is left out because it is 0 in
    // these rows.
    SCOPED_TRACE(testing::Message()
                 << "machine " << host[0].second << " extended " << host[1].second << " controller "
                 << host[3].second << " IPMI " << host[4].second);
    standIn_.Answer(host);
    // No row expects 0xEEEE, so a call that returns 0 without storing a type fails. It is set
    // again before the second call, which would otherwise find the first result there.
    u32 type = 0xEEEE;
    EXPECT_EQ(ZOLTGetSysType(&type), 0);
    EXPECT_EQ(type, sysType);
    // The full log is expected also for lists a and c, where the IPMI answer does not change the
    // type: the requests do not depend on the ID.
    EXPECT_EQ(CallLog(), kFullLog);
    type = 0xEEEE;
    EXPECT_EQ(ZOLTGetSupportedSysType(&type), 0);
    EXPECT_EQ(type, supportedSysType);
    EXPECT_EQ(CallLog(), kFullLog);
  }
}

// Every failure has its status; the identification is left as it was when it could not be had
// and the types are 0; the library is unloaded on each path.
TEST_F(SysTypeTest, FailuresHaveTheirStatusAndUnloadTheLibrary) {
  const Log noController = {"load", "hostinfo", "request 41 not carried out", "unload"};
  const Log noHostInfo = {"load", "hostinfo", "unload"};
  const Log noTable = {"load", "hostinfo", ControllerRequest(), "request 1 not carried out",
                       "unload"};
  // Here request 1 is carried out but its answer is of no use, so request 2 must not follow.
  const Log tableOnly = {"load", "hostinfo", ControllerRequest(), "request 1", "unload"};
  const Log noStructure = {
      "load", "hostinfo", ControllerRequest(), "request 1", "request 2 not carried out", "unload"};
  // typeLog is the log of each type call, and of ZOLTGetSystemInfo too where that fails. The
  // results 0x10000 and 0x20002 show that only the low 16 bits count: the first leaves 0 and is a
  // failure, the second leaves 2 and is a success. The rows that fail at request 1 or 2 still have
  // infoStatus 0, because ZOLTGetSystemInfo makes neither request.
  const struct {
    const char* what;
    Answers answers;
    s32 infoStatus, typeStatus;
    Log typeLog;
  } cases[] = {
      {"no host information", {{"hostinfo.result", "0"}}, -1, -1, noHostInfo},
      {"host information, high bits only", {{"hostinfo.result", "0x10000"}}, -1, -1, noHostInfo},
      {"host information, low bits", {{"hostinfo.result", "0x20002"}}, 0, 0, kFullLog},
      {"no controller request", {{"result.41", "0"}}, -1, -1, noController},
      {"controller, high bits only", {{"result.41", "0x10000"}}, -1, -1, kIdentificationLog},
      {"no table request", {{"result.1", "0"}}, 0, 256, noTable},
      {"table request failed", {{"table.status", "3"}}, 0, 256, tableOnly},
      {"no SMBIOS table", {{"table.present", "0"}}, 0, 256, tableOnly},
      {"table flag not exactly TRUE", {{"table.present", "2"}}, 0, 256, tableOnly},
      {"no structure request", {{"result.2", "0"}}, 0, -1, noStructure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An ID of list a gives type 2 for both type calls, so one expected value serves the two
    // checks below.
    standIn_.Answer(With(Host(254, kBuildSysIdLists.a[0], true, true, 5), c.answers));
    // These starting values fill the whole width of each variable, so even a partial write on a
    // failing path is seen.
    u8 machineID = 0xAB;
    u16 sysIDExt = 0xABCD;
    u32 sysPrdCls = 0xABCDEF01;
    booln qxm4Present = 0x7777;
    EXPECT_EQ(ZOLTGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, &qxm4Present), c.infoStatus);
    const bool identified = c.infoStatus == 0;
    EXPECT_EQ(machineID, identified ? 254 : 0xAB);
    EXPECT_EQ(sysIDExt, identified ? kBuildSysIdLists.a[0] : 0xABCD);
    EXPECT_EQ(sysPrdCls, identified ? 5u : 0xABCDEF01);
    EXPECT_EQ(qxm4Present, identified ? TRUE : 0x7777);
    // When the identification fails, the type calls stop at the same point, so one log fits all
    // three calls. With "no table request" it succeeds, and its log ends before the request that
    // the type calls fail on.
    EXPECT_EQ(CallLog(), identified ? kIdentificationLog : c.typeLog);

    const bool typed = c.typeStatus == 0;
    u32 type = 0xEEEE;
    EXPECT_EQ(ZOLTGetSysType(&type), c.typeStatus);
    EXPECT_EQ(type, typed ? 2u : 0u);
    EXPECT_EQ(CallLog(), c.typeLog);
    type = 0xEEEE;
    EXPECT_EQ(ZOLTGetSupportedSysType(&type), c.typeStatus);
    EXPECT_EQ(type, typed ? 2u : 0u);
    EXPECT_EQ(CallLog(), c.typeLog);
  }
}

TEST_F(SysTypeTest, NullArgumentsLoadNothing) {
  // The variables can stay without a value because each call must return before it reads or writes
  // them.
  u8 machineID;
  u16 sysIDExt;
  u32 sysPrdCls;
  booln flag;
  EXPECT_EQ(ZOLTGetSysType(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTGetSupportedSysType(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTSuptGetSysType(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTSuptGetSupportedSysType(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTGetSystemInfo(nullptr, &sysIDExt, &sysPrdCls, &flag), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTGetSystemInfo(&machineID, nullptr, &sysPrdCls, &flag),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTGetSystemInfo(&machineID, &sysIDExt, nullptr, &flag), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTSuptGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, nullptr, &flag),
            SUPT_STATUS_INVALID_ARGUMENT);
  // One look at the end covers all the calls above: an empty log means that the arguments are
  // checked before the library is loaded.
  EXPECT_EQ(CallLog(), Log{});
}

TEST_F(SysTypeTest, ThreadsClassifyWithLibrariesOfTheirOwn) {
  standIn_.Answer(Host(254, kBuildSysIdLists.d[0], true, false));
  constexpr int kThreads = 4;
  constexpr int kCalls = 25;
  // Each thread counts in its own element and the vector keeps its size while they run, so no lock
  // is needed.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < kCalls; ++i) {
        u32 type = 0, supported = 0;
        if (ZOLTGetSysType(&type) != 0 || type != 4) ++wrong[t];
        if (ZOLTGetSupportedSysType(&supported) != 0 || supported != 5) ++wrong[t];
      }
    });
  }
  // The counters and the log may be read only after the join; until then a thread could still have
  // the library mapped, and CallLog would fail.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  const Log log = CallLog();
  const auto count = [&log](const std::string& line) {
    return std::count(log.begin(), log.end(), line);
  };
  // Each call asks for the host information once: 2 functions * 4 threads * 25 calls make 200
  // lines.
  EXPECT_EQ(count("hostinfo"), 2 * kThreads * kCalls);
  // The number of loads is left open, because the loader keeps one mapping for overlapping opens
  // of the same library; only the balance with the unloads is fixed.
  EXPECT_GE(count("load"), 1);
  EXPECT_EQ(count("load"), count("unload"));
}

// Both sanitizers reserve their shadow memory in the address space a bound would cut.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

// The stand-in uses up the heap while it answers the table request, in a child whose address
// space is bounded, so that the structure's buffer cannot be had.
TEST_F(SysTypeTest, NoMemoryForTheStructure) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizer reserves the address space";
  standIn_.Answer(With(Host(254, kBuildSysIdLists.a[0], true, true),
                       {{"table.maxtotal", "60000"}, {"exhaust", "1"}}));
  // The limit and the used-up heap end with the child, and its return codes tell which step
  // failed.
  pyxcfl_test::Child child([] {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    // The first field of statm is the total size in pages. With 2000 pages of 4096 bytes the limit
    // is 8192000 + 67108864 = 75300864 bytes, which leaves 64 MiB for the library and the heap.
    const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + (rlim_t{64} << 20);
    const rlimit bound{limit, limit};
    if (!statm || setrlimit(RLIMIT_AS, &bound) != 0) return 100;
    u32 type = 0xEEEE;
    const s32 status = ZOLTGetSysType(&type);
    if (HardwareAccessLibraryMapped()) return 101;
    if (type != 0) return 102;
    return status == SUPT_STATUS_NO_MEMORY ? 0 : 103;
  });
  EXPECT_EQ(child.Wait(), 0);
  // There is no request 2: the buffer has to be had before the structure is asked for.
  EXPECT_EQ(CallLog(), (Log{"load", "hostinfo", ControllerRequest(), "request 1", "unload"}));
}

// The dynamic loader takes its library path at a program's start, so these cases run the
// probe program under the path each needs.
class SysTypeProbeTest : public SysTypeTest {
 protected:
  Log RunProbe(const std::string& libraryPath) {
    const std::string output = standIn_.dir().File("probe.out");
    pyxcfl_test::Child child([&] {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) return 100;
      // Set in the child only, so the test program keeps its own path, and before execl, because
      // the new program's loader reads it at once.
      setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
      execl(PYXBAS_STANDIN_PROBE, "pyxbas-probe", static_cast<char*>(nullptr));
      // Reached only when execl fails, since a successful one does not return.
      return 101;
    });
    // The probe must exit with 0 even when its calls fail; their statuses are in the lines it
    // prints.
    EXPECT_EQ(child.Wait(), 0);
    Log lines;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(SysTypeProbeTest, MissingLibraryOrFunctionsFailAndLeaveNothingLoaded) {
  // The numbers are 0xAB, 0xABCD, 0xABCDEF01 and 0x7777 in decimal: outputs that a failed call has
  // left alone.
  const Log untouched = {"ZOLTGetSystemInfo -1 171 43981 2882400001 30583 mapped=0",
                         "ZOLTGetSysType -1 0 mapped=0", "ZOLTGetSupportedSysType -1 0 mapped=0"};
  // One pair for each of the probe's three calls: the library is found, lacks a function and is
  // unloaded again.
  const Log loadedAndUnloaded = {"load", "unload", "load", "unload", "load", "unload"};
  standIn_.Answer(Host(254, kBuildSysIdLists.a[0], true, true));

  pyxcfl_test::TempDir empty;
  EXPECT_EQ(RunProbe(empty.path()), untouched);
  // Nothing was found in the empty directory, so not even a "load" is logged.
  EXPECT_EQ(standIn_.TakeLog(), Log{});
  for (const char* variant : {"no-hostinfo", "no-command"}) {
    SCOPED_TRACE(variant);
    EXPECT_EQ(RunProbe(StandInDir(variant)), untouched);
    EXPECT_EQ(standIn_.TakeLog(), loadedAndUnloaded);
  }
  // The full stand-in under the same program, to show that the probe itself works.
  EXPECT_EQ(RunProbe(StandInDir("full")),
            (Log{"ZOLTGetSystemInfo 0 254 " + Number(kBuildSysIdLists.a[0]) + " 0 1 mapped=0",
                 "ZOLTGetSysType 0 2 mapped=0", "ZOLTGetSupportedSysType 0 2 mapped=0"}));
}

}  // namespace

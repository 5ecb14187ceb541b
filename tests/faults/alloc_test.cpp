// Allocation failures: every allocating call of the INI reader and writer, the key registry, the
// install-path cache, the log-size table, both log writers, the XML builder, the sized strings,
// the typed values and the address lists, with each of its allocations failing in turn. Each run
// gives the call's no-memory result (or its fallback, or success where nothing needed the
// block), leaves nothing allocated and no lock held, and leaves every file it was changing with
// its old content or its new, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "faults/fault_loop.h"
#include "pyxcfl/addrlist.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/mutex.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/rbtree.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/sstr.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/xlt.h"
#include "pyxcfl/xmlgen.h"
#include "pyxcfl/xmllog.h"
#include "support/ipc_host.h"
#include "unit/log/log_fixture.h"

namespace pyxcfl_faults {
namespace {

using pyxcfl_test::IpcHost;
using pyxcfl_test::LogHost;

// One call under test. The scenario is run again for each N, so it has to build its own host and
// files every time and carry nothing over from the run before.
struct Row {
  const char* name;
  Scenario scenario;
};

// Every row with the Nth allocation failing alone, then with every allocation from the Nth on
// failing.
void RunRows(const std::vector<Row>& rows) {
  unsigned cases = 0;
  for (const Row& row : rows) {
    cases += RunLoop(row.name, Kind::kAlloc, row.scenario, Mode::kOnce);
    // The suffix tells the two modes apart in a failure message, since both run the same scenario
    // under the same row name.
    cases += RunLoop(std::string(row.name) + " / from then on", Kind::kAlloc, row.scenario,
                     Mode::kFromThenOn);
  }
  CountCases("allocation N", cases);
}

// --- INI files.

const std::string kIni =
    "; settings\n"
    "[General]\n"
    "name=old value\n"
    "count=12\n"
    "blob=0x01,0x02,0x03\n"
    "mode=Fast\n"
    "\n"
    "# other\n"
    "[Other]\n"
    "x=1\n";

// A private INI directory with the file in it, under an attached host.
struct IniHost {
  // Members are initialised in this order: dir needs host's path and file needs dir, so they can't
  // be swapped. The host is also destroyed last.
  IpcHost host;
  std::string dir = host.path() + "/ini";
  std::string file = dir + "/agent.ini";
  explicit IniHost(const std::string& content = kIni) {
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0);
    // "(absent)" stands for no file at all. The checks compare it with what Content gives for a
    // file that isn't there, so a creating write can use the same before and after texts as the
    // others.
    if (content != "(absent)") WriteFile(file, content);
  }
  std::string backup() const { return dir + "/agent.bak"; }
};

// A reader may have failed; the file is exactly as it was and its lock is free.
void ExpectUntouched(const IniHost& ini, const std::string& before) {
  EXPECT_EQ(Content(ini.file), before);
  // Comparing the whole listing, and not just looking for the file, also catches a temporary or
  // backup file that a failed read left behind.
  EXPECT_EQ(Listing(ini.dir), std::set<std::string>{"agent.ini"});
  ExpectLockFree(ini.file);
}

// A writer: the file holds its old content or its new, nothing else is left in its directory,
// and its lock is free.
void ExpectWhole(const IniHost& ini, s32 status, const std::string& before,
                 const std::string& after, std::initializer_list<s32> failures) {
  const std::string now = Content(ini.file);
  if (status == SUPT_STATUS_SUCCESS) {
    // Success has to mean the complete new text. A write that reported success after dropping a
    // line for lack of memory would fail here.
    EXPECT_EQ(now, after);
  } else {
    EXPECT_TRUE(StatusIn(status, failures));
    EXPECT_EQ(now, before);
  }
  // The expected listing follows the content found above: a failed creation leaves the directory
  // empty, and any other outcome leaves just agent.ini.
  std::set<std::string> expected;
  if (now != "(absent)") expected.insert("agent.ini");
  EXPECT_EQ(Listing(ini.dir), expected) << "stray files beside the INI file";
  ExpectLockFree(ini.file);
}

// What a rewrite of kIni with one change gives, found by running it once with nothing failing.
std::string Rewritten(const std::function<s32(const std::string&)>& write,
                      const std::string& before = kIni) {
  // This host lives only for this call, and the writer is called without Armed, so no allocation
  // fails. The expected text comes from the writer itself, so the rows check that a change is all
  // or nothing, not how the text is laid out.
  IniHost ini(before);
  EXPECT_EQ(write(ini.file), SUPT_STATUS_SUCCESS);
  return Content(ini.file);
}

// Each row arms only the read itself, so the allocations of the fixture are not made to fail.
// Afterwards it checks the value or the failure result, then that the read changed nothing on
// disk.
TEST(AllocationFailure, IniReader) {
  std::vector<Row> rows = {
      {"ReadINIFileValue_astring",
       [](FaultRun& run) {
         IniHost ini;
         char value[64] = "";
         u32 size = sizeof value;
         s32 status = run.Armed([&] {
           return ReadINIFileValue_astring("General", "name", value, &size, nullptr, 0,
                                           ini.file.c_str(), TRUE);
         });
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_STREQ(value, "old value");
         } else {
           // Two codes are accepted because N decides which step loses its memory, and the steps
           // don't all report it with the same code.
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         ExpectUntouched(ini, kIni);
       }},
      {"ReadINIFileValue_astring of a section's keys",
       [](FaultRun& run) {
         IniHost ini;
         char list[128];
         u32 size = sizeof list;
         s32 status = run.Armed([&] {
           return ReadINIFileValue_astring("General", nullptr, list, &size, nullptr, 0,
                                           ini.file.c_str(), TRUE);
         });
         if (status == SUPT_STATUS_SUCCESS) {
           // The keys come back as a run of terminated strings closed by one more null: 5 + 6 + 5
           // + 5 + 1 = 22 bytes. The explicit length is needed because a plain literal would stop
           // at the first null.
           EXPECT_EQ(std::string(list, size), std::string("name\0count\0blob\0mode\0\0", 22));
         } else {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         ExpectUntouched(ini, kIni);
       }},
      {"ReadINIFileValue_u32 with a default",
       [](FaultRun& run) {
         IniHost ini;
         // The default, 7, differs from the 12 in the file and from the initial 0, so the value
         // shows which source it came from.
         u32 value = 0, fallback = 7, size = sizeof value;
         s32 status = run.Armed([&] {
           return ReadINIFileValue_u32("General", "count", &value, &size, &fallback,
                                       sizeof fallback, ini.file.c_str(), TRUE);
         });
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_EQ(value, 12u);
         } else {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
           // A failed read still hands out the default and its size, 4, although the status is an
           // error. Callers that ignore the status therefore get 7 and not an unset value.
           EXPECT_EQ(value, 7u);
           EXPECT_EQ(size, 4u);
         }
         ExpectUntouched(ini, kIni);
       }},
      {"ReadINIFileValue_binary",
       [](FaultRun& run) {
         IniHost ini;
         u8 value[8] = {};
         u32 size = sizeof value;
         s32 status = run.Armed([&] {
           return ReadINIFileValue_binary("General", "blob", value, &size, nullptr, 0,
                                          ini.file.c_str(), TRUE);
         });
         if (status == SUPT_STATUS_SUCCESS) {
           // The text 0x01,0x02,0x03 gives three bytes. Checking the last one shows that the list
           // was converted to its end.
           EXPECT_EQ(size, 3u);
           EXPECT_EQ(value[2], 3);
         } else {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
           // The size went in as 8, the room in value, so a failure has to clear it or the caller
           // would take eight bytes as read.
           EXPECT_EQ(size, 0u);
         }
         ExpectUntouched(ini, kIni);
       }},
      {"ReadINISectionKeyUTF8Value",
       [](FaultRun& run) {
         IniHost ini;
         // Any start value but 0 will do: it makes the 0 expected after a failure proof that the
         // call wrote the size.
         u32 size = 99;
         astring* value = run.Armed([&] {
           return ReadINISectionKeyUTF8Value("General", "name", nullptr, &size, ini.file.c_str(),
                                             TRUE);
         });
         if (value != nullptr) {
           EXPECT_STREQ(value, "old value");
           // The returned text belongs to the caller. Without this the run would end with a block
           // still allocated and count as a leak.
           std::free(value);
         } else {
           EXPECT_EQ(size, 0u);
         }
         ExpectUntouched(ini, kIni);
       }},
      {"ReadINIEnums32Value",
       [](FaultRun& run) {
         IniHost ini;
         // The file has "Fast" and the table "fast", so a result of 5 means the match ignored
         // case. The first two entries supply the results for a text not in the table, -2, and for
         // a value not found, -1.
         const INIEnumEntry table[] = {{"unknown", -2, 0}, {"missing", -1, 0}, {"fast", 5, 0}};
         s32 value = run.Armed([&] {
           return ReadINIEnums32Value("General", "mode", table, 3, FALSE, ini.file.c_str(), TRUE);
         });
         // Without the memory for the text, the value reads as missing.
         EXPECT_TRUE(value == 5 || value == -1) << value;
         ExpectUntouched(ini, kIni);
       }},
  };
  RunRows(rows);
}

// The rows are built from a list of changes, each run once without failures to learn its result
// and then again under the fault loop.
TEST(AllocationFailure, IniWriter) {
  struct Change {
    const char* name;
    std::function<s32(const std::string&)> write;
    // Most changes start from kIni. The creating row overrides this with "(absent)".
    std::string before = kIni;
  };
  // The writers below capture these three by reference, which holds because RunRows finishes
  // before this function returns.
  const u16 wide[] = {'h', 'i', 0};
  const u8 bytes[] = {0xAB, 0xCD};
  const u32 number = 4000000000u;
  const std::vector<Change> changes = {
      {"WriteINIFileValue_astring replacing a key",
       [](const std::string& f) {
         // The size counts the terminator: three letters and a null make 4.
         return WriteINIFileValue_astring("General", "name", "new", 4, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_astring adding a key",
       [](const std::string& f) {
         return WriteINIFileValue_astring("General", "added", "1", 2, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_astring adding a section",
       [](const std::string& f) {
         return WriteINIFileValue_astring("New", "k", "v", 2, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_astring creating the file",
       [](const std::string& f) {
         return WriteINIFileValue_astring("New", "k", "v", 2, f.c_str(), TRUE);
       },
       "(absent)"},
      {"WriteINIFileValue_astring deleting a key",
       [](const std::string& f) {
         // A null value with size 0 deletes the key. With a null key as well, as in the next row,
         // the whole section goes.
         return WriteINIFileValue_astring("General", "count", nullptr, 0, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_astring deleting a section",
       [](const std::string& f) {
         return WriteINIFileValue_astring("General", nullptr, nullptr, 0, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_u32",
       [&](const std::string& f) {
         return WriteINIFileValue_u32("General", "count", &number, sizeof number, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_binary",
       [&](const std::string& f) {
         return WriteINIFileValue_binary("General", "blob", bytes, sizeof bytes, f.c_str(), TRUE);
       }},
      {"WriteINIFileValue_ustring",
       [&](const std::string& f) {
         // The size is in bytes, not units: two letters and the terminator of two bytes each make
         // 6.
         return WriteINIFileValue_ustring("Other", "w", wide, sizeof wide, f.c_str(), TRUE);
       }},
  };
  std::vector<Row> rows;
  for (const Change& change : changes) {
    // This has to run before RunRows, while no failure is armed, or the expected text could itself
    // come from a failed write.
    const std::string after = Rewritten(change.write, change.before);
    // Both are captured by value. The scenario runs after this loop has ended, when a reference to
    // after would point to a string already destroyed.
    rows.push_back({change.name, [change, after](FaultRun& run) {
                      IniHost ini(change.before);
                      s32 status = run.Armed([&] { return change.write(ini.file); });
                      // The host stays in scope until this check is done, as the file and its lock
                      // are looked at inside the host's directory.
                      ExpectWhole(ini, status, change.before, after,
                                  {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE});
                    }});
  }
  RunRows(rows);
}

// --- The key registry.

std::string RegistryKeyOf(const std::string& name) {
  // Reads the key straight from the registry's file and not through GetUniqueKeyFromStr, so the
  // two can be compared. It returns an empty string when the name has no readable entry, which
  // can't match a number.
  u32 key = 0, size = sizeof key;
  if (ReadINIFileValue_u32(IPC_KEY_NAME_SECTION, name.c_str(), &key, &size, nullptr, 0,
                           p_gIPCINIPathFileName, TRUE) != SUPT_STATUS_SUCCESS) {
    return "";
  }
  return std::to_string(key);
}

// Whatever failed before, each name gets one key for good from now on, which maps back to it,
// and the registry's locks are free.
void ExpectOneKeyEach(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // If the armed call failed before storing a key, this call makes one. If it had stored one,
    // this finds it. The second call then has to give the same number, so no half-made entry may
    // lead to two keys for one name.
    const u32 key = GetUniqueKeyFromStr(name.c_str());
    ASSERT_NE(key, 0u) << name;
    EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), key) << name;
    EXPECT_EQ(RegistryKeyOf(name), std::to_string(key));
    char back[64];
    u32 size = sizeof back;
    // The registry holds each pair twice, name to number and number to name. A failure between the
    // two writes would leave a key that doesn't map back, and this lookup finds that.
    EXPECT_EQ(ReadINIFileValue_astring(IPC_KEY_NUMBER_SECTION, std::to_string(key).c_str(), back,
                                       &size, nullptr, 0, p_gIPCINIPathFileName, TRUE),
              SUPT_STATUS_SUCCESS);
    EXPECT_EQ(back, name);
  }
  // Two locks are tested, the one named for the registry and the one on its INI file. Either one
  // left held would block later callers.
  ExpectLockFree(p_gIPCINISemLockName);
  ExpectLockFree(p_gIPCINIPathFileName);
}

// The three rows cover the ways through a lookup: adding to a registry that has entries, starting
// an empty one, and finding a name already there. New keys count up from 300001.
TEST(AllocationFailure, KeyRegistry) {
  const std::string known = "pksupsmp00000000000000000000000000000001";
  const std::string fresh = "pksupsmp00000000000000000000000000000002";
  std::vector<Row> rows = {
      {"GetUniqueKeyFromStr of a new name",
       [&](FaultRun& run) {
         IpcHost host;
         // Made without Armed, so the registry surely holds one key before the failing call and
         // the next free number is 300002.
         ASSERT_EQ(GetUniqueKeyFromStr(known.c_str()), 300001u);
         u32 key = run.Armed([&] { return GetUniqueKeyFromStr(fresh.c_str()); });
         // Zero is the failure result. Any other result must be the next number in turn, so a call
         // that got its key despite a failure may not skip or reuse one.
         if (key != 0) {
           EXPECT_EQ(key, 300002u);
         }
         ExpectOneKeyEach({known, fresh});
         // The older name must keep its number whatever happened while the new one was added.
         // Processes that already use 300001 would otherwise no longer meet under the same key.
         EXPECT_EQ(RegistryKeyOf(known), "300001");
       }},
      {"GetUniqueKeyFromStr of the first name",
       [&](FaultRun& run) {
         IpcHost host;
         u32 key = run.Armed([&] { return GetUniqueKeyFromStr(known.c_str()); });
         if (key != 0) {
           EXPECT_EQ(key, 300001u);
         }
         ExpectOneKeyEach({known});
       }},
      {"GetUniqueKeyFromStr of a known name",
       [&](FaultRun& run) {
         IpcHost host;
         ASSERT_EQ(GetUniqueKeyFromStr(known.c_str()), 300001u);
         const std::string before = Content(p_gIPCINIPathFileName);
         u32 key = run.Armed([&] { return GetUniqueKeyFromStr(known.c_str()); });
         EXPECT_TRUE(key == 0 || key == 300001u) << key;
         // Looking up a known name has nothing to write, so even a failed lookup must leave the
         // registry byte for byte as it was.
         EXPECT_EQ(Content(p_gIPCINIPathFileName), before);
         ExpectLockFree(p_gIPCINISemLockName);
         ExpectLockFree(p_gIPCINIPathFileName);
       }},
  };
  RunRows(rows);
}

// --- Install paths and the log-size table.

TEST(AllocationFailure, InstallPathsAndLogSizes) {
  std::vector<Row> rows = {
      {"InstallPathCacheAttach",
       [](FaultRun& run) {
         LogHost host;
         // Detached first so that the armed attach has to build the cache from the start.
         InstallPathCacheDetach();
         booln made = run.Armed([] { return InstallPathCacheAttach(); });
         // A failed attach may have built part of the cache. The detach clears that, and the
         // attach after it must then succeed, which shows that a failure isn't permanent.
         if (made != TRUE) InstallPathCacheDetach();
         if (made != TRUE) {
           EXPECT_EQ(InstallPathCacheAttach(), TRUE);
         }
         u32 size = 256;
         // With a null buffer the call succeeds and only gives the size needed, which includes the
         // terminator, hence the + 1.
         EXPECT_EQ(SUPTMiscGetPathByProductIDandType(35, 8, nullptr, &size), SUPT_STATUS_SUCCESS);
         EXPECT_EQ(size, host.logDir().size() + 1);
       }},
      {"SUPTMiscGetPathByProductIDandType rebuilding the cache",
       [](FaultRun& run) {
         LogHost host;
         char path[256];
         u32 size = sizeof path;
         // No product 33 in the registry: the lookup misses and rebuilds.
         s32 status =
             run.Armed([&] { return SUPTMiscGetPathByProductIDandType(33, 2, path, &size); });
         // The product isn't registered, so the answer is the same whether the rebuild got its
         // memory or not. The lookup of product 35 below is what shows the cache is still usable.
         EXPECT_EQ(status, SUPT_STATUS_NOT_FOUND);
         size = sizeof path;
         EXPECT_EQ(SUPTMiscGetPathByProductIDandType(35, 8, path, &size), SUPT_STATUS_SUCCESS);
         EXPECT_EQ(path, host.logDir());
       }},
      {"MakePathFileNameByPIDAndType",
       [](FaultRun& run) {
         LogHost host;
         astring* path = run.Armed([] { return MakePathFileNameByPIDAndType(35, 8, "log", "a"); });
         if (path != nullptr) {
           EXPECT_EQ(std::string(path), host.logDir() + "/log/a");
         }
         // free accepts null, so the failed case needs no branch of its own.
         std::free(path);
       }},
      {"SUPTMiscProductIDToSID",
       [](FaultRun& run) {
         // No host is built here, as this row makes no use of a registry or of files.
         astring* sid = run.Armed([] { return SUPTMiscProductIDToSID(33); });
         if (sid != nullptr) {
           EXPECT_STREQ(sid, "vand");
         }
         std::free(sid);
       }},
      {"WriteINIPIDFileValue and ReadINIPIDFileValue",
       [](FaultRun& run) {
         LogHost host;
         const std::string iniDir = host.root() + "/vand";
         ASSERT_EQ(mkdir(iniDir.c_str(), 0755), 0);
         ASSERT_EQ(mkdir((iniDir + "/ini").c_str(), 0755), 0);
         // Product 33 has the short name "vand", as the row before shows, and its INI path is read
         // from the registry under that name. The file itself is expected in the ini directory
         // below that path.
         host.UseRegistry("vand.inipath=" + iniDir + "\n");
         const std::string file = iniDir + "/ini/p.ini";
         WriteFile(file, "[S]\nk=old\n");
         char value[16] = "";
         u32 size = sizeof value;
         s32 written = run.Armed(
             [] { return WriteINIPIDFileValue("S", "k", 1, "new", 4, 33, "p.ini", TRUE); });
         // Write and read are two armed calls in one run, so the write can fail and the read
         // succeed, or the other way round. Each status is therefore judged alone.
         s32 read = run.Armed([&] {
           return ReadINIPIDFileValue("S", "k", 1, value, &size, nullptr, 0, 33, "p.ini", TRUE);
         });
         const std::string now = Content(file);
         if (written == SUPT_STATUS_SUCCESS) {
           EXPECT_EQ(now, "[S]\nk=new\n");
         } else {
           EXPECT_TRUE(StatusIn(written, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
           EXPECT_EQ(now, "[S]\nk=old\n");
         }
         if (read == SUPT_STATUS_SUCCESS) {
           // The read must match what is in the file now, old or new. The value starts at 6, after
           // the 4 bytes of "[S]" with its newline and the 2 of "k=", and is 3 bytes long either
           // way.
           EXPECT_EQ(std::string(value), now.substr(6, 3));
         } else {
           EXPECT_TRUE(StatusIn(read, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         ExpectLockFree(file);
       }},
      {"SetSMLogMaxSize",
       [](FaultRun& run) {
         LogHost host;
         const std::string log = host.xmlLog();
         s32 status = run.Armed([&] { return SetSMLogMaxSize(log.c_str(), 2000000, TRUE); });
         u32 size = 0;
         // Asked without Armed, so the answer shows what the failed call left in the table: the
         // new limit, or the smallest size when nothing was recorded.
         EXPECT_EQ(GetSMLogMaxSize(log.c_str(), &size), SUPT_STATUS_SUCCESS);
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_EQ(size, 2000000u);
         } else {
           // The record, or its place in the tree.
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
           EXPECT_EQ(size, gSMLogMaxSizeMin);
         }
       }},
      {"GetSMLogMaxSize recording the smallest size",
       [](FaultRun& run) {
         LogHost host;
         const std::string log = host.xmlLog();
         u32 size = 0;
         s32 status = run.Armed([&] { return GetSMLogMaxSize(log.c_str(), &size); });
         // Recording the size is only a convenience for this call: without memory for the record
         // it still succeeds and gives the smallest size.
         EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
         EXPECT_EQ(size, gSMLogMaxSizeMin);
         // A lost or half-made record from the armed call must not stop a later limit from being
         // stored and found.
         EXPECT_EQ(SetSMLogMaxSize(log.c_str(), 2000000, TRUE), SUPT_STATUS_SUCCESS);
         EXPECT_EQ(GetSMLogMaxSize(log.c_str(), &size), SUPT_STATUS_SUCCESS);
         EXPECT_EQ(size, 2000000u);
       }},
      {"GetBackupSMLogPathFileName",
       [](FaultRun& run) {
         LogHost host;
         char path[256];
         u32 size = sizeof path;
         s32 status = run.Armed([&] { return GetBackupSMLogPathFileName(8, path, &size); });
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_EQ(path, host.logDir() + "/log/pksys32.xm_");
         } else {
           // Only the no-memory code will do here, unlike in the rows that also allow a general
           // failure.
           EXPECT_EQ(status, SUPT_STATUS_NO_MEMORY);
         }
       }},
  };
  RunRows(rows);
}

// --- The event logs.

const std::string kXmlBefore =
    std::string(xmlLogFileHdr) + "<EventLog><LogEntry>old</LogEntry>" + xmlLogEndTag;

// Both writers check, build and measure before they touch the file: a run that failed left it
// as it was; one that succeeded added exactly one record at its end.
void ExpectLogWhole(const std::string& path, const std::string& before, s32 status,
                    std::initializer_list<s32> failures, bool xml) {
  const std::string now = Content(path);
  if (status == SUPT_STATUS_SUCCESS) {
    // The last 11 bytes of an XML log are its closing tag. A new entry goes in its place and the
    // tag is written again after it, so only the text before the tag has to survive. A text log
    // has no tag and is kept whole.
    const std::string kept = xml ? before.substr(0, before.size() - 11) : before;
    EXPECT_EQ(now.compare(0, kept.size(), kept), 0) << "the old records did not survive";
    EXPECT_GT(now.size(), before.size());
    if (xml) {
      // Without the closing tag at the very end the log would no longer be well-formed XML, and
      // the next append would cut into the entry instead.
      EXPECT_EQ(now.substr(now.size() - 11), xmlLogEndTag);
    }
  } else {
    EXPECT_TRUE(StatusIn(status, failures));
    EXPECT_EQ(now, before) << "a failed append changed the log";
  }
  ExpectLockFree(path);
}

// An XML log's text with the times of its entries left out, which differ from run to run.
std::string WithoutTimes(std::string text) {
  for (std::size_t at = text.find("<TimeStamp>"); at != std::string::npos;
       at = text.find("<TimeStamp>", at + 1)) {
    // Cuts from the opening tag up to </DateTime>, which itself stays. Then
    // "<TimeStamp>10:00</DateTime>" becomes "</DateTime>", and every entry loses its time in the
    // same way.
    const std::size_t end = text.find("</DateTime>", at);
    // A stamp with no end is left as it is, so a cut-off entry still differs from the whole one
    // when they are compared.
    if (end == std::string::npos) break;
    text.erase(at, end - at);
  }
  return text;
}

// Each row writes to logs of a fresh host. The first rows append to a log with room left, and the
// later ones start with a full log that has to be moved away first.
TEST(AllocationFailure, EventLogs) {
  // Declared outside the rows because it has to last from the counting run to the failing runs
  // that are compared with it.
  std::string xmlEntry;  // the entry the counting run wrote
  // Past the builder's first 2048 bytes, within the text log's 1023 units.
  const std::string longText(1000, 'd');
  // With 2500 characters the XML builder has to grow past its first 2048 bytes, which adds an
  // allocation in the middle of building the entry.
  const std::string longerText(2500, 'e');
  const u8 data[40] = {1, 2, 3};
  std::vector<Row> rows = {
      {"AppendToXMLLog",
       [&](FaultRun& run) {
         LogHost host;
         WriteFile(host.xmlLog(), kXmlBefore);
         s32 status = run.Armed([&] {
           return AppendToXMLLog(host.xmlLog().c_str(), 4, 1, 9, "user", "src", longerText.c_str(),
                                 logBackupHintURL, data, sizeof data, gSMLogMaxSizeMin);
         });
         ExpectLogWhole(host.xmlLog(), kXmlBefore, status,
                        {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}, true);
         // An entry written is the whole entry: a piece the builder could not append is never
         // left out of it.
         const std::string now = Content(host.xmlLog());
         // Starts where the old closing tag stood, so it holds the new entry and the new closing
         // tag but none of the old records.
         const std::string entry = WithoutTimes(now.substr(kXmlBefore.size() - 11));
         // A failAt of 0 marks the run in which nothing fails. It has to come first, since the
         // other runs are measured against its entry.
         if (run.failAt() == 0) {
           xmlEntry = entry;
         } else if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_EQ(entry, xmlEntry);
         }
       }},
      {"AppendToUNITXTLog",
       [&](FaultRun& run) {
         LogHost host;
         // The first entry is written without failures, so the log exists and has whatever a new
         // log starts with. The armed append then has only its own record to add.
         ASSERT_EQ(AppendToUNITXTLog(host.textLog().c_str(), 4, 1, 1, "src", "first", nullptr, 0,
                                     gSMLogMaxSizeMin),
                   SUPT_STATUS_SUCCESS);
         const std::string before = Content(host.textLog());
         s32 status = run.Armed([&] {
           return AppendToUNITXTLog(host.textLog().c_str(), 2, 1, 7, "src", longText.c_str(), data,
                                    sizeof data, gSMLogMaxSizeMin);
         });
         ExpectLogWhole(host.textLog(), before, status,
                        {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}, false);
       }},
      {"AppendToSMLog to both file logs",
       [&](FaultRun& run) {
         LogHost host;
         WriteFile(host.xmlLog(), kXmlBefore);
         s32 status = run.Armed(
             [&] { return AppendToSMLog(12, 4, 1, 3, "src", "both", data, sizeof data); });
         // The two logs are written one after the other, so an error can mean that one has the
         // entry and the other doesn't. Only what holds in both cases is checked: no torn XML file
         // and no lock held.
         if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         const std::string xml = Content(host.xmlLog());
         // Either nothing was written, or the file ends in a complete closing tag.
         EXPECT_TRUE(xml == kXmlBefore || xml.substr(xml.size() - 11) == xmlLogEndTag);
         ExpectLockFree(host.xmlLog());
         ExpectLockFree(host.textLog());
       }},
      {"AppendToXMLLog moving a full log to its backup",
       [&](FaultRun& run) {
         LogHost host;
         // The filler alone is as large as the limit, and the header and tags come on top, so the
         // append finds the log full and has to move it before writing.
         const std::string before = std::string(xmlLogFileHdr) + "<EventLog><LogEntry>" +
                                    std::string(gSMLogMaxSizeMin, 'x') + "</LogEntry>" +
                                    xmlLogEndTag;
         WriteFile(host.xmlLog(), before);
         auto append = [&] {
           return AppendToXMLLog(host.xmlLog().c_str(), 4, 1, 9, "user", "src", "event", nullptr,
                                 nullptr, 0, gSMLogMaxSizeMin);
         };
         s32 status = run.Armed(append);
         if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         // The closing tag is cut from the old text, as an entry appended to the old log would
         // take its place. The append goes along so that the check can repeat it.
         ExpectLogGoesOn(host.xmlLog(), before.substr(0, before.size() - 11), status, true, append);
       }},
      {"AppendToUNITXTLog moving a full log to its backup",
       [&](FaultRun& run) {
         LogHost host;
         auto append = [&] {
           return AppendToUNITXTLog(host.textLog().c_str(), 2, 1, 7, "src", "event", nullptr, 0,
                                    gSMLogMaxSizeMin);
         };
         // A real first entry gives the log its proper beginning, which the filler added below
         // doesn't have to imitate.
         ASSERT_EQ(append(), SUPT_STATUS_SUCCESS);
         std::string before = Content(host.textLog());
         // Pads the log to exactly the limit, so not even one byte more fits. The first entry must
         // be shorter than the limit, or the unsigned subtraction would wrap to a huge length.
         before += std::string(gSMLogMaxSizeMin - before.size(), 'x');
         WriteFile(host.textLog(), before);
         s32 status = run.Armed(append);
         if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         ExpectLogGoesOn(host.textLog(), before, status, false, append);
       }},
      {"BackupLogFile",
       [](FaultRun& run) {
         LogHost host;
         WriteFile(host.xmlLog(), kXmlBefore);
         s32 status = run.Armed([&] { return BackupLogFile(host.xmlLog().c_str()); });
         const std::string backup = host.logDir() + "/log/pksys32.xm_";
         // A backup is a move: the old content is found under the backup name and the log is gone.
         // After a failure the log must still be in its place with all of its content.
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_EQ(Content(backup), kXmlBefore);
           EXPECT_FALSE(Exists(host.xmlLog()));
         } else {
           EXPECT_EQ(status, SUPT_STATUS_NO_MEMORY);
           EXPECT_EQ(Content(host.xmlLog()), kXmlBefore);
         }
         ExpectLockFree(host.xmlLog());
       }},
  };
  RunRows(rows);
}

// --- The XML builder.

TEST(AllocationFailure, XmlBuilder) {
  std::vector<Row> rows = {
      {"XGBufAlloc",
       [](FaultRun& run) {
         XGBuf xg = run.Armed([] { return XGBufAlloc(10, TRUE); });
         if (xg != nullptr) {
           // TRUE asks for a buffer that already starts with the log header. A builder that was
           // returned but lacked the header would show here.
           EXPECT_STREQ(reinterpret_cast<char*>(xg->pStr), xmlLogFileHdr);
         }
         // Also reached with null when the allocation failed, and then there is nothing to free.
         XGBufFree(xg, FALSE);
       }},
      {"XGBuf document of typed values",
       [](FaultRun& run) {
         // Both builders are made before arming, so only growing them and converting values can
         // fail in this row.
         XGBuf xg = XGBufAlloc(64, FALSE);
         XGBuf attrs = XGBufAlloc(64, FALSE);
         ASSERT_NE(xg, nullptr);
         ASSERT_NE(attrs, nullptr);
         const u32 number = 255;
         const u16 wide[] = {'w', '<', 0};
         const u8 bytes[] = {1, 0xAB};
         const XGValueFormat hex = {0x400, 0};
         const XGValueFormat escape = {0, 2};
         s32 status = run.Armed([&] {
           s32 worst = SUPT_STATUS_SUCCESS;
           auto note = [&](s32 s) {
             // Remembers the latest error but goes on. The calls after a failed one then work on a
             // builder that has just been refused memory, which must not break it.
             if (s != SUPT_STATUS_SUCCESS) worst = s;
           };
           note(XGBufCatAttribute(attrs, "n", &number, sizeof number, 7, &hex));
           note(XGBufCatBeginNode(xg, "Root", attrs));
           note(XGBufCatNode(xg, "U", nullptr, &number, sizeof number, 7, nullptr));
           note(XGBufCatNode(xg, "W", nullptr, wide, 0, 14, &escape));
           note(XGBufCatNode(xg, "A", nullptr, "a<b&c", 0, 13, &escape));
           note(XGBufCatNode(xg, "B", nullptr, bytes, sizeof bytes, 12, &hex));
           // Forty nodes of at least ten characters each come to 400 or more, well past the 64
           // bytes asked for, so the buffer has to cope with growth.
           for (int i = 0; i < 40; ++i) note(XGBufCatEmptyNode(xg, "Padding", attrs));
           note(XGBufCatEndNode(xg, "Root"));
           return worst;
         });
         if (!run.failed()) {
           // With no failure injected, every append must succeed. After one was injected success
           // is allowed too, as a step may have managed without the block.
           EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
         } else if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
         }
         // TRUE keeps the text and frees only the builder around it. The text then belongs to the
         // caller and goes back through XGBufFreeContent.
         astring* text = XGBufFree(xg, TRUE);
         if (!run.failed()) {
           // The escape count of 2 runs the text through twice: "<" becomes "&lt;" and then
           // "&amp;lt;", and "&" becomes "&amp;" and then "&amp;amp;".
           EXPECT_NE(std::strstr(text, "<W>w&amp;lt;</W><A>a&amp;lt;b&amp;amp;c</A>"), nullptr);
         }
         XGBufFreeContent(text);
         XGBufFree(attrs, FALSE);
       }},
      {"XGEscapeXMLUTF8Str",
       [](FaultRun& run) {
         u32 length = 5;
         // Three passes this time, so "<" ends as "&amp;amp;lt;" with one more "amp;" than after
         // two. The length, 5, counts the characters without a terminator.
         astring* text = run.Armed([&] { return XGEscapeXMLUTF8Str("a<b&c", &length, 3); });
         if (text != nullptr) {
           EXPECT_STREQ(text, "a&amp;amp;lt;b&amp;amp;amp;c");
         }
         std::free(text);
       }},
      {"XGBufReAllocContent",
       [](FaultRun& run) {
         XGBuf xg = XGBufAlloc(64, FALSE);
         ASSERT_NE(xg, nullptr);
         astring* text = run.Armed([&] { return XGBufReAllocContent(xg, 100, TRUE); });
         // The text isn't freed here because it still belongs to xg, which releases it below.
         if (text != nullptr) {
           EXPECT_STREQ(text, xmlLogFileHdr);
         }
         // Run without Armed: after a refused reallocation the builder must still accept text and
         // not be left without a buffer.
         EXPECT_EQ(XGBufCatEndNode(xg, "E"), SUPT_STATUS_SUCCESS);
         XGBufFree(xg, FALSE);
       }},
  };
  RunRows(rows);
}

// --- Sized strings, hex texts and typed values.

TEST(AllocationFailure, SizedStringsAndTypedValues) {
  // Only the first three bytes are set and the rest are zero. Forty bytes make a dump of three
  // lines, two of 16 bytes and one of 8.
  const u8 block[40] = {0x0A, 0xFF, 0x41};
  std::vector<Row> rows = {
      {"SSUTF8StrNCatUTF8Str growing",
       [](FaultRun& run) {
         SSUTF8Str ss;
         // Room for 8 bytes holds "1234" but not the 12 letters added next. Together they need 17
         // with the terminator, so the armed call must grow the string.
         ASSERT_NE(SSUTF8StrAlloc(&ss, 8), nullptr);
         SSUTF8StrNCatUTF8Str(&ss, "1234", 0);
         // A copy of the structure, pointer included, to show afterwards that a failed growth
         // changed neither the buffer nor its recorded size.
         const SSUTF8Str before = ss;
         u8* result = run.Armed([&] { return SSUTF8StrNCatUTF8Str(&ss, "abcdefghijkl", 0); });
         // The current buffer is returned even when nothing was added, so the result doesn't tell
         // success from failure.
         EXPECT_EQ(result, ss.pStr);
         if (run.failed()) {
           EXPECT_EQ(ss.pStr, before.pStr);
           EXPECT_EQ(ss.allocSize, before.allocSize);
           EXPECT_STREQ(reinterpret_cast<char*>(ss.pStr), "1234");
         } else {
           EXPECT_STREQ(reinterpret_cast<char*>(ss.pStr), "1234abcdefghijkl");
         }
         SSUTF8StrFree(&ss);
       }},
      {"SSUCS2StrNCatUTF8Str",
       [](FaultRun& run) {
         SSUCS2Str ss;
         ASSERT_NE(SSUCS2StrAlloc(&ss, 4), nullptr);
         run.Armed([&] { return SSUCS2StrNCatUTF8Str(&ss, "h\xC3\xA9llo", 0); });
         if (run.failed()) {
           EXPECT_EQ(ss.strLen, 0u);
         } else {
           // The accented letter takes two bytes in UTF-8 but one unit in UCS-2, so six bytes
           // become a length of 5.
           EXPECT_EQ(ss.strLen, 5u);
         }
         // Holds after success and failure alike: the string stays terminated at its recorded
         // length, so a caller may read it without checking.
         EXPECT_EQ(ss.pStr[ss.strLen], 0);
         SSUCS2StrFree(&ss);
       }},
      {"SSUTF8StrNCatUCS2Str",
       [](FaultRun& run) {
         SSUTF8Str ss;
         ASSERT_NE(SSUTF8StrAlloc(&ss, 2), nullptr);
         const u16 wide[] = {'a', 0xE9, 'b', 0};
         run.Armed([&] { return SSUTF8StrNCatUCS2Str(&ss, wide, 0); });
         // All of the text or none of it. The literal is split because "\xA9b" would be read as
         // one longer hex escape.
         EXPECT_TRUE(ss.strLen == 0 || std::strcmp(reinterpret_cast<char*>(ss.pStr),
                                                   "a\xC3\xA9"
                                                   "b") == 0);
         SSUTF8StrFree(&ss);
       }},
      {"SSUCS2StrCatSSUTF8Str",
       [](FaultRun& run) {
         SSUTF8Str src;
         ASSERT_NE(SSUTF8StrAlloc(&src, 64), nullptr);
         SSUTF8StrNCatUTF8Str(&src, "some text", 0);
         SSUCS2Str ss;
         ASSERT_NE(SSUCS2StrAlloc(&ss, 2), nullptr);
         run.Armed([&] { return SSUCS2StrCatSSUTF8Str(&ss, &src); });
         // Nine units for the nine letters of "some text", or none. A length in between would mean
         // a partial copy was kept.
         EXPECT_TRUE(ss.strLen == 0 || ss.strLen == 9u) << ss.strLen;
         SSUCS2StrFree(&ss);
         SSUTF8StrFree(&src);
       }},
      {"BinaryToUTF8Hex, HexList and HexDump",
       [&](FaultRun& run) {
         u32 hexSize = sizeof block, listSize = sizeof block, dumpSize = sizeof block;
         astring* hex = nullptr;
         astring* list = nullptr;
         astring* dump = nullptr;
         // The three conversions share one run but not their fate: one may get its memory and the
         // next not. Each result is therefore checked by its own pointer.
         run.Armed([&] {
           hex = BinaryToUTF8Hex(block, &hexSize);
           list = BinaryToUTF8HexList(block, &listSize);
           dump = BinaryToUTF8HexDump(block, &dumpSize, 0);
           return 0;
         });
         if (hex != nullptr) {
           EXPECT_EQ(std::string(hex).substr(0, 6), "0AFF41");
         }
         if (list != nullptr) {
           // Each byte takes five places, such as "0x0A,", and 40 times 5 is 200. The last byte
           // needs no comma, and its place goes to the terminator.
           EXPECT_EQ(listSize, 200u);
         }
         if (dump != nullptr) {
           // Three lines of 81 characters and the terminator make 244.
           EXPECT_EQ(dumpSize, 3u * 81 + 1);
         }
         std::free(hex);
         std::free(list);
         std::free(dump);
       }},
      {"BufToSSUCS2Str",
       [&](FaultRun& run) {
         SSUCS2Str ss;
         ASSERT_NE(SSUCS2StrAlloc(&ss, 16), nullptr);
         s32 status = run.Armed([&] { return BufToSSUCS2Str(&ss, block, sizeof block, 0); });
         if (status == SUPT_STATUS_SUCCESS) {
           // The same dump as above, but strLen doesn't count the terminator, so it is 243 and not
           // 244.
           EXPECT_EQ(ss.strLen, 3u * 81);
         } else {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
           EXPECT_EQ(ss.strLen, 0u);
         }
         SSUCS2StrFree(&ss);
       }},
      {"UTF8HexToBinary and UTF8HexListToBinary",
       [](FaultRun& run) {
         char list[] = "0x0A,0xFF";
         // Both sizes count the terminator on the way in: four digits and a null make 5, and the
         // nine characters of the list make 10. They come back as the number of bytes decoded.
         u32 hexSize = 5, listSize = 10;
         u8* hex = nullptr;
         u8* bytes = nullptr;
         run.Armed([&] {
           hex = UTF8HexToBinary("0AFF", &hexSize);
           bytes = UTF8HexListToBinary(list, &listSize);
           return 0;
         });
         if (hex != nullptr) {
           EXPECT_EQ(hexSize, 2u);
         }
         if (bytes != nullptr) {
           EXPECT_EQ(listSize, 2u);
         }
         std::free(hex);
         std::free(bytes);
       }},
      {"UCS2ToEscape",
       [](FaultRun& run) {
         const u16 wide[] = {'A', 0xE9, '\\', '\n', 0};
         char text[32];
         u32 size = sizeof text;
         s32 status = run.Armed([&] { return UCS2ToEscape(text, &size, wide); });
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_STREQ(text, "A\\u00e9\\\\\\n");
         } else {
           // This conversion has just one error code for a missing block, the general failure, so
           // the no-memory code would be wrong here.
           EXPECT_EQ(status, SUPT_STATUS_FAILURE);
         }
       }},
      {"XLTTypeValueToUTF8 of byte blocks",
       [&](FaultRun& run) {
         // The low part picks the type and the bits above it the form of the text. Each
         // combination may take its own path with its own allocations, so all four are tried.
         const u32 words[] = {12, 12 | 0x100, 12 | 0x400, 16};
         for (u32 word : words) {
           char text[512];
           u32 size = sizeof text;
           s32 status = run.Armed(
               [&] { return XLTTypeValueToUTF8(block, sizeof block, text, &size, word); });
           if (status != SUPT_STATUS_SUCCESS) {
             EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE})) << word;
           }
         }
       }},
      {"XLTUTF8ToTypeValue of byte blocks",
       [](FaultRun& run) {
         const u32 words[] = {12, 12 | 0x400, 16};
         for (u32 word : words) {
           char text[] = "0x0A,0xFF";
           char plain[] = "0AFF";
           u8 value[8];
           u32 size = sizeof value;
           s32 status = run.Armed([&] {
             // With 0x400 the parser expects the list form with commas, and otherwise plain hex
             // digits. Both texts hold the bytes 0A and FF, so the size is 2 in every case.
             return XLTUTF8ToTypeValue(word == (12 | 0x400) ? text : plain, value, &size, word);
           });
           if (status == SUPT_STATUS_SUCCESS) {
             EXPECT_EQ(size, 2u);
           } else {
             EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE})) << word;
           }
         }
       }},
  };
  RunRows(rows);
}

// --- The attach steps of a client.

TEST(AllocationFailure, AttachSteps) {
  // The host has done these attach steps already, so each row undoes the one it tests, repeats it
  // under failure and leaves it attached again before the host goes away.
  std::vector<Row> rows = {
      {"OSSuptAttach",
       [](FaultRun& run) {
         IpcHost host;
         // Taken down in this order, and put back in the reverse one below, with the sync info on
         // top of the basic support.
         OSSyncInfoDetach();
         OSSuptDetach();
         booln attached = run.Armed([] { return OSSuptAttach(); });
         // A failed attach may have done part of its work. The detach must cope with that
         // half-made state, and a second attach must then succeed.
         if (attached != TRUE) {
           OSSuptDetach();
           ASSERT_EQ(OSSuptAttach(), TRUE);
         }
         ASSERT_EQ(OSSyncInfoAttach(), TRUE);
         ExpectLockFree(host.path() + "/guarded");
       }},
      {"OSSyncInfoAttach",
       [](FaultRun& run) {
         IpcHost host;
         OSSyncInfoDetach();
         booln attached = run.Armed([] { return OSSyncInfoAttach(); });
         if (attached != TRUE) {
           OSSyncInfoDetach();
           ASSERT_EQ(OSSyncInfoAttach(), TRUE);
         }
         // A new host starts with an empty registry, so getting the first number, 300001, shows
         // that the sync info works and kept nothing of the failed try.
         EXPECT_EQ(GetUniqueKeyFromStr("pksupsmp00000000000000000000000000000001"), 300001u);
         ExpectLockFree(host.path() + "/guarded");
       }},
      {"OSFileLogMaxSizeRBTAttach",
       [](FaultRun& run) {
         LogHost host;
         OSFileLogMaxSizeRBTDetach();
         booln attached = run.Armed([] { return OSFileLogMaxSizeRBTAttach(); });
         if (attached != TRUE) {
           OSFileLogMaxSizeRBTDetach();
           ASSERT_EQ(OSFileLogMaxSizeRBTAttach(), TRUE);
         }
         // Storing a limit needs the table, so this shows that it was really attached and not just
         // reported so.
         EXPECT_EQ(SetSMLogMaxSize(host.xmlLog().c_str(), 2000000, TRUE), SUPT_STATUS_SUCCESS);
       }},
  };
  RunRows(rows);
}

// --- File-lock records, named mutexes, the tree and text copies.

s32 CompareInts(const void* key, void* data) {
  // Plain subtraction can't overflow here because the values compared are small, from 1 to 10.
  return *static_cast<const int*>(key) - *static_cast<int*>(data);
}
// The tree calls this for each entry it drops. The values are static integers that the tree
// doesn't own, so nothing is to be freed.
void Forget(const void*, void*) {}

// The first two rows repeat the failed creation and use its result, to show that no half-made
// record stays behind under that path or name.
TEST(AllocationFailure, LocksTreeAndCopies) {
  std::vector<Row> rows = {
      {"SUPTMiscFileLockCreate of a new path",
       [](FaultRun& run) {
         IpcHost host;
         const std::string path = host.path() + "/guarded";
         void* lock = run.Armed([&] { return SUPTMiscFileLockCreate(path.c_str()); });
         void* again = SUPTMiscFileLockCreate(path.c_str());
         ASSERT_NE(again, nullptr);
         if (lock != nullptr) {
           // A path has one record, however often it is asked for. Two records for one path would
           // let two holders in at once.
           EXPECT_EQ(lock, again);
         }
         EXPECT_EQ(SUPTMiscFileLockCreate(path.c_str()), again);
         ExpectLockFree(path);
       }},
      {"OSMutexCreate of a named mutex",
       [](FaultRun& run) {
         IpcHost host;
         void* mutex = run.Armed([] { return OSMutexCreate("jobs", 0xFFFFFFFF); });
         // Also reached with null when the creation failed. The name is given up before it is
         // created again below.
         OSMutexDestroy(mutex);
         void* again = OSMutexCreate("jobs", 0xFFFFFFFF);
         ASSERT_NE(again, nullptr);
         EXPECT_EQ(OSMutexLock(again, 0), SUPT_STATUS_SUCCESS);
         EXPECT_EQ(OSMutexUnLock(again), SUPT_STATUS_SUCCESS);
         OSMutexDestroy(again);
       }},
      {"RedBlackTreeDataInsert into an empty tree and past its first nodes",
       [](FaultRun& run) {
         // The first insertion makes the tree's node memory and the ninth its first block.
         static int values[] = {5, 3, 8, 1, 4, 9, 2, 7, 6, 10};
         RedBlackTreeNode* root;
         RedBlackTreeAttach(&root);
         int inserted = 0;
         for (int& value : values) {
           s32 status =
               run.Armed([&] { return RedBlackTreeDataInsert(&root, &value, &value, CompareInts); });
           if (status != SUPT_STATUS_SUCCESS) {
             EXPECT_EQ(status, SUPT_STATUS_NO_MEMORY);
             // A refused insertion must leave no node for its value, not even an unlinked one that
             // a search could reach.
             EXPECT_EQ(SMRedBlackTreeNodeFind(root, &value, CompareInts), nullptr);
             // Stopping here keeps the count simple: the entries in the tree are exactly the first
             // ones of values, up to inserted.
             break;
           }
           ++inserted;
         }
         for (int i = 0; i < inserted; ++i) {
           // The entries added before the failure must all still be found, so a refused insertion
           // may not disturb the links of the tree.
           EXPECT_NE(SMRedBlackTreeNodeFind(root, &values[i], CompareInts), nullptr);
         }
         // The tree is empty only when the very first insertion was the one that failed.
         EXPECT_EQ(RedBlackTreeIsEmpty(root), inserted == 0 ? 1u : 0u);
         RedBlackTreeDelete(&root, nullptr, Forget);
         RedBlackTreeDetach(&root);
       }},
      {"UTF8Strdup, UTF8Strdupn and GetOSLocaleName",
       [](FaultRun& run) {
         u32 size = 0;
         astring* copy = nullptr;
         astring* sized = nullptr;
         astring* locale = nullptr;
         run.Armed([&] {
           copy = UTF8Strdup("text");
           sized = UTF8Strdupn("more text", &size);
           locale = GetOSLocaleName();
           return 0;
         });
         if (copy != nullptr) {
           EXPECT_STREQ(copy, "text");
         }
         if (sized != nullptr) {
           // The size includes the terminator: nine characters and a null make 10.
           EXPECT_EQ(size, 10u);
         }
         // The three copies are freed alike, whether made or null. The locale name isn't compared
         // with any text, since it depends on the machine.
         std::free(copy);
         std::free(sized);
         std::free(locale);
       }},
  };
  RunRows(rows);
}

// --- Address lists.

TEST(AllocationFailure, AddressLists) {
  std::vector<Row> rows = {
      {"OSAllocAddrInfoIPv6",
       [](FaultRun& run) {
         // Four bytes are given and the other twelve are zero. The call reads a full 16 bytes, so
         // the array has to have that length.
         const u8 address[16] = {0x20, 0x01, 0x0d, 0xb8};
         auto* node = run.Armed([&] { return OSAllocAddrInfoIPv6(address); });
         // The node is freed as a list of one. After a failed allocation there is none, and the
         // list is empty.
         OSFreeAddrInfoList(node);
       }},
      {"GetInetAddrStrList",
       [](FaultRun& run) {
         InetAddrStr list[8];
         u32 count = 8;
         s32 status = run.Armed([&] { return GetInetAddrStrList(0, &count, list); });
         // The addresses are those of the machine running the test, which may have more than
         // eight, so a buffer that is too small counts as a normal result. The real check is that
         // no block leaks.
         EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_SUCCESS, SUPT_STATUS_BUFFER_TOO_SMALL,
                                       SUPT_STATUS_NO_MEMORY, SUPT_STATUS_FAILURE}));
       }},
  };
  RunRows(rows);
}

}  // namespace
}  // namespace pyxcfl_faults

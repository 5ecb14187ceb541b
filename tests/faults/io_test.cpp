// I/O faults: under the INI writer and reader, the key registry and both log writers, each write
// (cut short, or refused for a full disk), fsync, rename, open, fcntl and read call of the
// library fails in turn. The old content survives (or the new one is complete), the status
// tells of the failure, no temporary file is left and no lock is held.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "faults/fault_loop.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"
#include "support/ipc_host.h"
#include "unit/log/log_fixture.h"

namespace pyxcfl_faults {
namespace {

using pyxcfl_test::IpcHost;
using pyxcfl_test::LogHost;

// One way of failing a call: what Arm is told to fail and how. The label goes into the title
// handed to RunLoop.
struct Fault {
  Kind kind;
  Mode mode;
  const char* label;
};

// Both write entries are lasting ones, as a disk that has filled up refuses the next writes too;
// the other kinds appear once as a single failure and once as a lasting one.
const Fault kFaults[] = {
    {Kind::kWrite, Mode::kFromThenOn, "write ENOSPC"},
    {Kind::kWrite, Mode::kShortWrite, "short write"},
    {Kind::kSync, Mode::kOnce, "fsync EIO"},
    {Kind::kRename, Mode::kOnce, "rename EIO"},
    {Kind::kOpen, Mode::kOnce, "open EMFILE"},
    {Kind::kFcntl, Mode::kOnce, "fcntl ENOLCK"},
    {Kind::kRead, Mode::kOnce, "read EIO"},
    // A fault that lasts: the steps that would undo a half-done change fail as well.
    {Kind::kSync, Mode::kFromThenOn, "fsync EIO from then on"},
    {Kind::kRename, Mode::kFromThenOn, "rename EIO from then on"},
    {Kind::kOpen, Mode::kFromThenOn, "open EMFILE from then on"},
    {Kind::kFcntl, Mode::kFromThenOn, "fcntl ENOLCK from then on"},
    {Kind::kRead, Mode::kFromThenOn, "read EIO from then on"},
};

// A title and its scenario. The scenario builds its own host, sets up without faults and wraps
// just the call under test in run.Armed, since it is handed to RunLoop anew for each fault.
struct Row {
  const char* name;
  Scenario scenario;
};

// Every row under every fault; the figure counts (function, call site) pairs.
void RunRows(const std::vector<Row>& rows) {
  unsigned cases = 0;
  for (const Row& row : rows) {
    for (const Fault& fault : kFaults) {
      cases += RunLoop(std::string(row.name) + " / " + fault.label, fault.kind, row.scenario,
                       fault.mode);
    }
  }
  CountCases("I/O call site", cases);
}

// --- INI files.

const std::string kIni =
    "; settings\n"
    "[General]\n"
    "name=old value\n"
    "count=12\n"
    "\n"
    "# other\n"
    "[Other]\n"
    "x=1\n";

// The member order matters: dir is built from host.path(), and file and backup from dir, so host
// has to stand first.
struct IniHost {
  IpcHost host;
  std::string dir = host.path() + "/ini";
  std::string file = dir + "/agent.ini";
  std::string backup = dir + "/agent.bak";
  // With inBackup, the content stands under the backup name, as a rewrite cut off between its
  // renames leaves it.
  explicit IniHost(const std::string& content, bool inBackup = false) {
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0);
    // The text "(absent)" is a marker, not content: with it no file is written and the directory
    // starts empty.
    if (content != "(absent)") WriteFile(inBackup ? backup : file, content);
  }
};

// The content the next reader or writer sees: a backup left by a rewrite cut off between its
// renames is moved back first.
std::string SeenContent(const IniHost& ini) {
  return Exists(ini.backup) ? Content(ini.backup) : Content(ini.file);
}

// Checks the state after the armed call has returned. before and after are the full contents on
// either side of the change; a call that alters nothing passes the same text twice.
void ExpectIniWhole(const IniHost& ini, s32 status, const std::string& before,
                    const std::string& after) {
  // Taken before the read further down, since that read may move a backup back and so change which
  // files exist.
  const std::string seen = SeenContent(ini);
  if (status == SUPT_STATUS_SUCCESS) {
    EXPECT_EQ(seen, after) << "success reported, but the change is not in the file";
  } else {
    EXPECT_TRUE(StatusIn(
        status,
        {SUPT_STATUS_WRITE_FAILED, SUPT_STATUS_FAILURE, SUPT_STATUS_CREATE_FAILED,
         SUPT_STATUS_ACCESS_DENIED, SUPT_STATUS_FILE_NOT_FOUND, SUPT_STATUS_FILE_OPEN_FAILED,
         SUPT_STATUS_READ_FAILED, SUPT_STATUS_NOT_INITIALIZED, SUPT_STATUS_NO_MEMORY}));
    // A failure can be reported when the new content is already in place, so both full contents
    // pass; a mixture or a shortened file does not.
    EXPECT_TRUE(seen == before || seen == after) << "neither the old nor the new content:\n"
                                                 << seen;
  }
  ExpectLockFree(ini.file);
  // A reader puts a leftover backup back; then only the file itself may remain.
  char value[32];
  u32 size = sizeof value;
  // Called for its effect on a leftover backup; the result is ignored because the file may rightly
  // be absent after a failed creation.
  ReadINIFileValue_astring("General", "count", value, &size, nullptr, 0, ini.file.c_str(), TRUE);
  std::set<std::string> expected;
  if (Exists(ini.file)) expected.insert("agent.ini");
  EXPECT_EQ(Listing(ini.dir), expected) << "temporary or backup files are left";
  // The file must equal what was seen before the read, which shows that putting a backup back
  // loses nothing.
  EXPECT_EQ(Content(ini.file), seen);
}

// Each change is first run without a fault to learn the content it produces, then becomes a row
// that repeats it under the faults. The expected text thus comes from the writer itself, and the
// test checks completeness, not formatting.
TEST(IoFailure, IniWriter) {
  // A writer call with its starting point, by default kIni in the file's normal place. inBackup
  // comes last, so a change that sets it has to spell out before as well.
  struct Change {
    const char* name;
    std::function<s32(const std::string&)> write;
    std::string before = kIni;
    bool inBackup = false;
  };
  const std::vector<Change> changes = {
      {"WriteINIFileValue_astring replacing a key",
       [](const std::string& f) {
         return WriteINIFileValue_astring("General", "name", "new", 4, f.c_str(), TRUE);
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
      {"WriteINIFileValue_astring after a cut-off rewrite",
       [](const std::string& f) {
         return WriteINIFileValue_astring("General", "name", "new", 4, f.c_str(), TRUE);
       },
       kIni, true},
      {"WriteINIFileValue_astring deleting a section",
       [](const std::string& f) {
         return WriteINIFileValue_astring("General", nullptr, nullptr, 0, f.c_str(), TRUE);
       }},
  };
  std::vector<Row> rows;
  for (const Change& change : changes) {
    std::string after;
    {
      // This host lives in a block of its own, so it is gone before the rows run and create
      // theirs.
      IniHost ini(change.before, change.inBackup);
      EXPECT_EQ(change.write(ini.file), SUPT_STATUS_SUCCESS);
      after = Content(ini.file);
    }
    // change and after are captured by value: after ends with this pass of the loop, while the row
    // runs later, in RunRows.
    rows.push_back({change.name, [change, after](FaultRun& run) {
                      IniHost ini(change.before, change.inBackup);
                      s32 status = run.Armed([&] { return change.write(ini.file); });
                      ExpectIniWhole(ini, status, change.before, after);
                    }});
  }
  rows.push_back({"ReadINIFileValue_astring", [](FaultRun& run) {
                    IniHost ini(kIni);
                    // Starts out empty so that the check below can tell whether a failed read
                    // wrote into it.
                    char value[32] = "";
                    u32 size = sizeof value;
                    s32 status = run.Armed([&] {
                      return ReadINIFileValue_astring("General", "count", value, &size, nullptr, 0,
                                                      ini.file.c_str(), TRUE);
                    });
                    if (status == SUPT_STATUS_SUCCESS) {
                      EXPECT_STREQ(value, "12");
                    } else {
                      EXPECT_STREQ(value, "") << "a failed read passed on a value";
                    }
                    // A read must not alter the file, so old and new content are the same text
                    // here.
                    ExpectIniWhole(ini, status, kIni, kIni);
                  }});
  RunRows(rows);
}

// --- The key registry.

std::string RegistryKeyOf(const std::string& name) {
  // Looks in the registry file itself, because GetUniqueKeyFromStr would hand out a key for an
  // unknown name. A failed read gives "", which equals no decimal number, so a missing entry shows
  // up as a mismatch in the callers.
  u32 key = 0, size = sizeof key;
  if (ReadINIFileValue_u32(IPC_KEY_NAME_SECTION, name.c_str(), &key, &size, nullptr, 0,
                           p_gIPCINIPathFileName, TRUE) != SUPT_STATUS_SUCCESS) {
    return "";
  }
  return std::to_string(key);
}

// Run after the armed call to show that the registry still works: a name gets a nonzero key, the
// same one on a second request, and the file maps name to number and back. A zero key ends this
// helper at once, skipping the remaining names and the lock checks.
void ExpectOneKeyEach(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const u32 key = GetUniqueKeyFromStr(name.c_str());
    ASSERT_NE(key, 0u) << name;
    EXPECT_EQ(GetUniqueKeyFromStr(name.c_str()), key) << name;
    EXPECT_EQ(RegistryKeyOf(name), std::to_string(key));
    char back[64];
    u32 size = sizeof back;
    EXPECT_EQ(ReadINIFileValue_astring(IPC_KEY_NUMBER_SECTION, std::to_string(key).c_str(), back,
                                       &size, nullptr, 0, p_gIPCINIPathFileName, TRUE),
              SUPT_STATUS_SUCCESS);
    EXPECT_EQ(back, name);
  }
  ExpectLockFree(p_gIPCINISemLockName);
  ExpectLockFree(p_gIPCINIPathFileName);
}

// The rows start from a fresh IpcHost, where the first name gets 300001 and the next 300002; a
// result of 0 means the call failed. The lambdas may capture known and fresh by reference because
// RunRows ends before they do.
TEST(IoFailure, KeyRegistry) {
  const std::string known = "pksupsmp00000000000000000000000000000001";
  const std::string fresh = "pksupsmp00000000000000000000000000000002";
  std::vector<Row> rows = {
      {"GetUniqueKeyFromStr of a new name",
       [&](FaultRun& run) {
         IpcHost host;
         ASSERT_EQ(GetUniqueKeyFromStr(known.c_str()), 300001u);
         u32 key = run.Armed([&] { return GetUniqueKeyFromStr(fresh.c_str()); });
         // Zero is an accepted outcome of the fault. A nonzero key must already stand in the file,
         // or the same number could later be given to a different name.
         if (key != 0) {
           EXPECT_EQ(key, 300002u);
           EXPECT_EQ(RegistryKeyOf(fresh), "300002") << "a key was given but not kept";
         }
         EXPECT_EQ(RegistryKeyOf(known), "300001");
         // If the armed call failed, this gives fresh its key on a second attempt, so one failure
         // must not block later calls.
         ExpectOneKeyEach({known, fresh});
       }},
      {"GetUniqueKeyFromStr after a cut-off rewrite of the registry",
       [&](FaultRun& run) {
         IpcHost host;
         ASSERT_EQ(GetUniqueKeyFromStr(known.c_str()), 300001u);
         char* backup = GetBackupPathFileName(p_gIPCINIPathFileName);
         ASSERT_NE(backup, nullptr);
         ASSERT_EQ(rename(p_gIPCINIPathFileName, backup), 0);
         std::free(backup);
         u32 key = run.Armed([&] { return GetUniqueKeyFromStr(fresh.c_str()); });
         if (key != 0) {
           // 300002 shows that the entry for known was recovered from the backup first; a registry
           // begun anew would count from 300001 again.
           EXPECT_EQ(key, 300002u);
         }
         EXPECT_EQ(RegistryKeyOf(known), "300001");
         ExpectOneKeyEach({known, fresh});
       }},
      {"GetUniqueKeyFromStr of a known name",
       [&](FaultRun& run) {
         IpcHost host;
         ASSERT_EQ(GetUniqueKeyFromStr(known.c_str()), 300001u);
         const std::string before = Content(p_gIPCINIPathFileName);
         u32 key = run.Armed([&] { return GetUniqueKeyFromStr(known.c_str()); });
         EXPECT_TRUE(key == 0 || key == 300001u) << key;
         EXPECT_EQ(Content(p_gIPCINIPathFileName), before);
         ExpectOneKeyEach({known});
       }},
  };
  RunRows(rows);
}

// --- The event logs.

const std::string kXmlBefore =
    std::string(xmlLogFileHdr) + "<EventLog><LogEntry>old</LogEntry>" + xmlLogEndTag;

// The rows share one pattern: prepare a log, run append armed, check the status, then give
// ExpectLogGoesOn the old content, the status and the same append. The flag before append is true
// for the XML log and false for the text log. Where a closing tag ends the old content, its 11
// characters, as in "</EventLog>", are taken off first, because a new entry goes in ahead of it.
TEST(IoFailure, EventLogs) {
  const u8 data[20] = {1, 2, 3};
  std::vector<Row> rows = {
      {"AppendToXMLLog",
       [&](FaultRun& run) {
         LogHost host;
         WriteFile(host.xmlLog(), kXmlBefore);
         auto append = [&] {
           return AppendToXMLLog(host.xmlLog().c_str(), 4, 1, 9, "user", "src", "event",
                                 logBackupHintURL, data, sizeof data, gSMLogMaxSizeMin);
         };
         s32 status = run.Armed(append);
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_NE(Content(host.xmlLog()).find("<Description>event</Description>"),
                     std::string::npos);
         } else if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_WRITE_FAILED, SUPT_STATUS_FAILURE,
                                         SUPT_STATUS_INVALID_DATA, SUPT_STATUS_ACCESS_DENIED}));
         }
         ExpectLogGoesOn(host.xmlLog(), kXmlBefore.substr(0, kXmlBefore.size() - 11), status, true,
                         append);
       }},
      {"AppendToXMLLog creating the log",
       [&](FaultRun& run) {
         LogHost host;
         auto append = [&] {
           return AppendToXMLLog(host.xmlLog().c_str(), 4, 1, 9, "user", "src", "event", nullptr,
                                 nullptr, 0, gSMLogMaxSizeMin);
         };
         s32 status = run.Armed(append);
         if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(status, {SUPT_STATUS_WRITE_FAILED, SUPT_STATUS_FAILURE,
                                         SUPT_STATUS_INVALID_DATA, SUPT_STATUS_ACCESS_DENIED}));
         }
         ExpectLogGoesOn(host.xmlLog(), "", status, true, append);
         // The first 48 characters are compared with the whole expected text, so the result is 0
         // only if header and root tag are together 48 long and stand at the very start.
         EXPECT_EQ(Content(host.xmlLog()).compare(0, 48, std::string(xmlLogFileHdr) + "<EventLog>"),
                   0);
       }},
      {"AppendToUNITXTLog",
       [&](FaultRun& run) {
         LogHost host;
         auto append = [&] {
           return AppendToUNITXTLog(host.textLog().c_str(), 2, 1, 7, "src", "event", data,
                                    sizeof data, gSMLogMaxSizeMin);
         };
         // This append runs without a fault and leaves a log with one genuine record, which serves
         // as the old content.
         ASSERT_EQ(append(), SUPT_STATUS_SUCCESS);
         const std::string before = Content(host.textLog());
         s32 status = run.Armed(append);
         if (status != SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(StatusIn(
               status, {SUPT_STATUS_WRITE_FAILED, SUPT_STATUS_FAILURE, SUPT_STATUS_ACCESS_DENIED}));
         } else {
           // Both appends write the same record, and the 256 bytes in front of the records are
           // written once. If a record took 100 bytes, before would be 356 and the new size 456,
           // which is 2 * 356 - 256.
           EXPECT_EQ(Content(host.textLog()).size(), 2 * before.size() - 256);
         }
         ExpectLogGoesOn(host.textLog(), before, status, false, append);
       }},
      {"AppendToXMLLog moving a full log to its backup",
       [&](FaultRun& run) {
         LogHost host;
         // The filler alone is as long as the limit, so with the tags around it the log is over
         // gSMLogMaxSizeMin before append starts.
         const std::string before = std::string(xmlLogFileHdr) + "<EventLog><LogEntry>" +
                                    std::string(gSMLogMaxSizeMin, 'x') + "</LogEntry>" +
                                    xmlLogEndTag;
         WriteFile(host.xmlLog(), before);
         auto append = [&] {
           return AppendToXMLLog(host.xmlLog().c_str(), 4, 1, 9, "user", "src", "event", nullptr,
                                 nullptr, 0, gSMLogMaxSizeMin);
         };
         s32 status = run.Armed(append);
         const std::string backup = host.logDir() + "/log/pksys32.xm_";
         // Whether the move happened depends on where the fault struck. If the backup equals the
         // old log, the log itself starts empty again; otherwise the old text must still be in the
         // log.
         const bool movedAside = Content(backup) == before;
         if (status == SUPT_STATUS_SUCCESS) {
           EXPECT_TRUE(movedAside || Content(host.xmlLog()).size() > before.size());
         }
         ExpectLogGoesOn(host.xmlLog(), movedAside ? "" : before.substr(0, before.size() - 11),
                         status, true, append);
       }},
      {"AppendToUNITXTLog moving a full log to its backup",
       [&](FaultRun& run) {
         LogHost host;
         auto append = [&] {
           return AppendToUNITXTLog(host.textLog().c_str(), 2, 1, 7, "src", "event", nullptr, 0,
                                    gSMLogMaxSizeMin);
         };
         ASSERT_EQ(append(), SUPT_STATUS_SUCCESS);
         std::string before = Content(host.textLog());
         // Filler that ends as a whole record does, so that no writer takes it for a cut one.
         const std::string recordEnd("\r\0\n\0\r\0\n\0", 8);
         // Fills the log to exactly gSMLogMaxSizeMin: with a limit of 1000 and 300 bytes so far,
         // 692 filler bytes and the 8 of recordEnd make 1000. The subtraction is unsigned, so the
         // first part plus 8 must not exceed the limit.
         before += std::string(gSMLogMaxSizeMin - before.size() - recordEnd.size(), 'x') + recordEnd;
         WriteFile(host.textLog(), before);
         s32 status = run.Armed(append);
         const bool movedAside = Content(host.logDir() + "/log/pksys32.lo_") == before;
         ExpectLogGoesOn(host.textLog(), movedAside ? "" : before, status, false, append);
       }},
  };
  RunRows(rows);
}

}  // namespace
}  // namespace pyxcfl_faults

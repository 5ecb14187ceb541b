// The pyxcfl administrator's tool: shared pieces of its commands.
#pragma once

#include <string>
#include <vector>

#include "pyxcfl.h"

namespace pyxcfl_tool {

// Options that come before the command.
struct Options {
  std::string root;  // stands in for the host's root directory when not empty
};

using Args = std::vector<std::string>;

// Each command returns the process's exit status.
// A subcommand's gets the arguments after the subcommand's name.
int RunAddr(const Options& options, const Args& args);
int RunExpand(const Options& options, const Args& args);
int RunFileLock(const Options& options, const Args& args);
int RunIniGet(const Options& options, const Args& args);
int RunIniSet(const Options& options, const Args& args);
int RunIniDelete(const Options& options, const Args& args);
int RunIniSections(const Options& options, const Args& args);
int RunIniKeys(const Options& options, const Args& args);
// The ini command line whose options come before its subcommand, as ini has always taken them.
int RunIni(const Options& options, const Args& args);
int RunIpcPaths(const Options& options, const Args& args);
int RunIpcKey(const Options& options, const Args& args);
int RunIpcList(const Options& options, const Args& args);
int RunLogAppend(const Options& options, const Args& args);
int RunLogClear(const Options& options, const Args& args);
int RunLogShow(const Options& options, const Args& args);
int RunLogPath(const Options& options, const Args& args);
int RunMd5Key(const Options& options, const Args& args);
int RunMutexLock(const Options& options, const Args& args);
int RunPaths(const Options& options, const Args& args);
int RunRegistryGet(const Options& options, const Args& args);
int RunSemaphoreCreate(const Options& options, const Args& args);
int RunSemaphoreWait(const Options& options, const Args& args);
int RunSemaphoreRelease(const Options& options, const Args& args);
int RunSemaphoreDestroy(const Options& options, const Args& args);
int RunSysLog(const Options& options, const Args& args);
int RunSysType(const Options& options, const Args& args);
int RunVersion(const Options& options, const Args& args);

// The SUPT_STATUS_ name of a status code.
const char* StatusName(SUPT_STATUS status);

// Reports a failed status on stderr with its name and returns the exit status for it.
int Fail(SUPT_STATUS status, const std::string& what);

// Reports a wrong command line on stderr and returns the exit status for it.
int Usage(const std::string& what);

// Points the registry candidates into the sandbox root and attaches the support layer
// (OSSuptAttach), which picks the registry file in use. Returns that file, or null when
// OSSuptAttach failed (no candidate exists). The caller detaches with OSSuptDetach either way.
const char* SelectRegistry(const Options& options);

// SelectRegistry, then the IPC paths (OSSyncInfoAttach). Returns 0, or the exit status after
// reporting why it could not; nothing stays attached then.
int AttachIpc(const Options& options);

// Undoes a successful AttachIpc, in reverse order.
void DetachIpc();

// The System V key the key registry holds for an object name, read without registering it:
// SUPT_STATUS_SUCCESS, or the INI reader's failure (SUPT_STATUS_READ_FAILED for a stored key
// that is no number). Needs AttachIpc.
SUPT_STATUS ReadRegisteredKey(const char* objectName, u32* key);
// Why the event logs' paths cannot be had, for a failure of GetSMLogPathFileName.
std::string WhyNoLogPath(SUPT_STATUS status);

// A millisecond count below OS_WAIT_FOREVER, so that every timed wait of the tool stays bounded.
bool ParseMilliseconds(const std::string& text, u32* value);

}  // namespace pyxcfl_tool

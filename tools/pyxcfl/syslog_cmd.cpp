// pyxcfl syslog --type error|warning|information --category N --id N --ident TEXT MESSAGE
//
// Appends the record through OSAppendToSysLog, so it has the suite's layout, facility and
// priority (every record of a type 4 host is an alert, hence the support attach first).
#include <cerrno>
#include <cstdlib>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

constexpr char kTakes[] =
    "syslog takes --type error|warning|information --category N --id N --ident TEXT MESSAGE";

struct EventType {
  const char* name;
  u16 code;
};

constexpr EventType kEventTypes[] = {{"error", 1}, {"warning", 2}, {"information", 4}};

struct Record {
  u16 eventType = 0;
  u32 category = 0;
  u32 eventNumber = 0;
  std::string ident;
  std::string message;
};

bool ParseEventType(const std::string& name, u16* code) {
  for (const EventType& type : kEventTypes) {
    if (name == type.name) {
      *code = type.code;
      return true;
    }
  }
  return false;
}

// A decimal number of at most max, without sign or spaces.
bool ParseNumber(const std::string& text, unsigned long long max, u32* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || parsed > max) return false;
  *value = static_cast<u32>(parsed);
  return true;
}

bool ParseRecord(const Args& args, Record* record) {
  bool haveType = false, haveCategory = false, haveId = false, haveIdent = false,
       haveMessage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool option = arg == "--type" || arg == "--category" || arg == "--id" || arg == "--ident";
    if (option && i + 1 == args.size()) return false;
    bool ok = true;
    if (arg == "--type") {
      ok = ParseEventType(args[++i], &record->eventType) && !haveType;
      haveType = true;
    } else if (arg == "--category") {
      ok = ParseNumber(args[++i], 0xFFFF, &record->category) && !haveCategory;
      haveCategory = true;
    } else if (arg == "--id") {
      ok = ParseNumber(args[++i], 0xFFFFFFFF, &record->eventNumber) && !haveId;
      haveId = true;
    } else if (arg == "--ident") {
      ok = !haveIdent;
      record->ident = args[++i];
      haveIdent = true;
    } else {
      ok = !haveMessage && arg.rfind("--", 0) != 0;
      record->message = arg;
      haveMessage = true;
    }
    if (!ok) return false;
  }
  return haveType && haveCategory && haveId && haveIdent && haveMessage;
}

}  // namespace

int RunSysLog(const Options& options, const Args& args) {
  Record record;
  if (!ParseRecord(args, &record)) return Usage(kTakes);
  // Only the platform type matters here; a missing registry file does not.
  SelectRegistry(options);
  s32 status =
      OSAppendToSysLog(record.eventType, static_cast<u16>(record.category), record.eventNumber,
                       record.ident.c_str(), record.message.c_str(), 0, 0);
  OSSuptDetach();
  if (status == SUPT_STATUS_FAILURE) {
    return Fail(status, "category " + std::to_string(record.category) + " has no text");
  }
  return status == SUPT_STATUS_SUCCESS ? 0 : Fail(status, "system-log record");
}

}  // namespace pyxcfl_tool

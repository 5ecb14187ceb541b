// pyxcfl log append [--to syslog,text,xml] --type T --category N --id N --source TEXT
//                   [--data HEX] DESCRIPTION
// pyxcfl log clear [--to text,xml] [--category N] [--source TEXT]
// pyxcfl log show [--text|--xml] [--last N]
//
// Writes and clears through AppendToSMLog and ClearSMLog as the suite's programs do, attached
// as a client attaches; show reads a log under the file's shared lock and prints its records
// as a table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log_read.h"
#include "tool.h"

namespace pyxcfl_tool {
namespace {

constexpr char kAppendTakes[] =
    "log append takes [--to syslog,text,xml] --type T --category N --id N --source TEXT "
    "[--data HEX] DESCRIPTION";
constexpr char kClearTakes[] = "log clear takes [--to text,xml] [--category N] [--source TEXT]";
constexpr char kShowTakes[] = "log show takes [--text|--xml] [--last N]";

constexpr u8 kFileLogs = SM_LOG_UNI_TXT | SM_LOG_XML;

struct EventType {
  const char* name;
  u16 code;
};

constexpr EventType kEventTypes[] = {
    {"none", SM_EVENT_TYPE_NONE},
    {"error", SM_EVENT_TYPE_ERROR},
    {"warning", SM_EVENT_TYPE_WARNING},
    {"information", SM_EVENT_TYPE_INFORMATION},
    {"audit-success", SM_EVENT_TYPE_AUDIT_SUCCESS},
    {"audit-failure", SM_EVENT_TYPE_AUDIT_FAILURE},
};

struct Event {
  u8 logs = kFileLogs;
  u16 type = 0;
  u32 category = 0;
  u32 id = 0;
  std::string source;
  std::vector<u8> data;
  std::string description;
};

// ---- Arguments --------------------------------------------------------------------------------

// A decimal number of at most max, without sign or spaces.
bool ParseNumber(const std::string& text, unsigned long long max, u32* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || parsed > max) return false;
  *value = static_cast<u32>(parsed);
  return true;
}

// "syslog,text,xml" in any order and any subset.
bool ParseLogs(const std::string& list, u8* logs) {
  *logs = 0;
  std::size_t at = 0;
  for (;;) {
    std::size_t comma = list.find(',', at);
    const std::string name = list.substr(at, comma == std::string::npos ? comma : comma - at);
    if (name == "syslog") {
      *logs |= SM_LOG_OS_SYSLOG;
    } else if (name == "text") {
      *logs |= SM_LOG_UNI_TXT;
    } else if (name == "xml") {
      *logs |= SM_LOG_XML;
    } else {
      return false;
    }
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

bool ParseType(const std::string& name, u16* code) {
  for (const EventType& type : kEventTypes) {
    if (name == type.name) {
      *code = type.code;
      return true;
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(const std::string& text, std::vector<u8>* data) {
  if (text.empty() || text.size() % 2 != 0) return false;
  data->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    data->push_back(static_cast<u8>(high * 16 + low));
  }
  return true;
}

// Options that take a value, each given at most once, and at most one plain argument.
class OptionReader {
 public:
  explicit OptionReader(const Args& args) : args_(args) {}

  // Calls take(option, value) for each option and plain(text) for a plain argument; false on
  // the first that is refused, a repeated option or an option without its value.
  template <typename Take, typename Plain>
  bool Read(const std::vector<std::string>& options, Take take, Plain plain) {
    std::vector<std::string> seen;
    bool havePlain = false;
    for (std::size_t i = 0; i < args_.size(); ++i) {
      const std::string& arg = args_[i];
      if (arg.rfind("--", 0) != 0) {
        if (havePlain || !plain(arg)) return false;
        havePlain = true;
        continue;
      }
      bool known = false;
      for (const std::string& option : options) known = known || option == arg;
      if (!known || i + 1 == args_.size()) return false;
      for (const std::string& done : seen) {
        if (done == arg) return false;
      }
      seen.push_back(arg);
      if (!take(arg, args_[++i])) return false;
    }
    return true;
  }

 private:
  const Args& args_;
};

bool ParseAppend(const Args& args, Event* event) {
  bool haveType = false, haveCategory = false, haveId = false, haveSource = false,
       haveDescription = false;
  OptionReader reader(args);
  bool ok = reader.Read(
      {"--to", "--type", "--category", "--id", "--source", "--data"},
      [&](const std::string& option, const std::string& value) {
        if (option == "--to") return ParseLogs(value, &event->logs);
        if (option == "--type") return haveType = ParseType(value, &event->type);
        if (option == "--category")
          return haveCategory = ParseNumber(value, 0xFFFF, &event->category);
        if (option == "--id") return haveId = ParseNumber(value, 0xFFFFFFFF, &event->id);
        if (option == "--source") {
          event->source = value;
          return haveSource = true;
        }
        return ParseHex(value, &event->data);
      },
      [&](const std::string& text) {
        event->description = text;
        return haveDescription = true;
      });
  return ok && haveType && haveCategory && haveId && haveSource && haveDescription;
}

// ---- Attaching ----------------------------------------------------------------------------

// What a client of the event logs attaches, given back in reverse at the end of the scope.
class LogClient {
 public:
  explicit LogClient(const Options& options) {
    failed_ = AttachIpc(options);
    if (failed_ != 0) return;
    ipc_ = true;
    if (OSFileLogMaxSizeRBTAttach() != TRUE) {
      failed_ = Fail(SUPT_STATUS_NO_MEMORY, "cannot make the log-size table");
      return;
    }
    sizeTable_ = true;
    if (InstallPathCacheAttach() != TRUE) {
      failed_ = Fail(SUPT_STATUS_NO_MEMORY, "cannot build the install-path cache");
      return;
    }
    paths_ = true;
    if (IPSuptAttach() != TRUE) {
      failed_ = Fail(SUPT_STATUS_FAILURE, "cannot attach the network family");
      return;
    }
    network_ = true;
  }
  ~LogClient() {
    if (network_) IPSuptDetach();
    if (paths_) InstallPathCacheDetach();
    if (sizeTable_) OSFileLogMaxSizeRBTDetach();
    if (ipc_) DetachIpc();
  }
  LogClient(const LogClient&) = delete;
  LogClient& operator=(const LogClient&) = delete;

  // 0, or the exit status after saying why the client could not attach.
  int failed() const { return failed_; }

 private:
  int failed_ = 0;
  bool ipc_ = false, sizeTable_ = false, paths_ = false, network_ = false;
};

// The path of each file log the flags choose, so that a missing log directory is named before
// anything is written; 0 or the exit status.
int CheckLogPaths(u8 logs) {
  for (u8 flag : {SM_LOG_UNI_TXT, SM_LOG_XML}) {
    if ((logs & flag) == 0) continue;
    char path[256];
    u32 size = sizeof path;
    SUPT_STATUS status = GetSMLogPathFileName(flag, path, &size);
    if (status != SUPT_STATUS_SUCCESS) return Fail(status, WhyNoLogPath(status));
  }
  return 0;
}

// ---- Appending ----------------------------------------------------------------------------

// Control characters other than tab and line ends have no place in an XML document, escaped or
// not, and would garble the text log's lines.
bool Loggable(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) return false;
  }
  return true;
}

bool NeedsXmlEscape(const std::string& text) {
  return text.find_first_of("<>&\"'") != std::string::npos;
}

// The text escaped once for XML, as the XML log's callers must give it.
std::string XmlEscaped(const std::string& text) {
  u32 length = static_cast<u32>(text.size());
  astring* escaped = XGEscapeXMLUTF8Str(text.c_str(), &length, 1);
  if (escaped == nullptr) return text;
  std::string result(escaped, length);
  XGBufFreeContent(escaped);
  return result;
}

SUPT_STATUS AppendEvent(const Event& event, u8 logs, const std::string& source,
                        const std::string& description) {
  return AppendToSMLog(logs, event.type, static_cast<u16>(event.category), event.id, source.c_str(),
                       description.c_str(), event.data.empty() ? nullptr : event.data.data(),
                       static_cast<u32>(event.data.size()));
}

// The XML log copies its texts into the document unchanged, so texts with markup characters
// go to it escaped, in a call of their own, and to the other logs as they were given. The
// result is the XML log's failure, else the others'.
SUPT_STATUS AppendWithXmlEscaped(const Event& event) {
  SUPT_STATUS others = SUPT_STATUS_SUCCESS;
  const u8 otherLogs = event.logs & ~SM_LOG_XML;
  if (otherLogs != 0) others = AppendEvent(event, otherLogs, event.source, event.description);
  SUPT_STATUS xml =
      AppendEvent(event, SM_LOG_XML, XmlEscaped(event.source), XmlEscaped(event.description));
  return xml != SUPT_STATUS_SUCCESS ? xml : others;
}

}  // namespace

// ---- Commands -----------------------------------------------------------------------------

int RunLogAppend(const Options& options, const Args& args) {
  Event event;
  if (!ParseAppend(args, &event)) return Usage(kAppendTakes);
  if (!Loggable(event.source) || !Loggable(event.description)) {
    return Usage(
        "the source and the description may hold no control characters but tab and "
        "line ends");
  }
  if (GetCategoryUTF8StrFromCatID(static_cast<u16>(event.category)) == nullptr) {
    return Fail(SUPT_STATUS_FAILURE, "category " + std::to_string(event.category) + " has no text");
  }
  LogClient client(options);
  if (client.failed() != 0) return client.failed();
  if (int failed = CheckLogPaths(event.logs); failed != 0) return failed;
  const bool escapeForXml = (event.logs & SM_LOG_XML) != 0 &&
                            (NeedsXmlEscape(event.source) || NeedsXmlEscape(event.description));
  SUPT_STATUS status = escapeForXml
                           ? AppendWithXmlEscaped(event)
                           : AppendEvent(event, event.logs, event.source, event.description);
  return status == SUPT_STATUS_SUCCESS ? 0 : Fail(status, "the event was not logged");
}

int RunLogClear(const Options& options, const Args& args) {
  u8 logs = kFileLogs;
  u32 category = 1;
  std::string source = UTF8defaultSource_en_US;
  OptionReader reader(args);
  bool ok = reader.Read(
      {"--to", "--category", "--source"},
      [&](const std::string& option, const std::string& value) {
        if (option == "--to") return ParseLogs(value, &logs);
        if (option == "--category") return ParseNumber(value, 0xFFFF, &category);
        source = value;
        return true;
      },
      [](const std::string&) { return false; });
  if (!ok) return Usage(kClearTakes);
  LogClient client(options);
  if (client.failed() != 0) return client.failed();
  if (int failed = CheckLogPaths(logs); failed != 0) return failed;
  SUPT_STATUS status = ClearSMLog(logs, static_cast<u16>(category), source.c_str());
  switch (status) {
    case SUPT_STATUS_SUCCESS:
      return 0;
    case SUPT_STATUS_NOT_SUPPORTED:
      return Fail(status, "the system log cannot be cleared; nothing was cleared");
    case SUPT_STATUS_FAILURE:
      return Fail(status, "a log to clear is missing, or its record was refused");
    default:
      return Fail(status, "the logs were not cleared");
  }
}

namespace {

// The log's bytes, read under its shared lock so that no append is seen half done.
int ReadLog(const std::string& path, std::string* bytes) {
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  if (lock == nullptr) return Fail(SUPT_STATUS_FAILURE, "no file lock for " + path);
  SUPT_STATUS status = SUPTMiscFileLock(lock, OS_FILELOCK_SHARED, TRUE);
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, "file lock of " + path);
  std::ifstream in(path, std::ios::binary);
  if (in) bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  SUPTMiscFileUnLock(lock);
  SUPTMiscFileLockDestroy(lock);
  return in ? 0 : Fail(SUPT_STATUS_NOT_FOUND, "no log at " + path);
}

}  // namespace

int RunLogShow(const Options& options, const Args& args) {
  u8 log = SM_LOG_UNI_TXT;
  u32 last = 0;
  bool haveKind = false, haveLast = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--text" || args[i] == "--xml") && !haveKind) {
      log = args[i] == "--xml" ? SM_LOG_XML : SM_LOG_UNI_TXT;
      haveKind = true;
    } else if (args[i] == "--last" && !haveLast && i + 1 < args.size() &&
               ParseNumber(args[i + 1], 0xFFFFFFFF, &last) && last > 0) {
      haveLast = true;
      ++i;
    } else {
      return Usage(kShowTakes);
    }
  }
  LogClient client(options);
  if (client.failed() != 0) return client.failed();
  char path[256];
  u32 size = sizeof path;
  SUPT_STATUS status = GetSMLogPathFileName(log, path, &size);
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, WhyNoLogPath(status));
  std::string bytes;
  if (int failed = ReadLog(path, &bytes); failed != 0) return failed;
  std::vector<ShownRecord> records = log == SM_LOG_XML ? ReadXmlLog(bytes) : ReadTextLog(bytes);
  if (haveLast && records.size() > last) records.erase(records.begin(), records.end() - last);
  std::fputs(FormatTable(records).c_str(), stdout);
  return 0;
}

}  // namespace pyxcfl_tool

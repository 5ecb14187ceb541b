// pyxcfl ini get|set|delete|sections|keys FILE [SECTION [KEY [VALUE]]] [--type T] [--nowait]
//
// Every read and write goes through the library's INI readers and writers, so the tool takes
// the same file locks as the suite's programs and sees and leaves files exactly as they do.
#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

// Runs one INI operation per command line: get, set, delete, or a list of sections or keys. RunIni
// parses the words into a Request, checks the operand count for the verb, and for set turns the
// text into bytes before it attaches to IPC. Dispatch then picks the handler; the handlers index
// the operands without checking, so OperandsFit must have passed first. Values travel as raw Bytes
// both ways: ParseValue makes them for the writer, and ValueText prints what Read brings back.
constexpr char kTakes[] =
    "ini takes get|set|delete|sections|keys FILE [SECTION [KEY [VALUE]]] "
    "[--type astring|ustring|binary|booln|u32|s32|u64|s64|d64] [--nowait]";

struct IniType {
  const char* name;
  u32 code;
};

// A type added here also needs its case in ParseValue, ValueText and InitialSize: without one, set
// refuses the value, get prints an empty line and the first buffer is the large one for texts.
constexpr IniType kTypes[] = {
    {"astring", INI_TYPE_ASTRING}, {"ustring", INI_TYPE_USTRING}, {"binary", INI_TYPE_BINARY},
    {"booln", INI_TYPE_BOOLN},     {"u32", INI_TYPE_U32},         {"s32", INI_TYPE_S32},
    {"u64", INI_TYPE_U64},         {"s64", INI_TYPE_S64},         {"d64", INI_TYPE_D64},
};

struct Request {
  std::string verb;
  Args operands;  // FILE, SECTION, KEY, VALUE as given
  u32 type = INI_TYPE_ASTRING;
  booln wait = TRUE;
};

bool ParseType(const std::string& name, u32* code) {
  for (const IniType& type : kTypes) {
    if (name == type.name) {
      *code = type.code;
      return true;
    }
  }
  return false;
}

// Options may stand anywhere; the first other word becomes the verb and the rest are operands in
// order, so "set --nowait f s k v" gives the verb set and four operands. A repeated --type
// overrides the one before, and an unknown option counts as a plain word.
bool ParseRequest(const Args& args, Request* request) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--nowait") {
      request->wait = FALSE;
    } else if (args[i] == "--type") {
      if (++i == args.size() || !ParseType(args[i], &request->type)) return false;
    } else if (request->verb.empty()) {
      request->verb = args[i];
    } else {
      request->operands.push_back(args[i]);
    }
  }
  return !request->verb.empty();
}

// Bytes of a value in memory, as the library's typed readers and writers take them.
using Bytes = std::vector<unsigned char>;

template <typename T>
Bytes BytesOf(T value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

template <typename T>
T ValueOf(const Bytes& bytes) {
  T value{};
  // Copying instead of casting the pointer keeps to the alignment and aliasing rules. The bytes
  // must hold at least sizeof(T), which is why InitialSize gives number types their full width.
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

template <typename T>
bool ParseInteger(const std::string& text, Bytes* out) {
  T value{};
  const char* end = text.data() + text.size();
  // from_chars skips no spaces and takes no plus sign, and a minus only for signed types. The stop
  // check refuses trailing text such as 42x, and the error check a value out of range, such as
  // 4294967296 for a 32-bit T.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return false;
  *out = BytesOf(value);
  return true;
}

bool ParseDouble(const std::string& text, Bytes* out) {
  if (text.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  d64 value = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0') return false;
  *out = BytesOf(value);
  return true;
}

// Words match in any case, and the result has the width of booln, not of bool.
bool ParseBoolean(const std::string& text, Bytes* out) {
  if (strcasecmp(text.c_str(), "TRUE") == 0 || text == "1") {
    *out = BytesOf(static_cast<booln>(TRUE));
  } else if (strcasecmp(text.c_str(), "FALSE") == 0 || text == "0") {
    *out = BytesOf(static_cast<booln>(FALSE));
  } else {
    return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs of hex digits, as `pyxcfl ini get --type binary` prints them.
bool ParseHex(const std::string& text, Bytes* out) {
  // An odd count would leave a digit without its partner, and the loop below reads text[i + 1]
  // unchecked.
  if (text.empty() || text.size() % 2 != 0) return false;
  out->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // The digits 3F give 3 << 4 | 15, which is 63.
    out->push_back(static_cast<unsigned char>(high << 4 | low));
  }
  return true;
}

// UTF-8 text to UCS-2 units with their terminator.
bool ParseUcs2(const std::string& text, Bytes* out) {
  u32 size = 0;
  // The null buffer asks only for the size in bytes, which sets the room for the second call.
  if (UTF8StrToUCS2Str(nullptr, &size, text.c_str()) != SUPT_STATUS_SUCCESS) return false;
  out->assign(size, 0);
  return UTF8StrToUCS2Str(reinterpret_cast<ustring*>(out->data()), &size, text.c_str()) ==
         SUPT_STATUS_SUCCESS;
}

bool ParseValue(u32 type, const std::string& text, Bytes* out) {
  switch (type) {
    case INI_TYPE_ASTRING:
      // The terminator counts as part of the value, so abc goes to the writer as four bytes.
      out->assign(text.begin(), text.end());
      out->push_back(0);
      return true;
    case INI_TYPE_USTRING: return ParseUcs2(text, out);
    case INI_TYPE_BINARY: return ParseHex(text, out);
    case INI_TYPE_BOOLN: return ParseBoolean(text, out);
    case INI_TYPE_U32: return ParseInteger<u32>(text, out);
    case INI_TYPE_S32: return ParseInteger<s32>(text, out);
    case INI_TYPE_U64: return ParseInteger<u64>(text, out);
    case INI_TYPE_S64: return ParseInteger<s64>(text, out);
    case INI_TYPE_D64: return ParseDouble(text, out);
  }
  return false;
}

std::string Ucs2Text(const Bytes& value) {
  // The extra zero unit ends the text even if the value lacks its terminator. An odd last byte is
  // dropped: five bytes give room for three units, of which two are filled.
  std::vector<ustring> units(value.size() / 2 + 1, 0);
  std::memcpy(units.data(), value.data(), value.size() / 2 * 2);
  u32 size = 0;
  if (UCS2StrToUTF8Str(nullptr, &size, units.data()) != SUPT_STATUS_SUCCESS) return "?";
  std::string text(size, '\0');
  if (UCS2StrToUTF8Str(text.data(), &size, units.data()) != SUPT_STATUS_SUCCESS) return "?";
  // Cutting at the first zero takes off a terminator that the reported size may count.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string HexText(const Bytes& value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : value) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The value as the writer would store it, for the terminal.
std::string ValueText(u32 type, const Bytes& value) {
  char number[64];
  switch (type) {
    case INI_TYPE_ASTRING: return std::string(reinterpret_cast<const char*>(value.data()));
    case INI_TYPE_USTRING: return Ucs2Text(value);
    case INI_TYPE_BINARY: return HexText(value);
    case INI_TYPE_BOOLN: return ValueOf<booln>(value) == TRUE ? pStrTRUE : pStrFALSE;
    case INI_TYPE_U32: return std::to_string(ValueOf<u32>(value));
    case INI_TYPE_S32: return std::to_string(ValueOf<s32>(value));
    case INI_TYPE_U64: return std::to_string(ValueOf<u64>(value));
    case INI_TYPE_S64: return std::to_string(ValueOf<s64>(value));
    case INI_TYPE_D64:
      std::snprintf(number, sizeof number, "%.8f", ValueOf<d64>(value));
      return number;
  }
  return "";
}

// The room a type's reader wants first; texts and blocks grow to the size it reports.
u32 InitialSize(u32 type) {
  switch (type) {
    case INI_TYPE_BOOLN: return sizeof(booln);
    case INI_TYPE_U32:
    case INI_TYPE_S32: return sizeof(u32);
    case INI_TYPE_U64:
    case INI_TYPE_S64:
    case INI_TYPE_D64: return sizeof(u64);
  }
  return 8193;
}

// Reads a value, a key list (key null) or a section list (section null), growing the buffer
// to the size the reader reports.
SUPT_STATUS Read(const Request& request, const char* section, const char* key, Bytes* value) {
  const char* file = request.operands[0].c_str();
  // Lists come back as text names, so --type must not reach the reader when section or key is
  // null.
  u32 type = section != nullptr && key != nullptr ? request.type : INI_TYPE_ASTRING;
  u32 capacity = InitialSize(type);
  for (;;) {
    value->assign(capacity, 0);
    // size goes in as the room and comes back as the length, so it starts again from capacity each
    // round.
    u32 size = capacity;
    SUPT_STATUS status = ReadINIPathFileValue(section, key, type, value->data(), &size, nullptr,
                                              0, file, request.wait);
    // Retrying only for a larger size makes the buffer grow with each retry; without that check a
    // reader that asked for no more than it had would loop forever. A value that grew between two
    // reads just takes another round.
    if (status == SUPT_STATUS_BUFFER_TOO_SMALL && size > capacity) {
      capacity = size;
      continue;
    }
    // The cut to the reported length matters because HexText prints every byte and PrintList takes
    // its end from the size.
    if (status == SUPT_STATUS_SUCCESS) value->resize(size);
    return status;
  }
}

int Get(const Request& request) {
  Bytes value;
  SUPT_STATUS status = Read(request, request.operands[1].c_str(), request.operands[2].c_str(),
                            &value);
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, "key '" + request.operands[2] + "' of section '" + request.operands[1] +
                            "' in " + request.operands[0]);
  }
  std::printf("%s\n", ValueText(request.type, value).c_str());
  return 0;
}

// A list of zero-terminated names ended by an empty one, one name a line.
void PrintList(const Bytes& list) {
  // With a, bc and the closing empty name the list has 6 bytes: names start at 0 and 2, then at is
  // 5 and 5 + 1 < 6 fails, so the last zero is not printed as a name.
  for (std::size_t at = 0; at + 1 < list.size();) {
    const char* name = reinterpret_cast<const char*>(list.data() + at);
    std::printf("%s\n", name);
    at += std::strlen(name) + 1;
  }
}

int List(const Request& request, bool keys) {
  const char* section = keys ? request.operands[1].c_str() : nullptr;
  Bytes list;
  SUPT_STATUS status = Read(request, section, nullptr, &list);
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, keys ? "keys of section '" + request.operands[1] + "' in " +
                                   request.operands[0]
                             : "sections of " + request.operands[0]);
  }
  PrintList(list);
  return 0;
}

int Set(const Request& request, const Bytes& value) {
  SUPT_STATUS status = WriteINIPathFileValue(
      request.operands[1].c_str(), request.operands[2].c_str(), request.type, value.data(),
      static_cast<u32>(value.size()), request.operands[0].c_str(), request.wait);
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, "writing key '" + request.operands[2] + "' to " + request.operands[0]);
  }
  return 0;
}

// Without a key the whole section goes.
int Delete(const Request& request) {
  const char* key = request.operands.size() == 3 ? request.operands[2].c_str() : nullptr;
  // Deleting goes through the text writer with a null value of length 0, whatever --type says.
  SUPT_STATUS status = WriteINIFileValue_astring(request.operands[1].c_str(), key, nullptr, 0,
                                                 request.operands[0].c_str(), request.wait);
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, std::string("deleting ") +
                            (key != nullptr ? "key '" + request.operands[2] + "' of " : "") +
                            "section '" + request.operands[1] + "' in " + request.operands[0]);
  }
  return 0;
}

// FILE, SECTION, KEY and VALUE each verb takes, fewest and most.
bool OperandsFit(const Request& request) {
  struct Verb {
    const char* name;
    std::size_t fewest, most;
  };
  // These ranges guard the fixed indexes in the handlers. A verb added here also needs a branch in
  // Dispatch, which would otherwise list the sections for it.
  static constexpr Verb kVerbs[] = {
      {"get", 3, 3}, {"set", 4, 4}, {"delete", 2, 3}, {"sections", 1, 1}, {"keys", 2, 2},
  };
  for (const Verb& verb : kVerbs) {
    if (request.verb == verb.name) {
      return request.operands.size() >= verb.fewest && request.operands.size() <= verb.most;
    }
  }
  return false;
}

int Dispatch(const Request& request, const Bytes& value) {
  if (request.verb == "get") return Get(request);
  if (request.verb == "set") return Set(request, value);
  if (request.verb == "delete") return Delete(request);
  return List(request, request.verb == "keys");
}

// The subcommand goes back in front so that one parser reads every ini command line.
int RunVerb(const char* verb, const Options& options, const Args& args) {
  // The verb must come first, as ParseRequest takes the first word that is no option as the verb;
  // the caller's words then become options or operands.
  Args line{verb};
  line.insert(line.end(), args.begin(), args.end());
  return RunIni(options, line);
}

}  // namespace

int RunIniGet(const Options& options, const Args& args) { return RunVerb("get", options, args); }
int RunIniSet(const Options& options, const Args& args) { return RunVerb("set", options, args); }
int RunIniDelete(const Options& options, const Args& args) {
  return RunVerb("delete", options, args);
}
int RunIniSections(const Options& options, const Args& args) {
  return RunVerb("sections", options, args);
}
int RunIniKeys(const Options& options, const Args& args) { return RunVerb("keys", options, args); }

int RunIni(const Options& options, const Args& args) {
  Request request;
  if (!ParseRequest(args, &request) || !OperandsFit(request)) return Usage(kTakes);
  Bytes value;
  // A bad value ends here, before anything is attached or written; the other verbs pass the empty
  // value on without using it.
  if (request.verb == "set" && !ParseValue(request.type, request.operands[3], &value)) {
    return Usage("'" + request.operands[3] + "' is not a value of the type");
  }
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  int result = Dispatch(request, value);
  DetachIpc();
  return result;
}

}  // namespace pyxcfl_tool

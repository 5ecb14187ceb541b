// The table of the tool's commands and their help texts.
#include "commands.h"

#include <cstring>

namespace pyxcfl_tool {
namespace {

// Holds the constant tables that tie each command and subcommand to its help text and run
// function, and renders that text as strings. The tables build upward: option lists go into
// subcommand lists, and both go into kCommands through spans, so the arrays must come first and
// live as long as the program. The find functions hand out pointers into these tables, or null for
// an unknown name. The help functions put a page together from a usage line, a wrapped
// description, two-column entries and the exit statuses. They print nothing and change no shared
// state, so they can be called in any order.
constexpr char kToolName[] = "pyxcfl [--root DIR]";
// The limit counts the indent too: a line may be exactly 79 columns, and text indented by 20 has
// 59 columns left.
constexpr std::size_t kWidth = 79;

// ---- Texts ----------------------------------------------------------------------------------

constexpr OptionHelp kAddrOptions[] = {
    {"--ipv4", "only the IPv4 addresses"},
    {"--ipv6", "only the IPv6 addresses"},
};

// A spelling is display text that includes the placeholder of its argument. Nothing in this table
// checks or parses an option, so an option added here also has to be handled by the function that
// runs the command.
constexpr OptionHelp kFileLockOptions[] = {
    {"--hold MS", "hold the lock MS milliseconds before releasing it (default 0)"},
    {"--nowait", "fail with SUPT_STATUS_TIMEOUT instead of waiting when the lock is held"},
};

// Kept as a single entry because get and set take the same types; it is copied into
// kIniValueOptions, which both of them show.
constexpr OptionHelp kIniTypeOption = {
    "--type TYPE",
    "the value's type: astring (the default), ustring, binary (pairs of hex digits), booln "
    "(true, false, 1 or 0), u32, s32, u64, s64 or d64"};
// Part of both INI option lists below, so the five ini subcommands describe the flag in the same
// words.
constexpr OptionHelp kIniNoWaitOption = {
    "--nowait", "fail with SUPT_STATUS_TIMEOUT instead of waiting for the file's lock"};
constexpr OptionHelp kIniValueOptions[] = {kIniTypeOption, kIniNoWaitOption};
constexpr OptionHelp kIniNoWaitOptions[] = {kIniNoWaitOption};

// The order here is the order in the help page and in the message "ini needs: get, set, delete,
// sections or keys". The inner braces fill CommandHelp by position (name, operands, summary,
// description, options), and the run function follows them.
constexpr Subcommand kIniSubcommands[] = {
    {{"get", "FILE SECTION KEY [--type TYPE] [--nowait]", "print a value of an INI file",
      "Print the value of KEY in SECTION of FILE, read under the file's shared lock as the "
      "suite's programs read it.",
      kIniValueOptions},
     RunIniGet},
    {{"set", "FILE SECTION KEY VALUE [--type TYPE] [--nowait]",
      "write a value (the file is rewritten safely)",
      "Write VALUE as KEY of SECTION in FILE, making the file, the section or the key when "
      "missing. The file is rewritten under its exclusive lock through a temporary file and a "
      "backup, so a cut-off write leaves the old content or the new one. A section, key or value "
      "that would not read back as itself (a line feed, '=' in a key, ']' in a section) is "
      "refused with SUPT_STATUS_BAD_PARAMETER.",
      kIniValueOptions},
     RunIniSet},
    {{"delete", "FILE SECTION [KEY] [--nowait]", "delete a key, or the whole section",
      "Delete KEY from SECTION of FILE, or the whole section when no KEY is given; the file is "
      "rewritten as by set.",
      kIniNoWaitOptions},
     RunIniDelete},
    {{"sections", "FILE [--nowait]", "list the sections, one a line",
      "Print the section names of FILE, one a line.", kIniNoWaitOptions},
     RunIniSections},
    {{"keys", "FILE SECTION [--nowait]", "list the keys of a section, one a line",
      "Print the key names of SECTION in FILE, one a line.", kIniNoWaitOptions},
     RunIniKeys},
};

constexpr OptionHelp kIpcKeyOptions[] = {
    {"--kind KIND",
     "the kind of object: mutex, semaphore (the default), sharedmem, event or filelock"},
};

// Where a subcommand has no options, the last field is {}, an empty span. OptionsText then returns
// nothing, and the page has no "options:" heading.
constexpr Subcommand kIpcSubcommands[] = {
    {{"paths",
      "",
      "print the IPC directory, the key registry and its lock name",
      "Print the IPC directory (the registry's basekit.vardatapath, else tavi.vardatapath, "
      "followed by /.ipc), the key registry file in it and the key registry's lock name.",
      {}},
     RunIpcPaths},
    {{"key", "NAME [--kind KIND]", "show what programs make of an object's name",
      "Print the object name that the suite's programs make of NAME, then for mutexes and file "
      "locks its lock file, for the other kinds the System V key registered for it and the "
      "semaphore set (and shared-memory segment) under the key. It only reads the key registry: "
      "looking at a name never registers a key.",
      kIpcKeyOptions},
     RunIpcKey},
    {{"list",
      "",
      "list the key registry with the objects under each key",
      "Print every name of the key registry with its key, its kind and the identifiers of the "
      "System V semaphore set and shared-memory segment under the key (\"-\" for none), as ipcs "
      "lists its objects; numbers whose name does not lead back to them are marked \"number "
      "only\".",
      {}},
     RunIpcList},
};

// "(required)" and the defaults are only words for the reader here; when a default changes in the
// code that runs the command, the text has to be changed with it.
constexpr OptionHelp kLogAppendOptions[] = {
    {"--to LOGS",
     "a comma-separated list of the logs to write: syslog, text, xml (default text,xml)"},
    {"--type TYPE",
     "the event type: none, error, warning, information, audit-success or audit-failure "
     "(required)"},
    {"--category N", "the event category, 1 to 6 (required)"},
    {"--id N", "the event number (required)"},
    {"--source TEXT", "the source of the event (required)"},
    {"--data HEX", "binary data of the event as pairs of hex digits"},
};

constexpr OptionHelp kLogClearOptions[] = {
    {"--to LOGS", "a comma-separated list of the file logs to clear: text, xml (default both)"},
    {"--category N", "the category of the \"Log was cleared\" record (default 1)"},
    {"--source TEXT", "the source of that record (default VELK)"},
};

constexpr OptionHelp kLogShowOptions[] = {
    {"--text", "read the UTF-16 text log (the default)"},
    {"--xml", "read the XML log"},
    {"--last N", "only the last N records"},
};

constexpr Subcommand kLogSubcommands[] = {
    {{"append",
      "[--to LOGS] --type TYPE --category N --id N --source TEXT [--data HEX] DESCRIPTION",
      "append an event to the logs",
      "Append an event with DESCRIPTION through AppendToSMLog, as the suite's services report "
      "them: to the UTF-16 text log and the XML log, each under its exclusive file lock, and with "
      "--to syslog to the system log. A log that would pass its maximum size moves to its backup "
      "first. Markup characters are escaped for the XML log only; control characters other than "
      "tab and line ends are refused, and so is a category without text.",
      kLogAppendOptions},
     RunLogAppend},
    {{"clear", "[--to LOGS] [--category N] [--source TEXT]", "empty the file logs",
      "Empty the file logs; each starts again with its header and a \"Log was cleared\" "
      "record.",
      kLogClearOptions},
     RunLogClear},
    {{"show", "[--text|--xml] [--last N]", "print the records of a log as a table",
      "Print the records of the text log or the XML log, read under the file's shared lock, as a "
      "table of time, type, category, id, source and description.",
      kLogShowOptions},
     RunLogShow},
};

constexpr OptionHelp kMutexLockOptions[] = {
    {"--hold MS", "hold the mutex MS milliseconds before unlocking it (default 0)"},
    {"--timeout MS",
     "give up with SUPT_STATUS_TIMEOUT after MS milliseconds (default 5000; 0 tries once)"},
};

// A list of one is enough: SubcommandsNeeded then gives "mutex needs: lock", with no comma and no
// "or".
constexpr Subcommand kMutexSubcommands[] = {
    {{"lock", "NAME [--hold MS] [--timeout MS]", "lock a named mutex, hold it, unlock it",
      "Lock the named mutex NAME as the suite's programs share it (its lock file in the IPC "
      "directory, mode 0664), print the lock file, hold the mutex and unlock it.",
      kMutexLockOptions},
     RunMutexLock},
};

constexpr OptionHelp kRegistryGetOptions[] = {
    {"--default TEXT", "print TEXT when the key is missing, or when there is no registry file"},
};

constexpr Subcommand kRegistrySubcommands[] = {
    {{"get", "KEY [--default TEXT]", "print a value of the product registry",
      "Print the value of KEY in the product registry file. Keys are matched as they stand, "
      "blanks included: \"key = value\" defines the key \"key \".",
      kRegistryGetOptions},
     RunRegistryGet},
};

// Separate from kSemaphoreReleaseOptions although both spell "--count N": here it is the starting
// count with default 0, there the units to give with default 1, where a negative number is
// allowed.
constexpr OptionHelp kSemaphoreCountOptions[] = {
    {"--count N", "the initial count of a new semaphore (default 0)"},
};
constexpr OptionHelp kSemaphoreWaitOptions[] = {
    {"--timeout MS",
     "give up with SUPT_STATUS_TIMEOUT after MS milliseconds (default 5000; 0 tries once)"},
};
constexpr OptionHelp kSemaphoreReleaseOptions[] = {
    {"--count N", "the units to give (default 1; a negative count takes units away)"},
};

constexpr Subcommand kSemaphoreSubcommands[] = {
    {{"create", "NAME [--count N]", "make the named semaphore and leave it behind",
      "Make the named semaphore NAME (mode 0664) and leave its System V set behind for other "
      "programs; a new name gets the next key of the key registry. An existing semaphore is "
      "opened and keeps its count. Prints the key, the set and the count.",
      kSemaphoreCountOptions},
     RunSemaphoreCreate},
    {{"wait", "NAME [--timeout MS]", "take a unit of the semaphore",
      "Take one unit of the named semaphore NAME, waiting for one when its count is 0.",
      kSemaphoreWaitOptions},
     RunSemaphoreWait},
    {{"release", "NAME [--count N]", "give units to the semaphore",
      "Give N units to the named semaphore NAME, or take them away with a negative N.",
      kSemaphoreReleaseOptions},
     RunSemaphoreRelease},
    {{"destroy",
      "NAME",
      "remove the semaphore's System V set",
      "Remove the System V set of the named semaphore NAME; its key stays registered for good.",
      {}},
     RunSemaphoreDestroy},
};

constexpr OptionHelp kSysLogOptions[] = {
    {"--type TYPE", "error, warning or information (required)"},
    {"--category N", "the event category, 1 to 6 (required)"},
    {"--id N", "the event number (required)"},
    {"--ident TEXT", "the identity the record is logged under (required)"},
};

// Sorted by name for the listing; the lookup is a linear scan and does not depend on the order. An
// entry takes one of three shapes: a run function alone (addr), subcommands with a null run
// function (ipc), or both (ini). A caller therefore has to test run for null before calling it.
// Operands must be "" and not null when there are none, because the rendering code reads their
// first character.
constexpr Command kCommands[] = {
    {{"addr", "[--ipv4|--ipv6]", "print the host name, its DNS suffix and its addresses",
      "Print the host name, its DNS suffix (\"-\" for none) and the addresses of the "
      "interfaces: IPv4 first, then IPv6 global, site-local and link-local. The address lists "
      "read the interfaces through a raw packet socket and so need root; without it the tool "
      "exits 1 with SUPT_STATUS_FAILURE.",
      kAddrOptions},
     RunAddr,
     {}},
    {{"expand",
      "TEXT",
      "replace @ztinstallpath@ in TEXT by the suite's install path",
      "Print TEXT with @ztinstallpath@ (in any case) replaced by the suite's install path from "
      "the install-path cache.",
      {}},
     RunExpand,
     {}},
    {{"filelock", "{shared|exclusive} PATH [--hold MS] [--nowait]",
      "take the file lock of a path, hold it, release it",
      "Take the shared or exclusive file lock of PATH as the suite's programs take it (a "
      "record lock on a lock file in the IPC directory, whose mode follows the guarded file), "
      "print the lock file, hold the lock and release it.",
      kFileLockOptions},
     RunFileLock,
     {}},
    {{"ini",
      "SUBCOMMAND FILE ...",
      "read and change INI files under their file locks",
      "Read and change the suite's INI files through the library's readers and writers, under "
      "the same file locks as the suite's programs.",
      {}},
     RunIni,
     kIniSubcommands},
    {{"ipc",
      "SUBCOMMAND ...",
      "show the IPC directory, object names and the key registry",
      "Show what the suite's programs make of named objects: the IPC directory, object names, "
      "lock files and the keys of the key registry, with the System V objects under them.",
      {}},
     nullptr,
     kIpcSubcommands},
    {{"log",
      "SUBCOMMAND ...",
      "append to, clear and show the suite's event logs",
      "Write, clear and read the suite's event logs (the UTF-16 text log pksys32.log and the "
      "XML log pksys32.xml) as the suite's services do.",
      {}},
     nullptr,
     kLogSubcommands},
    {{"logpath",
      "",
      "print the event logs' paths and maximum sizes",
      "Print the paths of the two event log files and their maximum sizes in bytes.",
      {}},
     RunLogPath,
     {}},
    {{"md5key",
      "TEXT",
      "print the MD5 key of TEXT and its object names",
      "Print the MD5 key string of TEXT and the object name that each kind of named object "
      "gets from it; mutexes and file locks are lock files in the IPC directory and are shown "
      "only when a product registry names one.",
      {}},
     RunMd5Key,
     {}},
    {{"mutex",
      "SUBCOMMAND ...",
      "lock a named mutex",
      "Take a named mutex as the suite's programs share it.",
      {}},
     nullptr,
     kMutexSubcommands},
    {{"paths",
      "[PRODUCT]",
      "print the products' directories from the install-path cache",
      "Print the install, INI, variable-data, log and configuration-tool directories of each "
      "known product, or of PRODUCT alone (its short identifier in any case, or its number), "
      "from the install-path cache; \"-\" marks a directory that is not known or not on disk.",
      {}},
     RunPaths,
     {}},
    {{"registry",
      "SUBCOMMAND ...",
      "read the product registry",
      "Read values of the product registry file.",
      {}},
     nullptr,
     kRegistrySubcommands},
    {{"semaphore",
      "SUBCOMMAND NAME ...",
      "make, take, give and remove named semaphores",
      "A named counting semaphore across the tool's runs, shared as the suite's programs share "
      "one: its System V key comes from the key registry.",
      {}},
     nullptr,
     kSemaphoreSubcommands},
    {{"syslog", "--type TYPE --category N --id N --ident TEXT MESSAGE",
      "append an event record to the system log",
      "Append a record to the system log in the suite's layout (the category's text, "
      "\"EventID:\", the event number and MESSAGE; facility daemon) through OSAppendToSysLog. "
      "A category without text gives exit status 1.",
      kSysLogOptions},
     RunSysLog,
     {}},
    {{"systype",
      "",
      "print the host's identification and system types",
      "Print the host's machine identifier, extended system identifier, product class, "
      "whether a management controller is present, and both system types, asked of the "
      "hardware-access library libpyxbas.so.7.",
      {}},
     RunSysType,
     {}},
    {{"version", "", "print the library's version", "Print the library's version.", {}},
     RunVersion,
     {}},
};

// The numbers have to agree with the return values of Fail (1) and Usage (2). The text ends each
// help page and brings its own final line feed.
constexpr char kExitStatus[] =
    "exit status:\n"
    "  0  success\n"
    "  1  the library or the system refused; stderr names the status (SUPT_STATUS_...)\n"
    "  2  wrong command line; stderr says what was wrong\n";

// ---- Rendering ------------------------------------------------------------------------------

// The words of text filled into lines of at most kWidth columns, each indented.
std::string Wrapped(const std::string& text, std::size_t indent) {
  // The line starts out holding its indent, so "longer than indent" is the test used below for
  // "already has a word".
  std::string out, line(indent, ' ');
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    // The last word has no space after it, so it runs to the end of the text. The next start is
    // then one past the size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // The extra 1 is the joining space: a line of 73 columns still takes a word of 5 (79) but not
    // one of 6 (80). The first test keeps a word that is too long by itself from pushing out a
    // blank line; such a word is put on its own line uncut and runs past the width.
    if (line.size() > indent && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.assign(indent, ' ');
    }
    // No space goes before the first word, which would otherwise shift the line one column past
    // its indent.
    if (line.size() > indent) line += ' ';
    line += word;
  }
  // Writes out the last, partly filled line. For an empty text the line is still bare indent, and
  // the result is an empty string instead of a line of blanks.
  if (line.size() > indent) out += line + "\n";
  return out;
}

// "  --kind KIND      text", the text on the next line when the spelling is long.
std::string Entry(const std::string& spelling, const std::string& text) {
  // The column, counted from 0, where the explaining text starts, both beside a short spelling and
  // on the lines below it.
  constexpr std::size_t kColumn = 20;
  std::string head = "  " + spelling;
  // Each line of the body, the first included, begins with 20 blanks. The text needs at least one
  // word: an empty body would make the substr below throw std::out_of_range.
  std::string body = Wrapped(text, kColumn);
  // The head takes the place of as many leading blanks as it is long. "--kind KIND" makes a head
  // of 13, so 7 blanks remain and the text starts at column 20. A spelling of up to 16 characters
  // fits and leaves at least two blanks; from 17 on, the text moves to the next line.
  if (head.size() + 1 < kColumn) return head + body.substr(head.size());
  return head + "\n" + body;
}

std::string OptionsText(std::span<const OptionHelp> options) {
  // Callers append the result without a test, so an empty list must give no heading and no blank
  // line.
  if (options.empty()) return "";
  std::string out = "\noptions:\n";
  for (const OptionHelp& option : options) out += Entry(option.spelling, option.text);
  return out;
}

// The words are the command's name, or the command's and the subcommand's together, such as "ini
// get". Empty operands add nothing, so version gives "usage: pyxcfl [--root DIR] version" without
// a trailing space.
std::string UsageLine(const std::string& words, const char* operands) {
  std::string line = std::string("usage: ") + kToolName + " " + words;
  if (*operands != '\0') line += std::string(" ") + operands;
  return line + "\n";
}

}  // namespace

// The span views a static array, so a caller may keep it, and pointers into it, for the whole run.
std::span<const Command> Commands() { return kCommands; }

// The match is exact and case-sensitive: "sem" or "Semaphore" does not find semaphore. An unknown
// or empty name gives null, which the caller has to check.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.help.name) return &command;
  }
  return nullptr;
}

// Looks only in the given command's own list, which is how ini and registry can each have a "get".
// For a command without subcommands the loop has nothing to visit and the result is null.
const Subcommand* FindSubcommand(const Command& command, const std::string& name) {
  for (const Subcommand& subcommand : command.subcommands) {
    if (name == subcommand.help.name) return &subcommand;
  }
  return nullptr;
}

// The seven blanks of the second line are as wide as "usage: ", so the two forms line up.
std::string ToolUsage() {
  return std::string("usage: ") + kToolName + " COMMAND ...\n" +
         "       pyxcfl --help | pyxcfl COMMAND --help | pyxcfl COMMAND SUBCOMMAND --help\n";
}

// The page runs from usage and introduction through the global options and the commands to the
// exit statuses. The commands come straight from kCommands, so a new entry there shows up without
// a change here.
std::string ToolHelp() {
  std::string out = ToolUsage() + "\n" +
                    Wrapped(
                        "The suite administrator's view of the files and objects of "
                        "libpyxcfl: the product registry, INI files, install paths, named "
                        "mutexes, file locks and semaphores, the key registry, the event "
                        "logs, the system log, addresses and the system type, each seen "
                        "and changed as the suite's programs do.",
                        0);
  // These options belong to the tool and to no single command, so they have no place in kCommands.
  // A local array is enough, since OptionsText reads the span only during the call.
  const OptionHelp global[] = {
      {"--root DIR",
       "read the product registry DIR/etc/ztreg.cfg instead of the host's; the directories it "
       "names are used as they stand"},
      {"-h, --help", "print this help, or a command's with COMMAND --help"},
  };
  out += OptionsText(global);
  out += "\ncommands:\n";
  // Only the bare name is passed, without operands. The longest, semaphore, makes a head of 11
  // columns, so each summary starts on the same line as its name.
  for (const Command& command : kCommands) out += Entry(command.help.name, command.help.summary);
  return out + "\n" + kExitStatus + "\nSee pyxcfl(1) for the files the tool reads and writes.\n";
}

std::string CommandHelpText(const Command& command) {
  const CommandHelp& help = command.help;
  std::string out = UsageLine(help.name, help.operands) + "\n" + Wrapped(help.description, 0);
  out += OptionsText(help.options);
  // A command without subcommands skips this block, and its page goes from the options straight to
  // the exit statuses.
  if (!command.subcommands.empty()) {
    out += "\nsubcommands:\n";
    for (const Subcommand& subcommand : command.subcommands) {
      // Hides the outer help inside the loop only; the "See pyxcfl" line after the loop uses the
      // command's name again.
      const CommandHelp& help = subcommand.help;
      std::string spelling = help.name;
      // With operands the spelling often passes 16 characters, and Entry puts the summary on the
      // next line: "destroy NAME" keeps it beside, "sections FILE [--nowait]" does not.
      if (*help.operands != '\0') spelling += std::string(" ") + help.operands;
      out += Entry(spelling, help.summary);
    }
    out +=
        "\n" + Wrapped(std::string("See pyxcfl ") + help.name + " SUBCOMMAND --help for each.", 0);
  }
  return out + "\n" + kExitStatus;
}

// Takes the command as well because a subcommand does not know its parent, and the usage line has
// to show both names.
std::string SubcommandHelpText(const Command& command, const Subcommand& subcommand) {
  const CommandHelp& help = subcommand.help;
  std::string out = UsageLine(std::string(command.help.name) + " " + help.name, help.operands);
  out += "\n" + Wrapped(help.description, 0) + OptionsText(help.options);
  return out + "\n" + kExitStatus;
}

std::string SubcommandsNeeded(const Command& command) {
  std::string out = std::string(command.help.name) + " needs: ";
  const std::size_t count = command.subcommands.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The separator goes before each name but the first, and the last one gets " or ". For ipc, i
    // = 0 adds "paths", i = 1 adds ", key" and i = 2 adds " or list".
    if (i > 0) out += i + 1 == count ? " or " : ", ";
    out += command.subcommands[i].help.name;
  }
  return out;
}

}  // namespace pyxcfl_tool

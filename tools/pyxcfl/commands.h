// The tool's commands, each with its help: one table serves dispatch, --help and the usage
// messages, so that what the tool accepts and what it says it accepts are the same list.
#pragma once

#include <span>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {

struct OptionHelp {
  const char* spelling;  // "--kind KIND"
  const char* text;
};

struct CommandHelp {
  const char* name;         // "key", or "ipc" for a command
  const char* operands;     // what follows the name on the command line: "NAME [--kind KIND]"
  const char* summary;      // one line for the lists
  const char* description;  // a paragraph, wrapped when printed
  std::span<const OptionHelp> options;
};

using Run = int (*)(const Options&, const Args&);

struct Subcommand {
  CommandHelp help;
  Run run;  // gets the arguments after the subcommand's name
};

struct Command {
  CommandHelp help;
  // The command's arguments, for a command without subcommands; for one with them, a command
  // line whose options come before the subcommand, or null when it takes none there.
  Run run;
  std::span<const Subcommand> subcommands;  // empty for a command without any
};

// Every command in the order of the listings.
std::span<const Command> Commands();

const Command* FindCommand(const std::string& name);
const Subcommand* FindSubcommand(const Command& command, const std::string& name);

// The tool's own help, a command's and a subcommand's, as --help prints them.
std::string ToolHelp();
std::string CommandHelpText(const Command& command);
std::string SubcommandHelpText(const Command& command, const Subcommand& subcommand);

// The short usage of the tool for a wrong command line.
std::string ToolUsage();

// "ipc needs: paths, key or list", for a missing or unknown subcommand.
std::string SubcommandsNeeded(const Command& command);

}  // namespace pyxcfl_tool

// pyxcfl: the suite administrator's tool for the library's files and objects.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "tool.h"

namespace pyxcfl_tool {
namespace {

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int PrintHelp(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return 0;
}

int WrongToolLine(const std::string& what) {
  if (!what.empty()) std::fprintf(stderr, "pyxcfl: %s\n", what.c_str());
  std::fputs(ToolUsage().c_str(), stderr);
  return 2;
}

// A command's help, a subcommand's, or the command or subcommand itself. The subcommand is
// the first argument; a line that begins with an option goes to the command (ini takes its
// options before the subcommand too).
int Dispatch(const Command& command, const Options& options, const Args& args) {
  if (!args.empty() && IsHelp(args[0])) return PrintHelp(CommandHelpText(command));
  if (command.subcommands.empty()) return command.run(options, args);
  if (args.empty()) return Usage(SubcommandsNeeded(command));
  if (args[0].rfind("-", 0) == 0 && command.run != nullptr) return command.run(options, args);
  const Subcommand* subcommand = FindSubcommand(command, args[0]);
  if (subcommand == nullptr) return Usage(SubcommandsNeeded(command));
  const Args rest(args.begin() + 1, args.end());
  if (!rest.empty() && IsHelp(rest[0])) return PrintHelp(SubcommandHelpText(command, *subcommand));
  return subcommand->run(options, rest);
}

}  // namespace
}  // namespace pyxcfl_tool

int main(int argc, char** argv) {
  using namespace pyxcfl_tool;
  Options options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      options.root = argv[++i];
    } else if (IsHelp(argv[i])) {
      return PrintHelp(ToolHelp());
    } else {
      return WrongToolLine(std::string("unknown option '") + argv[i] + "'");
    }
  }
  if (i == argc) return WrongToolLine("");
  const Command* command = FindCommand(argv[i]);
  if (command == nullptr) return WrongToolLine(std::string("unknown command '") + argv[i] + "'");
  return Dispatch(*command, options, Args(argv + i + 1, argv + argc));
}

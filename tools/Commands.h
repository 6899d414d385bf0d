// The kerfline tool's commands: each sets up its own subcommand on the tool's parser.
#pragma once

#include <functional>
#include <string_view>

#include <CLI/CLI.hpp>

#include "tools/FailureReport.h"

namespace kerfline::tools {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command as its Add function left it on the tool's parser. A new command is one more Add
// function, declared here and listed in kerfline.cpp.
struct Command {
  // Its subcommand: the name, the one-line summary, the options bound to the command's values.
  CLI::App* parser;
  // What --help prints, and what follows a usage error.
  std::string_view usage;
  // Runs it once the command line has been read; the exit code.
  std::function<int(FailureReport&)> run;
};

Command AddCutCommand(CLI::App& tool);
Command AddContourCommand(CLI::App& tool);
Command AddSplitCommand(CLI::App& tool);
Command AddPreviewCommand(CLI::App& tool);
Command AddInspectCommand(CLI::App& tool);
Command AddSendCommand(CLI::App& tool);
Command AddPortsCommand(CLI::App& tool);
Command AddProfilesCommand(CLI::App& tool);

}  // namespace kerfline::tools

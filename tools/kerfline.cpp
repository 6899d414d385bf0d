// The kerfline command-line tool: Kerfline's jobs and the splitter, run from a terminal.
#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/Commands.h"

namespace kerfline::tools {

namespace {

// Run calls these in order, and that order is also the order of the list in ToolUsage. A command
// missing here is never registered with the parser.
constexpr Command (*kCommands[])(CLI::App&) = {
    AddCutCommand,     AddContourCommand, AddSplitCommand, AddPreviewCommand,
    AddInspectCommand, AddSendCommand,    AddPortsCommand, AddProfilesCommand,
};

std::string ToolUsage(const std::vector<Command>& commands) {
  std::string text =
      "usage: kerfline COMMAND [ARGS...]   (kerfline COMMAND --help for its options)\n\n";
  for (const Command& command : commands) {
    const std::string& name = command.parser->get_name();
    // Pads names to a column of ten: "split" gets five spaces. A name of ten characters or more
    // gets one, because the unsigned subtraction would otherwise wrap round to a huge count.
    text += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') +
            command.parser->get_description() + '\n';
  }
  return text;
}

// The arguments CLI11 found no place for, in the order given.
std::string Unexpected(const std::vector<std::string>& arguments) {
  std::string text = arguments.size() > 1 ? "The following arguments were not expected:"
                                          : "The following argument was not expected:";
  for (const std::string& argument : arguments) text += ' ' + argument;
  return text;
}

// A usage error's sentence: CLI11's own, but plain words for an option given twice.
std::string Problem(const CLI::ParseError& error, const CLI::App& parser) {
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    for (const CLI::Option* option : parser.get_options()) {
      // Flags, which take no value, and options that accept several items are passed over, so only
      // a single-value option seen twice is blamed. With no such option, CLI11's own sentence
      // stands.
      if (option->get_type_size_max() > 0 && option->get_items_expected_max() == 1 &&
          option->count() > 1) {
        return option->get_name() + " is given more than once";
      }
    }
  }
  return error.what();
}

int UsageError(std::string_view who, std::string_view problem, std::string_view usage) {
  std::cerr << who << ": " << problem << "\n\n" << usage;
  return kExitUsage;
}

int Run(int argc, char** argv) {
  CLI::App tool("Kerfline's jobs and the splitter, run from a terminal", "kerfline");
  tool.require_subcommand(1);
  std::vector<Command> commands;
  for (const auto add : kCommands) commands.push_back(add(tool));
  const std::string toolUsage = ToolUsage(commands);

  // Also called after a failed parse, to tell an error inside a command from one before any
  // command was recognised; null means the latter. The pointer leads into commands, which must not
  // grow once it is taken.
  const auto chosen = [&]() -> const Command* {
    const std::vector<CLI::App*> parsed = tool.get_subcommands();
    if (parsed.empty()) return nullptr;
    const auto found = std::find_if(commands.begin(), commands.end(), [&](const Command& command) {
      return command.parser == parsed.front();
    });
    return found == commands.end() ? nullptr : &*found;
  };
  try {
    tool.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Help that was asked for goes to standard output with status 0, whereas usage errors go to
    // standard error with kExitUsage.
    const Command* command = chosen();
    std::cout << (command ? std::string(command->usage) : toolUsage);
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    const Command* command = chosen();
    if (command) {
      // An option missing beside an unknown one was most likely misspelt: name the unknown.
      const std::vector<std::string> unexpected = command->parser->remaining();
      const bool missingOrExtra = dynamic_cast<const CLI::RequiredError*>(&error) ||
                                  dynamic_cast<const CLI::ExtrasError*>(&error);
      const std::string problem = missingOrExtra && !unexpected.empty()
                                      ? Unexpected(unexpected)
                                      : Problem(error, *command->parser);
      return UsageError("kerfline " + command->parser->get_name(), problem, command->usage);
    }
    // With no arguments there is no problem to name, so the usage stands alone. Returning here
    // also keeps argv[1] below from being null.
    if (argc < 2) {
      std::cerr << toolUsage;
      return kExitUsage;
    }
    const std::string first = argv[1];
    if (!first.starts_with('-')) {
      return UsageError("kerfline", "unknown command '" + first + "'", toolUsage);
    }
    const std::vector<std::string> unexpected = tool.remaining();
    return UsageError("kerfline", unexpected.empty() ? error.what() : Unexpected(unexpected),
                      toolUsage);
  }

  // Not null here: require_subcommand(1) makes parse throw unless a command was given, and every
  // subcommand was added through kCommands.
  const Command& command = *chosen();
  FailureReport report(command.parser->get_name());
  int status = kExitFailed;
  try {
    status = command.run(report);
  } catch (const std::exception& failure) {
    report.Failure(failure);
    status = kExitFailed;
  }
  report.Flush();
  // A command that returned kExitOk still fails if the report counts its output as incomplete; any
  // other status passes through unchanged.
  return status == kExitOk && report.OutputIncomplete() ? kExitFailed : status;
}

}  // namespace

}  // namespace kerfline::tools

int main(int argc, char** argv) {
  // A file that grows past the size limit (ulimit -f) is a write that fails, named with the
  // others, not a signal that ends the program.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return kerfline::tools::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "kerfline: out of memory\n";
    return kerfline::tools::kExitFailed;
  }
}

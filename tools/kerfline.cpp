// The kerfline command-line tool: Kerfline's jobs and the splitter, run from a terminal.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/Commands.h"

namespace {

using kerfline::tools::Args;

struct Command {
  std::string_view name;
  int (*run)(Args);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"cut", kerfline::tools::RunCut, "the cut command on a document of the simulated host"},
    {"contour", kerfline::tools::RunContour, "the contour-cut command on a document"},
    {"split", kerfline::tools::RunSplit, "split an HPGL file into one file per strip"},
    {"preview", kerfline::tools::RunPreview, "draw job and strip files as SVG"},
    {"inspect", kerfline::tools::RunInspect, "report what the reader makes of an HPGL file"},
};

void PrintUsage(std::ostream& out) {
  out << "usage: kerfline COMMAND [ARGS...]   (kerfline COMMAND --help for its options)\n\n";
  for (const Command& command : kCommands) {
    out << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary
        << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? kerfline::tools::kExitUsage : kerfline::tools::kExitOk;
  }
  for (const Command& command : kCommands) {
    if (command.name == args[0]) return command.run(Args(args).subspan(1));
  }
  std::cerr << "kerfline: unknown command '" << args[0] << "'\n\n";
  PrintUsage(std::cerr);
  return kerfline::tools::kExitUsage;
}

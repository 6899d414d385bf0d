// kerfline split: the splitter on any HPGL file, the mark line given in millimetres.
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "segment/Splitter.h"
#include "tools/Commands.h"

namespace kerfline::tools {

namespace {

constexpr std::string_view kUsage =
    "usage: kerfline split IN.plt --segments N --mark-top-mm T --mark-bottom-mm B [--out DIR]\n"
    "\n"
    "Splits the HPGL drawing IN.plt into N horizontal strips between the bottom B and the top T\n"
    "of the mark line (millimetres, 40 plotter units each, rounded half to even) and writes\n"
    "f1.plt .. fN.plt into DIR (default: the current folder). Every message the splitter shows\n"
    "goes to standard error as one line.\n"
    "\n"
    "Exit status: 0 the splitter ran (whatever it showed), 1 it could not run (IN.plt cannot be\n"
    "read, a strip file cannot be written), 2 wrong arguments.\n";

// Each message box of the splitter becomes one line.
class StderrMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text, MessageIcon) override { std::cerr << text << '\n'; }
};

struct SplitArgs {
  std::string input;
  int32_t segments = 0;
  double markTopMm = 0;
  double markBottomMm = 0;
  std::string out = ".";
};

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Usage(std::string_view problem) {
  std::cerr << "kerfline split: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int RunSplit(Args args) {
  SplitArgs split;
  bool haveSegments = false, haveTop = false, haveBottom = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (arg.starts_with("--")) {
      if (i + 1 >= args.size()) return Usage(std::string(arg) + " needs a value");
      const std::string_view value = args[++i];
      if (arg == "--segments") {
        const auto n = ParseNumber<int32_t>(value);
        if (!n || *n < 1) return Usage("--segments takes a whole number of 1 or more");
        split.segments = *n;
        haveSegments = true;
      } else if (arg == "--mark-top-mm" || arg == "--mark-bottom-mm") {
        const auto mm = ParseNumber<double>(value);
        if (!mm || !std::isfinite(*mm)) return Usage(std::string(arg) + " takes a number");
        (arg == "--mark-top-mm" ? split.markTopMm : split.markBottomMm) = *mm;
        (arg == "--mark-top-mm" ? haveTop : haveBottom) = true;
      } else if (arg == "--out") {
        split.out = std::string(value);
      } else {
        return Usage("unknown option " + std::string(arg));
      }
    } else if (split.input.empty()) {
      split.input = std::string(arg);
    } else {
      return Usage("more than one input file");
    }
  }
  if (split.input.empty()) return Usage("no input file");
  if (!haveSegments || !haveTop || !haveBottom) {
    return Usage("--segments, --mark-top-mm and --mark-bottom-mm are required");
  }

  try {
    FileReader check(split.input);
  } catch (const RunTimeError& error) {
    std::cerr << "kerfline split: cannot read " << split.input << ": " << error.Description()
              << '\n';
    return kExitFailed;
  }
  StderrMessages messages;
  const MarkLineMm mark{split.markTopMm, split.markBottomMm};
  try {
    SplitPltFile(split.input, split.out, split.segments, [&] { return mark; }, messages);
  } catch (const RunTimeError& error) {
    std::cerr << "kerfline split: " << error.Description() << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace kerfline::tools

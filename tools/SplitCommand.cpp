// kerfline split: the splitter on any HPGL file, the mark line given in millimetres.
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "jobs/StripFiles.h"
#include "platform/Errors.h"
#include "segment/Splitter.h"
#include "tools/Commands.h"
#include "tools/Options.h"

namespace kerfline::tools {

namespace {

// Far more strips than any sheet is cut in, and few enough files for any folder; the toolbar's
// own count comes from the marks on the page and has no such bound.
constexpr int64_t kMaxStrips = 10000;

constexpr std::string_view kUsage =
    "usage: kerfline split IN.plt --segments N --mark-top-mm T --mark-bottom-mm B [--out DIR]\n"
    "\n"
    "Splits the HPGL drawing IN.plt into N horizontal strips (N from 1 to 10000) between the\n"
    "bottom B and the top T of the mark line (millimetres, 40 plotter units each, rounded half\n"
    "to even) and writes f1.plt .. fN.plt into DIR (default: the current folder). Every message\n"
    "the splitter shows goes to standard error as one line; a strip file that cannot be written\n"
    "in full is named on the line after it, with the system's reason.\n"
    "\n"
    "Exit status: 0 the splitter ran (whatever it showed), 1 it could not run or a strip file is\n"
    "incomplete (IN.plt cannot be read, a strip file cannot be written), 2 wrong arguments.\n";

struct SplitArgs {
  std::string input;
  int32_t segments = 0;
  double markTopMm = 0;
  double markBottomMm = 0;
  std::string out = ".";
};

// Each message box of the splitter becomes one line.
class StderrMessages final : public MessageSink {
 public:
  explicit StderrMessages(FailureReport& report) : report_(report) {}
  void ShowMessage(std::string_view text, MessageIcon) override {
    std::cerr << text << std::endl;
    report_.AfterMessage(text);
  }

 private:
  FailureReport& report_;
};

int Split(const SplitArgs& split, FailureReport& report) {
  StderrMessages messages(report);
  const MarkLineMm mark{split.markTopMm, split.markBottomMm};
  try {
    SegmentFiles strips(split.out);
    SplitPltFile(
        split.input, strips, split.segments, [&] { return mark; }, messages);
  } catch (const RunTimeError& error) {
    if (error.Path() == split.input) {
      report.Failure("cannot read " + split.input + ": " + Reason(error));
    } else {
      report.Failure(error);
    }
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

Command AddSplitCommand(CLI::App& tool) {
  auto split = std::make_shared<SplitArgs>();
  CLI::App* parser = tool.add_subcommand("split", "split an HPGL file into one file per strip");
  parser->add_option("IN.plt", split->input)->required()->check(PositionalPath());
  parser->add_option("--segments", split->segments)
      ->required()
      ->transform(WholeNumber(1, kMaxStrips));
  parser->add_option("--mark-top-mm", split->markTopMm)->required()->transform(FiniteNumber());
  parser->add_option("--mark-bottom-mm", split->markBottomMm)
      ->required()
      ->transform(FiniteNumber());
  parser->add_option("--out", split->out)->check(OptionPath());
  return {parser, kUsage, [split](FailureReport& report) { return Split(*split, report); }};
}

}  // namespace kerfline::tools

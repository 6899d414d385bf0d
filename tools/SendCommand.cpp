// kerfline send and kerfline ports: the sender on a terminal, with its settings, progress and cancel.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "glossa/SenderStrings.h"
#include "platform/Numbers.h"
#include "platform/Platform.h"
#include "sender/Send.h"
#include "sender/SenderLock.h"
#include "sender/SenderSettings.h"
#include "shell/WorkFolder.h"
#include "tools/Commands.h"
#include "tools/Options.h"

namespace kerfline::tools {

namespace {

using namespace kerfline::sender;

// Sends a job to a cutter and lists the serial ports. Send chooses between a work folder and named
// job files, reads the job, lays the command line's values over the saved settings, checks the
// result, saves it if asked, then opens the port and starts SendJob. During the send, callbacks
// lead to Progress and Confirm, and CancelOnSignal turns signals into a cancelled CancelToken,
// which SendJob and Confirm are both given. The order matters: settings are merged before they are
// checked, and checked before they are saved or the port is opened.
constexpr std::string_view kSendUsage =
    "usage: kerfline send [WORKFOLDER | JOBFILE...] --port serial:DEVICE | tcp:HOST:PORT | "
    "file:PATH\n"
    "         [--baud N] [--flow none|xonxoff|rtscts] [--knife-offset-mm R] [--overcut-mm L]\n"
    "         [--turn-knife] [--rotate] [--units-per-inch X[,Y]] [--advance] [--yes]\n"
    "         [--save-settings] [--keep] [--stall-timeout-ms N] [--connect-timeout-ms N]\n"
    "\n"
    "Sends the job the toolbar left in the work folder (default: $KERFLINE_WORK_FOLDER, else the\n"
    "toolbar's under the temp path) to the cutter: Bladesend1.tmp, or the strips f1.plt .. fN.plt\n"
    "of MS.plt one after another, asking \"Mark detection finished ?\" before each strip. Job\n"
    "files named instead are sent in the order given. Mark lines (TB, SB) go first; the job\n"
    "header (DB) stays here; every other command reaches the cutter unchanged, in place.\n"
    "\n"
    "  --port P                serial:DEVICE (8N1), tcp:HOST:PORT or file:PATH (a plain file is\n"
    "                          replaced once the job is written; a device is written as a line)\n"
    "  --baud N                serial speed (default 9600)\n"
    "  --flow F                none, xonxoff (the cutter's XOFF stops us) or rtscts\n"
    "  --knife-offset-mm R     drag-knife compensation: the holder path for a blade trailing by R\n"
    "  --overcut-mm L          closed strokes run on L past their start\n"
    "  --turn-knife            turn the blade along each stroke before it cuts (needs R)\n"
    "  --rotate                a quarter turn anticlockwise\n"
    "  --units-per-inch X[,Y]  the cutter's units (the files are 1016 per inch)\n"
    "  --advance               feed past the job (ADVANCE/LENGTH plus 10 mm) when it is done\n"
    "  --no-turn-knife, --no-rotate, --no-advance   turn a saved setting off\n"
    "  --yes                   answer yes before every strip\n"
    "  --save-settings         keep these choices in the work folder's Config.ini [SENDER]\n"
    "  --keep                  keep the job files (sent files are deleted, others never)\n"
    "  --stall-timeout-ms N    the cutter taking no data this long ends the job (default 30000)\n"
    "  --connect-timeout-ms N  how long a TCP connect may take (default 5000)\n"
    "\n"
    "The transforms run in this order: rotate, overcut, knife offset (turn knife), advance, "
    "units.\n"
    "Defaults come from Config.ini [SENDER] of the work folder. Ctrl-C stops at once, the pen up.\n"
    "Exit status: 0 sent, 1 failed, cancelled or a strip refused, 2 wrong arguments.\n";

constexpr std::string_view kPortsUsage =
    "usage: kerfline ports\n"
    "\n"
    "Lists the serial ports (/dev/ttyS*, ttyUSB*, ttyACM*), one a line.\n";

// Holds what was typed, not what takes effect. A baud of 0 or a false rotate cannot say whether
// the option was given, so pointers to the parser's options are kept too, and Send asks their
// count() before it replaces a saved setting. AddSendCommand sets the pointers before Send can
// run.
struct SendArgs {
  std::vector<std::string> paths;
  std::string port;
  uint32_t baud = 0;
  std::string flow;
  double knifeOffset = 0, overcut = 0;
  bool turnKnife = false, rotate = false, advance = false;
  std::string unitsPerInch;
  bool yes = false, saveSettings = false, keep = false;
  int64_t stallMs = 30000, connectMs = 5000;
  CLI::Option *baudOption, *flowOption, *knifeOption, *overcutOption, *turnOption, *rotateOption,
      *advanceOption, *unitsOption, *stallOption, *connectOption;
};

// An empty variable is treated like an unset one. The cut and contour commands set it for the
// programs they start, so a send started from there finds the same folder.
std::string WorkFolderDefault(Platform& platform) {
  if (const char* folder = std::getenv("KERFLINE_WORK_FOLDER"); folder && *folder) return folder;
  return JoinPath(FindTempPath(platform), kWorkFolderName);
}

// Returns the exit code so that Send can print and leave in one statement. An empty detail leaves
// out the brackets.
int SenderFailure(uint32_t message, const std::string& detail) {
  std::cerr << "kerfline send: " << SenderMessage(message);
  if (!detail.empty()) std::cerr << " (" << detail << ")";
  std::cerr << '\n';
  return kExitFailed;
}

// Ctrl-C and SIGTERM cancel the send; a second one ends the program at once.
class CancelOnSignal {
 public:
  // The signals are blocked before the thread starts because a new thread inherits the mask.
  // Blocked in both threads, they stay pending until sigwait takes them in the waiter, where
  // printing and cancelling are ordinary code and not work inside a signal handler. token is held
  // by reference and must outlive this object.
  explicit CancelOnSignal(CancelToken& token) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    waiter_ = std::thread([this, &token] {
      int received = 0;
      while (sigwait(&signals_, &received) == 0) {
        // Sent by the destructor to end the thread; it does not cancel the job.
        if (received == SIGUSR2) return;
        // A token already cancelled means an earlier signal was taken. _Exit runs no destructors,
        // so the process ends even while the sending thread is held up in a write.
        if (token.Cancelled()) std::_Exit(kExitFailed);
        std::cerr << "\nkerfline send: cancelling\n";
        token.Cancel();
      }
    });
  }
  ~CancelOnSignal() {
    // The waiter reads signals_ of this object, so it has to be joined before the members go. The
    // old mask comes back last; a signal still pending then acts as it would have before the send.
    pthread_kill(waiter_.native_handle(), SIGUSR2);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t signals_{};
  // The calling thread's mask from before the send, which the destructor puts back.
  sigset_t previous_{};
  std::thread waiter_;
};

class Progress {
 public:
  Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  // A total of 0 counts as done, which also avoids a division by zero. On a terminal the carriage
  // return redraws one line: 500 of 2000 bytes is 25%, so 25 * 40 / 100 = 10 marks and 30 blanks.
  void Show(uint64_t sent, uint64_t total) {
    const int percent = total == 0 ? 100 : static_cast<int>(sent * 100 / total);
    if (terminal_) {
      const int filled = percent * 40 / 100;
      std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                << std::string(static_cast<size_t>(40 - filled), ' ') << "] " << percent << "% "
                << sent << "/" << total << " bytes" << std::flush;
      shown_ = true;
    } else if (percent / 10 > lastTenth_ || sent == total) {
      // Off a terminal a line appears when a new tenth is reached: of 1000 bytes, 0 prints, 50
      // does not because it is still in tenth 0, and 120 does. The end prints as well, and this
      // test keeps a repeated call with the same finished total silent.
      if (sent == total && lastTotal_ == total) return;
      lastTenth_ = percent / 10;
      lastTotal_ = sent == total ? total : 0;
      std::cerr << "sent " << sent << " of " << total << " bytes (" << percent << "%)\n";
    }
  }
  // Closes the redrawn line so that the next text starts on its own. With no bar showing it does
  // nothing, so it can be called before a question and again after the send.
  void End() {
    if (terminal_ && shown_) std::cerr << '\n';
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
  // Lower than tenth 0, so the first call off a terminal prints even at 0%.
  int lastTenth_ = -1;
  // The total of the last finished line, or 0 after an unfinished one; the starting value means
  // that no line has been printed.
  uint64_t lastTotal_ = UINT64_MAX;
};

// Asks on standard error, which keeps the question out of the results on standard output. A
// refusal, the end of the input and a cancel all return false; only the token tells the cancel
// apart.
bool Confirm(int32_t k, int32_t count, bool yes, const CancelToken& cancel) {
  std::cerr << SenderMessage(kMarkDetectionFinished) << " (strip " << k << " of " << count
            << ") [y/N] ";
  if (yes) {
    std::cerr << "yes\n";
    return true;
  }
  // Ctrl-C while the question waits cancels the job as it would a send.
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // Waits in steps of 100 ms, so the token is looked at about ten times a second. in_avail() is
  // asked first because text that cin has already buffered is no longer seen by poll. Input that
  // is ready, closed or in error ends the loop and is left to getline.
  while (std::cin.rdbuf()->in_avail() <= 0 && ::poll(&input, 1, 100) == 0) {
    if (cancel.Cancelled()) {
      std::cerr << '\n';
      return false;
    }
  }
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    std::cerr << "no answer\n";
    return false;
  }
  // An answer piped in is not echoed by a terminal: the log shows it all the same.
  if (::isatty(STDIN_FILENO) != 1) std::cerr << answer << '\n';
  // Only these three texts agree. An empty line, "Yes" or "y " with a blank counts as no, in
  // keeping with the [y/N] of the question.
  return answer == "y" || answer == "Y" || answer == "yes";
}

// Without a comma the first part is the whole text and X serves for both: "1016" gives 1016 and
// 1016, "1016,1000" gives the two numbers. "1016," fails on its empty second part, and "1,2,3"
// fails because the number read from "2,3" stops before the end of the text.
std::optional<std::pair<double, double>> ParseUnits(const std::string& text) {
  const size_t comma = text.find(',');
  const auto one = [](const std::string& part) -> std::optional<double> {
    double value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // isfinite is needed beside the range: from_chars accepts "nan", and comparisons with NaN are
    // false, so the two range tests alone would let it through.
    if (error != std::errc() || end != part.data() + part.size() || !std::isfinite(value) ||
        value < 1 || value > 100000) {
      return std::nullopt;
    }
    return value;
  };
  const auto x = one(text.substr(0, comma));
  const auto y = comma == std::string::npos ? x : one(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

int Send(const SendArgs& args, FailureReport& report) {
  Platform& platform = SystemPlatform();
  std::string workFolder;
  if (args.paths.empty()) {
    workFolder = WorkFolderDefault(platform);
  } else if (args.paths.size() == 1 && !std::filesystem::is_regular_file(args.paths.front())) {
    // One path that is no job file names a work folder, which may be missing (message 105).
    workFolder = args.paths.front();
  }
  // From here on an empty workFolder means that job files were named: no folder is locked, no
  // saved settings are read, and --save-settings is refused.
  const std::string settingsPath =
      workFolder.empty() ? std::string() : JoinPath(workFolder, kSettingsFileName);

  try {
    // Declared outside the branch so that the lock is held while the job is read, sent and its
    // files deleted, not just until the branch ends.
    std::unique_ptr<SenderLock> lock;
    Job job;
    if (!workFolder.empty()) {
      if (!std::filesystem::is_directory(workFolder)) {
        return SenderFailure(kKerflineMissing, "no work folder " + workFolder);
      }
      lock = LockWorkFolder(workFolder);
      job = ReadWorkFolderJob(platform, workFolder);
    } else {
      job = ReadFileJob(args.paths);
    }

    SenderSettings settings =
        workFolder.empty() ? SenderSettings{} : ReadSenderSettings(platform, settingsPath);
    if (!args.port.empty()) settings.port = args.port;
    // A saved 19200 baud survives when --baud is left out, although args.baud is then 0.
    if (args.baudOption->count()) settings.line.baud = args.baud;
    // The parser's IsMember check admits just none, xonxoff and rtscts, which is why the result is
    // dereferenced directly; a word added there must be known to ParseFlow too.
    if (args.flowOption->count()) settings.line.flow = *ParseFlow(args.flow);
    SendOptions& send = settings.send;
    if (args.knifeOption->count()) send.knifeOffsetMm = args.knifeOffset;
    if (args.overcutOption->count()) send.overcutMm = args.overcut;
    if (args.turnOption->count()) send.turnKnife = args.turnKnife;
    // --no-rotate counts as well and leaves args.rotate false, which is how a saved rotation is
    // turned off for this run.
    if (args.rotateOption->count()) send.rotate = args.rotate;
    if (args.advanceOption->count()) send.advance = args.advance;
    if (args.unitsOption->count()) {
      const auto units = ParseUnits(args.unitsPerInch);
      if (!units) {
        std::cerr << "kerfline send: --units-per-inch takes X or X,Y from 1 to 100000, not "
                  << args.unitsPerInch << "\n\n"
                  << kSendUsage;
        return kExitUsage;
      }
      send.unitsPerInchX = units->first;
      send.unitsPerInchY = units->second;
    }
    // Tested on the merged settings: --turn-knife alone passes when the folder has an offset
    // saved, while a saved turn together with --knife-offset-mm 0 is refused.
    if (send.turnKnife && send.knifeOffsetMm <= 0) {
      std::cerr << "kerfline send: --turn-knife needs a knife offset (--knife-offset-mm R)\n\n"
                << kSendUsage;
      return kExitUsage;
    }
    // A port from --port has already passed ParsePort in the parser, but one from the saved
    // settings is first parsed here.
    const std::optional<PortSpec> port = ParsePort(settings.port);
    if (!port) {
      return SenderFailure(kUnknownPort, settings.port.empty() ? "no port given (--port)"
                                                               : "cannot read " + settings.port);
    }
    if (args.saveSettings) {
      if (workFolder.empty()) {
        std::cerr << "kerfline send: --save-settings needs a work folder\n";
        return kExitUsage;
      }
      // Comes after the checks and before the port is opened, so refused values are not saved,
      // while good ones are kept even if the cutter cannot be reached.
      if (!SaveSenderSettings(platform, settingsPath, settings)) {
        report.Failure("cannot write " + settingsPath);
        return kExitFailed;
      }
      std::cerr << SenderMessage(kSaved) << '\n';
    }
    // Set after the save, so --save-settings does not record the timeouts given for this run.
    settings.line.stallTimeout = std::chrono::milliseconds(args.stallMs);
    settings.line.connectTimeout = std::chrono::milliseconds(args.connectMs);

    std::unique_ptr<Transport> transport = OpenPort(*port, settings.line);
    CancelToken cancel;
    Progress progress;
    SendEvents events;
    // The callbacks hold locals by reference, which works because SendJob returns before those
    // locals go. The bar is ended first so that the question gets a line of its own.
    events.confirmStrip = [&](int32_t k, int32_t count) {
      progress.End();
      return Confirm(k, count, args.yes, cancel);
    };
    events.progress = [&](uint64_t sent, uint64_t total) { progress.Show(sent, total); };
    SendReport sent;
    {
      // Signals are taken over for the send alone. While OpenPort runs, Ctrl-C still does what it
      // did before, and the end of this block restores that.
      CancelOnSignal signals(cancel);
      try {
        sent = SendJob(platform, job, send, *transport, cancel, events, !args.keep);
      } catch (...) {
        // Ends the bar before the outer handler prints its message, then passes the failure on to
        // it.
        progress.End();
        throw;
      }
    }
    progress.End();
    for (const std::string& path : sent.deleted) std::cout << "deleted " << path << '\n';
    for (const std::string& path : sent.notDeleted) report.Failure("cannot delete " + path);
    std::cout << "sent " << sent.bytesSent << " of " << sent.bytesTotal << " bytes to "
              << port->Text() << " (the job's files: " << sent.exportBytes << " bytes), "
              << sent.partsSent << " of " << job.parts.size()
              << (job.parts.size() == 1 ? " part" : " parts") << " in full\n";
    switch (sent.outcome) {
      case SendOutcome::kSent: return kExitOk;
      case SendOutcome::kCancelled:
        std::cerr
            << "kerfline send: cancelled; the command under way was closed and the pen lifted\n";
        return kExitFailed;
      case SendOutcome::kRefused:
        // Strips count from 1: with 2 parts sent in full, the refused one is strip 3.
        std::cerr << "kerfline send: strip " << sent.partsSent + 1
                  << " refused; it and the strips after it were not sent and stay\n";
        return kExitFailed;
    }
  } catch (const SenderError& failure) {
    return SenderFailure(failure.Message(), failure.Description());
  }
  // Reached only with an outcome that has no case above, which then counts as failed.
  return kExitFailed;
}

int Ports() {
  const std::vector<std::string> ports = ListSerialPorts();
  for (const std::string& port : ports) std::cout << port << '\n';
  // Goes to standard error so that a script reading the list gets an empty one. Finding no port is
  // not a failure, and the exit code stays 0.
  if (ports.empty()) std::cerr << "kerfline ports: no serial ports\n";
  return kExitOk;
}

}  // namespace

Command AddSendCommand(CLI::App& tool) {
  auto args = std::make_shared<SendArgs>();
  CLI::App* parser = tool.add_subcommand("send", "send a job to the cutter");
  parser->add_option("PATH", args->paths)->check(PositionalPath());
  // Calling ParsePort while the command line is read turns a malformed --port into a usage error
  // before a work folder is locked or read.
  parser->add_option("--port", args->port)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return ParsePort(text) ? std::string()
                                   : "takes serial:DEVICE, tcp:HOST:PORT or file:PATH, not " + text;
          },
          "PORT"));
  args->baudOption = parser->add_option("--baud", args->baud)->check(WholeNumber(50, 4000000));
  args->flowOption =
      parser->add_option("--flow", args->flow)->check(CLI::IsMember({"none", "xonxoff", "rtscts"}));
  // Both checks must pass: FiniteNumber refuses texts such as nan, and Range keeps the offset
  // between 0 and 10 mm.
  args->knifeOption = parser->add_option("--knife-offset-mm", args->knifeOffset)
                          ->check(FiniteNumber())
                          ->check(CLI::Range(0.0, 10.0));
  args->overcutOption = parser->add_option("--overcut-mm", args->overcut)
                            ->check(FiniteNumber())
                            ->check(CLI::Range(0.0, 100.0));
  // The name after "!" belongs to the same option and stores false, so a single count() tells Send
  // that either form was given.
  args->turnOption = parser->add_flag("--turn-knife,!--no-turn-knife", args->turnKnife);
  args->rotateOption = parser->add_flag("--rotate,!--no-rotate", args->rotate);
  args->advanceOption = parser->add_flag("--advance,!--no-advance", args->advance);
  // Has no check here because the text may hold one number or two; Send takes it apart with
  // ParseUnits and answers a bad one with the usage text and exit code 2.
  args->unitsOption = parser->add_option("--units-per-inch", args->unitsPerInch);
  parser->add_flag("--yes", args->yes);
  parser->add_flag("--save-settings", args->saveSettings);
  parser->add_flag("--keep", args->keep);
  args->stallOption =
      parser->add_option("--stall-timeout-ms", args->stallMs)->check(WholeNumber(1, 86400000));
  args->connectOption =
      parser->add_option("--connect-timeout-ms", args->connectMs)->check(WholeNumber(1, 86400000));
  return {parser, kSendUsage, [args](FailureReport& report) { return Send(*args, report); }};
}

Command AddPortsCommand(CLI::App& tool) {
  CLI::App* parser = tool.add_subcommand("ports", "list the serial ports");
  return {parser, kPortsUsage, [](FailureReport&) { return Ports(); }};
}

}  // namespace kerfline::tools

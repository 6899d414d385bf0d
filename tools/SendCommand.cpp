// kerfline send, ports and profiles: the sender on a terminal, with its settings, progress and cancel.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
#include "sender/CutterPorts.h"
#include "sender/SendSession.h"
#include "sender/SenderProfiles.h"
#include "shell/WorkFolder.h"
#include "tools/Commands.h"
#include "tools/Options.h"

namespace kerfline::tools {

namespace {

using namespace kerfline::sender;

// Printed in full after the problem by UsageFailure and handed to the Command that AddSendCommand
// builds. The ranges and defaults here are plain text, while the checks read constants such as
// kPassesRange, so a changed limit must be changed in both places.
constexpr std::string_view kSendUsage =
    "usage: kerfline send [WORKFOLDER | JOBFILE...] --port serial:DEVICE | tcp:HOST:PORT | "
    "file:PATH\n"
    "         [--baud N] [--flow none|xonxoff|rtscts] [--knife-offset-mm R] [--overcut-mm L]\n"
    "         [--turn-knife] [--align-cut] [--align-cut-mm L] [--align-gap-mm G] [--rotate]\n"
    "         [--units-per-inch X[,Y]] [--advance] [--speed-cm-s V] [--force-grams F]\n"
    "         [--cut-order] [--passes N] [--copies N] [--copy-axis x|y] [--copy-spacing-mm S]\n"
    "         [--weed-box] [--weed-margin-mm M] [--weed-lines] [--weed-spacing-mm S] [--yes]\n"
    "         [--profile NAME] [--save-settings] [--save-profile NAME] [--keep]\n"
    "         [--stall-timeout-ms N] [--connect-timeout-ms N]\n"
    "         [--tcp-ack]\n"
    "\n"
    "Sends the job the toolbar left in the work folder (default: $KERFLINE_WORK_FOLDER, else the\n"
    "toolbar's under the temp path) to the cutter: Bladesend1.tmp, or the strips f1.plt .. fN.plt\n"
    "of MS.plt one after another, asking \"Mark detection finished ?\" before each strip. Job\n"
    "files named instead are sent in the order given. Mark lines (TB, SB) go first; the job\n"
    "header (DB) stays here; every other command reaches the cutter unchanged, in place.\n"
    "A strip job whose first strips went earlier goes on at the first strip still there.\n"
    "\n"
    "  --port P                serial:DEVICE (8N1), tcp:HOST:PORT or file:PATH (a plain file is\n"
    "                          replaced once the job is written; a device is written as a line)\n"
    "  --baud N                serial speed (default 9600)\n"
    "  --flow F                none, xonxoff (the cutter's XOFF stops us) or rtscts\n"
    "  --knife-offset-mm R     drag-knife compensation: the holder path for a blade trailing by "
    "R;\n"
    "                          the blade is turned along each stroke before it cuts, and each\n"
    "                          part starts with an alignment cut, unless turned off below\n"
    "  --overcut-mm L          closed strokes run on L past their start\n"
    "  --turn-knife            the sender turns the blade at each stroke's start (on with R;\n"
    "                          without R refused); --no-turn-knife: the cutter turns it itself\n"
    "  --align-cut             with R, a straight cut along +x in the waste beyond the job's "
    "lower\n"
    "                          left corner first, which points the blade a known way (default on)\n"
    "  --align-cut-mm L        its length (default 0: ten times R)\n"
    "  --align-gap-mm G        how far it stays left of the job and below each part (default 2)\n"
    "  --rotate                a quarter turn anticlockwise\n"
    "  --units-per-inch X[,Y]  the cutter's units (the files are 1016 per inch)\n"
    "  --advance               feed past the job (ADVANCE/LENGTH plus 10 mm) when it is done\n"
    "  --speed-cm-s V          the cutter's speed (VS), 1 to 80 cm/s, sent before each part's\n"
    "                          first move (default 0: none sent, the cutter's own)\n"
    "  --force-grams F         the knife's force (FS), 1 to 600 g, sent likewise (default 0)\n"
    "  --cut-order             cut each part's strokes inside a closed stroke before it, with\n"
    "                          short pen-up travel between strokes (never across a strip)\n"
    "  --passes N              cut each closed stroke N times round in one go (1 to 10)\n"
    "  --copies N              cut a direct job N times side by side (1 to 100; not a mark job)\n"
    "  --copy-axis x|y         copies across the material (x, default) or along it (y)\n"
    "  --copy-spacing-mm S     the gap between copies (default 5)\n"
    "  --weed-box              after the shapes, a box round the job (not a strip job)\n"
    "  --weed-margin-mm M      how far the box stays out from the drawing (default 5)\n"
    "  --weed-lines            lines across and along the box's waste every --weed-spacing-mm\n"
    "                          (default 20), stopping 1 mm short of any shape they meet\n"
    "  --no-turn-knife, --no-align-cut, --no-rotate, --no-advance, --no-tcp-ack, --no-cut-order,\n"
    "  --no-weed-box, --no-weed-lines\n"
    "                          turn a saved setting off\n"
    "  --yes                   answer yes before every strip\n"
    "  --profile NAME          the settings kept under NAME (kerfline profiles lists them) over\n"
    "                          [SENDER]'s, the options given here over both\n"
    "  --save-settings         keep these choices in the work folder's Config.ini [SENDER]\n"
    "  --save-profile NAME     keep them under NAME, as the profile [SENDER.NAME]\n"
    "  --keep                  keep the job files (a file is deleted once it reached the cutter\n"
    "                          in full, and only while it is still the file that was read)\n"
    "  --stall-timeout-ms N    the cutter taking no data this long ends the job (default 30000)\n"
    "  --connect-timeout-ms N  how long a TCP connect may take (default 5000)\n"
    "  --tcp-ack               a TCP job is done once every byte is acknowledged, for cutters\n"
    "                          that keep the line open (default: once the cutter closes its end)\n"
    "\n"
    "The transforms run in this order: rotate, copies, cut order, weeding, passes, overcut,\n"
    "knife offset (turn knife), advance, units.\n"
    "Defaults come from Config.ini [SENDER] of the work folder, which must be the user's own and\n"
    "writable by nobody else. Ctrl-C, SIGTERM and SIGHUP stop at once, the pen up.\n"
    "Exit status: 0 sent, 1 failed, cancelled or a strip refused, 2 wrong arguments.\n";

constexpr std::string_view kPortsUsage =
    "usage: kerfline ports\n"
    "\n"
    "Lists what a cutter can be plugged into, one a line: what --port takes, then its kind.\n"
    "  serial ports whose driver answers (/dev/ttyS*; the names the kernel keeps for ports it\n"
    "  did not find are left out), USB serial ports (ttyUSB*, ttyACM*) by their stable name\n"
    "  under /dev/serial/by-id, and USB printer-class devices (/dev/usb/lp*, sent to as file:).\n"
    "A port you may not open is named on standard error with its group and how to join it.\n";

// The last sentence is a promise Profiles keeps: it gathers the problems of every profile, and one
// is enough for exit status 1.
constexpr std::string_view kProfilesUsage =
    "usage: kerfline profiles [WORKFOLDER]\n"
    "\n"
    "Lists the cutter profiles kept in the work folder's Config.ini (default: as kerfline send\n"
    "finds it): each name, then the values kerfline send --profile NAME takes, the profile's own\n"
    "over [SENDER]'s. kerfline send --save-profile NAME saves one. A saved value that cannot\n"
    "be used is named by its key and makes the exit status 1.\n";

// Filled by the CLI11 parser and read by ChoicesOf and Send. Most of the initial values never
// reach the session, because ChoicesOf copies such a field only when its option was given. The two
// timeouts are the exception: they are always copied, so 30000 and 5000 are real defaults.
struct SendArgs {
  std::vector<std::string> paths;
  std::string port;
  uint32_t baud = 0;
  std::string flow;
  double knifeOffset = 0, overcut = 0;
  bool turnKnife = false, rotate = false, advance = false, tcpAck = false, alignCut = true;
  double alignCutMm = 0, alignGapMm = 0;
  std::string unitsPerInch;
  std::string profile, saveProfile;
  int32_t speed = 0, force = 0;
  bool cutOrder = false, weedBox = false, weedLines = false;
  int64_t passes = 1, copies = 1;
  std::string copyAxis;
  double copySpacingMm = 0, weedMarginMm = 0, weedSpacingMm = 0;
  bool yes = false, saveSettings = false, keep = false;
  int64_t stallMs = 30000, connectMs = 5000;
  // Owned by the CLI11 app; kept here so that ChoicesOf can ask count() whether the user gave an
  // option. They have no initial value, so a pointer added here must be set in AddSendCommand
  // before Send can run.
  CLI::Option *baudOption, *flowOption, *knifeOption, *overcutOption, *turnOption, *rotateOption,
      *advanceOption, *unitsOption, *stallOption, *connectOption, *tcpAckOption, *alignOption,
      *alignLengthOption, *alignGapOption, *speedOption, *forceOption, *cutOrderOption, *passesOption, *copiesOption,
      *copyAxisOption, *copySpacingOption, *weedBoxOption, *weedMarginOption, *weedLinesOption,
      *weedSpacingOption;
};

// Shared by send and profiles, so that both look in the same folder when none is named.
std::string WorkFolderDefault(Platform& platform) {
  // A variable that is set but empty counts as not set; otherwise the folder would be an empty
  // string, which Send takes to mean that job files were named.
  if (const char* folder = std::getenv("KERFLINE_WORK_FOLDER"); folder && *folder) return folder;
  return JoinPath(FindTempPath(platform), kWorkFolderName);
}

// Used for both --profile and --save-profile, so a name that can be saved can also be asked for.
CLI::Validator ProfileName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // CLI11 takes an empty string from a validator as acceptance and any other text as the
        // error, so an empty problem is returned as it is and only a real one gets the rejected
        // name added.
        const std::string problem = ProfileNameProblem(text);
        return problem.empty() ? problem : problem + ", not \"" + text + "\"";
      },
      "NAME");
}

// Glossa's message for the failure, with what the command line adds; or the detail alone for a
// failure that has no message of its own.
int SenderFailure(uint32_t message, const std::string& detail) {
  // The detail stands alone for message 0; with any other number it follows the message in
  // brackets, and an empty detail leaves no empty brackets behind.
  std::cerr << "kerfline send: ";
  if (message == 0) {
    std::cerr << detail << '\n';
    return kExitFailed;
  }
  std::cerr << SenderMessage(message);
  if (!detail.empty()) std::cerr << " (" << detail << ")";
  std::cerr << '\n';
  return kExitFailed;
}

// Ctrl-C, SIGTERM and SIGHUP cancel the send, whatever it is doing. The signals are blocked
// before any other thread starts (Asio's resolver starts one for TCP), so that every thread
// inherits the mask and only the waiter here ever takes them: none kills the process mid-number
// with the knife down. A cancel is honoured at once in every step, so a second signal only says
// so again. A broken pipe is a write error, not the end of the program.
class CancelOnSignal {
 public:
  // The order matters: the set is filled and blocked before the waiter starts, because the new
  // thread inherits the mask and sigwait needs its signals blocked. The token is held by reference
  // and must outlive this object.
  explicit CancelOnSignal(CancelToken& token) {
    ::signal(SIGPIPE, SIG_IGN);
    sigemptyset(&signals_);
    // The stop signal is in the same set, so one sigwait serves both cancelling and shutting down,
    // and the signal is blocked rather than ending the process by its default action.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, kStopWaiting}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    waiter_ = std::thread([this, &token] {
      int received = 0;
      while (sigwait(&signals_, &received) == 0) {
        // Looked at before anything else, so that the destructor's own signal ends the thread
        // without printing a message or cancelling the token.
        if (received == kStopWaiting) return;
        static constexpr char kCancelling[] = "\nkerfline send: cancelling\n";
        // The note appears only while the token is not yet cancelled, so repeated signals do not
        // repeat it. Its leading newline moves off a progress bar still on the line, and sizeof
        // less 1 leaves out the closing NUL.
        if (!token.Cancelled()) (void)!::write(STDERR_FILENO, kCancelling, sizeof kCancelling - 1);
        token.Cancel();
      }
    });
  }
  // The stop signal goes to the waiter thread alone, where sigwait returns it and the loop ends.
  // The join must come before the members go, since the thread reads signals_, and the old mask
  // comes back last so that the signals stay blocked for as long as the waiter lives.
  ~CancelOnSignal() {
    pthread_kill(waiter_.native_handle(), kStopWaiting);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  static constexpr int kStopWaiting = SIGUSR2;
  sigset_t signals_{};
  // The mask the constructing thread had before, put back by the destructor.
  sigset_t previous_{};
  std::thread waiter_;
};

// Draws a bar that rewrites its own line on a terminal, and otherwise prints a line for each new
// tenth, so that a log file does not fill with carriage returns. Everything goes to standard
// error, which leaves standard output to the summary.
class Progress {
 public:
  Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  void Show(uint64_t sent, uint64_t total) {
    // An empty job counts as complete, which also avoids dividing by zero. The division rounds
    // down, so 999 of 1000 bytes shows 99% and 100% appears only when everything has gone.
    const int percent = total == 0 ? 100 : static_cast<int>(sent * 100 / total);
    if (terminal_) {
      // The bar is 40 characters wide: 37% gives 37 * 40 / 100 = 14 marks and 26 blanks. The
      // blanks keep the length of the bar constant, so the numbers behind it stay in place.
      const int filled = percent * 40 / 100;
      std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                << std::string(static_cast<size_t>(40 - filled), ' ') << "] " << percent << "% "
                << sent << "/" << total << " bytes" << std::flush;
      shown_ = true;
    } else if (percent / 10 > lastTenth_ || sent == total) {
      // The final count may be reported more than once but is printed once. With a total of 200,
      // counts of 0, 10, 50, 200 and 200 print at 0%, 25% and 100%: 10 is still in the first tenth
      // and the second 200 stops here.
      if (sent == total && lastTotal_ == total) return;
      lastTenth_ = percent / 10;
      // Holds the total only once the job is complete; the 0 stored before that does not match the
      // total of a job that has bytes to send.
      lastTotal_ = sent == total ? total : 0;
      std::cerr << "sent " << sent << " of " << total << " bytes (" << percent << "%)\n";
    }
  }
  // Leaves the bar's line so that the next message starts on a fresh one. Clearing shown_ makes a
  // second call do nothing, so Send can call it before each question, after the loop and again
  // from its catch blocks.
  void End() {
    if (terminal_ && shown_) std::cerr << '\n';
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
  // Starts below zero so that the first report, at 0%, already counts as a new tenth.
  int lastTenth_ = -1;
  // Starts at a value no real total has, so that even a job of 0 bytes gets its one line before
  // the repeat check can match.
  uint64_t lastTotal_ = UINT64_MAX;
};

// Asks before one strip and returns true only for a yes. False covers a refusal, the end of input
// and a cancel alike; Send tells the cancel apart by looking at the token afterwards.
bool Confirm(const PartInfo& part, bool yes, const CancelToken& cancel) {
  std::cerr << SenderMessage(kMarkDetectionFinished) << " (strip " << part.strip << " of "
            << part.stripCount << ") [y/N] ";
  // The question is printed even when --yes answers it, so the log shows which strip each answer
  // belonged to.
  if (yes) {
    std::cerr << "yes\n";
    return true;
  }
  // Ctrl-C while the question waits cancels the job as it would a send.
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // Characters std::cin has already buffered would not make poll report the descriptor, so the
  // buffer is asked first. poll returns 0 only after 100 ms without input, so a cancel is noticed
  // within about a tenth of a second; a blocking getline alone would not see the token.
  while (std::cin.rdbuf()->in_avail() <= 0 && ::poll(&input, 1, 100) == 0) {
    if (cancel.Cancelled()) {
      std::cerr << '\n';
      return false;
    }
  }
  std::string answer;
  // Input that has ended, such as /dev/null, makes poll return and getline fail. That counts as a
  // refusal, so an unattended run without --yes does not start a strip unasked.
  if (!std::getline(std::cin, answer)) {
    std::cerr << "no answer\n";
    return false;
  }
  // An answer piped in is not echoed by a terminal: the log shows it all the same.
  if (::isatty(STDIN_FILENO) != 1) std::cerr << answer << '\n';
  // Only these three spellings are a yes; an empty line, "Yes" or "y " with a trailing space is a
  // no, in line with the capital N in the prompt.
  return answer == "y" || answer == "Y" || answer == "yes";
}

// Reads X or X,Y. "1016" gives 1016 for both axes and "1016,1020" one for each; "1016," fails
// because the part after the comma is empty, and "1,2,3" fails because "2,3" is not wholly a
// number. Nothing is returned on failure, and Send builds the message.
std::optional<std::pair<double, double>> ParseUnits(const std::string& text) {
  const size_t comma = text.find(',');
  const auto one = [](const std::string& part) -> std::optional<double> {
    double value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end has to be compared
    // to refuse "1016mm". It also reads "inf" and "nan", hence the check for a finite value.
    if (error != std::errc() || end != part.data() + part.size() || !std::isfinite(value) ||
        !kUnitsPerInchRange.Holds(value)) {
      return std::nullopt;
    }
    return value;
  };
  const auto x = one(text.substr(0, comma));
  // Without a comma find returns npos, so the substr above took the whole text and the one value
  // serves both axes.
  const auto y = comma == std::string::npos ? x : one(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// The choices the command line makes over the saved settings.
std::optional<SendChoices> ChoicesOf(const SendArgs& args) {
  // Each field is left unset unless its option was given, so a saved value stays in force. count()
  // is what makes "--passes 1" override a saved 3, which a comparison with the default could not
  // do. For a flag pair either spelling counts, so --no-rotate passes on a false.
  SendChoices choices;
  if (!args.port.empty()) choices.port = args.port;
  if (args.baudOption->count()) choices.baud = args.baud;
  // Dereferenced without a check because the IsMember list in AddSendCommand lets only its three
  // names through; a name added there must be known to ParseFlow too. The copy axis below depends
  // on its own list in the same way.
  if (args.flowOption->count()) choices.flow = *ParseFlow(args.flow);
  if (args.tcpAckOption->count()) choices.tcpEndOnAcknowledge = args.tcpAck;
  if (args.knifeOption->count()) choices.knifeOffsetMm = args.knifeOffset;
  if (args.overcutOption->count()) choices.overcutMm = args.overcut;
  if (args.turnOption->count()) choices.turnKnife = args.turnKnife;
  if (args.alignOption->count()) choices.alignCut = args.alignCut;
  if (args.alignLengthOption->count()) choices.alignCutMm = args.alignCutMm;
  if (args.alignGapOption->count()) choices.alignGapMm = args.alignGapMm;
  if (args.rotateOption->count()) choices.rotate = args.rotate;
  if (args.advanceOption->count()) choices.advance = args.advance;
  if (args.speedOption->count()) choices.speedCmPerS = args.speed;
  if (args.forceOption->count()) choices.forceGrams = args.force;
  if (args.cutOrderOption->count()) choices.cutOrder = args.cutOrder;
  // The narrowing loses nothing, as the parser has already held the value within kPassesRange; the
  // copies on the next line have kCopiesRange.
  if (args.passesOption->count()) choices.passes = static_cast<int32_t>(args.passes);
  if (args.copiesOption->count()) choices.copies = static_cast<int32_t>(args.copies);
  if (args.copyAxisOption->count()) choices.copyAxis = *ParseCopyAxis(args.copyAxis);
  if (args.copySpacingOption->count()) choices.copySpacingMm = args.copySpacingMm;
  if (args.weedBoxOption->count()) choices.weedBox = args.weedBox;
  if (args.weedMarginOption->count()) choices.weedMarginMm = args.weedMarginMm;
  if (args.weedLinesOption->count()) choices.weedLines = args.weedLines;
  if (args.weedSpacingOption->count()) choices.weedSpacingMm = args.weedSpacingMm;
  if (args.unitsOption->count()) {
    const auto units = ParseUnits(args.unitsPerInch);
    // The only choice checked after parsing: --units-per-inch has no validator of its own, so a
    // bad value turns up here and ends as a usage error.
    if (!units) return std::nullopt;
    choices.unitsPerInchX = units->first;
    choices.unitsPerInchY = units->second;
  }
  // Set without asking count(), so the values in SendArgs apply on every run.
  choices.stallTimeout = std::chrono::milliseconds(args.stallMs);
  choices.connectTimeout = std::chrono::milliseconds(args.connectMs);
  return choices;
}

// The option that sets a key, as a choice error names it.
std::string_view OptionOf(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kOptions[] = {
      {keys::kKnifeOffset, "--knife-offset-mm R"},
      {keys::kCopies, "--copies N"},
      {keys::kWeedBox, "--weed-box"},
      {keys::kWeedLines, "--weed-lines"},
  };
  for (const auto& [k, option] : kOptions) {
    if (k == key) return option;
  }
  // A key without an entry is shown as it is, so a choice error always names something. An option
  // that can cause one needs a line in the table above to be shown as the user typed it.
  return key;
}

// For wrong arguments: the problem comes first, then the whole usage text, and the exit status
// differs from that of a failed send.
int UsageFailure(std::string_view problem) {
  std::cerr << "kerfline send: " << problem << "\n\n" << kSendUsage;
  return kExitUsage;
}

// What became of the job and its files, and the exit code that follows.
int Summarise(const SendReport& sent, const SendSession& session, FailureReport& report) {
  // Deleted files are listed on standard output, while kept ones go through the report with their
  // reason. The exit code returned below follows from the outcome alone.
  for (const FileFate& file : sent.files) {
    if (file.deleted) {
      std::cout << "deleted " << file.path << '\n';
    } else {
      report.Failure("kept " + file.path + ": " + file.reason);
    }
  }
  const Job& job = session.GetJob();
  const int32_t parts = session.PartCount();
  const bool strips = job.kind == Job::Kind::kMultiSegment;
  // Counts only what was delivered in full, with the noun agreeing with the total: "1 of 1 strip",
  // "2 of 3 strips", or "part" for a job that is not cut in strips.
  std::cout << "sent " << sent.bytesSent << " of " << sent.bytesTotal << " bytes to "
            << session.Settings().port << " (the job's files: " << sent.exportBytes << " bytes), "
            << sent.partsDelivered << " of " << parts
            << (strips ? (parts == 1 ? " strip" : " strips") : (parts == 1 ? " part" : " parts"))
            << " at the cutter in full";
  // Parts are counted from 0 over what is left, while strip is the number within the whole job. If
  // part 0 is strip 3 of 5, this adds "strips 3 to 5" so that the smaller part count is
  // understood.
  if (strips && parts > 0 && session.Part(0).strip > 1) {
    std::cout << " (strips " << session.Part(0).strip << " to " << job.stripCount
              << "; those before went earlier)";
  }
  // Sent and delivered differ when a part was handed over but not confirmed: 3 sent and 2
  // delivered gives "1 more".
  if (sent.partsSent > sent.partsDelivered) {
    std::cout << "; " << sent.partsSent - sent.partsDelivered
              << " more handed over but not confirmed by the cutter, kept";
  }
  const SenderSettings& settings = session.Settings();
  if (sent.outcome == SendOutcome::kSent && settings.line.tcpEndOnAcknowledge &&
      settings.port.starts_with("tcp:")) {
    std::cout << "; the cutter's system acknowledged every byte (it keeps the line open, so "
                 "nothing confirms it read them)";
  }
  std::cout << '\n';
  // Shared by the cancelled and failed endings, the two where the knife may have been stopped in
  // the material; it prints nothing once the pen is known to be up.
  const auto penNote = [&] {
    if (!sent.penLifted) {
      std::cerr << "kerfline send: the line did not take the pen-up within " << kCancelGrace.count()
                << " ms and was closed; lift the knife by hand\n";
    }
  };
  switch (sent.outcome) {
    case SendOutcome::kSent: return kExitOk;
    case SendOutcome::kCancelled:
      std::cerr << "kerfline send: cancelled; the command under way was closed and the pen "
                   "lifted\n";
      penNote();
      return kExitFailed;
    case SendOutcome::kRefused: {
      // With parts indexed from 0, the number sent is also the index of the first one not sent:
      // after 2 parts, Part(2) is the third.
      const PartInfo next = session.Part(sent.partsSent);
      std::cerr << "kerfline send: strip " << next.strip
                << " refused; it and the strips after it were not sent and stay\n";
      return kExitFailed;
    }
    case SendOutcome::kFailed:
      std::cerr << "kerfline send: " << (sent.failure ? sent.failure->Description() : "failed");
      if (strips) {
        std::cerr << " (after " << sent.partsSent << " of " << parts << " strips went in full)";
      }
      std::cerr << '\n';
      penNote();
      return kExitFailed;
  }
  // Every case above returns; this covers a value outside the enumerators and counts it as a
  // failure.
  return kExitFailed;
}

int Send(const SendArgs& args, FailureReport& report) {
  // Declared before the signal handler object, so it is destroyed after it: the waiter thread,
  // which holds a reference to the token, has been joined by then.
  CancelToken cancel;
  // First of all, before any thread: every signal from here on is a cancel.
  CancelOnSignal signals(cancel);
  Platform& platform = SystemPlatform();
  std::string workFolder;
  std::error_code error;
  // An empty workFolder from here on means that job files were named. That is the case for two or
  // more paths, or for a single path that exists and is not a folder; the checks and the opening
  // below depend on it.
  if (args.paths.empty()) {
    workFolder = WorkFolderDefault(platform);
  } else if (args.paths.size() == 1 && (std::filesystem::is_directory(args.paths.front(), error) ||
                                        !std::filesystem::exists(args.paths.front(), error))) {
    // One path that is a folder, or nothing, names a work folder (message 105 when missing).
    workFolder = args.paths.front();
  }
  // Done before the session opens, so a malformed option is reported before any job file is read.
  const std::optional<SendChoices> choices = ChoicesOf(args);
  if (!choices) {
    return UsageFailure("--units-per-inch takes X or X,Y from " +
                        FractionText(kUnitsPerInchRange.least) + " to " +
                        FractionText(kUnitsPerInchRange.most) + ", not " + args.unitsPerInch);
  }
  for (const auto& [given, option] : {std::pair{args.saveSettings, "--save-settings"},
                                      std::pair{!args.profile.empty(), "--profile"},
                                      std::pair{!args.saveProfile.empty(), "--save-profile"}}) {
    // The settings and profiles live in the work folder's Config.ini, so these three options have
    // no place to read or write when job files are named. The first one given, in the order
    // listed, is the one reported.
    if (given && workFolder.empty())
      return UsageFailure(std::string(option) + " needs a work folder");
  }

  // Lives outside the try block so that the catch blocks can still end the bar's line.
  Progress progress;
  try {
    std::unique_ptr<SendSession> session = workFolder.empty()
                                               ? SendSession::OpenFiles(args.paths)
                                               : SendSession::OpenWorkFolder(platform, workFolder);
    if (!args.profile.empty()) {
      try {
        // Must come before Choose, so that the options given on the command line win: with
        // passes=3 in the profile and --passes 2 given, the job is cut with 2.
        session->UseProfile(platform, args.profile);
      } catch (const ChoiceError& wrong) {
        return UsageFailure(std::string("--profile: ") + wrong.what());
      }
    }
    try {
      // A ChoiceError is caught here rather than below, because a combination that cannot work is
      // a usage error with the usage text, not a failed send.
      session->Choose(*choices);
    } catch (const ChoiceError& wrong) {
      return UsageFailure(std::string(wrong.what()) + " (" + std::string(OptionOf(wrong.Key())) +
                          ")");
    }
    // Both saves come after Choose has accepted the settings and before Plan, so refused choices
    // are not written, and accepted ones are kept even if the job then fails. A save that fails
    // ends the command before anything is sent.
    if (!args.saveProfile.empty()) {
      if (std::string failure; !session->SaveProfile(platform, args.saveProfile, failure)) {
        report.Failure(failure);
        return kExitFailed;
      }
      std::cerr << "kerfline send: saved as the profile " << args.saveProfile << '\n';
    }
    if (args.saveSettings) {
      if (!session->SaveSettings(platform)) {
        report.Failure("cannot write " + session->SettingsPath());
        return kExitFailed;
      }
      std::cerr << SenderMessage(kSaved) << '\n';
    }
    // The job is planned and its warnings are shown before Connect, so a job that cannot be
    // planned fails without the line to the cutter being opened.
    session->Plan(&cancel);
    for (const std::string& warning : session->Warnings()) {
      std::cerr << "kerfline send: warning: " << warning << '\n';
    }
    session->Connect(&cancel);
    const SendProgress showProgress = [&](uint64_t sent, uint64_t total) {
      progress.Show(sent, total);
    };
    // Ends at the first part that is refused, cancelled or failed; later parts are not tried. End
    // and Summarise still run after a break, since the files of the parts already delivered have
    // to be dealt with.
    for (int32_t k = 0; k < session->PartCount(); ++k) {
      if (session->AsksBeforeEachPart()) {
        // Finishes the bar of the strip before, so the question does not land on the same line.
        progress.End();
        if (!Confirm(session->Part(k), args.yes, cancel)) {
          // Tells the session why it stops and at which part, because SendPart is not called for
          // this one and would otherwise leave no outcome for the report.
          session->StopBefore(k,
                              cancel.Cancelled() ? SendOutcome::kCancelled : SendOutcome::kRefused);
          break;
        }
      }
      if (session->SendPart(k, cancel, showProgress) != SendOutcome::kSent) break;
    }
    progress.End();
    // Settles the fate of the job files, so it has to follow the last SendPart; --keep takes
    // effect here.
    const SendReport sent = session->End(args.keep, &cancel);
    return Summarise(sent, *session, report);
  } catch (const CancelledBeforeSending&) {
    progress.End();
    std::cerr << "kerfline send: cancelled before anything was sent\n";
    return kExitFailed;
  } catch (const SenderError& failure) {
    progress.End();
    return SenderFailure(failure.Message(), failure.Description());
  }
}

// The list goes to standard output and the advice to standard error, so a script can read the
// ports alone. Finding none is not a failure: the exit status is still 0.
int Ports() {
  const std::vector<CutterPort> ports = ListCutterPorts();
  size_t width = 0;
  for (const CutterPort& port : ports) width = std::max(width, port.port.size());
  for (const CutterPort& port : ports) {
    // Pads each name to the longest plus two blanks: with names of 10 and 13 characters the
    // padding is 5 and 2, and the descriptions line up.
    std::cout << port.port << std::string(width + 2 - port.port.size(), ' ') << DescribePort(port)
              << '\n';
  }
  for (const CutterPort& port : ports) {
    if (const std::string advice = AccessAdvice(port); !advice.empty()) {
      std::cerr << "kerfline ports: " << advice << '\n';
    }
  }
  if (ports.empty()) {
    std::cerr << "kerfline ports: no serial port, USB serial port or USB printer found\n";
  }
  return kExitOk;
}

// Lists every profile even when some values are bad, keeps the problems until the end, and then
// prints them together on standard error.
int Profiles(const std::string& given, FailureReport& report) {
  Platform& platform = SystemPlatform();
  const std::string workFolder = given.empty() ? WorkFolderDefault(platform) : given;
  std::error_code error;
  // The overload with an error code does not throw; a folder that cannot be examined gives false
  // and is reported like a missing one.
  if (!std::filesystem::is_directory(workFolder, error)) {
    report.Failure("no work folder " + workFolder);
    return kExitFailed;
  }
  const std::string path = JoinPath(workFolder, kSettingsFileName);
  const ProfileNames listed = ReadProfileNames(platform, path);
  std::vector<SettingProblem> problems;
  if (listed.problem) problems.push_back(*listed.problem);
  for (const std::string& name : listed.names) {
    // Read afresh for each name, so the values printed are the profile's own laid over the shared
    // ones, as send would take them.
    const SavedSettings saved = ReadSenderSettings(platform, path, name);
    std::cout << name << '\n';
    for (const auto& [key, value] : SettingValues(saved.settings)) {
      std::cout << "  " << key << '=' << value << '\n';
    }
    problems.insert(problems.end(), saved.problems.begin(), saved.problems.end());
  }
  // Said only when the names were read without trouble; otherwise the problem itself explains the
  // empty list. Having no profiles leaves the exit status at 0.
  if (listed.names.empty() && !listed.problem) {
    std::cerr << "kerfline profiles: no profiles in " << path << '\n';
  }
  for (const SettingProblem& problem : problems) {
    std::cerr << "kerfline profiles: " << problem.Text(path) << '\n';
  }
  return problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace

Command AddSendCommand(CLI::App& tool) {
  // CLI11 keeps references to these fields and fills them after this function has returned, so
  // they live on the heap. The returned lambda holds a copy of the pointer and keeps them alive
  // until Send has run.
  auto args = std::make_shared<SendArgs>();
  CLI::App* parser = tool.add_subcommand("send", "send a job to the cutter");
  parser->add_option("PATH", args->paths)->check(PositionalPath());
  parser->add_option("--port", args->port)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Only checks the form of the port; the text itself is what ChoicesOf passes on.
            return ParsePort(text) ? std::string()
                                   : "takes serial:DEVICE, tcp:HOST:PORT or file:PATH, not " + text;
          },
          "PORT"));
  args->baudOption = parser->add_option("--baud", args->baud)
                         ->check(WholeNumber(static_cast<int64_t>(kBaudRange.least),
                                             static_cast<int64_t>(kBaudRange.most)));
  args->flowOption =
      parser->add_option("--flow", args->flow)->check(CLI::IsMember({"none", "xonxoff", "rtscts"}));
  // The separate check for a finite number is needed because NaN compares false with both ends of
  // a range, so a test by comparison alone would not refuse it. The other millimetre options have
  // the same pair.
  args->knifeOption = parser->add_option("--knife-offset-mm", args->knifeOffset)
                          ->check(FiniteNumber())
                          ->check(CLI::Range(kKnifeOffsetRangeMm.least, kKnifeOffsetRangeMm.most));
  args->overcutOption = parser->add_option("--overcut-mm", args->overcut)
                            ->check(FiniteNumber())
                            ->check(CLI::Range(kLengthRangeMm.least, kLengthRangeMm.most));
  // The exclamation mark makes the second name store false in the same field. Both names share one
  // Option, so count() shows that either was given and a setting saved as on can be turned off.
  args->turnOption = parser->add_flag("--turn-knife,!--no-turn-knife", args->turnKnife);
  args->alignOption = parser->add_flag("--align-cut,!--no-align-cut", args->alignCut);
  args->alignLengthOption = parser->add_option("--align-cut-mm", args->alignCutMm)
                                ->check(FiniteNumber())
                                ->check(CLI::Range(kLengthRangeMm.least, kLengthRangeMm.most));
  args->alignGapOption = parser->add_option("--align-gap-mm", args->alignGapMm)
                             ->check(FiniteNumber())
                             ->check(CLI::Range(kLengthRangeMm.least, kLengthRangeMm.most));
  args->rotateOption = parser->add_flag("--rotate,!--no-rotate", args->rotate);
  args->advanceOption = parser->add_flag("--advance,!--no-advance", args->advance);
  args->unitsOption = parser->add_option("--units-per-inch", args->unitsPerInch);
  args->speedOption = parser->add_option("--speed-cm-s", args->speed)
                          ->check(WholeNumber(static_cast<int64_t>(kSpeedRangeCmPerS.least),
                                              static_cast<int64_t>(kSpeedRangeCmPerS.most)));
  args->forceOption = parser->add_option("--force-grams", args->force)
                          ->check(WholeNumber(static_cast<int64_t>(kForceRangeGrams.least),
                                              static_cast<int64_t>(kForceRangeGrams.most)));
  args->tcpAckOption = parser->add_flag("--tcp-ack,!--no-tcp-ack", args->tcpAck);
  args->cutOrderOption = parser->add_flag("--cut-order,!--no-cut-order", args->cutOrder);
  args->passesOption = parser->add_option("--passes", args->passes)
                           ->check(WholeNumber(static_cast<int64_t>(kPassesRange.least),
                                               static_cast<int64_t>(kPassesRange.most)));
  args->copiesOption = parser->add_option("--copies", args->copies)
                           ->check(WholeNumber(static_cast<int64_t>(kCopiesRange.least),
                                               static_cast<int64_t>(kCopiesRange.most)));
  args->copyAxisOption =
      parser->add_option("--copy-axis", args->copyAxis)->check(CLI::IsMember({"x", "y"}));
  args->copySpacingOption = parser->add_option("--copy-spacing-mm", args->copySpacingMm)
                                ->check(FiniteNumber())
                                ->check(CLI::Range(kSpacingRangeMm.least, kSpacingRangeMm.most));
  args->weedBoxOption = parser->add_flag("--weed-box,!--no-weed-box", args->weedBox);
  args->weedMarginOption = parser->add_option("--weed-margin-mm", args->weedMarginMm)
                               ->check(FiniteNumber())
                               ->check(CLI::Range(kLengthRangeMm.least, kLengthRangeMm.most));
  args->weedLinesOption = parser->add_flag("--weed-lines,!--no-weed-lines", args->weedLines);
  args->weedSpacingOption =
      parser->add_option("--weed-spacing-mm", args->weedSpacingMm)
          ->check(FiniteNumber())
          ->check(CLI::Range(kWeedSpacingRangeMm.least, kWeedSpacingRangeMm.most));
  parser->add_flag("--yes", args->yes);
  parser->add_flag("--save-settings", args->saveSettings);
  parser->add_option("--profile", args->profile)->check(ProfileName());
  parser->add_option("--save-profile", args->saveProfile)->check(ProfileName());
  parser->add_flag("--keep", args->keep);
  // Whole milliseconds from 1 to 86400000, which is 24 hours; a timeout of 0 is refused.
  args->stallOption =
      parser->add_option("--stall-timeout-ms", args->stallMs)->check(WholeNumber(1, 86400000));
  args->connectOption =
      parser->add_option("--connect-timeout-ms", args->connectMs)->check(WholeNumber(1, 86400000));
  return {parser, kSendUsage, [args](FailureReport& report) { return Send(*args, report); }};
}

Command AddPortsCommand(CLI::App& tool) {
  CLI::App* parser = tool.add_subcommand("ports", "list what a cutter can be plugged into");
  return {parser, kPortsUsage, [](FailureReport&) { return Ports(); }};
}

Command AddProfilesCommand(CLI::App& tool) {
  // Shared for the same reason as the arguments of send: the parser writes to it later and the
  // lambda reads it. It stays empty when no folder is given, which Profiles takes as the default
  // folder.
  auto workFolder = std::make_shared<std::string>();
  CLI::App* parser = tool.add_subcommand("profiles", "list the cutter profiles");
  parser->add_option("WORKFOLDER", *workFolder)->check(PositionalPath());
  return {parser, kProfilesUsage,
          [workFolder](FailureReport& report) { return Profiles(*workFolder, report); }};
}

}  // namespace kerfline::tools

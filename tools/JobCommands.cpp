// kerfline cut / contour: one job command of the toolbar run on a document of the simulated host.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/sim/SimulatedHost.h"
#include "jobs/ContourCommand.h"
#include "jobs/CutCommand.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ForwardingPlatform.h"
#include "platform/PrivateFolder.h"
#include "shell/Settings.h"
#include "shell/TracingToolbar.h"
#include "shell/WorkFolder.h"
#include "tools/Commands.h"
#include "tools/Options.h"

namespace kerfline::tools {

namespace {

// Runs one toolbar command, cut or contour, against a document loaded into the simulated host.
// AddCutCommand and AddContourCommand both go through AddJobCommand, which binds the options to a
// shared JobArgs; RunJob later reads it, loads the document, settles the work folder, calls the
// command and saves the results asked for. Messages reach standard error by two ways, the
// toolbar's listener and the platform's message box, and both then tell the one FailureReport, so
// failed files are named after the message they belong to. The work folder must be settled before
// the language is read and the command runs.
constexpr std::string_view kUsage =
    "usage: kerfline cut|contour --document DOC.json [--work-folder DIR] [--program-folder DIR]\n"
    "                            [--save-document OUT.json] [--host-log FILE] [--trace]\n"
    "\n"
    "Runs the toolbar's cut command (cut) or contour-cut command (contour) once, on the document\n"
    "DOC.json of the simulated host, after the toolbar's load steps (work folder, language).\n"
    "\n"
    "  --work-folder DIR      the work folder (default: the toolbar's, under the temp path);\n"
    "                         the programs started find it in KERFLINE_WORK_FOLDER\n"
    "  --program-folder DIR   where Bladesend.exe and Kerfline-Multi.exe are looked for\n"
    "                         (default: the folder of this program)\n"
    "  --save-document FILE   the document as the command left it, layers' flags included\n"
    "  --host-log FILE        the host calls that changed the document, one a line\n"
    "  --trace                the toolbar's events on standard output, one a line: busy, ready,\n"
    "                         message TEXT, start PATH, and skip PLACE ERROR for each step the\n"
    "                         toolbar skipped in silence\n"
    "\n"
    "Every message box goes to standard error as one line; a file of the job that cannot be\n"
    "written in full is named after it, with the system's reason.\n"
    "Exit status: 0 the command ran (whatever it showed), 1 the document cannot be loaded, a file\n"
    "of the job cannot be written in full or a result cannot be saved, 2 wrong arguments.\n";

// The toolbar on a terminal: messages on standard error, each on one line; with --trace, the
// events on standard output.
TracingToolbar TerminalToolbar(bool trace, FailureReport& report) {
  // Without --trace this stays an empty function, so the toolbar is given no printer for its
  // events.
  TracingToolbar::EventListener printEvent;
  if (trace) printEvent = [](const std::string& line) { std::cout << line << std::endl; };
  return TracingToolbar(
      std::move(printEvent),
      [&report](const std::string& text, MessageIcon) {
        std::cerr << text << std::endl;
        // The message must be out before this call, because AfterMessage prints the files whose
        // writes failed ahead of it. report is held by reference and has to outlive the toolbar.
        report.AfterMessage(text);
      },
      TracingToolbar::MessageForm::kOneLine);
}

// The system's platform with the program folder of the command line, tracing every start.
class CommandLinePlatform final : public ForwardingPlatform {
 public:
  CommandLinePlatform(Platform& system, std::string programFolder, TracingToolbar& toolbar,
                      FailureReport& report)
      : ForwardingPlatform(system),
        programFolder_(std::move(programFolder)),
        toolbar_(toolbar),
        report_(report) {}

  std::string ProgramFolder() override { return programFolder_; }
  void StartProcess(const std::string& path) override {
    // The start comes first: when it throws, no start line is printed for a program that did not
    // run.
    inner_.StartProcess(path);
    toolbar_.Event("start " + path);
  }
  void ShowMessageBox(std::string_view text, MessageIcon icon) override {
    // Flattened once, so the box and the failure check see the same text; AfterMessage also marks
    // the output incomplete when that text is a failure report of the splitter.
    const std::string line = OneLine(text);
    inner_.ShowMessageBox(line, icon);
    report_.AfterMessage(line);
  }

 private:
  std::string programFolder_;
  TracingToolbar& toolbar_;
  FailureReport& report_;
};

// The optional members tell an option left out from one given: without workFolder RunJob asks
// EnsureWorkFolder, without programFolder it takes the system's, and without saveDocument or
// hostLog it writes no such file.
struct JobArgs {
  std::string document;
  std::optional<std::string> workFolder;
  std::optional<std::string> programFolder;
  std::optional<std::string> saveDocument;
  std::optional<std::string> hostLog;
  bool trace = false;
};

// A folder as given, without separators at its end: the program adds its own.
std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // By now "/tmp/job//" is "/tmp/job"; a lone "/" is kept because the loop stops at one character.
  return folder;
}

// The program folder as the toolbar knows its own: a full path, so that every start names one.
std::string AbsoluteFolder(const std::string& folder) {
  // With an error_code a failed lookup does not throw, and the folder is then used as given. From
  // /srv/shop, "bin/" becomes "/srv/shop/bin".
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(folder, error);
  return WithoutTrailingSeparator(error ? folder : full.string());
}

using JobCommand = void (*)(Program&, Toolbar&);

// Loads the document before it touches a folder, so a document that cannot be loaded leaves no
// work folder behind.
int RunJob(const JobArgs& job, JobCommand command, FailureReport& report) {
  std::optional<SimulatedHost> host;
  try {
    host = SimulatedHost::Load(job.document);
  } catch (const DocumentError& error) {
    report.Failure(error.what());
    return kExitFailed;
  }

  // Declared before the skipped-step listener and the platform, which refer to it: locals are
  // destroyed in reverse order, so the toolbar outlives both.
  TracingToolbar toolbar = TerminalToolbar(job.trace, report);
  // The steps the toolbar skips in silence are heard only when asked for.
  std::optional<ScopedSkippedStepListener> skippedSteps;
  if (job.trace) {
    skippedSteps.emplace([&toolbar](StepPlace step, const std::exception& failure) {
      toolbar.Event("skip " + StepPlaceText(step) + " " + OneLine(failure.what()));
    });
  }
  Platform& system = SystemPlatform();
  CommandLinePlatform platform(
      system, job.programFolder ? AbsoluteFolder(*job.programFolder) : system.ProgramFolder(),
      toolbar, report);
  Program program(platform, host->Factory());

  // The load: the work folder, then the language.
  if (job.workFolder) {
    program.workFolder = WithoutTrailingSeparator(*job.workFolder);
    // Keeps the outcome of making the parents only; the folder itself is left to MakeDirectory,
    // and the is_directory test decides whether it is there. For /srv/a/b, /srv/a is made by
    // create_directories and b by the platform.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(program.workFolder).parent_path(),
                                        error);
    platform.MakeDirectory(program.workFolder);
    if (!std::filesystem::is_directory(program.workFolder)) {
      report.Failure("cannot create the work folder " + program.workFolder +
                     (error ? ": " + error.message() : std::string()));
      return kExitFailed;
    }
  } else {
    program.workFolder = EnsureWorkFolder(platform);
  }
  // Asked for a given folder and the default one alike, before the command runs; the text returned
  // completes the sentence after the folder's name.
  if (const std::string problem = PrivateFolderProblem(program.workFolder); !problem.empty()) {
    report.Failure("the work folder " + program.workFolder + " " + problem);
    return kExitFailed;
  }
  // The programs it starts get no arguments; this is how they find the work folder.
  ::setenv("KERFLINE_WORK_FOLDER", program.workFolder.c_str(), 1);
  program.settings.InitLanguage(program.workFolder);

  command(program, toolbar);

  // Done whatever the command showed. The document goes first, and if saving it throws, the host
  // log is not written.
  try {
    if (job.saveDocument) host->Save(*job.saveDocument);
    if (job.hostLog) WriteNewFile(*job.hostLog, host->HostLogText());
  } catch (const std::exception& error) {
    report.Failure(error);
    return kExitFailed;
  }
  // Says only that the run reached its end; writes that failed on the way are remembered in
  // report, behind OutputIncomplete().
  return kExitOk;
}

// The options write straight into the JobArgs behind the shared pointer. The returned closure
// holds a copy of that pointer, so the values still exist when the parser fills them and when run
// is called, after this function has returned.
Command AddJobCommand(CLI::App& tool, const std::string& name, std::string_view summary,
                      JobCommand command) {
  auto job = std::make_shared<JobArgs>();
  CLI::App* parser = tool.add_subcommand(name, std::string(summary));
  parser->add_option("--document", job->document)->required()->check(OptionPath());
  parser->add_option("--work-folder", job->workFolder)->check(OptionPath());
  parser->add_option("--program-folder", job->programFolder)->check(OptionPath());
  parser->add_option("--save-document", job->saveDocument)->check(OptionPath());
  parser->add_option("--host-log", job->hostLog)->check(OptionPath());
  parser->add_flag("--trace", job->trace);
  return {parser, kUsage,
          [job, command](FailureReport& report) { return RunJob(*job, command, report); }};
}

}  // namespace

Command AddCutCommand(CLI::App& tool) {
  return AddJobCommand(tool, "cut", "the cut command on a document of the simulated host",
                       RunCutCommand);
}

Command AddContourCommand(CLI::App& tool) {
  return AddJobCommand(tool, "contour", "the contour-cut command on a document", ContouroutClick);
}

}  // namespace kerfline::tools

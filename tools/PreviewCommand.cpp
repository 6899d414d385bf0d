// kerfline preview and kerfline inspect: job and strip files drawn as SVG, or reported as text.
#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "jobs/Names.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Platform.h"
#include "preview/PngRender.h"
#include "preview/ReaderReport.h"
#include "preview/ScenePreview.h"
#include "preview/SvgPreview.h"
#include "sender/PreviewScene.h"
#include "sender/SenderJob.h"
#include "sender/SenderSettings.h"
#include "tools/Commands.h"
#include "tools/Options.h"

namespace kerfline::tools {

namespace {

constexpr std::string_view kPreviewUsage =
    "usage: kerfline preview PATH... --out FILE.svg [--moves] [--png] [--sent]\n"
    "\n"
    "Draws HPGL job files as SVG, true to scale (40 plotter units per millimetre), y up.\n"
    "A PATH is a job file, or a work folder: one holding MS.plt is drawn as a multi-segment job\n"
    "(MS.plt faintly, each strip file f1.plt .. fN.plt in its own colour, N from Config.ini\n"
    "[PLT] NUM or as many as follow each other, with the strip boundaries, each strip's mark\n"
    "box and every point where the splitter cut a stroke); one holding Bladesend1.tmp is drawn\n"
    "as that job. Header (DB) and mark box (TB) lines are drawn as dashed boxes.\n"
    "\n"
    "  --moves  draw the pen-up moves as thin dashed lines\n"
    "  --png    also write FILE.png beside the SVG, drawn by rsvg-convert (librsvg2-bin)\n"
    "  --sent   draw instead the job as kerfline send will cut it, with the transforms saved\n"
    "           in the work folder's Config.ini [SENDER] (for job files: none): each part's\n"
    "           strokes and mark box, the strip seams and, with a knife offset, the knife\n"
    "           holder's path thin in magenta over the cut, in the files' units\n"
    "\n"
    "Exit status: 0 written, 1 a file could not be read or written or the PNG failed,\n"
    "2 wrong arguments.\n";

constexpr std::string_view kInspectUsage =
    "usage: kerfline inspect FILE.plt...\n"
    "\n"
    "Reports what the splitter's HPGL reader makes of each file: the commands it read and\n"
    "dropped by kind, points, strokes and the odd-count warning, the boxes in plotter units and\n"
    "millimetres, the pen-down length, and the DB, TB and SB lines at the start or end.\n"
    "\n"
    "Exit status: 0 reported, 1 a file could not be read, 2 wrong arguments.\n";

struct PreviewArgs {
  std::vector<std::string> paths;
  std::string out;
  PreviewOptions options;
  bool png = false;
  bool sent = false;
};

// The job kerfline send would read for the paths, and the transforms it would use.
sender::PreviewScene SentScene(const std::vector<std::string>& paths) {
  Platform& platform = SystemPlatform();
  if (paths.size() == 1 && std::filesystem::is_directory(paths.front())) {
    const sender::Job job = sender::ReadWorkFolderJob(platform, paths.front());
    const sender::SendOptions options =
        sender::ReadSenderSettings(platform, JoinPath(paths.front(), kSettingsFileName))
            .settings.send;
    return sender::BuildPreviewScene(job, options);
  }
  return sender::BuildPreviewScene(sender::ReadFileJob(paths), {});
}

// The PNG beside the SVG, its long side as many millimetres as the picture's.
void WritePng(const std::string& svgPath, const PlotBox& view) {
  const double longSideMm =
      static_cast<double>(std::max(view.right - view.left, view.top - view.bottom)) / 40.0;
  const std::string pngPath = PngPathFor(svgPath);
  RenderPng(svgPath, pngPath, longSideMm);
  std::cout << "wrote " << pngPath << '\n';
}

int Preview(const PreviewArgs& preview, FailureReport& report) {
  std::vector<std::string> notes;
  const auto tellNotes = [&] {
    for (const std::string& note : notes) std::cerr << "kerfline preview: note: " << note << '\n';
  };
  try {
    PlotBox view;
    if (preview.sent) {
      const sender::PreviewScene scene = SentScene(preview.paths);
      const ScenePicture picture = DrawScene(scene, {.moves = preview.options.moves});
      WriteNewFile(preview.out, picture.svg);
      view = picture.view;
      std::cout << "wrote " << preview.out << ": " << scene.parts.size() << " parts, "
                << scene.seams.size() << " seams, ";
      if (scene.knifeOffset > 0) {
        std::cout << "the holder path for a knife offset of "
                  << FractionText(scene.knifeOffset / kUnitsPerMm) << " mm\n";
      } else {
        std::cout << "no knife offset\n";
      }
    } else {
      const kerfline::Preview drawn =
          WritePreview(SystemPlatform(), preview.paths, preview.out, preview.options, notes);
      tellNotes();
      view = drawn.view;
      std::cout << "wrote " << preview.out << ": " << drawn.strips << " strips, "
                << drawn.boundaries.size() << " boundaries, " << drawn.cutPoints.size()
                << " cut points\n";
    }
    if (preview.png) WritePng(preview.out, view);
  } catch (const std::exception& failure) {
    tellNotes();
    report.Failure(failure);
    return kExitFailed;
  }
  return kExitOk;
}

int Inspect(const std::vector<std::string>& paths, FailureReport& report) {
  int status = kExitOk;
  bool first = true;
  for (const std::string& path : paths) {
    if (!first) std::cout << '\n';
    first = false;
    try {
      std::cout << InspectReport(ReadJobFile(path));
      std::cout << SenderReadingReport(ReadRegularFile(path, sender::kMostJobFileBytes).bytes);
    } catch (const std::exception& failure) {
      report.Failure(failure);
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace

// PATH and --out are both required and their checks refuse an empty text, so Preview can count on
// at least one path and a named output.
Command AddPreviewCommand(CLI::App& tool) {
  auto preview = std::make_shared<PreviewArgs>();
  CLI::App* parser = tool.add_subcommand("preview", "draw job and strip files as SVG");
  parser->add_option("PATH", preview->paths)->required()->check(PositionalPath());
  parser->add_option("--out", preview->out)->required()->check(OptionPath());
  parser->add_flag("--moves", preview->options.moves);
  parser->add_flag("--png", preview->png);
  parser->add_flag("--sent", preview->sent);
  return {parser, kPreviewUsage,
          [preview](FailureReport& report) { return Preview(*preview, report); }};
}

// The vector itself is shared: the parser fills it through *paths and the closure reads it later,
// so both must hold the same object.
Command AddInspectCommand(CLI::App& tool) {
  auto paths = std::make_shared<std::vector<std::string>>();
  CLI::App* parser = tool.add_subcommand("inspect", "report what the reader makes of an HPGL file");
  parser->add_option("FILE.plt", *paths)->required()->check(PositionalPath());
  return {parser, kInspectUsage,
          [paths](FailureReport& report) { return Inspect(*paths, report); }};
}

}  // namespace kerfline::tools

// kerfline preview and kerfline inspect: job and strip files drawn as SVG, or reported as text.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "preview/ReaderReport.h"
#include "preview/PngRender.h"
#include "preview/SvgPreview.h"
#include "tools/Commands.h"

namespace kerfline::tools {

namespace {

constexpr std::string_view kPreviewUsage =
    "usage: kerfline preview PATH... --out FILE.svg [--moves] [--png]\n"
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

int Usage(std::string_view command, std::string_view usage, std::string_view problem) {
  std::cerr << "kerfline " << command << ": " << problem << "\n\n" << usage;
  return kExitUsage;
}

}  // namespace

int RunPreview(Args args) {
  std::vector<std::string> paths;
  std::string out;
  PreviewOptions options;
  bool png = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kPreviewUsage;
      return kExitOk;
    }
    if (arg == "--out") {
      if (i + 1 >= args.size()) return Usage("preview", kPreviewUsage, "--out needs a file name");
      out = args[++i];
    } else if (arg == "--moves") {
      options.moves = true;
    } else if (arg == "--png") {
      png = true;
    } else if (arg.starts_with("--")) {
      return Usage("preview", kPreviewUsage, "unknown option " + std::string(arg));
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) return Usage("preview", kPreviewUsage, "no file or work folder given");
  if (out.empty()) return Usage("preview", kPreviewUsage, "--out FILE.svg is needed");

  std::vector<std::string> notes;
  try {
    const Preview preview = WritePreview(SystemPlatform(), paths, out, options, notes);
    for (const std::string& note : notes) std::cerr << "kerfline preview: note: " << note << '\n';
    std::cout << "wrote " << out << ": " << preview.strips << " strips, "
              << preview.boundaries.size() << " boundaries, " << preview.cutPoints.size()
              << " cut points\n";
    if (png) {
      const PlotBox& view = preview.view;
      const double longSideMm =
          static_cast<double>(std::max(view.right - view.left, view.top - view.bottom)) / 40.0;
      const std::string pngPath = PngPathFor(out);
      RenderPng(out, pngPath, longSideMm);
      std::cout << "wrote " << pngPath << '\n';
    }
  } catch (const std::exception& failure) {
    for (const std::string& note : notes) std::cerr << "kerfline preview: note: " << note << '\n';
    std::cerr << "kerfline preview: " << failure.what() << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

int RunInspect(Args args) {
  if (args.empty()) return Usage("inspect", kInspectUsage, "no file given");
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kInspectUsage;
      return kExitOk;
    }
    if (arg.starts_with("--")) {
      return Usage("inspect", kInspectUsage, "unknown option " + std::string(arg));
    }
  }
  int status = kExitOk;
  bool first = true;
  for (const std::string_view arg : args) {
    if (!first) std::cout << '\n';
    first = false;
    try {
      std::cout << InspectReport(ReadJobFile(std::string(arg)));
    } catch (const std::exception& failure) {
      std::cerr << "kerfline inspect: " << failure.what() << '\n';
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace kerfline::tools

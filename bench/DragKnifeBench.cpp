// The drag-knife bench: what the sender sends, cut by two blade models of the bench's own, against the drawing as the bench reads it.
//
// usage: kl_bench_drag_knife [--chord-mm T[,T...]] [--no-shapes] [WORKFOLDER | JOBFILE | FOLDER]...
// Prints, for a few sharp-cornered shapes of its own and for each job given (a work folder, a
// job file, or every HPGL file of a folder: .plt, .hpgl, .hpg, .hgl, each on its own), at
// r = 0.25 and 0.5 mm: the worst error (the largest distance from the cut to the drawing), the
// coverage (the largest distance from the drawing to the cut, to within 0.001 units), each
// under both blade models of BladeModels.h and for the worst
// of four headings the blade may start each part with, then the bytes sent and the time the
// sender takes to plan and write them against a plain send of the same job.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BladeModels.h"
#include "bench/SecondsPerRun.h"
#include "platform/Numbers.h"
#include "sender/Send.h"

namespace kerfline::bench {
namespace {

using sender::Job;
using sender::SendOptions;

// How near the coverage comes to the true largest distance from the drawing to the cut, in units.
constexpr double kCoverageTolerance = 0.001;
constexpr double kCell = 2;
// The headings a part may start with: the cutter's blade was left anywhere, or turned by hand.
constexpr double kHeadings[] = {0, std::numbers::pi / 2, std::numbers::pi * 179 / 180,
                                std::numbers::pi * 3 / 2};

struct Input {
  std::string name;
  Job job;                         // as the sender reads it
  std::vector<std::string> texts;  // each part's bytes, for the bench's own reader
};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Figures {
  double error[2] = {0, 0};     // stepped, tractrix: cut to drawing
  double coverage[2] = {0, 0};  // drawing to cut
  uint64_t sentBytes = 0;
  double seconds = 0;  // planning and writing, once
  bool alignmentOutside = true;
};

std::vector<sender::SentPart> Plan(const Job& job, SendOptions options) {
  options.unitsPerInchX = options.unitsPerInchY = sender::kFileUnitsPerInch;
  return sender::WriteJob(job, options);
}

double SecondsPerPlan(const Job& job, const SendOptions& options) {
  return SecondsPerRun(0.05, [&] { (void)Plan(job, options); });
}

// skipFirst: each part's first cut is the alignment cut, outside the drawing by design; it is
// left out of the error and checked to lie left of the whole drawing instead.
Figures Measure(const Input& input, const SendOptions& options, double r, bool skipFirst) {
  Figures figures;
  NearestSegment drawing(kCell);
  double left = INFINITY;
  std::vector<std::vector<Xy>> drawn;
  for (const std::string& text : input.texts) {
    for (std::vector<Xy>& stroke : ReadHpgl(text).strokes) {
      drawing.AddPolyline(stroke);
      for (const Xy& p : stroke) left = std::min(left, p.x);
      drawn.push_back(std::move(stroke));
    }
  }
  std::vector<std::vector<PenMove>> parts;
  for (const sender::SentPart& part : Plan(input.job, options)) {
    figures.sentBytes += part.bytes.size();
    parts.push_back(ReadHpgl(part.bytes).moves);
  }
  figures.seconds = SecondsPerPlan(input.job, options);
  for (const BladeModel model : {BladeModel::kStepped, BladeModel::kTractrix}) {
    const int m = model == BladeModel::kStepped ? 0 : 1;
    for (const double heading : kHeadings) {
      NearestSegment cut(kCell);
      for (const std::vector<PenMove>& part : parts) {
        const std::vector<std::vector<Xy>> runs = CutCourse({part}, r, heading, model);
        for (size_t k = 0; k < runs.size(); ++k) {
          cut.AddPolyline(runs[k]);
          const bool alignment = skipFirst && k == 0;
          // The distance to the drawing grows by no more than the way the tip went since it was
          // last measured: points that cannot lie farther than the worst so far are passed over.
          double bound = INFINITY;
          for (size_t i = 0; i < runs[k].size(); ++i) {
            const Xy& p = runs[k][i];
            if (alignment) {
              if (p.x >= left) figures.alignmentOutside = false;
              continue;
            }
            if (i > 0) bound += Distance(runs[k][i - 1], p);
            if (bound <= figures.error[m]) continue;
            bound = drawing.To(p, figures.error[m]);
            figures.error[m] = std::max(figures.error[m], bound);
          }
        }
      }
      for (const std::vector<Xy>& stroke : drawn) {
        if (stroke.size() == 1) {
          figures.coverage[m] = std::max(figures.coverage[m], cut.To(stroke[0]));
        }
        for (size_t i = 0; i + 1 < stroke.size(); ++i) {
          figures.coverage[m] =
              FarthestAlong(stroke[i], stroke[i + 1], cut, figures.coverage[m], kCoverageTolerance);
        }
      }
    }
  }
  return figures;
}

// Closed polygons and polylines in millimetres, written as the host's filter writes HPGL.
std::string Hpgl(const std::vector<std::vector<std::pair<double, double>>>& paths) {
  std::string text = "IN;";
  for (const auto& path : paths) {
    const auto point = [&](std::pair<double, double> p) {
      AppendDecimal(text, RoundToInt64(MmToUnits(p.first)));
      text += ',';
      AppendDecimal(text, RoundToInt64(MmToUnits(p.second)));
    };
    text += "PU";
    point(path.front());
    text += ";PD";
    for (size_t i = 1; i < path.size(); ++i) {
      if (i > 1) text += ',';
      point(path[i]);
    }
    text += ';';
  }
  return text + "SP0;";
}

std::vector<std::pair<double, double>> Polygon(int sides, double radius, double cx, double cy,
                                               double turn = 0) {
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k <= sides; ++k) {
    // The modulo makes the closing point repeat the first one exactly, with no rounding difference
    // from a full turn.
    const double a = turn + 2 * std::numbers::pi * (k % sides) / sides;
    points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  return points;
}

std::vector<std::pair<double, double>> Star(double outer, double inner, double cx, double cy) {
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k <= 10; ++k) {
    // Points lie 36 degrees apart starting at the top, outer and inner radius alternating; the
    // eleventh repeats the first.
    const double a = std::numbers::pi / 2 + std::numbers::pi * (k % 10) / 5;
    const double radius = k % 2 ? inner : outer;
    points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  return points;
}

// An open line of 2 * teeth + 1 points. With tooth 2 and height 10 each flank goes 1 across and 10
// up, which gives a tip angle of about 11 degrees.
std::vector<std::pair<double, double>> Zigzag(double x, double y, double tooth, double height,
                                              int teeth) {
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k <= teeth * 2; ++k) points.emplace_back(x + k * tooth / 2, y + (k % 2) * height);
  return points;
}

Input OfText(std::string name, std::string text) {
  Input input{std::move(name), {}, {text}};
  sender::JobPart part;
  part.size = text.size();
  sender::ReadDrawing(text, part.lines, part.drawing);
  input.job.parts.push_back(std::move(part));
  return input;
}

Input OfJob(std::string name, Job job) {
  Input input{std::move(name), std::move(job), {}};
  for (const sender::JobPart& part : input.job.parts) input.texts.push_back(FileText(part.path));
  return input;
}

struct Row {
  std::string label;
  SendOptions options;
  bool alignment = false;  // each part starts with an alignment cut
};

std::vector<Row> Rows(double r, const std::vector<double>& tolerances) {
  std::vector<Row> rows;
  rows.push_back({"no compensation", {}, false});
  SendOptions knife;
  knife.knifeOffsetMm = r;
  SendOptions assumed = knife;
  assumed.alignCut = false;
  rows.push_back({"offset, no alignment cut (assumed)", assumed, false});
  rows.push_back({"knife offset (turn, alignment cut)", knife, true});
  for (const double tolerance : tolerances) {
    SendOptions finer = knife;
    finer.chordToleranceMm = tolerance;
    rows.push_back({"  chord tolerance " + FractionText(tolerance) + " mm", finer, true});
  }
  SendOptions overcut = knife;
  overcut.overcutMm = 2 * r;
  rows.push_back({"knife offset, overcut 2r", overcut, true});
  return rows;
}

void Report(const Input& input, const std::vector<double>& tolerances) {
  uint64_t inputBytes = 0;
  for (const std::string& text : input.texts) inputBytes += text.size();
  std::printf("%s (input %llu bytes)\n", input.name.c_str(),
              static_cast<unsigned long long>(inputBytes));
  std::printf("  %-6s %-34s %17s %17s %10s %8s\n", "r mm", "", "error mm", "coverage mm", "sent",
              "time");
  std::printf("  %-6s %-34s %8s %8s %8s %8s %10s %8s\n", "", "", "stepped", "tractrix", "stepped",
              "tractrix", "bytes", "x plain");
  for (const double r : {0.25, 0.5}) {
    double plainSeconds = 0;
    for (const Row& row : Rows(r, tolerances)) {
      const Figures f = Measure(input, row.options, MmToUnits(r), row.alignment);
      if (plainSeconds == 0) plainSeconds = f.seconds;
      std::printf("  %-6s %-34s %8.4f %8.4f %8.4f %8.4f %10llu %8.1f%s\n", FractionText(r).c_str(),
                  row.label.c_str(), f.error[0] / kUnitsPerMm, f.error[1] / kUnitsPerMm,
                  f.coverage[0] / kUnitsPerMm, f.coverage[1] / kUnitsPerMm,
                  static_cast<unsigned long long>(f.sentBytes), f.seconds / plainSeconds,
                  f.alignmentOutside ? "" : "  (alignment cut not left of the whole drawing)");
    }
  }
  std::fflush(stdout);
}

// The extensions HPGL files go by.
bool IsHpglName(const std::string& extension) {
  for (const char* known : {".plt", ".hpgl", ".hpg", ".hgl"}) {
    if (extension == known) return true;
  }
  return false;
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> values;
  std::stringstream in(text);
  std::string one;
  while (std::getline(in, one, ',')) values.push_back(std::stod(one));
  return values;
}

}  // namespace
}  // namespace kerfline::bench

int main(int argc, char** argv) {
  using namespace kerfline::bench;
  namespace fs = std::filesystem;
  std::vector<double> tolerances;
  bool shapes = true;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--chord-mm" && i + 1 < argc) {
      tolerances = Numbers(argv[++i]);
    } else if (arg == "--no-shapes") {
      shapes = false;
    } else {
      paths.push_back(arg);
    }
  }
  if (shapes) {
    Report(OfText("square 20 mm (90 degree corners)",
                  Hpgl({Polygon(4, 14.142, 20, 20, std::numbers::pi / 4)})),
           tolerances);
    Report(OfText("star (36 degree points, 252 degree turns)", Hpgl({Star(15, 6, 20, 20)})),
           tolerances);
    Report(OfText("zigzag (11 degree teeth)", Hpgl({Zigzag(0, 0, 2, 10, 10)})), tolerances);
    Report(OfText("hexagon 30 mm (60 degree turns)", Hpgl({Polygon(6, 15, 20, 20, 0.1)})),
           tolerances);
    Report(OfText("circle 30 mm as 180 chords (2 degree turns)", Hpgl({Polygon(180, 15, 20, 20)})),
           tolerances);
  }
  for (const std::string& path : paths) try {
      std::error_code error;
      if (fs::is_directory(path, error) && fs::exists(fs::path(path) / "Config.ini", error)) {
        Report(OfJob("work folder " + path,
                     kerfline::sender::ReadWorkFolderJob(kerfline::SystemPlatform(), path)),
               tolerances);
      } else if (fs::is_directory(path, error)) {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error)) {
          std::string ext = entry.path().extension().string();
          std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
          if (entry.is_regular_file() && IsHpglName(ext)) {
            files.push_back(entry.path().string());
          }
        }
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
          Report(OfJob(file, kerfline::sender::ReadFileJob({file})), tolerances);
        }
      } else {
        Report(OfJob(path, kerfline::sender::ReadFileJob({path})), tolerances);
      }
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "kl_bench_drag_knife: %s: %s\n", path.c_str(), failure.what());
      return 1;
    }
  return 0;
}

// The cut-order bench: pen-up travel and the time on a simulated cutter before and after the cut order, and what passes, copies and weeding add.
//
// usage: kl_bench_cut_order [--large N] [WORKFOLDER | JOBFILE]...
// Sheets of its own (text-like letters with counters, small stickers with holes, shuffled as a
// drawing edited over time is exported, and text in reading order), then each job given, each
// sent as the export's order and with the cut order. What the sender sends is read back with
// the bench's own reader (BladeModels.h) and cut on a simulated cutter whose figures are
// assumed, as a data sheet gives them: 400 mm/s with the pen down, 800 mm/s up, 30 ms for each
// pen lift, no acceleration. Every stroke inside a closed stroke must come before it: the bench
// counts those that do not (its own test, every point of the one inside the other's polygon).
// Last, a large sticker sheet of N by N stickers (default 200) for the cut order's own time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BladeModels.h"
#include "bench/GeneratedSheets.h"
#include "bench/Polygons.h"
#include "bench/SecondsPerRun.h"
#include "platform/Numbers.h"
#include "sender/Send.h"

namespace kerfline::bench {
namespace {

using sender::Job;
using sender::SendOptions;

constexpr double kDownMmPerSecond = 400;
constexpr double kUpMmPerSecond = 800;
constexpr double kLiftSeconds = 0.030;

struct Cut {
  double travelMm = 0, cutMm = 0;
  int64_t lifts = 0;
  uint64_t bytes = 0;
  int64_t insideAfter = -1;  // strokes cut after a closed stroke round them; -1: not counted
  double Seconds() const {
    return cutMm / kDownMmPerSecond + travelMm / kUpMmPerSecond +
           static_cast<double>(lifts) * kLiftSeconds;
  }
};

// Strokes cut after a closed stroke that holds every point of theirs (brute force, small jobs).
int64_t InsideAfterOutside(const std::vector<std::vector<Xy>>& strokes) {
  if (strokes.size() > 5000) return -1;
  struct Box {
    double left = 1e300, bottom = 1e300, right = -1e300, top = -1e300;
  };
  std::vector<Box> boxes(strokes.size());
  for (size_t k = 0; k < strokes.size(); ++k) {
    for (const Xy& p : strokes[k]) {
      boxes[k] = {std::min(boxes[k].left, p.x), std::min(boxes[k].bottom, p.y),
                  std::max(boxes[k].right, p.x), std::max(boxes[k].top, p.y)};
    }
  }
  int64_t wrong = 0;
  for (size_t outer = 0; outer < strokes.size(); ++outer) {
    if (!IsClosedPolyline(strokes[outer])) continue;
    const Box& o = boxes[outer];
    for (size_t inner = outer + 1; inner < strokes.size(); ++inner) {
      const Box& i = boxes[inner];
      if (i.left < o.left || i.right > o.right || i.bottom < o.bottom || i.top > o.top) continue;
      const bool within = std::all_of(strokes[inner].begin(), strokes[inner].end(),
                                      [&](Xy p) { return InPolygon(p, strokes[outer]); });
      if (within) ++wrong;
    }
  }
  return wrong;
}

Cut Measure(const Job& job, const SendOptions& options, bool checkOrder) {
  Cut cut;
  std::vector<std::vector<Xy>> strokes;
  for (const sender::SentPart& part : sender::WriteJob(job, options)) {
    cut.bytes += part.bytes.size();
    Xy at;
    bool down = false;
    const Reading reading = ReadHpgl(part.bytes);
    for (const PenMove& move : reading.moves) {
      const double mm = Distance(at, move.to) / kUnitsPerMm;
      if (move.down) {
        cut.cutMm += mm;
        if (!down) ++cut.lifts;
      } else {
        cut.travelMm += mm;
      }
      down = move.down;
      at = move.to;
    }
    strokes.insert(strokes.end(), reading.strokes.begin(), reading.strokes.end());
  }
  if (checkOrder) cut.insideAfter = InsideAfterOutside(strokes);
  return cut;
}

double SecondsToPlan(const Job& job, const SendOptions& options) {
  return SecondsPerRun(0.2, [&] { (void)sender::PlanJob(job, options); });
}

Job OfText(const std::string& text) {
  Job job;
  sender::JobPart part;
  part.size = text.size();
  sender::ReadDrawing(text, part.lines, part.drawing);
  job.parts.push_back(std::move(part));
  return job;
}

std::string Count(int64_t n) { return n < 0 ? "-" : std::to_string(n); }

void OrderRow(const std::string& name, const Job& job) {
  SendOptions ordered;
  ordered.cutOrder = true;
  const Cut before = Measure(job, {}, true), after = Measure(job, ordered, true);
  const double plain = SecondsToPlan(job, {}), planOrdered = SecondsToPlan(job, ordered);
  std::printf("  %-40s %10.0f %10.0f %6.1f%% %8.1f %8.1f %6.1f%% %6s %6s %9.2f %9.2f\n",
              name.c_str(), before.travelMm, after.travelMm,
              100 * after.travelMm / std::max(before.travelMm, 1e-9), before.Seconds(),
              after.Seconds(), 100 * after.Seconds() / std::max(before.Seconds(), 1e-9),
              Count(before.insideAfter).c_str(), Count(after.insideAfter).c_str(), plain * 1e3,
              planOrdered * 1e3);
  std::fflush(stdout);
}

void OrderHeader() {
  std::printf("  %-40s %21s %7s %17s %7s %13s %19s\n", "", "pen-up travel mm", "", "cutter s", "",
              "inside after", "plan ms");
  std::printf("  %-40s %10s %10s %7s %8s %8s %7s %6s %6s %9s %9s\n", "job", "export", "ordered",
              "x", "export", "ordered", "x", "export", "order", "plain", "ordered");
}

void RepeatRows(const std::string& name, const Job& job) {
  struct Row {
    const char* label;
    SendOptions options;
  };
  SendOptions order, passes, copies, weedBox, weedLines, all;
  order.cutOrder = true;
  passes.passes = 2;
  copies.copies = 3;
  weedBox.weedBox = true;
  weedLines = weedBox;
  weedLines.weedLines = true;
  all = weedLines;
  all.cutOrder = true;
  all.passes = 2;
  all.copies = 3;
  const Row rows[] = {{"export's order", {}},
                      {"cut order", order},
                      {"passes 2", passes},
                      {"copies 3 across", copies},
                      {"weed box", weedBox},
                      {"weed box and lines", weedLines},
                      {"all: order, passes 2, copies 3, weeding", all}};
  std::printf("%s\n  %-42s %10s %10s %10s %8s %10s %9s\n", name.c_str(), "", "bytes", "cut mm",
              "travel mm", "lifts", "cutter s", "plan ms");
  for (const Row& row : rows) {
    const Cut cut = Measure(job, row.options, false);
    std::printf("  %-42s %10llu %10.0f %10.0f %8lld %10.1f %9.2f\n", row.label,
                static_cast<unsigned long long>(cut.bytes), cut.cutMm, cut.travelMm,
                static_cast<long long>(cut.lifts), cut.Seconds(),
                SecondsToPlan(job, row.options) * 1e3);
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace kerfline::bench

int main(int argc, char** argv) {
  using namespace kerfline::bench;
  namespace fs = std::filesystem;
  int large = 200;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--large" && i + 1 < argc) {
      large = std::atoi(argv[++i]);
    } else {
      paths.push_back(arg);
    }
  }
  std::printf(
      "cut order: the export's order against the cut order (simulated cutter: %.0f mm/s "
      "down, %.0f mm/s up, %.0f ms a pen lift; assumed figures)\n",
      kDownMmPerSecond, kUpMmPerSecond, kLiftSeconds * 1e3);
  OrderHeader();
  const Sheet text = TextSheet(12, 400, 12, 7), stickers = StickerSheet(20, 15, 20, 5);
  const Job textShuffled = OfText(SheetHpgl(Shuffled(text, 11)));
  const Job stickersShuffled = OfText(SheetHpgl(Shuffled(stickers, 3)));
  OrderRow("text 12 x 400 mm, shuffled (" + std::to_string(text.outlines.size()) + ")",
           textShuffled);
  OrderRow("text, reading order, outline first", OfText(SheetHpgl(text)));
  OrderRow("stickers 20 x 15, shuffled (" + std::to_string(stickers.outlines.size()) + ")",
           stickersShuffled);
  OrderRow("stickers 20 x 15, row by row", OfText(SheetHpgl(stickers)));
  std::vector<std::pair<std::string, Job>> given;
  for (const std::string& path : paths) {
    std::error_code error;
    Job job = fs::is_directory(path, error)
                  ? kerfline::sender::ReadWorkFolderJob(kerfline::SystemPlatform(), path)
                  : kerfline::sender::ReadFileJob({path});
    std::string name = fs::path(path).filename().string();
    if (job.parts.size() > 1) name += " (" + std::to_string(job.parts.size()) + " strips)";
    OrderRow(name, job);
    given.emplace_back(std::move(name), std::move(job));
  }
  if (large > 0) {
    const Sheet big = Shuffled(StickerSheet(large, large, 10, 17), 19);
    OrderRow("stickers " + std::to_string(large) + " x " + std::to_string(large) + ", shuffled (" +
                 std::to_string(big.outlines.size()) + ")",
             OfText(SheetHpgl(big)));
  }

  std::printf("\npasses, copies and weeding\n");
  RepeatRows("stickers 20 x 15, shuffled", stickersShuffled);
  for (const auto& [name, job] : given) {
    const kerfline::sender::JobPart& part = job.parts.front();
    if (job.parts.size() == 1 && !part.Line("TB") && !part.Line("SB")) RepeatRows(name, job);
  }
  return 0;
}

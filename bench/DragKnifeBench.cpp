// The drag-knife simulator: the blade tip trails the holder by r and turns freely (a pursuit curve), run on what the sender sends.
//
// usage: kl_bench_drag_knife [WORKFOLDER | JOBFILE...]
// Prints, for a few drawings of our own and the job given, the largest distance between the cut
// and the drawing (both ways round), compensation off and on, and the sizes sent.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Numbers.h"
#include "sender/Send.h"

namespace kerfline::sender {
namespace {

// Each drawing is turned into the bytes the sender would send, read back, and cut by a simulated
// blade whose tip trails the holder. Measure holds that chain together: WriteJob and ReadDrawing
// give the strokes, Simulate turns them into the tip's course, and two grids compare course and
// drawing in both directions. Report repeats it for two blade offsets and three settings, and main
// feeds it generated shapes first, then any job named on the command line. Lengths inside are
// plotter units, 40 to the millimetre; only the printed table is in millimetres.
constexpr double kStep = 0.02;  // plotter units the holder moves between updates of the tip
// The tip's course is kept as chords this long: their sagitta is far below what is measured.
constexpr double kCutChord = 0.25;
constexpr double kDrawingSample = 0.1;
constexpr double kCell = 4;

struct Segment {
  Point a, b;
};

// Points and segments in a uniform grid, for nearest-distance queries.
class Grid {
 public:
  explicit Grid(double cell) : cell_(cell) {}
  // The segment is listed in every cell its bounding box touches, so a slanted one also lands in
  // cells it does not cross. That costs extra candidates but cannot change a nearest distance.
  void AddSegment(const Segment& s) {
    segments_.push_back(s);
    const auto [x0, x1] = std::minmax(s.a.x, s.b.x);
    const auto [y0, y1] = std::minmax(s.a.y, s.b.y);
    for (int64_t i = Cell(x0); i <= Cell(x1); ++i) {
      for (int64_t j = Cell(y0); j <= Cell(y1); ++j)
        cells_[Key(i, j)].push_back(segments_.size() - 1);
    }
  }
  // Distance to the nearest segment, searching rings of cells outward.
  double Distance(Point p) const {
    // Stays infinite when no ring holds a segment, as in an empty grid, so comparing something
    // with nothing shows up as an infinite error.
    double best = INFINITY;
    const int64_t ci = Cell(p.x), cj = Cell(p.y);
    for (int64_t ring = 0; ring < 400; ++ring) {
      for (int64_t i = ci - ring; i <= ci + ring; ++i) {
        for (int64_t j = cj - ring; j <= cj + ring; ++j) {
          // Only the rim of the square is new; its inside was searched by the smaller rings.
          if (std::max(std::abs(i - ci), std::abs(j - cj)) != ring) continue;
          const auto found = cells_.find(Key(i, j));
          if (found == cells_.end()) continue;
          for (size_t k : found->second) best = std::min(best, ToSegment(p, segments_[k]));
        }
      }
      // Anything in a farther ring lies at least ring * cell away.
      if (best <= static_cast<double>(ring) * cell_) break;
    }
    return best;
  }

 private:
  // Floor keeps cells equally wide on both sides of zero: -0.5 falls in cell -1, where truncation
  // would put it in cell 0 and upset the ring bound in Distance.
  int64_t Cell(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
  // Two cells that share a key merely share a list. Distance measures each candidate by its real
  // coordinates, so a collision costs time and not accuracy.
  static int64_t Key(int64_t i, int64_t j) { return i * 1000003 + j; }
  static double ToSegment(Point p, const Segment& s) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    // t is where p projects onto the segment's line, clamped below to the segment's ends. A
    // zero-length segment takes t = 0 and is measured as a point.
    double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
  }

  double cell_;
  std::vector<Segment> segments_;
  std::unordered_map<int64_t, std::vector<size_t>> cells_;
};

std::vector<Segment> StrokeSegments(const std::vector<Element>& elements) {
  std::vector<Segment> segments;
  for (const Element& e : elements) {
    if (e.kind != Element::Kind::kStroke) continue;
    for (size_t i = 0; i + 1 < e.points.size(); ++i)
      segments.push_back({e.points[i], e.points[i + 1]});
    // A stroke of one point becomes a zero-length segment, so that it still counts in the
    // comparison.
    if (e.points.size() == 1) segments.push_back({e.points[0], e.points[0]});
  }
  return segments;
}

// The tip's course while the blade is down, as short segments.
std::vector<Segment> Simulate(const std::vector<Element>& sent, double r) {
  std::vector<Segment> cut;
  // This direction survives travels and new strokes, so each stroke begins with the blade pointing
  // as the previous one left it.
  double ox = 1, oy = 0;  // the blade's direction, holder minus tip, as it starts
  Point holder{0, 0};
  Point tip{-r, 0};
  Point chordStart = tip;
  // A travel carries holder and tip together without turning the blade, and restarts the chord so
  // that the jump is not recorded as a cut.
  const auto travel = [&](Point to) {
    holder = to;
    tip = {to.x - r * ox, to.y - r * oy};
    chordStart = tip;
  };
  const auto drag = [&](Point to) {
    const double length = std::hypot(to.x - holder.x, to.y - holder.y);
    // At least one step, even for a zero-length move, which keeps the division by steps valid. A
    // move of 1 mm is 40 units, so it takes 2000 steps.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kStep)));
    const Point from = holder;
    for (int k = 1; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      holder = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
      // The holder has moved while the tip has not, so the vector between them gives the blade's
      // new direction. The tip is then pulled along it until it is r away again.
      const double vx = holder.x - tip.x, vy = holder.y - tip.y;
      const double d = std::hypot(vx, vy);
      // With holder and tip on the same spot there is no direction to take, so the last one is
      // kept.
      if (d > 0) {
        ox = vx / d;
        oy = vy / d;
      }
      tip = {holder.x - r * ox, holder.y - r * oy};
      // The last step closes the chord even when it is short, so the course reaches the tip's true
      // position at each point of the stroke.
      if (std::hypot(tip.x - chordStart.x, tip.y - chordStart.y) >= kCutChord || k == steps) {
        cut.push_back({chordStart, tip});
        chordStart = tip;
      }
    }
  };
  for (const Element& e : sent) {
    if (e.kind == Element::Kind::kTravel) travel(e.points.front());
    if (e.kind != Element::Kind::kStroke) continue;
    // A joined stroke carries on from where the holder stands; any other is first moved to its
    // starting point. Either way, dragging begins with the second point.
    if (!e.joined) travel(e.points.front());
    // Records where the blade goes down, so a stroke with a single point leaves a mark too.
    cut.push_back({tip, tip});
    for (size_t i = 1; i < e.points.size(); ++i) drag(e.points[i]);
  }
  return cut;
}

struct Figures {
  double cutToDrawing = 0, drawingToCut = 0;
  uint64_t sentBytes = 0;
};

// Takes r in plotter units, whereas the options carry their offset in millimetres. Both distances
// are needed: a stray cut shows only in cutToDrawing, a missed piece of the drawing only in
// drawingToCut.
Figures Measure(const Job& job, const SendOptions& options, double r) {
  Figures figures;
  std::vector<Element> drawing, sent;
  for (const JobPart& part : job.parts) {
    drawing.insert(drawing.end(), part.drawing.begin(), part.drawing.end());
  }
  SendOptions inFileUnits = options;
  // What is sent is written at the drawing's own resolution, so the two can be compared without
  // scaling.
  inFileUnits.unitsPerInchX = inFileUnits.unitsPerInchY = kFileUnitsPerInch;
  for (const SentPart& part : WriteJob(job, inFileUnits)) {
    figures.sentBytes += part.bytes.size();
    std::vector<JobLine> lines;
    ReadDrawing(part.bytes, lines, sent);
  }
  const std::vector<Segment> cut = Simulate(sent, r);
  const std::vector<Segment> drawn = StrokeSegments(drawing);
  Grid drawingGrid(kCell), cutGrid(kCell);
  for (const Segment& s : drawn) drawingGrid.AddSegment(s);
  for (const Segment& s : cut) cutGrid.AddSegment(s);
  // Segment ends are enough here, since the course is already cut into chords of about a quarter
  // unit.
  for (const Segment& s : cut) {
    figures.cutToDrawing = std::max(figures.cutToDrawing, drawingGrid.Distance(s.a));
    figures.cutToDrawing = std::max(figures.cutToDrawing, drawingGrid.Distance(s.b));
  }
  for (const Segment& s : drawn) {
    const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    // Drawn lines can be long, so they are sampled at most 0.1 unit apart, both ends included: a
    // 20 mm side is 800 units and gets 8000 intervals.
    const int samples = std::max(1, static_cast<int>(std::ceil(length / kDrawingSample)));
    for (int k = 0; k <= samples; ++k) {
      const double t = static_cast<double>(k) / samples;
      const Point p{s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t};
      figures.drawingToCut = std::max(figures.drawingToCut, cutGrid.Distance(p));
    }
  }
  return figures;
}

// Closed polygons and polylines in millimetres, written as the host's filter writes HPGL.
std::string Hpgl(const std::vector<std::vector<std::pair<double, double>>>& paths) {
  std::string text = "IN;";
  for (const auto& path : paths) {
    const auto point = [&](std::pair<double, double> p) {
      AppendDecimal(text, RoundToInt64(p.first * 40));
      text += ',';
      AppendDecimal(text, RoundToInt64(p.second * 40));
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

Job JobOfText(const std::string& text) {
  Job job;
  JobPart part;
  // Report adds up these sizes as the export's bytes.
  part.size = text.size();
  ReadDrawing(text, part.lines, part.drawing);
  job.parts.push_back(std::move(part));
  return job;
}

void Report(const std::string& name, const Job& job) {
  uint64_t exportBytes = 0;
  for (const JobPart& part : job.parts) exportBytes += part.size;
  std::printf("%s (export %llu bytes)\n", name.c_str(),
              static_cast<unsigned long long>(exportBytes));
  std::printf("  %-34s %12s %12s %12s %10s\n", "", "cut->drawing", "drawing->cut", "largest mm",
              "sent bytes");
  for (double r : {0.25, 0.5}) {
    const double units = MmToUnits(r);
    struct Row {
      std::string label;
      SendOptions options;
    };
    SendOptions off, on, onTurn;
    on.knifeOffsetMm = r;
    onTurn.knifeOffsetMm = r;
    onTurn.turnKnife = true;
    const Row rows[] = {{"r=" + FractionText(r) + " mm, compensation off", off},
                        {"r=" + FractionText(r) + " mm, offset, no turn knife", on},
                        {"r=" + FractionText(r) + " mm, offset + turn knife", onTurn}};
    for (const Row& row : rows) {
      // The row without compensation is simulated with the same r, so the three rows differ only
      // in what was sent.
      const Figures f = Measure(job, row.options, units);
      std::printf("  %-34s %12.4f %12.4f %12.4f %10llu\n", row.label.c_str(), f.cutToDrawing / 40,
                  f.drawingToCut / 40, std::max(f.cutToDrawing, f.drawingToCut) / 40,
                  static_cast<unsigned long long>(f.sentBytes));
    }
  }
}

}  // namespace
}  // namespace kerfline::sender

int main(int argc, char** argv) {
  using namespace kerfline::sender;
  // A radius of 14.142 turned by 45 degrees puts the corners 10 mm from the centre along each
  // axis, hence 20 mm sides.
  Report("square 20 mm (90 degree corners)",
         JobOfText(Hpgl({Polygon(4, 14.142, 20, 20, std::numbers::pi / 4)})));
  Report("star (36 degree points, 252 degree turns)", JobOfText(Hpgl({Star(15, 6, 20, 20)})));
  Report("zigzag (11 degree teeth)", JobOfText(Hpgl({Zigzag(0, 0, 2, 10, 10)})));
  Report("hexagon 30 mm (60 degree turns)", JobOfText(Hpgl({Polygon(6, 15, 20, 20, 0.1)})));
  Report("circle 30 mm as 180 chords (2 degree turns)",
         JobOfText(Hpgl({Polygon(180, 15, 20, 20)})));
  // A folder is recognised only as the sole argument; otherwise all arguments are passed on as job
  // files.
  if (argc == 2 && std::filesystem::is_directory(argv[1])) {
    Report(std::string("work folder ") + argv[1],
           ReadWorkFolderJob(kerfline::SystemPlatform(), argv[1]));
  } else if (argc > 1) {
    Report("job files", ReadFileJob(std::vector<std::string>(argv + 1, argv + argc)));
  }
  return 0;
}

// A drag knife's cut worked out from the bytes a cutter gets, apart from the sender: its own HPGL reader and two blade models.
//
// A drag knife's blade tip trails the holder (the point the cutter moves) by the offset r and
// turns freely, so the tip always moves straight towards the holder (a pursuit curve). Nothing
// here uses the sender's reader or planner: a job the sender gets wrong, or cuts nothing of,
// shows as an error here instead of scoring 0.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kerfline::bench {

struct Xy {
  double x = 0, y = 0;
};

inline double Distance(Xy a, Xy b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

struct PenMove {
  Xy to;
  bool down = false;
};

// What one file says: the pen's moves in order, and its pen-down runs as polylines.
struct Reading {
  std::vector<PenMove> moves;
  std::vector<std::vector<Xy>> strokes;
};

// HPGL as a cutter takes it: commands end at ";", CR and LF mean nothing, a label runs to its
// terminator (ETX) and a device-control escape to its ":". PU and PD lift and lower the pen, PA
// and PR choose absolute or relative coordinates, and each moves through its pairs in the pen
// state and mode that hold; IN lifts the pen at the origin. CI, AA and AR are cut as the cutter
// cuts them (an arc from where the pen stands in the pen's state; a circle round the pen, which
// it leaves at the centre), as chords within kArcTolerance. Every other command moves nothing.
inline constexpr double kArcTolerance = 0.0005;  // units

inline Reading ReadHpgl(std::string_view text) {
  Reading out;
  bool down = false, relative = false;
  Xy at;
  bool runOpen = false;
  const auto moveTo = [&](Xy to, bool cut) {
    if (cut && !runOpen) {
      out.strokes.push_back({at});
      runOpen = true;
    }
    if (!cut) runOpen = false;
    out.moves.push_back({to, cut});
    if (cut) out.strokes.back().push_back(to);
    at = to;
  };
  const auto arc = [&](Xy centre, double degrees, bool cut) {
    const double dx = at.x - centre.x, dy = at.y - centre.y;
    const double radius = std::sqrt(dx * dx + dy * dy);
    const double turn = degrees * 3.14159265358979323846 / 180;
    const double step =
        radius > kArcTolerance ? 2 * std::acos(1 - kArcTolerance / radius) : std::abs(turn);
    const int count = std::max(1, static_cast<int>(std::ceil(std::abs(turn) / step)));
    for (int k = 1; k <= count; ++k) {
      const double a = turn * k / count;
      moveTo({centre.x + dx * std::cos(a) - dy * std::sin(a),
              centre.y + dx * std::sin(a) + dy * std::cos(a)},
             cut);
    }
  };
  const auto finish = [&](std::string_view command) {
    if (command.size() < 2) return;
    std::string name(command.substr(0, 2));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<double> values;
    const std::string list(command.substr(2));
    const char* p = list.c_str();
    while (*p) {
      while (*p == ',' || *p == ' ') ++p;
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v);
      p = end;
    }
    if (name == "IN") {
      down = relative = runOpen = false;
      at = {};
      return;
    }
    if (name == "CI" && !values.empty()) {
      const Xy centre = at;
      moveTo({centre.x + values[0], centre.y}, false);
      arc(centre, 360, true);
      moveTo(centre, false);
      return;
    }
    if ((name == "AA" || name == "AR") && values.size() >= 3) {
      const Xy centre =
          name == "AA" ? Xy{values[0], values[1]} : Xy{at.x + values[0], at.y + values[1]};
      arc(centre, values[2], down);
      return;
    }
    if (name != "PU" && name != "PD" && name != "PA" && name != "PR") return;
    if (name == "PU" || name == "PD") down = name == "PD";
    if (name == "PA" || name == "PR") relative = name == "PR";
    if (!down) runOpen = false;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
      const Xy to =
          relative ? Xy{at.x + values[i], at.y + values[i + 1]} : Xy{values[i], values[i + 1]};
      moveTo(to, down);
    }
    // A pen lowered where it stands cuts a dot.
    if (name == "PD" && values.size() < 2 && !runOpen) {
      out.strokes.push_back({at});
      out.moves.push_back({at, true});
      runOpen = true;
    }
  };
  std::string command;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '\x1b') {
      // ESC . letter, its parameters (";" among them) up to ":" for some letters.
      const size_t end = text.find(':', i);
      const bool parameters = i + 2 < text.size() && std::string_view("@HIMNST").find(
                                                         text[i + 2]) != std::string_view::npos;
      i = parameters && end != std::string_view::npos ? end : std::min(i + 2, text.size());
      continue;
    }
    if (command.empty() && c == ' ') continue;
    command.push_back(c);
    if (command.size() == 2) {
      std::string name = command;
      for (char& n : name) n = static_cast<char>(std::toupper(static_cast<unsigned char>(n)));
      if (name == "LB") {
        const size_t end = text.find('\x03', i);
        i = end == std::string_view::npos ? text.size() : end;
        command.clear();
        continue;
      }
    }
    if (c == ';') {
      command.pop_back();
      finish(command);
      command.clear();
    }
  }
  finish(command);
  return out;
}

enum class BladeModel {
  // The holder moved in steps of 0.02 units, the tip pulled each time straight towards it: the
  // way the sender itself follows the blade, on a finer step.
  kStepped,
  // The exact pursuit of a point dragged along a straight line (a tractrix): with the holder
  // moved s along the line and θ the angle between the blade and the line,
  // tan(θ/2) = tan(θ0/2)·e^(−s/r).
  kTractrix,
};

// The tip's course, one polyline for each run of the pen down, for the parts' moves in turn.
// Each part starts with the blade pointing at heading (radians from +x, holder minus tip): the
// cutter may have been moved by hand, or re-homed, between parts.
inline std::vector<std::vector<Xy>> CutCourse(const std::vector<std::vector<PenMove>>& parts,
                                              double r, double heading, BladeModel model) {
  constexpr double kStep = 0.02;
  constexpr double kSample = 0.25;  // the tip's course kept as chords of the holder moving this far
  std::vector<std::vector<Xy>> runs;
  Xy holder;
  double ox = 1, oy = 0;
  bool running = false;
  const auto tip = [&] { return Xy{holder.x - r * ox, holder.y - r * oy}; };
  for (const std::vector<PenMove>& part : parts) {
    ox = std::cos(heading);
    oy = std::sin(heading);
    running = false;
    for (const PenMove& move : part) {
      if (!move.down) {
        holder = move.to;
        running = false;
        continue;
      }
      if (!running) runs.push_back({tip()});
      running = true;
      const double length = Distance(holder, move.to);
      if (length == 0) continue;
      const Xy from = holder;
      const double ux = (move.to.x - from.x) / length, uy = (move.to.y - from.y) / length;
      if (model == BladeModel::kStepped) {
        const int steps = std::max(1, static_cast<int>(std::ceil(length / kStep)));
        double sinceSample = 0;
        Xy t = tip();
        for (int k = 1; k <= steps; ++k) {
          const double s = length * k / steps;
          holder = {from.x + ux * s, from.y + uy * s};
          const double d = Distance(t, holder);
          if (d > 0) {
            ox = (holder.x - t.x) / d;
            oy = (holder.y - t.y) / d;
          }
          t = tip();
          sinceSample += length / steps;
          if (sinceSample >= kSample || k == steps) {
            runs.back().push_back(tip());
            sinceSample = 0;
          }
        }
      } else {
        // θ from the line to the blade; the blade pointing straight back stays so.
        const double c0 = ox * ux + oy * uy, s0 = ux * oy - uy * ox;
        const bool back = 1 + c0 < 1e-15;
        const double t0 = back ? 0 : s0 / (1 + c0);
        const int samples = std::max(1, static_cast<int>(std::ceil(length / kSample)));
        for (int k = 1; k <= samples; ++k) {
          const double s = length * k / samples;
          holder = {from.x + ux * s, from.y + uy * s};
          if (!back) {
            const double t = t0 * std::exp(-s / r);
            const double c = (1 - t * t) / (1 + t * t), sn = 2 * t / (1 + t * t);
            ox = c * ux - sn * uy;
            oy = c * uy + sn * ux;
          }
          runs.back().push_back(tip());
        }
      }
      holder = move.to;
    }
  }
  return runs;
}

// Distances to a set of segments, through a uniform grid of cells: each segment is listed in
// every cell it passes through (not every cell of its box, which for a long slanted line is a
// square of millions), so a search that has looked at a block of cells round a point knows that
// nothing outside them lies nearer than the block's edge.
class NearestSegment {
 public:
  explicit NearestSegment(double cell) : cell_(cell) {}
  void Add(Xy a, Xy b) {
    segments_.push_back({a, b});
    const size_t index = segments_.size() - 1;
    const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    for (int64_t j = Cell(y0); j <= Cell(y1); ++j) {
      // The part of the segment inside this row of cells.
      const double low = std::max(y0, static_cast<double>(j) * cell_);
      const double high = std::min(y1, static_cast<double>(j + 1) * cell_);
      double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
      if (a.y != b.y) {
        const double xLow = a.x + (b.x - a.x) * (low - a.y) / (b.y - a.y);
        const double xHigh = a.x + (b.x - a.x) * (high - a.y) / (b.y - a.y);
        x0 = std::max(x0, std::min(xLow, xHigh));
        x1 = std::min(x1, std::max(xLow, xHigh));
      }
      // A little more either way for the rounding of the crossing points.
      const double slack = 1e-9 * cell_;
      for (int64_t i = Cell(x0 - slack); i <= Cell(x1 + slack); ++i) {
        std::vector<size_t>& list = cells_[Key(i, j)];
        if (list.empty() || list.back() != index) list.push_back(index);
      }
    }
  }
  void AddPolyline(const std::vector<Xy>& line) {
    if (line.size() == 1) Add(line[0], line[0]);
    for (size_t i = 0; i + 1 < line.size(); ++i) Add(line[i], line[i + 1]);
  }
  // The distance from p to the nearest segment. With `enough`, a distance within it may stand
  // for the nearest as soon as one is found: the caller only asks whether p lies farther.
  double To(Xy p, double enough = -1) const {
    double best = INFINITY;
    if (segments_.empty()) return best;
    const int64_t ci = Cell(p.x), cj = Cell(p.y);
    for (int64_t ring = 0; ring < kMostRings; ++ring) {
      for (int64_t i = ci - ring; i <= ci + ring; ++i) {
        const bool edge = i == ci - ring || i == ci + ring;
        for (int64_t j = cj - ring; j <= cj + ring; j += edge || ring == 0 ? 1 : 2 * ring) {
          const auto found = cells_.find(Key(i, j));
          if (found == cells_.end()) continue;
          for (size_t k : found->second) best = std::min(best, ToSegment(p, segments_[k]));
        }
      }
      if (best <= enough) break;
      // Anything not met yet passes through no cell of this block: it lies beyond its edge.
      const double margin = std::min({p.x - static_cast<double>(ci - ring) * cell_,
                                      static_cast<double>(ci + ring + 1) * cell_ - p.x,
                                      p.y - static_cast<double>(cj - ring) * cell_,
                                      static_cast<double>(cj + ring + 1) * cell_ - p.y});
      if (best <= margin) break;
    }
    return best;
  }

 private:
  static constexpr int64_t kMostRings = 20000;
  struct Segment {
    Xy a, b;
  };
  int64_t Cell(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
  static int64_t Key(int64_t i, int64_t j) { return i * 1000003 + j; }
  static double ToSegment(Xy p, const Segment& s) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2, 0.0, 1.0) : 0;
    return Distance(p, {s.a.x + t * dx, s.a.y + t * dy});
  }

  double cell_;
  std::vector<Segment> segments_;
  std::unordered_map<int64_t, std::vector<size_t>> cells_;
};

// The largest distance from the segment ab to the set, within `tolerance` (and at least `best`,
// the largest found so far elsewhere). The distance changes by no more than the way moved along
// ab, so a stretch whose ends lie well inside the best so far holds no farther point: only the
// stretches that could are halved, until they are too short to matter.
inline double FarthestAlong(Xy a, Xy b, const NearestSegment& set, double best, double tolerance) {
  struct Stretch {
    double t0, f0, t1, f1;
  };
  const double length = Distance(a, b);
  const auto at = [&](double t) { return Xy{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
  const double fa = set.To(a), fb = length > 0 ? set.To(b) : fa;
  best = std::max({best, fa, fb});
  std::vector<Stretch> open{{0, fa, 1, fb}};
  while (!open.empty()) {
    const Stretch s = open.back();
    open.pop_back();
    const double span = length * (s.t1 - s.t0);
    if ((s.f0 + s.f1 + span) / 2 <= best + tolerance) continue;
    const double tm = (s.t0 + s.t1) / 2;
    const double fm = set.To(at(tm));
    best = std::max(best, fm);
    open.push_back({s.t0, s.f0, tm, fm});
    open.push_back({tm, fm, s.t1, s.f1});
  }
  return best;
}

}  // namespace kerfline::bench

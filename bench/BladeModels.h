// A drag knife's cut worked out from the bytes a cutter gets, apart from the sender: its own HPGL reader and two blade models.
//
// A drag knife's blade tip trails the holder (the point the cutter moves) by the offset r and
// turns freely, so the tip always moves straight towards the holder (a pursuit curve). Nothing
// here uses the sender's reader or planner: a job the sender gets wrong, or cuts nothing of,
// shows as an error here instead of scoring 0.
#pragma once

#include <algorithm>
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

// HPGL as a cutter takes it: commands end at ";", CR and LF mean nothing; PU and PD lift and
// lower the pen and move through their pairs; PA moves through its pairs with the pen up (as the
// host's exports and the toolbar use it); every other command moves nothing.
inline Reading ReadHpgl(std::string_view text) {
  Reading out;
  bool down = false;
  Xy at;
  bool runOpen = false;
  std::string command;
  const auto finish = [&] {
    if (command.size() < 2) return;
    const std::string name = command.substr(0, 2);
    if (name != "PU" && name != "PD" && name != "PA") return;
    if (name != "PA") down = name == "PD";
    if (!down) runOpen = false;
    std::vector<double> values;
    const char* p = command.c_str() + 2;
    while (*p) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v);
      p = end;
      while (*p == ',' || *p == ' ') ++p;
    }
    const bool moveDown = name == "PD";
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
      const Xy to{values[i], values[i + 1]};
      if (moveDown && !runOpen) {
        out.strokes.push_back({at});
        runOpen = true;
      }
      if (!moveDown) runOpen = false;
      out.moves.push_back({to, moveDown});
      if (moveDown) out.strokes.back().push_back(to);
      at = to;
    }
    // A pen lowered where it stands cuts a dot.
    if (moveDown && values.size() < 2 && !runOpen) {
      out.strokes.push_back({at});
      out.moves.push_back({at, true});
      runOpen = true;
    }
  };
  for (const char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == ';') {
      finish();
      command.clear();
    } else {
      command.push_back(c);
    }
  }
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

// Distances to a set of segments, through a uniform grid of cells.
class NearestSegment {
 public:
  explicit NearestSegment(double cell) : cell_(cell) {}
  void Add(Xy a, Xy b) {
    segments_.push_back({a, b});
    const auto [x0, x1] = std::minmax(a.x, b.x);
    const auto [y0, y1] = std::minmax(a.y, b.y);
    for (int64_t i = Cell(x0); i <= Cell(x1); ++i) {
      for (int64_t j = Cell(y0); j <= Cell(y1); ++j)
        cells_[Key(i, j)].push_back(segments_.size() - 1);
    }
  }
  void AddPolyline(const std::vector<Xy>& line) {
    if (line.size() == 1) Add(line[0], line[0]);
    for (size_t i = 0; i + 1 < line.size(); ++i) Add(line[i], line[i + 1]);
  }
  // Searching rings of cells outward; anything in a farther ring lies at least ring * cell away.
  double To(Xy p) const {
    double best = INFINITY;
    const int64_t ci = Cell(p.x), cj = Cell(p.y);
    for (int64_t ring = 0; ring < 2000; ++ring) {
      for (int64_t i = ci - ring; i <= ci + ring; ++i) {
        const bool edge = i == ci - ring || i == ci + ring;
        for (int64_t j = cj - ring; j <= cj + ring; j += edge || ring == 0 ? 1 : 2 * ring) {
          const auto found = cells_.find(Key(i, j));
          if (found == cells_.end()) continue;
          for (size_t k : found->second) best = std::min(best, ToSegment(p, segments_[k]));
        }
      }
      if (best <= static_cast<double>(ring) * cell_) break;
    }
    return best;
  }

 private:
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

}  // namespace kerfline::bench

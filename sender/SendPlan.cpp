// The sender's transforms (rotate, overcut, knife offset, advance) and its compact HPGL writer.
#include "sender/SendPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/Numbers.h"

namespace kerfline::sender {

namespace {

std::vector<Point> WithoutRepeats(const std::vector<Point>& points) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  return out;
}

bool IsClosed(const std::vector<Point>& points) {
  return points.size() >= 3 && points.front() == points.back();
}

double Length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Runs a closed stroke on along its own path for `extra` units past its start.
void AddOvercut(std::vector<Point>& points, double extra) {
  const size_t segments = points.size() - 1;
  double perimeter = 0;
  for (size_t i = 0; i < segments; ++i) perimeter += Length(points[i], points[i + 1]);
  if (perimeter <= 0) return;
  // More than once round would only cut the same path again.
  double left = std::min(extra, perimeter);
  for (size_t i = 0; left > 0; i = (i + 1) % segments) {
    const Point a = points[i], b = points[i + 1];
    const double length = Length(a, b);
    if (length >= left) {
      const double t = left / length;
      points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
      break;
    }
    points.push_back(b);
    left -= length;
  }
}

template <class Visit>
void ForEachPoint(std::vector<PlannedPart>& parts, Visit visit) {
  for (PlannedPart& part : parts) {
    for (Element& element : part.path) {
      for (Point& point : element.points) visit(point);
    }
  }
}

struct Direction {
  double x, y;
};

Direction Along(Point a, Point b) {
  const double length = Length(a, b);
  return {(b.x - a.x) / length, (b.y - a.y) / length};
}

class HolderWriter {
 public:
  HolderWriter(double offset, const SendOptions& options, std::vector<Point>& out)
      : r_(offset), out_(out) {
    arcAbove_ = options.arcAboveDegrees * std::numbers::pi / 180;
    const double tolerance = MmToUnits(options.chordToleranceMm);
    // Sagitta r (1 - cos(step / 2)) within the tolerance.
    maxStep_ = tolerance >= r_ ? std::numbers::pi / 2
                               : std::min(std::numbers::pi / 2, 2 * std::acos(1 - tolerance / r_));
  }

  void At(Point c, Direction d) { out_.push_back({c.x + r_ * d.x, c.y + r_ * d.y}); }

  // The holder swings round the corner point c from along a to along b; the blade tip stays.
  void Corner(Point c, Direction a, Direction b, bool alwaysArc) {
    const double turn = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    if (std::abs(turn) <= arcAbove_ && !alwaysArc) {
      At(c, b);
      return;
    }
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(turn) / maxStep_)));
    const double from = std::atan2(a.y, a.x);
    for (int k = 1; k <= steps; ++k) {
      const double angle = from + turn * k / steps;
      out_.push_back({c.x + r_ * std::cos(angle), c.y + r_ * std::sin(angle)});
    }
  }

 private:
  double r_;
  double arcAbove_;
  double maxStep_;
  std::vector<Point>& out_;
};

}  // namespace

std::vector<Point> HolderPath(const Element& stroke, double offsetUnits, bool turnKnife,
                              const SendOptions& options, Blade& blade) {
  const std::vector<Point> p = WithoutRepeats(stroke.points);
  std::vector<Point> holder;
  HolderWriter writer(offsetUnits, options, holder);
  const Direction was{blade.dx, blade.dy};
  if (p.size() == 1) {
    writer.At(p[0], was);
    return holder;
  }
  const size_t n = p.size() - 1;  // segments
  std::vector<Direction> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = Along(p[i], p[i + 1]);

  if (stroke.joined || turnKnife) {
    // The tip lands on (or already stands at) the first point, pointing the way it last went,
    // and the holder swings round it until the blade lies along the first segment.
    writer.At(p[0], was);
    writer.Corner(p[0], was, d[0], turnKnife);
  } else {
    writer.At(p[0], d[0]);
  }
  for (size_t i = 0; i < n; ++i) {
    writer.At(p[i + 1], d[i]);
    if (i + 1 < n) writer.Corner(p[i + 1], d[i], d[i + 1], false);
  }
  Direction last = d[n - 1];
  if (IsClosed(p)) {
    // The end meets the start with the blade turned the way the stroke began: no notch.
    writer.Corner(p[n], d[n - 1], d[0], false);
    last = d[0];
  }
  blade = {last.x, last.y};
  return holder;
}

std::vector<PlannedPart> PlanJob(const Job& job, const SendOptions& options) {
  std::vector<PlannedPart> parts;
  for (const JobPart& in : job.parts) {
    PlannedPart part;
    for (const JobLine& line : in.lines) {
      if (line.Kind() != "DB") part.markLines.push_back(line);
    }
    part.path = in.drawing;
    parts.push_back(std::move(part));
  }

  double lowY = std::numeric_limits<double>::infinity();
  double highY = -lowY;
  ForEachPoint(parts, [&](Point& p) {
    lowY = std::min(lowY, p.y);
    highY = std::max(highY, p.y);
  });
  const bool anyPoint = lowY <= highY;

  if (options.rotate && anyPoint) {
    ForEachPoint(parts, [&](Point& p) { p = {highY - p.y, p.x}; });
  }

  if (options.overcutMm > 0) {
    const double extra = MmToUnits(options.overcutMm);
    for (PlannedPart& part : parts) {
      for (Element& element : part.path) {
        if (element.kind != Element::Kind::kStroke) continue;
        element.points = WithoutRepeats(element.points);
        if (IsClosed(element.points)) AddOvercut(element.points, extra);
      }
    }
  }

  // The job's own extent along the sheet, before the holder path widens it.
  std::optional<Element> advance;
  if (options.advance && anyPoint && !parts.empty()) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    ForEachPoint(parts, [&](Point& p) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    });
    // Along the sheet the job is LENGTH long, or WIDTH once turned.
    const std::optional<int64_t> size = options.rotate ? job.width : job.length;
    const double length = size ? static_cast<double>(*size) : high - low;
    advance = Element::Travel({0, low + length + MmToUnits(kAdvanceMarginMm)});
  }

  if (options.knifeOffsetMm > 0) {
    const double offset = MmToUnits(options.knifeOffsetMm);
    Blade blade;
    for (PlannedPart& part : parts) {
      for (Element& element : part.path) {
        if (element.kind != Element::Kind::kStroke) continue;
        element.points = HolderPath(element, offset, options.turnKnife, options, blade);
      }
    }
  }

  if (advance) parts.back().path.push_back(std::move(*advance));
  return parts;
}

namespace {

class CompactWriter {
 public:
  CompactWriter(const SendOptions& options, SentPart& out)
      : scaleX_(options.unitsPerInchX / kFileUnitsPerInch),
        scaleY_(options.unitsPerInchY / kFileUnitsPerInch),
        out_(out) {}

  void Command(std::string_view text) {
    Close();
    out_.bytes.append(text);
    if (text.empty() || text.back() != ';') out_.bytes.push_back(';');
    Stop();
  }

  void Move(Point p, bool down) {
    const int64_t x = RoundToInt64(p.x * scaleX_);
    const int64_t y = RoundToInt64(p.y * scaleY_);
    // Lowering or lifting the pen where it stands moves nothing; a dot says so itself.
    if (known_ && x == x_ && y == y_) return;
    if (open_ && down == down_) {
      out_.bytes.push_back(',');
    } else {
      Close();
      out_.bytes.append(down ? "PD" : "PU");
      open_ = true;
      down_ = down;
    }
    AppendDecimal(out_.bytes, x);
    out_.bytes.push_back(',');
    AppendDecimal(out_.bytes, y);
    Stop();
    known_ = true;
    x_ = x;
    y_ = y;
  }

  bool PenDown() const { return down_; }
  void Dot(Point p) {
    known_ = false;
    Move(p, true);
  }

  void LiftPen() {
    if (!down_) return;
    Close();
    out_.bytes.append("PU;");
    down_ = false;
    Stop();
  }

  void Close() {
    if (!open_) return;
    out_.bytes.push_back(';');
    open_ = false;
    out_.stops.back() = out_.bytes.size();
  }

 private:
  void Stop() { out_.stops.push_back(out_.bytes.size()); }

  double scaleX_, scaleY_;
  SentPart& out_;
  bool open_ = false;
  bool down_ = false;
  bool known_ = false;
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

SentPart WritePart(const PlannedPart& part, const SendOptions& options) {
  SentPart out;
  CompactWriter writer(options, out);
  for (const JobLine& line : part.markLines) writer.Command(line.text);
  const std::vector<Element>& path = part.path;
  for (size_t i = 0; i < path.size(); ++i) {
    const Element& element = path[i];
    switch (element.kind) {
      case Element::Kind::kCommand:
        writer.Command(element.command);
        break;
      case Element::Kind::kTravel:
        // Only the last of pen-up moves in a row says where the pen goes.
        if (i + 1 < path.size() && (path[i + 1].kind == Element::Kind::kTravel ||
                                    (path[i + 1].kind == Element::Kind::kStroke &&
                                     !path[i + 1].joined))) {
          break;
        }
        writer.Move(element.points.front(), false);
        break;
      case Element::Kind::kStroke: {
        const std::vector<Point>& points = element.points;
        if (!element.joined) writer.Move(points.front(), false);
        for (size_t k = 1; k < points.size(); ++k) writer.Move(points[k], true);
        // A stroke that goes nowhere still puts the pen down once.
        if (!writer.PenDown()) writer.Dot(points.front());
        break;
      }
    }
  }
  writer.LiftPen();
  writer.Close();
  if (out.stops.empty() || out.stops.back() != out.bytes.size()) out.stops.push_back(out.bytes.size());
  return out;
}

}  // namespace kerfline::sender

// Arcs as chords within the chord tolerance, and the warnings for commands the transforms do not reach.
#include "sender/Arcs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "platform/Numbers.h"

namespace kerfline::sender {

namespace {

// The points after `from` along the arc round centre through `degrees`.
std::vector<Point> Chords(Point from, Point centre, double degrees, double tolerance) {
  const double dx = from.x - centre.x, dy = from.y - centre.y;
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double turn = degrees * std::numbers::pi / 180;
  // A chord of angle a lies r (1 - cos(a / 2)) from its arc at most (its sagitta).
  const double step = tolerance >= radius
                          ? std::numbers::pi / 2
                          : std::min(std::numbers::pi / 2, 2 * std::acos(1 - tolerance / radius));
  // Clamped as a double: a sweep of billions of degrees, or a radius so far beyond the
  // tolerance that the step is 0, asks for more chords than an int holds (0 / 0 for none).
  const double wanted = std::ceil(std::abs(turn) / step);
  const int count = radius == 0 || !(wanted > 1)                      ? 1
                    : wanted < static_cast<double>(kMostChordsPerArc) ? static_cast<int>(wanted)
                                                                      : kMostChordsPerArc;
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(count));
  for (int k = 1; k <= count; ++k) {
    const double a = turn * k / count;
    points.push_back({centre.x + dx * std::cos(a) - dy * std::sin(a),
                      centre.y + dx * std::sin(a) + dy * std::cos(a)});
  }
  return points;
}

}  // namespace

bool TransformsNeedGeometry(const Job& job, const SendOptions& options) {
  const bool lengthKnown = !MeasuresAdvance(options) &&
                           (options.rotate ? job.width.has_value() : job.length.has_value());
  return options.rotate || options.overcutMm > 0 || options.knifeOffsetMm > 0 || options.cutOrder ||
         options.passes > 1 || options.copies > 1 || options.weedBox || options.weedLines ||
         options.unitsPerInchX != kFileUnitsPerInch || options.unitsPerInchY != kFileUnitsPerInch ||
         (options.advance && !lengthKnown);
}

ArcFlattener::ArcFlattener(double chordToleranceMm, std::function<void(Element)> out)
    : tolerance_(MmToUnits(chordToleranceMm)), out_(std::move(out)) {}

void ArcFlattener::Push(Element element) {
  if (hasLast_) out_(std::move(last_));
  last_ = std::move(element);
  hasLast_ = true;
}

void ArcFlattener::Finish() {
  if (hasLast_) out_(std::move(last_));
  hasLast_ = false;
  afterArc_ = false;
}

void ArcFlattener::Add(const Element& element) {
  if (element.kind == Element::Kind::kStroke && element.joined && afterArc_) {
    // The cut goes on from the arc with nothing between: the same path.
    std::vector<Point>& points = last_.points;
    points.insert(points.end(), element.points.begin() + 1, element.points.end());
    last_.exact.clear();  // the arc's chords have no points as drawn
    afterArc_ = false;
    return;
  }
  afterArc_ = false;
  if (element.kind != Element::Kind::kArc) {
    Push(element);
    return;
  }
  const Point from = element.points[0], centre = element.points[1];
  const std::vector<Point> chords = Chords(from, centre, element.sweep, tolerance_);
  if (element.circle) {
    // Up to angle 0, round once, and back up to the centre.
    Push(Element::Travel(from));
    Element stroke = Element::Stroke({from});
    stroke.points.insert(stroke.points.end(), chords.begin(), chords.end());
    // Closed exactly, so that the overcut and the knife offset take it as closed.
    stroke.points.back() = from;
    Push(std::move(stroke));
    Push(Element::Travel(centre));
    return;
  }
  if (!element.down) {
    Push(Element::Travel(element.points[2]));
    return;
  }
  const bool goesOn = element.joined && hasLast_ && last_.kind == Element::Kind::kStroke &&
                      last_.points.back() == from;
  if (!goesOn) {
    Element stroke = Element::Stroke({from});
    stroke.joined = element.joined;
    Push(std::move(stroke));
  }
  std::vector<Point>& points = last_.points;
  points.insert(points.end(), chords.begin(), chords.end());
  points.back() = element.points[2];
  last_.exact.clear();
  afterArc_ = true;
}

std::vector<Element> FlattenArcs(const std::vector<Element>& drawing, double chordToleranceMm) {
  std::vector<Element> out;
  out.reserve(drawing.size());
  ArcFlattener flattener(chordToleranceMm,
                         [&out](Element element) { out.push_back(std::move(element)); });
  for (const Element& element : drawing) flattener.Add(element);
  flattener.Finish();
  return out;
}

std::vector<std::string> PassThroughWarnings(const Job& job, const SendOptions& options) {
  std::vector<std::string> warnings;
  const bool anyTransform = TransformsNeedGeometry(job, options) || options.advance;
  if (!anyTransform) return warnings;
  for (const JobPart& part : job.parts) {
    std::map<std::string, int64_t> counts;
    for (const Element& element : part.drawing) {
      if (element.kind == Element::Kind::kCommand && element.untransformed) {
        std::string head = element.command.substr(0, 2);
        for (char& c : head) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        ++counts[head];
      }
    }
    if (counts.empty()) continue;
    std::string text = part.path + ": passed through as they stand, out of the transforms' reach:";
    bool first = true;
    for (const auto& [head, count] : counts) {
      text += first ? " " : ", ";
      first = false;
      text += DecimalText(count) + ' ' + head;
    }
    warnings.push_back(std::move(text));
  }
  return warnings;
}

}  // namespace kerfline::sender

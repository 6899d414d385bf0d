// Copies of a part's path side by side, and closed strokes cut round more than once.
#include "sender/Repeats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace kerfline::sender {

void AddCopies(std::vector<Element>& path, int32_t copies, CopyAxis axis, double spacingMm) {
  if (copies <= 1) return;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const Element& element : path) {
    if (element.kind != Element::Kind::kStroke) continue;
    for (const Point& p : element.points) {
      const double v = axis == CopyAxis::kAcross ? p.x : p.y;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  if (low > high) return;
  const double step = high - low + MmToUnits(spacingMm);
  // A label terminator chosen in the job would still hold where the next copy's labels begin:
  // each copy starts from the default, as the job did.
  const bool choosesTerminator = std::any_of(path.begin(), path.end(), [](const Element& e) {
    return e.kind == Element::Kind::kCommand && e.command.size() >= 2 &&
           (e.command[0] == 'D' || e.command[0] == 'd') &&
           (e.command[1] == 'T' || e.command[1] == 't');
  });
  const std::vector<Element> one = path;
  path.reserve((one.size() + 1) * static_cast<size_t>(copies));
  for (int32_t k = 1; k < copies; ++k) {
    if (choosesTerminator) path.push_back(Element::Command("DT"));
    const double by = step * k;
    for (Element element : one) {
      for (Point& p : element.points) (axis == CopyAxis::kAcross ? p.x : p.y) += by;
      for (Point& p : element.exact) (axis == CopyAxis::kAcross ? p.x : p.y) += by;
      path.push_back(std::move(element));
    }
  }
}

void RepeatClosedStrokes(std::vector<Element>& path, int32_t passes) {
  if (passes <= 1) return;
  for (Element& element : path) {
    if (element.kind != Element::Kind::kStroke || !IsClosedStroke(element.points)) continue;
    // The points as drawn go round with them, closed where the grid's are (AimAsDrawn).
    if (element.exact.size() == element.points.size()) {
      element.exact.back() = element.exact.front();
    } else {
      element.exact.clear();
    }
    for (std::vector<Point>* points : {&element.points, &element.exact}) {
      if (points->empty()) continue;
      const std::vector<Point> round = *points;
      points->reserve(round.size() + (round.size() - 1) * static_cast<size_t>(passes - 1));
      for (int32_t k = 1; k < passes; ++k) {
        points->insert(points->end(), round.begin() + 1, round.end());
      }
    }
  }
}

}  // namespace kerfline::sender

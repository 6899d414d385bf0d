// The weed box and the weed lines, each line broken into pieces between the shapes it meets.
#include "sender/Weeding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"
#include "sender/SenderSettings.h"

namespace kerfline::sender {

namespace {

// Plans the cuts that split the waste around a drawing and frame it. AddWeeding copies the strokes
// out of the path and widens their bounds by the margin; FreePieces lays lines at fixed y and
// returns the stretches of each that keep clear of the strokes. A second call with x and y swapped
// gives the other direction. The path is changed in one step at the end, so an error from
// FreePieces leaves it as it was.
struct Interval {
  double from, to;
};

// The pieces of the lines y = low + k * spacing (low < y < high) from left to right that stay
// clear of every stroke: not within `clear` of one, and not inside a closed one.
std::vector<std::vector<Interval>> FreePieces(const std::vector<std::vector<Point>>& strokes,
                                              double left, double right, double low, double high,
                                              double spacing, double clear) {
  // Counts the lines strictly between low and high: a height of 100 at spacing 25 gives ceil(4) -
  // 1 = 3, since a fourth would lie on the box's edge. The limit is tested before anything is
  // allocated per line.
  const double lines = std::max(0.0, std::ceil((high - low) / spacing) - 1);
  if (lines > kMostWeedLines) {
    throw SenderError(0, "weed lines every " + FractionText(spacing / kUnitsPerMm) + " mm over " +
                             FractionText(std::round((high - low) / kUnitsPerMm)) +
                             " mm would be more than " + DecimalText(kMostWeedLines) +
                             " lines one way; nothing was sent: choose a wider weed spacing (" +
                             keys::kWeedSpacing + ")");
  }
  const auto count = static_cast<size_t>(lines);
  std::vector<std::vector<Interval>> blocked(count);
  // Where each closed stroke crosses each line: (stroke, x) pairs, paired up per stroke below.
  std::vector<std::vector<std::pair<size_t, double>>> crossings(count);
  const auto lineY = [&](size_t k) { return low + static_cast<double>(k + 1) * spacing; };
  // The lines whose y lies within [from, to].
  const auto linesWithin = [&](double from, double to) {
    // Line k stands k + 1 spacings above low, hence the - 1. With low 0 and spacing 25, the range
    // 20 to 60 gives first 0 and last 1, returned half-open as 0 and 2: the lines at 25 and 50.
    const double first = std::ceil((from - low) / spacing) - 1;
    const double last = std::floor((to - low) / spacing) - 1;
    return std::pair{static_cast<size_t>(std::max(first, 0.0)),
                     static_cast<size_t>(std::clamp(last + 1, 0.0, static_cast<double>(count)))};
  };
  for (size_t s = 0; s < strokes.size(); ++s) {
    const std::vector<Point>& points = strokes[s];
    const bool closed = IsClosedStroke(points);
    for (size_t i = 0; i == 0 || i + 1 < points.size(); ++i) {
      const Point a = points[i], b = points.size() > 1 ? points[i + 1] : points[i];
      const auto [first, end] = linesWithin(std::min(a.y, b.y) - clear, std::max(a.y, b.y) + clear);
      for (size_t k = first; k < end; ++k) {
        const double y = lineY(k);
        // The part of the segment within the band y +- clear, widened by clear.
        double t0 = 0, t1 = 1;
        if (a.y != b.y) {
          // For a segment from (0, 0) to (10, 10), y 5 and clear 1, t runs from 0.4 to 0.6, so x
          // runs from 4 to 6 and 3 to 7 is blocked. A falling segment yields the two ends
          // reversed.
          t0 = (y - clear - a.y) / (b.y - a.y);
          t1 = (y + clear - a.y) / (b.y - a.y);
          if (t0 > t1) std::swap(t0, t1);
          t0 = std::max(t0, 0.0);
          t1 = std::min(t1, 1.0);
        }
        const double x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
        blocked[k].push_back({std::min(x0, x1) - clear, std::max(x0, x1) + clear});
        // A point exactly on the line counts as not above it, so a stroke passing through at a
        // corner is counted once, and a level segment never reaches the division. A stroke ending
        // where it began thus has an even number of crossings.
        if (closed && (a.y > y) != (b.y > y)) {
          crossings[k].emplace_back(s, a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
      }
      if (points.size() == 1) break;
    }
  }
  std::vector<std::vector<Interval>> free(count);
  for (size_t k = 0; k < count; ++k) {
    std::vector<std::pair<size_t, double>>& cross = crossings[k];
    std::sort(cross.begin(), cross.end());
    // Sorted by stroke and then by x, each pair bounds a stretch inside one stroke. Strokes are
    // paired separately, so a hole within an outer contour stays blocked by that contour.
    for (size_t c = 0; c + 1 < cross.size(); c += 2) {
      blocked[k].push_back({cross[c].second - clear, cross[c + 1].second + clear});
    }
    std::vector<Interval>& in = blocked[k];
    std::sort(in.begin(), in.end(), [](Interval a, Interval b) { return a.from < b.from; });
    double at = left;
    for (const Interval& b : in) {
      if (b.from > at && b.from - at >= clear) free[k].push_back({at, std::min(b.from, right)});
      // Blocked stretches may overlap or nest: after 20 to 40, one from 30 to 35 must not move the
      // position back.
      at = std::max(at, b.to);
      if (at >= right) break;
    }
    if (right - at >= clear) free[k].push_back({at, right});
  }
  return free;
}

Point Swapped(Point p) { return {p.y, p.x}; }

}  // namespace

void AddWeeding(std::vector<Element>& path, const SendOptions& options) {
  if (!options.weedBox && !options.weedLines) return;
  std::vector<std::vector<Point>> strokes;
  size_t lastStroke = 0;
  double left = std::numeric_limits<double>::infinity(), bottom = left;
  double right = -left, top = -left;
  for (size_t e = 0; e < path.size(); ++e) {
    if (path[e].kind != Element::Kind::kStroke) continue;
    lastStroke = e;
    strokes.push_back(path[e].points);
    for (const Point& p : path[e].points) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
  }
  if (strokes.empty()) return;
  const double margin = MmToUnits(options.weedMarginMm);
  left -= margin;
  bottom -= margin;
  right += margin;
  top += margin;
  std::vector<Element> weeding;
  if (options.weedLines) {
    const double spacing = MmToUnits(options.weedSpacingMm);
    const double clear = MmToUnits(kWeedClearanceMm);
    // Lines across (y fixed), then along: the same with x and y swapped; each way to and fro.
    const auto cut = [&](double from, double to, double low, double high, bool swapped) {
      const auto lines = FreePieces(strokes, from, to, low, high, spacing, clear);
      for (size_t k = 0; k < lines.size(); ++k) {
        const double at = low + static_cast<double>(k + 1) * spacing;
        const bool back = k % 2 == 1;
        for (size_t n = 0; n < lines[k].size(); ++n) {
          // Odd lines take their pieces in reverse and each piece backwards: 0 to 20 and 60 to 100
          // are cut as 100 to 60, then 20 to 0.
          const Interval piece = lines[k][back ? lines[k].size() - 1 - n : n];
          Point start{back ? piece.to : piece.from, at}, end{back ? piece.from : piece.to, at};
          if (swapped) start = Swapped(start), end = Swapped(end);
          weeding.push_back(Element::Stroke({start, end}));
        }
      }
    };
    cut(left, right, bottom, top, false);
    // Only the copies are swapped, and only after the first pass has used them; the path's own
    // strokes keep their coordinates.
    for (std::vector<Point>& stroke : strokes) {
      for (Point& p : stroke) p = Swapped(p);
    }
    cut(bottom, top, left, right, true);
  }
  if (options.weedBox) {
    // The first corner is repeated to close the box. It was not among the strokes given to
    // FreePieces, so weed lines run right up to it.
    weeding.push_back(Element::Stroke(
        {{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}}));
  }
  path.insert(path.begin() + static_cast<std::ptrdiff_t>(lastStroke) + 1,
              std::make_move_iterator(weeding.begin()), std::make_move_iterator(weeding.end()));
}

}  // namespace kerfline::sender

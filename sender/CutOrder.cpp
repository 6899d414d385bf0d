// The cut order: nesting found on a grid of bounding boxes, a nearest-neighbour tour over the strokes free to go, then 2-opt and Or-opt within a window.
#include "sender/CutOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "sender/SendPlan.h"

namespace kerfline::sender {

namespace {

struct Box {
  double left = std::numeric_limits<double>::infinity();
  double bottom = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double top = -std::numeric_limits<double>::infinity();
  void Add(Point p) {
    left = std::min(left, p.x);
    bottom = std::min(bottom, p.y);
    right = std::max(right, p.x);
    top = std::max(top, p.y);
  }
  void Add(const Box& b) {
    left = std::min(left, b.left);
    bottom = std::min(bottom, b.bottom);
    right = std::max(right, b.right);
    top = std::max(top, b.top);
  }
  bool Holds(const Box& b) const {
    return b.left >= left && b.right <= right && b.bottom >= bottom && b.top <= top;
  }
  bool Empty() const { return left > right; }
};

Box BoxOf(const std::vector<Point>& points) {
  Box box;
  for (const Point& p : points) box.Add(p);
  return box;
}

double AreaOf(const std::vector<Point>& points) {
  double twice = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    twice += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
  }
  return std::abs(twice) / 2;
}

enum class Where : uint8_t { kOutside, kInside, kOnOutline };

// Crossing count of a ray along +x; a point on an edge is on the outline.
Where Locate(Point p, const std::vector<Point>& polygon) {
  bool inside = false;
  for (size_t i = 0; i + 1 < polygon.size(); ++i) {
    const Point a = polygon[i], b = polygon[i + 1];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
        p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)) {
      return Where::kOnOutline;
    }
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > p.x) inside = !inside;
    }
  }
  return inside ? Where::kInside : Where::kOutside;
}

// How many of a stroke's points are tried when the first ones lie on the other's outline.
constexpr size_t kPointsTried = 16;
// The most holder entries the nesting grid takes, unless there are more holders than this / 16.
constexpr size_t kMostCellEntries = size_t{1} << 22;

// A uniform grid over a box, `side` cells along its longer side (SideFor: about `items` cells
// in all), at most kMostSide a side.
class Grid {
 public:
  static constexpr int32_t kMostSide = 1024;
  static double SideFor(size_t items) {
    return std::clamp(std::ceil(std::sqrt(static_cast<double>(items))), 1.0,
                      static_cast<double>(kMostSide));
  }
  Grid(const Box& extent, double side) : origin_{extent.left, extent.bottom} {
    const double width = std::max(extent.right - extent.left, 1.0);
    const double height = std::max(extent.top - extent.bottom, 1.0);
    cell_ = std::max(width, height) / side;
    columns_ = std::clamp(static_cast<int32_t>(std::ceil(width / cell_)), 1, kMostSide);
    rows_ = std::clamp(static_cast<int32_t>(std::ceil(height / cell_)), 1, kMostSide);
  }
  int32_t Column(double x) const { return Clamp((x - origin_.x) / cell_, columns_); }
  int32_t Row(double y) const { return Clamp((y - origin_.y) / cell_, rows_); }
  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  size_t Index(int32_t column, int32_t row) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  }
  size_t Cells() const { return Index(0, rows_); }
  double Cell() const { return cell_; }

 private:
  static int32_t Clamp(double at, int32_t count) {
    if (!(at >= 0)) return 0;
    return at >= count ? count - 1 : static_cast<int32_t>(at);
  }
  Point origin_;
  double cell_ = 1;
  int32_t columns_ = 1, rows_ = 1;
};

double Distance(Point a, Point b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// One stroke of a run, and how the tour takes it.
struct Item {
  const std::vector<Point>* points = nullptr;
  bool closed = false;
  int32_t parent = -1;
  std::vector<int32_t> children;
  size_t start = 0;       // closed: the point it starts (and ends) at
  bool reversed = false;  // open: cut from its last point
  Point Entry() const {
    if (closed) return (*points)[start];
    return reversed ? points->back() : points->front();
  }
  Point Exit() const {
    if (closed) return (*points)[start];
    return reversed ? points->front() : points->back();
  }
  // The points a tour may enter by: every point of a closed stroke (its last repeats its
  // first), both ends of an open one.
  size_t EntryCount() const {
    if (closed) return points->size() - 1;
    return points->size() > 1 ? 2 : 1;
  }
};

class CancelCheck {
 public:
  explicit CancelCheck(const CancelToken* cancel) : cancel_(cancel) {}
  void Tick() {
    if (++count_ % 4096 == 0 && cancel_ && cancel_->Cancelled()) throw CancelledBeforeSending();
  }

 private:
  const CancelToken* cancel_;
  uint64_t count_ = 0;
};

// The nearest-neighbour tour: from the pen, always the nearest way into a stroke whose inner
// strokes are all cut. A stroke's ways in join the grid once it is free to go.
class NearestTour {
 public:
  NearestTour(std::vector<Item>& items, CancelCheck& cancel) : items_(items), cancel_(cancel) {
    Box extent;
    size_t entries = 0;
    for (const Item& item : items_) {
      for (const Point& p : *item.points) extent.Add(p);
      entries += item.EntryCount();
    }
    grid_ = Grid(extent, Grid::SideFor(std::max<size_t>(1, entries / 4)));
    cells_.resize(grid_.Cells());
    pending_.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      pending_[i] = static_cast<int32_t>(items_[i].children.size());
      if (pending_[i] == 0) Free(static_cast<int32_t>(i));
    }
  }

  std::vector<int32_t> From(Point pen) {
    std::vector<int32_t> order;
    order.reserve(items_.size());
    done_.assign(items_.size(), false);
    for (size_t n = 0; n < items_.size(); ++n) {
      const auto [item, entry] = Nearest(pen);
      Item& chosen = items_[static_cast<size_t>(item)];
      if (chosen.closed) {
        chosen.start = entry;
      } else {
        chosen.reversed = entry == 1;
      }
      pen = chosen.Exit();
      done_[static_cast<size_t>(item)] = true;
      order.push_back(item);
      if (chosen.parent >= 0 && --pending_[static_cast<size_t>(chosen.parent)] == 0) {
        Free(chosen.parent);
      }
    }
    return order;
  }

 private:
  struct Entry {
    int32_t item;
    uint32_t index;  // of the point (closed) or the end (open)
  };

  Point PointOf(Entry e) const {
    const Item& item = items_[static_cast<size_t>(e.item)];
    if (item.closed) return (*item.points)[e.index];
    return e.index == 0 ? item.points->front() : item.points->back();
  }

  void Free(int32_t item) {
    const Item& it = items_[static_cast<size_t>(item)];
    for (size_t k = 0; k < it.EntryCount(); ++k) {
      const Entry e{item, static_cast<uint32_t>(k)};
      const Point p = PointOf(e);
      cells_[grid_.Index(grid_.Column(p.x), grid_.Row(p.y))].push_back(e);
    }
  }

  // Scans rings of cells round the pen's until no nearer way in can lie further out; the ways
  // into strokes already cut are dropped as they are met.
  std::pair<int32_t, uint32_t> Nearest(Point pen) {
    const int32_t column = grid_.Column(pen.x), row = grid_.Row(pen.y);
    const int32_t most = std::max(grid_.Columns(), grid_.Rows());
    double best = std::numeric_limits<double>::infinity();
    Entry found{-1, 0};
    for (int32_t ring = 0; ring <= most; ++ring) {
      for (int32_t r = row - ring; r <= row + ring; ++r) {
        if (r < 0 || r >= grid_.Rows()) continue;
        const bool edge = r == row - ring || r == row + ring;
        for (int32_t c = column - ring; c <= column + ring; c += edge ? 1 : 2 * ring) {
          if (c >= 0 && c < grid_.Columns()) Scan(cells_[grid_.Index(c, r)], pen, best, found);
          if (ring == 0) break;
        }
      }
      if (found.item >= 0 && best <= ring * grid_.Cell()) break;
    }
    return {found.item, found.index};
  }

  void Scan(std::vector<Entry>& cell, Point pen, double& best, Entry& found) {
    for (size_t k = 0; k < cell.size();) {
      cancel_.Tick();
      const Entry e = cell[k];
      if (done_[static_cast<size_t>(e.item)]) {
        cell[k] = cell.back();
        cell.pop_back();
        continue;
      }
      const double d = Distance(pen, PointOf(e));
      // Ties go to the earlier stroke, then the earlier point: the same job, the same order.
      if (d < best ||
          (d == best && (e.item < found.item || (e.item == found.item && e.index < found.index)))) {
        best = d;
        found = e;
      }
      ++k;
    }
  }

  std::vector<Item>& items_;
  CancelCheck& cancel_;
  Grid grid_{Box{0, 0, 1, 1}, 1.0};
  std::vector<std::vector<Entry>> cells_;
  std::vector<int32_t> pending_;
  std::vector<bool> done_;
};

// The tour improved in rounds, each move taken when it shortens the travel and never putting a
// stroke after one that holds it:
// - 2-opt: a stretch of up to kWindow strokes turned round (its open strokes cut the other way);
// - Or-opt: a run of up to kMostMoved strokes moved up to kWindow places on or back;
// - each closed stroke's start moved to the point that best joins its neighbours.
// The rounds are counted, not timed: the same job always gets the same tour.
constexpr size_t kWindow = 32;
constexpr size_t kMostMoved = 3;
constexpr int kRounds = 3;

class LocalSearch {
 public:
  LocalSearch(std::vector<Item>& items, std::vector<int32_t>& order, Point start,
              CancelCheck& cancel)
      : items_(items), order_(order), start_(start), cancel_(cancel), at_(items.size()) {
    for (size_t k = 0; k < order_.size(); ++k) at_[static_cast<size_t>(order_[k])] = k;
  }

  void Run() {
    for (int round = 0; round < kRounds; ++round) {
      bool better = false;
      for (size_t i = 0; i < order_.size(); ++i) better |= ImproveFrom(i);
      for (size_t i = 0; i < order_.size(); ++i) better |= MoveRunFrom(i);
      better |= MoveStarts();
      if (!better) break;
    }
  }

 private:
  Item& At(size_t k) { return items_[static_cast<size_t>(order_[k])]; }

  // Whether the stroke at k holds one placed at or after first.
  bool HoldsFrom(size_t k, size_t first) {
    for (const int32_t child : At(k).children) {
      if (at_[static_cast<size_t>(child)] >= first) return true;
    }
    return false;
  }

  bool ImproveFrom(size_t i) {
    const size_t n = order_.size();
    const Point before = i == 0 ? start_ : At(i - 1).Exit();
    for (size_t j = i; j < n && j < i + kWindow; ++j) {
      cancel_.Tick();
      if (j > i && HoldsFrom(j, i)) return false;  // every longer stretch holds the pair too
      const bool last = j + 1 == n;
      const Point after = last ? Point{} : At(j + 1).Entry();
      const double was =
          Distance(before, At(i).Entry()) + (last ? 0 : Distance(At(j).Exit(), after));
      const double now =
          Distance(before, At(j).Exit()) + (last ? 0 : Distance(At(i).Entry(), after));
      if (now < was - 1e-9) {
        std::reverse(order_.begin() + static_cast<std::ptrdiff_t>(i),
                     order_.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        for (size_t k = i; k <= j; ++k) {
          at_[static_cast<size_t>(order_[k])] = k;
          if (!At(k).closed) At(k).reversed = !At(k).reversed;
        }
        return true;
      }
    }
    return false;
  }

  Point ExitBefore(size_t k) { return k == 0 ? start_ : At(k - 1).Exit(); }

  // Or-opt: the run of `length` strokes from i, put elsewhere. Removing it joins its
  // neighbours; it may go between two strokes up to kWindow places on, before any stroke that
  // holds one of it, or as far back, after any stroke one of it holds.
  bool MoveRunFrom(size_t i) {
    const size_t n = order_.size();
    for (size_t length = 1; length <= kMostMoved && i + length <= n; ++length) {
      cancel_.Tick();
      const size_t last = i + length - 1;
      size_t holderAt = n, heldAt = 0;  // moves stay before the first, after the last
      for (size_t k = i; k <= last; ++k) {
        const Item& item = At(k);
        if (item.parent >= 0) holderAt = std::min(holderAt, at_[static_cast<size_t>(item.parent)]);
        for (const int32_t child : item.children) {
          const size_t c = at_[static_cast<size_t>(child)];
          if (c < i) heldAt = std::max(heldAt, c + 1);
        }
      }
      const Point before = ExitBefore(i), in = At(i).Entry(), out = At(last).Exit();
      const bool end = last + 1 == n;
      const Point after = end ? Point{} : At(last + 1).Entry();
      const double removed = Distance(before, in) + (end ? 0 : Distance(out, after)) -
                             (end ? 0 : Distance(before, after));
      // On: between the strokes at p and p + 1.
      for (size_t p = last + 1; p < n && p < holderAt && p <= last + kWindow; ++p) {
        const Point x = At(p).Exit();
        const bool tail = p + 1 == n;
        const double added =
            Distance(x, in) +
            (tail ? 0 : Distance(out, At(p + 1).Entry()) - Distance(x, At(p + 1).Entry()));
        if (added < removed - 1e-9) {
          Shift(i, last + 1, p + 1);
          return true;
        }
      }
      // Back: between the strokes at q - 1 and q.
      const size_t first = std::max(heldAt, i > kWindow ? i - kWindow : 0);
      for (size_t q = i; q-- > first;) {
        const Point x = ExitBefore(q), e = At(q).Entry();
        const double added = Distance(x, in) + Distance(out, e) - Distance(x, e);
        if (added < removed - 1e-9) {
          Shift(q, i, last + 1);
          return true;
        }
      }
    }
    return false;
  }

  // Swaps the neighbouring stretches [from, middle) and [middle, to).
  void Shift(size_t from, size_t middle, size_t to) {
    std::rotate(order_.begin() + static_cast<std::ptrdiff_t>(from),
                order_.begin() + static_cast<std::ptrdiff_t>(middle),
                order_.begin() + static_cast<std::ptrdiff_t>(to));
    for (size_t k = from; k < to; ++k) at_[static_cast<size_t>(order_[k])] = k;
  }

  bool MoveStarts() {
    bool better = false;
    for (size_t k = 0; k < order_.size(); ++k) {
      Item& item = At(k);
      if (!item.closed) continue;
      const Point before = k == 0 ? start_ : At(k - 1).Exit();
      const bool last = k + 1 == order_.size();
      const Point after = last ? Point{} : At(k + 1).Entry();
      const auto cost = [&](Point p) {
        return Distance(before, p) + (last ? 0 : Distance(p, after));
      };
      double best = cost(item.Entry());
      for (size_t s = 0; s + 1 < item.points->size(); ++s) {
        cancel_.Tick();
        const double c = cost((*item.points)[s]);
        if (c < best - 1e-9) {
          best = c;
          item.start = s;
          better = true;
        }
      }
    }
    return better;
  }

  std::vector<Item>& items_;
  std::vector<int32_t>& order_;
  Point start_;
  CancelCheck& cancel_;
  std::vector<size_t> at_;
};

// The closed stroke turned to start at its point `start`: the same points, the same way round.
std::vector<Point> StartingAt(const std::vector<Point>& points, size_t start) {
  if (start == 0) return points;
  std::vector<Point> out;
  out.reserve(points.size());
  out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(start), points.end() - 1);
  out.insert(out.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(start) + 1);
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view HeadOf(const std::string& command) {
  return std::string_view(command).substr(0, std::min<size_t>(2, command.size()));
}

bool HeadIs(const std::string& command, std::string_view head) {
  const std::string_view h = HeadOf(command);
  return h.size() == 2 && Upper(h[0]) == head[0] && Upper(h[1]) == head[1];
}

// Commands that neither mark the material nor read where the pen stands: a run before them
// may end anywhere.
bool IgnoresPenPlace(const std::string& command) {
  if (!command.empty() && command[0] == '\x1b') return true;  // device control
  for (const std::string_view head : {"SP", "VS", "FS", "IN", "DF", "DT", "LT", "PT"}) {
    if (HeadIs(command, head)) return true;
  }
  return false;
}

// PM0 (or PM) opens the polygon buffer, PM2 closes it; PM1 closes a subpolygon inside it.
std::optional<bool> PolygonModeAfter(const std::string& command) {
  if (!HeadIs(command, "PM")) return std::nullopt;
  for (size_t k = 2; k < command.size(); ++k) {
    if (command[k] >= '0' && command[k] <= '9') return command[k] != '2';
  }
  return true;
}

// The strokes of one run in tour order, the pen starting at `pen`.
std::vector<Element> OrderedRun(const std::vector<const Element*>& strokes, Point pen,
                                const CancelToken* token, CancelCheck& cancel) {
  std::vector<Item> items(strokes.size());
  std::vector<const std::vector<Point>*> points(strokes.size());
  for (size_t i = 0; i < strokes.size(); ++i) {
    items[i].points = points[i] = &strokes[i]->points;
    items[i].closed = IsClosedStroke(strokes[i]->points);
  }
  const std::vector<int32_t> parents = EnclosingStrokes(points, token);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].parent = parents[i];
    if (parents[i] >= 0)
      items[static_cast<size_t>(parents[i])].children.push_back(static_cast<int32_t>(i));
  }
  std::vector<int32_t> order = NearestTour(items, cancel).From(pen);
  LocalSearch(items, order, pen, cancel).Run();
  std::vector<Element> out;
  out.reserve(order.size());
  for (const int32_t index : order) {
    const Item& item = items[static_cast<size_t>(index)];
    Element element = *strokes[static_cast<size_t>(index)];
    // The points as drawn, kept beside the grid's for the knife offset, follow them.
    if (element.exact.size() != element.points.size()) element.exact.clear();
    if (item.closed) {
      element.points = StartingAt(element.points, item.start);
      if (!element.exact.empty()) element.exact = StartingAt(element.exact, item.start);
    } else if (item.reversed) {
      std::reverse(element.points.begin(), element.points.end());
      std::reverse(element.exact.begin(), element.exact.end());
    }
    out.push_back(std::move(element));
  }
  return out;
}

}  // namespace

std::vector<int32_t> EnclosingStrokes(const std::vector<const std::vector<Point>*>& strokes,
                                      const CancelToken* cancel) {
  CancelCheck check(cancel);
  const size_t n = strokes.size();
  std::vector<int32_t> parents(n, -1);
  std::vector<Box> boxes(n);
  std::vector<double> areas(n, 0);
  std::vector<int32_t> holders;  // closed strokes with an inside
  Box extent;
  for (size_t i = 0; i < n; ++i) {
    boxes[i] = BoxOf(*strokes[i]);
    if (IsClosedStroke(*strokes[i])) areas[i] = AreaOf(*strokes[i]);
    if (areas[i] > 0) {
      holders.push_back(static_cast<int32_t>(i));
      extent.Add(boxes[i]);
    }
  }
  if (holders.empty()) return parents;
  // Each holder in every cell its box covers; a stroke looks in the cell of its first point.
  // Holders that each cover much of the sheet (rings round rings) would fill a fine grid many
  // times over: the grid grows coarser until they fit a budget.
  const size_t budget = std::max<size_t>(kMostCellEntries, 16 * holders.size());
  double side = Grid::SideFor(holders.size());
  const auto entries = [&](const Grid& grid) {
    size_t total = 0;
    for (const int32_t h : holders) {
      const Box& b = boxes[static_cast<size_t>(h)];
      total += static_cast<size_t>(grid.Row(b.top) - grid.Row(b.bottom) + 1) *
               static_cast<size_t>(grid.Column(b.right) - grid.Column(b.left) + 1);
    }
    return total;
  };
  while (side > 1 && entries(Grid(extent, side)) > budget) side = std::ceil(side / 2);
  const Grid grid(extent, side);
  std::vector<std::vector<int32_t>> cells(grid.Cells());
  for (const int32_t h : holders) {
    const Box& b = boxes[static_cast<size_t>(h)];
    for (int32_t r = grid.Row(b.bottom); r <= grid.Row(b.top); ++r) {
      for (int32_t c = grid.Column(b.left); c <= grid.Column(b.right); ++c) {
        cells[grid.Index(c, r)].push_back(h);
      }
    }
  }
  std::vector<int32_t> candidates;
  for (size_t i = 0; i < n; ++i) {
    const std::vector<Point>& points = *strokes[i];
    if (points.empty()) continue;
    const Point first = points.front();
    if (first.x < extent.left || first.x > extent.right || first.y < extent.bottom ||
        first.y > extent.top) {
      continue;
    }
    candidates.clear();
    for (const int32_t h : cells[grid.Index(grid.Column(first.x), grid.Row(first.y))]) {
      check.Tick();
      const auto k = static_cast<size_t>(h);
      if (k != i && areas[k] > areas[i] && boxes[k].Holds(boxes[i])) candidates.push_back(h);
    }
    // The smallest holder first: of nested outlines the innermost holding the stroke.
    std::sort(candidates.begin(), candidates.end(), [&](int32_t a, int32_t b) {
      const double areaA = areas[static_cast<size_t>(a)], areaB = areas[static_cast<size_t>(b)];
      return areaA < areaB || (areaA == areaB && a < b);
    });
    for (const int32_t h : candidates) {
      Where where = Where::kOnOutline;
      for (size_t k = 0; k < points.size() && k < kPointsTried && where == Where::kOnOutline; ++k) {
        check.Tick();
        where = Locate(points[k], *strokes[static_cast<size_t>(h)]);
      }
      if (where == Where::kInside) {
        parents[i] = h;
        break;
      }
    }
  }
  return parents;
}

void OrderCuts(std::vector<Element>& path, const CancelToken* cancel) {
  CancelCheck check(cancel);
  const auto pinned = [&](size_t i) {
    const Element& element = path[i];
    if (element.kind != Element::Kind::kStroke) return true;
    if (element.joined) return true;
    size_t next = i + 1;
    while (next < path.size() && path[next].kind == Element::Kind::kCommand) ++next;
    return next < path.size() && path[next].kind == Element::Kind::kStroke && path[next].joined;
  };
  std::vector<Element> out;
  out.reserve(path.size());
  Point pen{0, 0};
  bool inPolygon = false;
  size_t i = 0;
  while (i < path.size()) {
    const Element& element = path[i];
    if (element.kind != Element::Kind::kTravel && pinned(i)) {
      if (element.kind == Element::Kind::kCommand) {
        if (const auto mode = PolygonModeAfter(element.command)) inPolygon = *mode;
        if (HeadIs(element.command, "IN")) pen = {0, 0};
      } else if (!element.points.empty()) {
        pen = element.points.back();
      }
      out.push_back(element);
      ++i;
      continue;
    }
    // A run: pen-up moves and strokes free to move, up to the next element that is not.
    size_t end = i;
    std::vector<const Element*> strokes;
    size_t lastStroke = i;
    while (end < path.size() && (path[end].kind == Element::Kind::kTravel || !pinned(end))) {
      if (path[end].kind == Element::Kind::kStroke) {
        strokes.push_back(&path[end]);
        lastStroke = end;
      }
      ++end;
    }
    if (strokes.size() < 2 || inPolygon) {
      for (size_t k = i; k < end; ++k) out.push_back(path[k]);
    } else {
      const Point originalEnd = path[lastStroke].points.back();
      std::vector<Element> ordered = OrderedRun(strokes, pen, cancel, check);
      const Point newEnd = ordered.back().points.back();
      for (Element& stroke : ordered) out.push_back(std::move(stroke));
      // The pen-up moves before the first stroke and between strokes are passed over by the
      // writer; those after the last stroke say where the pen goes next.
      const bool endsWithTravel = lastStroke + 1 < end;
      for (size_t k = lastStroke + 1; k < end; ++k) out.push_back(path[k]);
      if (!endsWithTravel && end < path.size() && !(newEnd == originalEnd) &&
          path[end].kind == Element::Kind::kCommand && !IgnoresPenPlace(path[end].command)) {
        out.push_back(Element::Travel(originalEnd));
      }
    }
    if (!out.empty() && !out.back().points.empty()) pen = out.back().points.back();
    i = end;
  }
  path = std::move(out);
}

}  // namespace kerfline::sender

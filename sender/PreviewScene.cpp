// The preview scene: the job planned with and without the knife offset, read as strokes, moves, boxes and seams.
#include "sender/PreviewScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "jobs/Names.h"
#include "platform/Numbers.h"
#include "sender/Arcs.h"

namespace kerfline::sender {

namespace {

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The toolbar's lines hold numbers below 10^18; the extent of anything further out stops
// there, as the file preview's pictures do, so that no sum of two of its sides leaves 64 bits.
constexpr double kFarthest = 1e18;

class Bounds {
 public:
  void Add(Point p) {
    low_ = {std::min(low_.x, p.x), std::min(low_.y, p.y)};
    high_ = {std::max(high_.x, p.x), std::max(high_.y, p.y)};
  }
  void Add(const PlotBox& box) {
    Add(Point{static_cast<double>(box.left), static_cast<double>(box.bottom)});
    Add(Point{static_cast<double>(box.right), static_cast<double>(box.top)});
  }
  bool Empty() const { return low_.x > high_.x; }
  Point Low() const { return low_; }
  PlotBox Box() const {
    if (Empty()) return {};
    const auto floor = [](double v) { return FloorToInt64(std::clamp(v, -kFarthest, kFarthest)); };
    return {floor(low_.x), floor(low_.y), -floor(-high_.x), -floor(-high_.y)};
  }

 private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  Point low_{kInf, kInf};
  Point high_{-kInf, -kInf};
};

// The first point of each pen-down run and the last, sorted, each once. A stroke that goes on
// from the one before (a command stood inside it) continues that run.
std::vector<Point> RunEnds(const std::vector<Element>& drawing) {
  std::vector<Point> ends;
  const Element* open = nullptr;  // the stroke whose run may still go on
  for (const Element& element : drawing) {
    if (element.kind == Element::Kind::kCommand) continue;
    const bool goesOn = element.kind == Element::Kind::kStroke && element.joined;
    if (open && !goesOn) ends.push_back(open->points.back());
    open = nullptr;
    if (element.kind != Element::Kind::kStroke) continue;
    if (!goesOn) ends.push_back(element.points.front());
    open = &element;
  }
  if (open) ends.push_back(open->points.back());
  const auto before = [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  std::sort(ends.begin(), ends.end(), before);
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  return ends;
}

const JobLine* LastMarkBoxLine(const std::vector<JobLine>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->Kind() == "TB") return &*it;
  }
  return nullptr;
}

std::vector<std::vector<Point>> Strokes(const std::vector<Element>& path) {
  std::vector<std::vector<Point>> strokes;
  for (const Element& element : path) {
    if (element.kind == Element::Kind::kStroke) strokes.push_back(element.points);
  }
  return strokes;
}

// The pen-up moves the compact writer (JobWriter) makes of a path, from `pen` (where the pen
// stands, if known), which is left where the path leaves the pen.
std::vector<SceneMove> Moves(const std::vector<Element>& path, std::optional<Point>& pen) {
  std::vector<SceneMove> moves;
  const auto moveTo = [&](Point to) {
    if (pen && !(*pen == to)) moves.push_back({*pen, to});
    pen = to;
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const Element& element = path[i];
    if (element.kind == Element::Kind::kTravel) {
      const Element* next = i + 1 < path.size() ? &path[i + 1] : nullptr;
      const bool passedOver = next && (next->kind == Element::Kind::kTravel ||
                                       (next->kind == Element::Kind::kStroke && !next->joined));
      if (!passedOver) moveTo(element.points.front());
    } else if (element.kind == Element::Kind::kStroke) {
      if (!element.joined) moveTo(element.points.front());
      pen = element.points.back();
    }
  }
  return moves;
}

// The seam between parts `lower` and `upper` (strips k and k + 1) in the files' y.
std::optional<double> SeamHeight(const JobPart& lower, const PlannedPart& lowerPlan,
                                 const JobPart& upper, const PlannedPart& upperPlan) {
  if (const JobLine* line = LastMarkBoxLine(upperPlan.markLines)) {
    return static_cast<double>(MarkBoxOf(*line).bottom);
  }
  if (const JobLine* line = LastMarkBoxLine(lowerPlan.markLines)) {
    return static_cast<double>(MarkBoxOf(*line).top);
  }
  const std::vector<Point> below = RunEnds(lower.drawing), above = RunEnds(upper.drawing);
  for (const Point& p : below) {
    if (std::find(above.begin(), above.end(), p) != above.end()) return p.y;
  }
  return std::nullopt;
}

}  // namespace

PreviewScene BuildPreviewScene(const Job& job, const SendOptions& options) {
  SendOptions cutOptions = options;
  cutOptions.knifeOffsetMm = 0;
  cutOptions.turnKnife.reset();
  std::vector<PlannedPart> cut = PlanJob(job, cutOptions);
  // The alignment cut is cut too, where the planning with the knife offset puts it.
  AddAlignmentCuts(cut, options);
  std::vector<PlannedPart> held;
  if (options.knifeOffsetMm > 0) held = PlanJob(job, options);

  PreviewScene scene;
  scene.knifeOffset = options.knifeOffsetMm > 0 ? MmToUnits(options.knifeOffsetMm) : 0;
  Bounds bounds;
  std::optional<Point> pen;
  for (size_t i = 0; i < cut.size(); ++i) {
    ScenePart part;
    part.path = job.parts[i].path;
    part.strip = StripNumber(BaseName(part.path));
    // Arcs passed through as they stand are drawn as the cutter cuts them.
    const std::vector<Element> path = FlattenArcs(cut[i].path, options.chordToleranceMm);
    part.strokes = Strokes(path);
    part.moves = Moves(path, pen);
    if (const JobLine* line = LastMarkBoxLine(cut[i].markLines)) part.markBox = MarkBoxOf(*line);
    if (!held.empty()) part.holder = Strokes(held[i].path);
    for (const auto* strokes : {&part.strokes, &part.holder}) {
      for (const std::vector<Point>& stroke : *strokes) {
        for (const Point& p : stroke) bounds.Add(p);
      }
    }
    for (const SceneMove& move : part.moves) {
      bounds.Add(move.from);
      bounds.Add(move.to);
    }
    if (part.markBox) bounds.Add(*part.markBox);
    scene.parts.push_back(std::move(part));
  }

  // Seams lie in the files' y; rotate turns them as it turns the drawing (SendPlan.h, step 1),
  // about the highest y of every point of the job.
  double top = -std::numeric_limits<double>::infinity();
  for (const JobPart& part : job.parts) {
    for (const Element& element : part.drawing) {
      for (const Point& p : element.points) top = std::max(top, p.y);
    }
  }
  scene.rotated = options.rotate && std::isfinite(top);
  std::vector<std::pair<int32_t, double>> heights;
  for (size_t i = 0; i + 1 < scene.parts.size(); ++i) {
    const int32_t k = scene.parts[i].strip;
    if (k == 0 || scene.parts[i + 1].strip != k + 1) continue;
    if (const auto y = SeamHeight(job.parts[i], cut[i], job.parts[i + 1], cut[i + 1])) {
      heights.emplace_back(k, *y);
      // A seam comes from a mark box or a stroke, so the bounds hold a point already.
      bounds.Add(scene.rotated ? Point{top - *y, bounds.Low().y} : Point{bounds.Low().x, *y});
    }
  }
  scene.extent = bounds.Box();
  const PlotBox& e = scene.extent;
  for (const auto& [k, y] : heights) {
    if (scene.rotated) {
      const double x = top - y;
      scene.seams.push_back(
          {k, {x, static_cast<double>(e.bottom)}, {x, static_cast<double>(e.top)}});
    } else {
      scene.seams.push_back(
          {k, {static_cast<double>(e.left), y}, {static_cast<double>(e.right), y}});
    }
  }
  return scene;
}

}  // namespace kerfline::sender

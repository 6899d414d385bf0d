// The sender's transforms (rotate, overcut, knife offset, advance) and its compact HPGL writer.
#include "sender/SendPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "platform/Numbers.h"
#include "sender/Arcs.h"
#include "sender/CutOrder.h"
#include "sender/Repeats.h"
#include "sender/Weeding.h"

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

// A stroke drawn in decimals is aimed at as drawn: the knife offset puts the holder on the grid
// point that brings the blade's tip nearest its target, which rounding the drawing first would
// leave up to 0.7 units further off. A stroke closed on the grid stays closed.
void AimAsDrawn(Element& element) {
  if (element.exact.size() == element.points.size()) {
    const bool closed = IsClosedStroke(element.points);
    element.points = std::move(element.exact);
    if (closed) element.points.back() = element.points.front();
  }
  element.exact.clear();
}

// Plain square root: the drawing's values are far from where std::hypot's care for overflow
// matters, and the knife offset's search measures millions of lengths.
double Norm(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }
double Length(Point a, Point b) { return Norm(b.x - a.x, b.y - a.y); }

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
  HolderWriter(double offset, const SendOptions& options, std::vector<Point>& out,
               std::vector<Point>* tips)
      : r_(offset), out_(out), tips_(tips) {
    arcAbove_ = options.arcAboveDegrees * std::numbers::pi / 180;
    const double tolerance = MmToUnits(options.chordToleranceMm);
    // Sagitta r (1 - cos(step / 2)) within the tolerance.
    maxStep_ = tolerance >= r_ ? std::numbers::pi / 2
                               : std::min(std::numbers::pi / 2, 2 * std::acos(1 - tolerance / r_));
  }

  void At(Point c, Direction d) { Add(c, {c.x + r_ * d.x, c.y + r_ * d.y}); }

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
      Add(c, {c.x + r_ * std::cos(angle), c.y + r_ * std::sin(angle)});
    }
  }

 private:
  // A holder point, and where the blade tip should be once the holder is there.
  void Add(Point tip, Point holder) {
    out_.push_back(holder);
    if (tips_) tips_->push_back(tip);
  }

  double r_;
  double arcAbove_;
  double maxStep_;
  std::vector<Point>& out_;
  std::vector<Point>* tips_;
};

}  // namespace

// The blade as the cutter will drag it, followed while the holder path is put on the cutter's
// grid of whole units. Rounding each holder point on its own could leave the tip up to half a
// unit off in each axis; instead each point takes the nearby grid point whose drag brings the
// tip closest to where it should be (a drag-knife tip trails the holder by r and turns freely).
class BladeTrack {
 public:
  BladeTrack(double r, const SendOptions& options)
      : r_(r),
        scaleX_(options.unitsPerInchX / kFileUnitsPerInch),
        scaleY_(options.unitsPerInchY / kFileUnitsPerInch) {}

  Point Travel(Point to) {
    holder_ = OnGrid(to);
    return holder_;
  }

  // The pen goes down with the tip on target, the blade pointing the way it was left: the grid
  // point nearest the holder's place for that is the one that puts the tip nearest.
  Point PenDownAt(Point target) { return Travel({target.x + r_ * o_.x, target.y + r_ * o_.y}); }

  // The cutter turns the blade along d itself as the pen goes down.
  void TurnedBy(Direction d) { o_ = d; }
  // After the alignment cut the blade lies along d, whatever it pointed before.
  void AlignedAlong(Direction d) { o_ = d; }

  // The grid point near ideal whose pull brings the tip closest to this target and, followed on
  // towards the next ideal point (a choice that only shows on the next move), keeps it closest
  // to the path on from this target all along the first few r, not only where it stops: a grid
  // point can swing the blade so that the tip strays in between.
  Point DragTo(Point ideal, Point target, const Point* nextIdeal, const Point* nextTarget) {
    Point best{};
    double bestError = INFINITY;
    ForCandidates(ideal, [&](Point c) {
      Direction o = o_;
      Pull(holder_, c, o);
      double error = Length(Tip(c, o), target);
      if (nextIdeal && error < bestError) {
        const double ahead = std::min(Length(c, *nextIdeal), kSettle * r_);
        if (ahead > 0) {
          const Direction along = Along(c, *nextIdeal);
          const Point stop{c.x + along.x * ahead, c.y + along.y * ahead};
          error = std::max(error, WorstPull(c, stop, o, target, *nextTarget, bestError));
        }
      }
      if (error < bestError) {
        bestError = error;
        best = c;
      }
    });
    Pull(holder_, best, o_);
    holder_ = best;
    return best;
  }

  Direction Orientation() const { return o_; }

 private:
  // Along a straight run the tip settles on the holder's line within a few r (its angle to it
  // falls by e each r): looking further ahead tells the grid points apart no better.
  static constexpr double kSettle = 6;
  // How often the tip is looked at along the look-ahead: r and 2r in (where a tip swung off
  // the line by the grid strays most), and where it stops.
  static constexpr int kLooks = 3;

  Point Tip(Point holder, Direction o) const { return {holder.x - r_ * o.x, holder.y - r_ * o.y}; }

  // The blade as the holder is pulled in a straight line from `from` to `to`, in closed form:
  // with θ the angle from the line to the blade, tan(θ/2) = tan(θ0/2)·e^(−s/r) after s.
  void Pull(Point from, Point to, Direction& o) const {
    const double length = Length(from, to);
    if (length == 0) return;
    const Direction u{(to.x - from.x) / length, (to.y - from.y) / length};
    const double c0 = u.x * o.x + u.y * o.y, s0 = u.x * o.y - u.y * o.x;
    // A blade pointing straight back along the line stays so (the unstable balance).
    if (1 + c0 <= 1e-15) return;
    const double t = s0 / (1 + c0) * std::exp(-length / r_);
    const double t2 = t * t;
    const double c = (1 - t2) / (1 + t2), s = 2 * t / (1 + t2);
    o = {c * u.x - s * u.y, c * u.y + s * u.x};
  }

  // The farthest the tip strays from the drawn segment a-b while the holder is pulled from
  // `from` to `to`, looked at kLooks times (every r, the last at `to`); o is left as the pull
  // leaves it. It stops looking once past `enough`: that candidate has lost already.
  double WorstPull(Point from, Point to, Direction& o, Point a, Point b, double enough) const {
    const double length = Length(from, to);
    const int looks = std::min(kLooks, static_cast<int>(std::ceil(length / r_)));
    double worst = 0;
    Point at = from;
    for (int k = 1; k <= looks; ++k) {
      const Point next = k == looks ? to
                                    : Point{from.x + (to.x - from.x) * k * r_ / length,
                                            from.y + (to.y - from.y) * k * r_ / length};
      Pull(at, next, o);
      at = next;
      worst = std::max(worst, ToSegment(Tip(at, o), a, b));
      if (worst >= enough) break;
    }
    return worst;
  }

  // The grid point nearest p, as a point of the files' units that the writer rounds to it.
  Point OnGrid(Point p) const {
    return {static_cast<double>(RoundToInt64(p.x * scaleX_)) / scaleX_,
            static_cast<double>(RoundToInt64(p.y * scaleY_)) / scaleY_};
  }

  // The four grid points round ideal: the nearest tip lies under one of them.
  template <class Visit>
  void ForCandidates(Point ideal, Visit visit) const {
    const double gx = std::floor(ideal.x * scaleX_), gy = std::floor(ideal.y * scaleY_);
    // Whole numbers in doubles: a grid point at the very end of 64 bits has no neighbour there
    // (such a job is refused by the writer), and below 2^53 the sums are exact.
    for (double dx = 0; dx <= 1; ++dx) {
      for (double dy = 0; dy <= 1; ++dy) visit(Point{(gx + dx) / scaleX_, (gy + dy) / scaleY_});
    }
  }

  static double ToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return Norm(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
  }

  double r_;
  double scaleX_, scaleY_;
  Point holder_{0, 0};
  Direction o_{1, 0};
};

bool MeasuresAdvance(const SendOptions& options) {
  return options.copies > 1 || options.weedBox || options.weedLines;
}

bool IsClosedStroke(const std::vector<Point>& points) {
  return points.size() >= 3 && points.front() == points.back();
}

bool TurnsKnife(const SendOptions& options) {
  return options.knifeOffsetMm > 0 && options.turnKnife.value_or(true);
}

bool CutsAlignment(const SendOptions& options) {
  return options.knifeOffsetMm > 0 && options.alignCut;
}

namespace {

// The alignment cut of a part whose strokes reach down to bottom, in a job whose strokes reach
// left to left: it ends where the knife leaves it, the gap left of and below that corner.
Element AlignmentCut(double left, double bottom, const SendOptions& options) {
  const double length = options.alignCutMm > 0
                            ? MmToUnits(options.alignCutMm)
                            : kAlignCutOffsets * MmToUnits(options.knifeOffsetMm);
  const double gap = MmToUnits(options.alignGapMm);
  const Point end{left - gap, bottom - gap};
  return Element::Stroke({{end.x - length, end.y}, end});
}

}  // namespace

void AddAlignmentCuts(std::vector<PlannedPart>& parts, const SendOptions& options) {
  if (!CutsAlignment(options)) return;
  // Left of everything the job cuts, so that no strip's drawing is ever under it.
  double left = std::numeric_limits<double>::infinity();
  for (const PlannedPart& part : parts) {
    for (const Element& element : part.path) {
      if (element.kind != Element::Kind::kStroke) continue;
      for (const Point& p : element.points) left = std::min(left, p.x);
    }
  }
  for (PlannedPart& part : parts) {
    double bottom = std::numeric_limits<double>::infinity();
    std::optional<size_t> firstMove;
    for (size_t e = 0; e < part.path.size(); ++e) {
      const Element& element = part.path[e];
      if (element.kind == Element::Kind::kCommand) continue;
      if (!firstMove) firstMove = e;
      if (element.kind != Element::Kind::kStroke) continue;
      for (const Point& p : element.points) bottom = std::min(bottom, p.y);
    }
    if (!std::isfinite(bottom)) continue;
    part.path.insert(part.path.begin() + static_cast<std::ptrdiff_t>(*firstMove),
                     AlignmentCut(left, bottom, options));
    part.alignmentCut = *firstMove;
  }
}

std::vector<Point> HolderPath(const Element& stroke, double offsetUnits, bool turnKnife,
                              const SendOptions& options, Blade& blade, std::vector<Point>* tips) {
  const std::vector<Point> p = WithoutRepeats(stroke.points);
  std::vector<Point> holder;
  HolderWriter writer(offsetUnits, options, holder, tips);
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
  if (IsClosedStroke(p)) {
    // The end meets the start with the blade turned the way the stroke began: no notch.
    writer.Corner(p[n], d[n - 1], d[0], false);
    last = d[0];
  }
  blade = {last.x, last.y};
  return holder;
}

// What planning needs of the whole job before its first part.
struct JobMeasure {
  bool flatten = false;
  bool anyPoint = false;
  double highY = 0;  // of every point before step 1: rotate turns about it
  std::optional<Element> advance;
  double left = std::numeric_limits<double>::infinity();  // of every stroke after steps 1 to 5
  std::vector<double> bottoms;  // of each part's strokes after steps 1 to 5; infinite: none
};

namespace {

// Whether a transform of a part's whole path is on (steps 2 to 5): each needs every stroke of
// the part at once, so the part is then held whole, once, between rotate and the overcut.
// Without them the job goes through element by element and no part is ever held.
bool TransformsWholeParts(const SendOptions& options) {
  return options.copies > 1 || options.cutOrder || options.weedBox || options.weedLines ||
         options.passes > 1;
}

// One part's elements after steps 1 to 6 (arcs as chords first when a transform needs their
// geometry), each element of the drawing in turn. With wholeParts, steps 2 to 5 too: the part
// is gathered after rotate, transformed, and let go on element by element.
class Staged {
 public:
  Staged(const JobPart& in, const SendOptions& options, bool flatten,
         std::optional<double> turnAbout, bool overcut, bool wholeParts, const CancelToken* cancel,
         std::function<void(Element)> out)
      : in_(in),
        options_(options),
        turnAbout_(turnAbout),
        overcut_(overcut ? MmToUnits(options.overcutMm) : 0),
        aimAsDrawn_(options.knifeOffsetMm > 0),
        whole_(wholeParts && TransformsWholeParts(options)),
        cancel_(cancel),
        out_(std::move(out)) {
    if (flatten) {
      flattener_.emplace(options.chordToleranceMm,
                         [this](Element element) { Turn(std::move(element)); });
    }
  }

  // Takes the next element of the drawing; false once every one went out.
  bool Step() {
    if (next_ < in_.drawing.size()) {
      const Element& element = in_.drawing[next_++];
      if (flattener_) {
        flattener_->Add(element);
      } else {
        Turn(element);
      }
      return true;
    }
    if (flattener_ && !finished_) {
      finished_ = true;
      flattener_->Finish();
      return true;
    }
    if (!whole_) return false;
    if (!transformed_) {
      transformed_ = true;
      AddCopies(held_, options_.copies, options_.copyAxis, options_.copySpacingMm);
      if (options_.cutOrder) OrderCuts(held_, cancel_);
      AddWeeding(held_, options_);
      RepeatClosedStrokes(held_, options_.passes);
      return true;
    }
    if (given_ < held_.size()) {
      Transform(std::move(held_[given_++]));
      return true;
    }
    held_ = {};
    return false;
  }

 private:
  void Turn(Element element) {
    if (turnAbout_) {
      for (Point& p : element.points) p = {*turnAbout_ - p.y, p.x};
      for (Point& p : element.exact) p = {*turnAbout_ - p.y, p.x};
    }
    if (whole_) {
      held_.push_back(std::move(element));
    } else {
      Transform(std::move(element));
    }
  }

  void Transform(Element element) {
    if (overcut_ > 0 && element.kind == Element::Kind::kStroke) {
      // The knife offset aims at the points as drawn (AimedAsDrawn): the overcut runs on along
      // them. Nothing else reads them, so without it they go.
      if (aimAsDrawn_) AimAsDrawn(element);
      element.exact.clear();
      element.points = WithoutRepeats(element.points);
      if (IsClosedStroke(element.points)) AddOvercut(element.points, overcut_);
    }
    out_(std::move(element));
  }

  const JobPart& in_;
  const SendOptions& options_;
  std::optional<double> turnAbout_;
  double overcut_;
  bool aimAsDrawn_;
  bool whole_;
  const CancelToken* cancel_;
  std::function<void(Element)> out_;
  std::optional<ArcFlattener> flattener_;
  size_t next_ = 0;
  bool finished_ = false;
  std::vector<Element> held_;  // the part gathered whole for steps 2 to 5
  bool transformed_ = false;
  size_t given_ = 0;  // of held_, the elements let go on
};

JobMeasure MeasureJob(const Job& job, const SendOptions& options, const CancelToken* cancel) {
  JobMeasure m;
  m.flatten = TransformsNeedGeometry(job, options);
  const auto visitAll = [&](std::optional<double> turnAbout, bool wholeParts, const auto& visit) {
    for (size_t k = 0; k < job.parts.size(); ++k) {
      Staged staged(job.parts[k], options, m.flatten, turnAbout, false, wholeParts, cancel,
                    [&](Element element) { visit(k, element); });
      while (staged.Step()) {
      }
    }
  };
  if (options.rotate || options.advance) {
    double lowY = std::numeric_limits<double>::infinity();
    double highY = -lowY;
    visitAll(std::nullopt, false, [&](size_t, const Element& element) {
      for (const Point& p : element.points) {
        lowY = std::min(lowY, p.y);
        highY = std::max(highY, p.y);
      }
    });
    m.anyPoint = lowY <= highY;
    m.highY = highY;
  }
  const bool advance = options.advance && m.anyPoint && !job.parts.empty();
  if (!advance && !CutsAlignment(options)) return m;
  // The job's own extent along the sheet as it is cut (copies, weeding), before the holder path
  // widens it; passes and the overcut only run on along a stroke's own path, inside that
  // extent, but the cut order lets pen-up moves go, so it is measured with them all.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  m.bottoms.assign(job.parts.size(), std::numeric_limits<double>::infinity());
  const std::optional<double> turnAbout =
      options.rotate && m.anyPoint ? std::optional<double>(m.highY) : std::nullopt;
  visitAll(turnAbout, true, [&](size_t k, const Element& element) {
    for (const Point& p : element.points) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
      if (element.kind != Element::Kind::kStroke) continue;
      m.left = std::min(m.left, p.x);
      m.bottoms[k] = std::min(m.bottoms[k], p.y);
    }
  });
  if (advance) {
    // Along the sheet the job is LENGTH long, or WIDTH once turned; copies and the weed box
    // make what is cut another size.
    const std::optional<int64_t> size = MeasuresAdvance(options) ? std::nullopt
                                        : options.rotate         ? job.width
                                                                 : job.length;
    const double length = size ? static_cast<double>(*size) : high - low;
    m.advance = Element::Travel({0, low + length + MmToUnits(kAdvanceMarginMm)});
  }
  return m;
}

}  // namespace

// Steps 1 to 8 over one part, each element of its drawing in turn: the planned elements go to
// `out`, the alignment cut's marked as such.
class PartPlan {
 public:
  PartPlan(const Job& job, size_t part, const SendOptions& options, const JobMeasure& measure,
           BladeTrack& track, const CancelToken* cancel,
           std::function<void(Element, bool alignment)> out)
      : options_(options),
        measure_(measure),
        track_(track),
        cancel_(cancel),
        out_(std::move(out)),
        offset_(MmToUnits(options.knifeOffsetMm)),
        turnKnife_(TurnsKnife(options)),
        last_(part + 1 == job.parts.size()),
        staged_(job.parts[part], options, measure.flatten,
                options.rotate && measure.anyPoint ? std::optional<double>(measure.highY)
                                                   : std::nullopt,
                options.overcutMm > 0, true, cancel,
                [this](Element element) { Planned(std::move(element)); }) {
    if (CutsAlignment(options) && std::isfinite(measure.bottoms[part])) {
      alignmentBottom_ = measure.bottoms[part];
    }
  }

  // Plans the next element of the drawing; false once the part is planned whole.
  bool Step() {
    if (staged_.Step()) return true;
    if (last_ && measure_.advance && !advanced_) {
      advanced_ = true;
      out_(*measure_.advance, false);
      return true;
    }
    return false;
  }

 private:
  void CheckCancel() const {
    if (cancel_ && cancel_->Cancelled()) throw CancelledBeforeSending();
  }

  void Planned(Element element) {
    // The alignment cut goes before the part's first pen move, after the commands that set the
    // cutter up.
    if (alignmentBottom_ && element.kind != Element::Kind::kCommand) {
      Element cut = AlignmentCut(measure_.left, *alignmentBottom_, options_);
      alignmentBottom_.reset();
      CheckCancel();
      // However the blade stands, the holder runs r ahead of the cut along +x; by the end the
      // blade lies along it.
      for (Point& p : cut.points) p = track_.Travel({p.x + offset_, p.y});
      track_.AlignedAlong({1, 0});
      out_(std::move(cut), true);
    }
    if (options_.knifeOffsetMm > 0) Knife(element);
    out_(std::move(element), false);
  }

  // Step 3: the holder path of a stroke, on the cutter's grid.
  void Knife(Element& element) {
    CheckCancel();
    if (element.kind == Element::Kind::kTravel) {
      element.points.front() = track_.Travel(element.points.front());
      return;
    }
    if (element.kind != Element::Kind::kStroke) return;
    // Each stroke starts from the blade as the track left it, which the grid has moved a little
    // from where the ideal path would leave it.
    const Direction o = track_.Orientation();
    Blade blade{o.x, o.y};
    std::vector<Point> tips;
    AimAsDrawn(element);
    std::vector<Point> holder = HolderPath(element, offset_, turnKnife_, options_, blade, &tips);
    for (size_t k = 0; k < holder.size(); ++k) {
      if (k == 0 && !element.joined) {
        if (!turnKnife_) track_.TurnedBy(Along(tips[0], holder[0]));
        holder[k] = track_.PenDownAt(tips[k]);
      } else {
        if (k % 1024 == 0) CheckCancel();
        const bool last = k + 1 == holder.size();
        holder[k] = track_.DragTo(holder[k], tips[k], last ? nullptr : &holder[k + 1],
                                  last ? nullptr : &tips[k + 1]);
      }
    }
    element.points = std::move(holder);
  }

  const SendOptions& options_;
  const JobMeasure& measure_;
  BladeTrack& track_;
  const CancelToken* cancel_;
  std::function<void(Element, bool)> out_;
  double offset_;
  bool turnKnife_;
  bool last_;
  std::optional<double> alignmentBottom_;  // the alignment cut is still to come
  bool advanced_ = false;
  Staged staged_;
};

std::vector<PlannedPart> PlanJob(const Job& job, const SendOptions& options,
                                 const CancelToken* cancel) {
  const JobMeasure measure = MeasureJob(job, options, cancel);
  BladeTrack track(MmToUnits(options.knifeOffsetMm), options);
  std::vector<PlannedPart> parts;
  for (size_t k = 0; k < job.parts.size(); ++k) {
    PlannedPart part;
    for (const JobLine& line : job.parts[k].lines) {
      if (line.Kind() != "DB") part.markLines.push_back(line);
    }
    PartPlan plan(job, k, options, measure, track, cancel, [&part](Element element, bool cut) {
      if (cut) part.alignmentCut = part.path.size();
      part.path.push_back(std::move(element));
    });
    while (plan.Step()) {
    }
    parts.push_back(std::move(part));
  }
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
    const int64_t x = RoundToInt32(p.x * scaleX_);
    const int64_t y = RoundToInt32(p.y * scaleY_);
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
  void LowerPen() {
    if (down_) return;
    Close();
    out_.bytes.append("PD;");
    down_ = true;
    Stop();
  }
  // The cutter put the pen at p by itself (an arc's end), or somewhere unknown.
  void At(Point p) {
    known_ = true;
    x_ = RoundToInt32(p.x * scaleX_);
    y_ = RoundToInt32(p.y * scaleY_);
  }
  void Forget() { known_ = false; }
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
    out_.stops.back() = out_.End();
  }

  void End() {
    LiftPen();
    Close();
    if (out_.stops.empty() || out_.stops.back() != out_.End()) out_.stops.push_back(out_.End());
  }

 private:
  void Stop() { out_.stops.push_back(out_.End()); }

  double scaleX_, scaleY_;
  SentPart& out_;
  bool open_ = false;
  bool down_ = false;
  bool known_ = false;
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

// A part's planned elements as compact HPGL, one at a time.
class PartWriter {
 public:
  PartWriter(const SendOptions& options, SentPart& out)
      : writer_(options, out), speedCmPerS_(options.speedCmPerS), forceGrams_(options.forceGrams) {}

  void MarkLine(const JobLine& line) {
    for (const int64_t value : line.values) CheckedInt32(value);
    writer_.Command(line.text);
  }

  void Add(const Element& element) {
    if (!cutterSet_ && element.kind != Element::Kind::kCommand) {
      // Before the part's first pen move, after the commands that set the cutter up.
      cutterSet_ = true;
      for (const auto& [name, value] :
           {std::pair{"VS", speedCmPerS_}, std::pair{"FS", forceGrams_}}) {
        if (value <= 0) continue;
        std::string command(name);
        AppendDecimal(command, value);
        writer_.Command(command);
      }
    }
    if (element.kind == Element::Kind::kTravel) {
      // Only the last of pen-up moves in a row says where the pen goes: the next element tells.
      travel_ = element.points.front();
      return;
    }
    if (travel_) {
      if (element.kind != Element::Kind::kStroke || element.joined) writer_.Move(*travel_, false);
      travel_.reset();
    }
    switch (element.kind) {
      case Element::Kind::kCommand:
        writer_.Command(element.command);
        if (element.movesPen) writer_.Forget();
        break;
      case Element::Kind::kArc:
        // As it stands (no transform needs its geometry): from its start in its own pen state;
        // a circle draws whatever the pen's state and leaves the pen at its centre.
        if (!element.circle) {
          if (!element.joined) writer_.Move(element.points[0], false);
          if (element.down) {
            writer_.LowerPen();
          } else {
            writer_.LiftPen();
          }
        }
        writer_.Command(element.command);
        writer_.At(element.points[element.circle ? 1 : 2]);
        break;
      case Element::Kind::kTravel: break;
      case Element::Kind::kStroke: {
        const std::vector<Point>& points = element.points;
        if (!element.joined) writer_.Move(points.front(), false);
        for (size_t k = 1; k < points.size(); ++k) writer_.Move(points[k], true);
        // A stroke that goes nowhere still puts the pen down once.
        if (!writer_.PenDown()) writer_.Dot(points.front());
        break;
      }
    }
  }

  void Finish() {
    if (travel_) writer_.Move(*travel_, false);
    travel_.reset();
    writer_.End();
  }

 private:
  CompactWriter writer_;
  int32_t speedCmPerS_, forceGrams_;
  bool cutterSet_ = false;       // VS and FS are written
  std::optional<Point> travel_;  // a pen-up move the next element may pass over
};

JobWriter::JobWriter(const Job& job, const SendOptions& options, const CancelToken* cancel)
    : job_(job),
      options_(options),
      measure_(std::make_unique<JobMeasure>(MeasureJob(job, options, cancel))) {}

JobWriter::~JobWriter() = default;

void JobWriter::Start(size_t part, SentPart& window, const CancelToken* cancel) {
  plan_.reset();
  writer_.reset();
  window = SentPart{};
  part_ = part;
  track_ = std::make_unique<BladeTrack>(
      part == 0 ? BladeTrack(MmToUnits(options_.knifeOffsetMm), options_) : ends_.at(part - 1));
  writer_ = std::make_unique<PartWriter>(options_, window);
  for (const JobLine& line : job_.parts[part].lines) {
    if (line.Kind() != "DB") writer_->MarkLine(line);
  }
  plan_ = std::make_unique<PartPlan>(job_, part, options_, *measure_, *track_, cancel,
                                     [this](Element element, bool) { writer_->Add(element); });
}

bool JobWriter::More() {
  if (!plan_) return false;
  if (plan_->Step()) return true;
  plan_.reset();
  writer_->Finish();
  if (ends_.size() == part_) ends_.push_back(*track_);
  return false;
}

std::vector<SentPart> WriteJob(const Job& job, const SendOptions& options) {
  JobWriter writer(job, options);
  std::vector<SentPart> parts(writer.PartCount());
  for (size_t k = 0; k < parts.size(); ++k) {
    writer.Start(k, parts[k]);
    while (writer.More()) {
    }
  }
  return parts;
}

}  // namespace kerfline::sender

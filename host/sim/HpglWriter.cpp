// The simulated export filter's HPGL: an 80-byte preamble, PU/PD per path in plotter units, SP0;.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/sim/SimulatedModel.h"
#include "platform/Numbers.h"

namespace kerfline {

namespace {

// "IN;" and 77 ";": room for the lines the toolbar writes over the start of the file.
constexpr size_t kPreambleLength = 80;
// An ellipse never needs more steps than this; a finer resolution is refused.
constexpr int kMaxEllipseSteps = 1 << 20;
constexpr double kMmPerInch = 25.4;

class HpglWriter {
 public:
  HpglWriter(const SimulatedState& state, const FilterSettings& settings)
      : state_(state), settings_(settings) {}

  std::string Write() {
    out_ = "IN;";
    out_.append(kPreambleLength - out_.size(), ';');
    for (size_t shape : state_.selection) {
      if (state_.layers[state_.shapes[shape].layer].included) AppendShape(shape);
    }
    out_.append("SP0;");
    return std::move(out_);
  }

 private:
  void AppendShape(size_t index) {
    const sim::Shape& shape = state_.shapes[index];
    const auto& v = shape.values;
    switch (shape.geometry) {
      case sim::Geometry::kRect:
        AppendPath({{{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}}, true});
        break;
      case sim::Geometry::kEllipse: AppendPath(EllipsePolygon(v[0], v[1], v[2], v[3])); break;
      case sim::Geometry::kPaths:
        for (const sim::Path& path : shape.paths) AppendPath(path);
        break;
      case sim::Geometry::kGroup:
        for (size_t child : shape.children) AppendShape(child);
        break;
    }
  }

  // The fewest equal steps, at least 8, whose chord error stays within the curve resolution.
  sim::Path EllipsePolygon(double cx, double cy, double rx, double ry) const {
    const double radius = std::max(rx, ry);
    const double tolerance = settings_.curveResolution * kMmPerInch;
    int steps = 8;
    while (radius * (1 - std::cos(std::numbers::pi / steps)) > tolerance) {
      if (++steps > kMaxEllipseSteps) {
        throw HostError("finish", "curve resolution too fine for an ellipse");
      }
    }
    sim::Path polygon{{}, true};
    polygon.points.reserve(steps);
    for (int k = 0; k < steps; ++k) {
      const double angle = 2 * std::numbers::pi * k / steps;
      polygon.points.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
    }
    return polygon;
  }

  void AppendPath(const sim::Path& path) {
    out_.append("PU");
    AppendPoint(path.points.front());
    out_.append(";PD");
    for (size_t i = 1; i < path.points.size(); ++i) {
      if (i > 1) out_.push_back(',');
      AppendPoint(path.points[i]);
    }
    if (path.closed) {
      if (path.points.size() > 1) out_.push_back(',');
      AppendPoint(path.points.front());
    }
    out_.push_back(';');
  }

  void AppendPoint(const sim::Point& point) {
    AppendDecimal(out_, Units(point.x));
    out_.push_back(',');
    AppendDecimal(out_, Units(point.y));
  }

  int64_t Units(double mm) const {
    return RoundToInt64(MmToUnits(mm) * settings_.scaleFactor / 100);
  }

  const SimulatedState& state_;
  const FilterSettings& settings_;
  std::string out_;
};

}  // namespace

std::string WriteSelectionHpgl(const SimulatedState& state, const FilterSettings& settings) {
  return HpglWriter(state, settings).Write();
}

}  // namespace kerfline

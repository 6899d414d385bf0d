// The simulated host's document in memory: pages, layers, shapes, selection, faults and the host log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/Host.h"

namespace kerfline::sim {

struct Point {
  double x = 0;
  double y = 0;
};

struct Path {
  std::vector<Point> points;
  bool closed = false;
};

enum class Geometry { kRect, kEllipse, kPaths, kGroup };

// Lengths in millimetres, y upwards.
struct Bounds {
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

struct Shape {
  std::string id;
  std::string name;
  Geometry geometry = Geometry::kRect;
  std::array<double, 4> values{};  // rect: left, bottom, right, top; ellipse: cx, cy, rx, ry
  std::vector<Path> paths;
  std::vector<size_t> children;  // a group's shapes, in order
  size_t layer = 0;              // the layer of the shape's top-level group
};

struct Layer {
  std::string name;
  bool included = true;
  std::vector<size_t> shapes;  // top-level shapes
  size_t page = 0;
  size_t indexInPage = 0;
};

struct Page {
  std::vector<size_t> layers;
};

// The four frame settings that switch the reported unit to millimetres, and their values.
inline constexpr std::array<std::string_view, 4> kFrameSettings = {"frameValueA", "frameValueB",
                                                                   "frameModeA", "frameModeB"};
inline constexpr std::array<int32_t, 4> kMillimetreFrame = {0, 0, 3, 3};

// Every name a document may list among its faults.
bool IsFaultName(std::string_view name);

}  // namespace kerfline::sim

namespace kerfline {

struct SimulatedState {
  nlohmann::json document;  // as loaded; saved with the layers' current flags
  bool inches = true;       // the document's own unit, until the frame is reset
  std::string userDataFolder;
  size_t currentPage = 0;
  std::vector<sim::Page> pages;
  std::vector<sim::Layer> layers;
  std::vector<sim::Shape> shapes;
  std::vector<size_t> selection;
  std::optional<size_t> currentShape;
  std::set<std::string, std::less<>> faults;

  std::array<std::optional<int32_t>, 4> frame;
  bool millimetres = false;
  std::vector<std::string> log;

  // Throws the host error of an operation the document lists among its faults.
  void Call(std::string_view operation) const;
  // A length in millimetres as the host reports it now.
  double Report(double millimetres) const;
  sim::Bounds ShapeBounds(size_t shape) const;
  // The union of the shapes' bounds; all 0 for none.
  sim::Bounds UnionBounds(const std::vector<size_t>& shapes) const;
  void SetFrame(size_t setting, int32_t value);
};

// The HPGL the export filter writes for the selection: preamble, one PU/PD pair per path, SP0;.
struct FilterSettings {
  double scaleFactor = 100.0;
  int16_t plotterUnits = 1016;
  double curveResolution = 0.001;  // inches
  bool removeHiddenLines = true;
  bool automaticWeld = true;
};
std::string WriteSelectionHpgl(const SimulatedState& state, const FilterSettings& settings);

std::unique_ptr<HostApplication> CreateSimulatedApplication(
    const std::shared_ptr<SimulatedState>& state);

}  // namespace kerfline

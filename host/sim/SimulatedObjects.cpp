// The host interfaces answered from the simulated document, each call checked against the faults.
#include <cmath>

#include "host/sim/SimulatedModel.h"
#include "platform/Files.h"

namespace kerfline {

namespace {

using State = std::shared_ptr<SimulatedState>;
using ShapeIndexes = std::vector<size_t>;

// A late-bound bound of a shape or a range, in the unit the host reports now.
double BoundByName(const SimulatedState& state, const sim::Bounds& bounds, std::string_view name) {
  // Names match exactly, case included. The bounds arrive in millimetres and Report converts them
  // at this moment, so a frame change between two reads gives the second one in the other unit.
  if (name == "LeftX") return state.Report(bounds.left);
  if (name == "RightX") return state.Report(bounds.right);
  if (name == "TopY") return state.Report(bounds.top);
  if (name == "BottomY") return state.Report(bounds.bottom);
  // Callers have already checked the name against the faults, so a listed fault is raised before
  // this error.
  throw HostError(std::string(name), "no such member");
}

// Declared ahead because the classes below build lists and ranges before SimShapeList and
// SimShapeRange are defined, and SimShapeRange in turn builds a ShapesMember.
std::unique_ptr<HostShapeList> MakeShapeList(const State& state, ShapeIndexes shapes);
std::unique_ptr<HostShapeRange> MakeRange(const State& state, ShapeIndexes shapes);

// The Shapes member of a shape or a range: its All member is the range of the same shapes.
class ShapesMember final : public HostDispatch {
 public:
  // The indexes are this object's own copy, while the state is shared, so the object keeps the
  // document alive even after the application object is gone.
  ShapesMember(State state, ShapeIndexes shapes)
      : state_(std::move(state)), shapes_(std::move(shapes)) {}
  std::unique_ptr<HostDispatch> getObject(std::string_view name) override {
    state_->Call(name);
    if (name != "All") throw HostError(std::string(name), "no such member of Shapes");
    return MakeRange(state_, shapes_);
  }
  double getNumber(std::string_view name) override {
    state_->Call(name);
    throw HostError(std::string(name), "no such member of Shapes");
  }
  // No name can be written: the call ends either in the listed fault or in this error, and the
  // value is never looked at.
  void putProperty(std::string_view name, const HostValue&) override {
    state_->Call(name);
    throw HostError(std::string(name), "no such member of Shapes");
  }

 private:
  State state_;
  ShapeIndexes shapes_;
};

// Holds an index, not a copy of the layer, so two objects for the same layer see each other's
// change of the included flag.
class SimLayer final : public HostLayer {
 public:
  SimLayer(State state, size_t layer) : state_(std::move(state)), layer_(layer) {}
  std::string layerName() override {
    state_->Call("layerName");
    return state_->layers[layer_].name;
  }
  std::unique_ptr<HostShapeList> layerShapes() override {
    state_->Call("layerShapes");
    // Holds top-level shapes only; the members of a group are reached through childShapes of that
    // group.
    return MakeShapeList(state_, state_->layers[layer_].shapes);
  }
  void setIncluded(bool included) override {
    // The fault check comes before the flag and the log are touched, so a failed call leaves both
    // as they were. A successful call is logged even if the flag already had that value, as
    // "setIncluded Cut true" for a layer named Cut.
    state_->Call("setIncluded");
    state_->layers[layer_].included = included;
    state_->log.push_back("setIncluded " + state_->layers[layer_].name +
                          (included ? " true" : " false"));
  }

 private:
  State state_;
  size_t layer_;
};

// A shape of the document, the selection as one shape, or the current shape when there is none.
class SimShape final : public HostShape {
 public:
  // Only kShape gives shape_ a meaning. The other two kinds leave it at 0, which is also the index
  // of a real shape, so kind_ must be tested before shape_ is used.
  enum class Kind { kShape, kSelection, kNone };
  SimShape(State state, Kind kind, size_t shape = 0)
      : state_(std::move(state)), kind_(kind), shape_(shape) {}

  std::string shapeName() override {
    Enter("shapeName");
    // The selection answers with an empty name instead of an error, so a caller comparing names
    // simply finds no match.
    return kind_ == Kind::kShape ? state_->shapes[shape_].name : std::string();
  }
  std::unique_ptr<HostShapeList> childShapes() override {
    Enter("childShapes");
    return MakeShapeList(state_, Children());
  }
  std::unique_ptr<HostLayer> shapeLayer() override {
    Enter("shapeLayer");
    // Without this test the selection would report the layer of shape 0, because shape_ keeps its
    // default there.
    if (kind_ == Kind::kSelection) throw HostError("shapeLayer", "the selection has no layer");
    return std::make_unique<SimLayer>(state_, state_->shapes[shape_].layer);
  }
  std::unique_ptr<HostDispatch> getObject(std::string_view name) override {
    Enter(name);
    if (name != "Shapes") throw HostError(std::string(name), "no such member of a shape");
    return std::make_unique<ShapesMember>(state_, Children());
  }
  double getNumber(std::string_view name) override {
    Enter(name);
    // Enter has already thrown for kNone, so the second branch is the selection alone. Its union
    // is taken from the state's selection at the time of the call, not from a copy made earlier.
    const sim::Bounds bounds = kind_ == Kind::kShape ? state_->ShapeBounds(shape_)
                                                     : state_->UnionBounds(state_->selection);
    return BoundByName(*state_, bounds, name);
  }
  void putProperty(std::string_view name, const HostValue&) override {
    Enter(name);
    throw HostError(std::string(name), "read-only member of a shape");
  }

 private:
  // The listed fault is tested first, then the missing shape. With no current shape,
  // currentShape() itself therefore succeeds and the first member used on the result throws; in
  // PrepareCut that is shapeLayer().
  void Enter(std::string_view operation) const {
    state_->Call(operation);
    if (kind_ == Kind::kNone) throw HostError(std::string(operation), "there is no current shape");
  }
  // Call Enter first: for kNone this would index shape 0. A shape without children yields an empty
  // list, not an error.
  ShapeIndexes Children() const {
    return kind_ == Kind::kSelection ? state_->selection : state_->shapes[shape_].children;
  }

  State state_;
  Kind kind_;
  size_t shape_;
};

// Makes a new object per index, in the given order, and hands ownership to the caller. It checks
// no fault itself, so that is left to the callers.
HostList<HostShape> ShapeObjects(const State& state, const ShapeIndexes& shapes) {
  HostList<HostShape> list;
  list.reserve(shapes.size());
  for (size_t shape : shapes)
    list.push_back(std::make_unique<SimShape>(state, SimShape::Kind::kShape, shape));
  return list;
}

// The set of shapes is fixed when the range is made, but their bounds and the reported unit are
// read anew on each call.
class SimShapeRange final : public HostShapeRange {
 public:
  SimShapeRange(State state, ShapeIndexes shapes)
      : state_(std::move(state)), shapes_(std::move(shapes)) {}
  int32_t shapeCount() override {
    // SimShapeList checks the same operation name, so a "shapeCount" fault fails the count of
    // lists and ranges alike.
    state_->Call("shapeCount");
    return static_cast<int32_t>(shapes_.size());
  }
  // The position is the top left corner, as y runs upwards. A range with left 10, bottom 20, right
  // 60 and top 50 has position 10, 50, width 50 and height 30, all in millimetres before Report
  // converts them.
  double positionX() override {
    state_->Call("positionX");
    return state_->Report(Bounds().left);
  }
  double positionY() override {
    state_->Call("positionY");
    return state_->Report(Bounds().top);
  }
  double rangeWidth() override {
    state_->Call("rangeWidth");
    // The difference is taken in millimetres and converted once. An empty range has all bounds 0,
    // so a width of 0 goes into Report.
    return state_->Report(Bounds().right - Bounds().left);
  }
  double rangeHeight() override {
    state_->Call("rangeHeight");
    return state_->Report(Bounds().top - Bounds().bottom);
  }
  // Enumerating makes no fault check of its own; a fault shows only when a member of one of the
  // returned shapes is called.
  HostList<HostShape> enumerate() override { return ShapeObjects(state_, shapes_); }
  std::unique_ptr<HostDispatch> getObject(std::string_view name) override {
    state_->Call(name);
    if (name != "Shapes") throw HostError(std::string(name), "no such member of a shape range");
    return std::make_unique<ShapesMember>(state_, shapes_);
  }
  double getNumber(std::string_view name) override {
    state_->Call(name);
    return BoundByName(*state_, Bounds(), name);
  }
  void putProperty(std::string_view name, const HostValue&) override {
    state_->Call(name);
    throw HostError(std::string(name), "read-only member of a shape range");
  }

 private:
  // Computed again on each use, so nothing here goes stale.
  sim::Bounds Bounds() const { return state_->UnionBounds(shapes_); }
  State state_;
  ShapeIndexes shapes_;
};

class SimShapeList final : public HostShapeList {
 public:
  SimShapeList(State state, ShapeIndexes shapes)
      : state_(std::move(state)), shapes_(std::move(shapes)) {}
  std::unique_ptr<HostShape> item(const std::string& name) override {
    state_->Call("item");
    // With duplicate names the first shape in list order wins. Members of groups are not searched,
    // and an unknown name throws instead of returning null.
    for (size_t shape : shapes_) {
      if (state_->shapes[shape].name == name) {
        return std::make_unique<SimShape>(state_, SimShape::Kind::kShape, shape);
      }
    }
    throw HostError("item", "no shape named \"" + name + "\"");
  }
  int32_t shapeCount() override {
    state_->Call("shapeCount");
    return static_cast<int32_t>(shapes_.size());
  }
  std::unique_ptr<HostShapeRange> allShapes() override {
    state_->Call("allShapes");
    // The new range gets its own copy of the indexes and does not depend on this list staying
    // alive.
    return MakeRange(state_, shapes_);
  }

 private:
  State state_;
  ShapeIndexes shapes_;
};

std::unique_ptr<HostShapeList> MakeShapeList(const State& state, ShapeIndexes shapes) {
  return std::make_unique<SimShapeList>(state, std::move(shapes));
}
std::unique_ptr<HostShapeRange> MakeRange(const State& state, ShapeIndexes shapes) {
  return std::make_unique<SimShapeRange>(state, std::move(shapes));
}

class SimLayerList final : public HostLayerList {
 public:
  SimLayerList(State state, size_t page) : state_(std::move(state)), page_(page) {}
  std::unique_ptr<HostLayer> item(const std::string& name) override {
    state_->Call("item");
    // Searches the layers of this page only, the first match winning; a layer of that name on
    // another page is not found. The "item" fault is shared with SimShapeList.
    for (size_t layer : state_->pages[page_].layers) {
      if (state_->layers[layer].name == name) return std::make_unique<SimLayer>(state_, layer);
    }
    throw HostError("item", "no layer named \"" + name + "\"");
  }
  // Layers come in page order whatever their included flag, and no fault is checked until one of
  // them is used.
  HostList<HostLayer> enumerate() override {
    HostList<HostLayer> list;
    for (size_t layer : state_->pages[page_].layers)
      list.push_back(std::make_unique<SimLayer>(state_, layer));
    return list;
  }

 private:
  State state_;
  size_t page_;
};

class SimPage final : public HostPage {
 public:
  SimPage(State state, size_t page) : state_(std::move(state)), page_(page) {}
  std::unique_ptr<HostLayerList> layers() override {
    state_->Call("layers");
    return std::make_unique<SimLayerList>(state_, page_);
  }
  HostList<HostShape> pageShapes() override {
    state_->Call("pageShapes");
    ShapeIndexes shapes;
    // Joins the top-level shapes layer by layer in page order. The included flag is not consulted,
    // so shapes on a switched-off layer are listed too.
    for (size_t layer : state_->pages[page_].layers) {
      const ShapeIndexes& top = state_->layers[layer].shapes;
      shapes.insert(shapes.end(), top.begin(), top.end());
    }
    return ShapeObjects(state_, shapes);
  }

 private:
  State state_;
  size_t page_;
};

class SimExportOptions final : public HostExportOptions {
 public:
  explicit SimExportOptions(State state) : state_(std::move(state)) {}
  void setOptionFlag(bool value) override {
    state_->Call("setOptionFlag");
    flag_ = value;
  }

 private:
  State state_;
  bool flag_ = false;
};

// Creating the filter writes nothing. Properties put on it collect in settings_, starting from the
// defaults of FilterSettings, and take effect when finish() runs, so they must be set before it.
class SimExportFilter final : public HostExportFilter {
 public:
  SimExportFilter(State state, std::string path)
      : state_(std::move(state)), path_(std::move(path)) {}

  void finish() override {
    state_->Call("finish");
    std::string hpgl;
    try {
      // The whole text is built in memory before the file is written, so an error while building
      // it leaves the path untouched.
      hpgl = WriteSelectionHpgl(*state_, settings_);
      WriteNewFile(path_, hpgl);
    } catch (const HostError&) {
      // Passed on unchanged to keep the operation it names; other exceptions are turned into a
      // HostError for "finish", so callers meet one error type.
      throw;
    } catch (const std::exception& error) {
      throw HostError("finish", error.what());
    }
    // Logged only once the file is written. After a failed finish the log still holds the earlier
    // "exportFile" line, but no "finish".
    state_->log.push_back("finish");
  }
  std::unique_ptr<HostDispatch> getObject(std::string_view name) override {
    state_->Call(name);
    throw HostError(std::string(name), "no such member of the export filter");
  }
  double getNumber(std::string_view name) override {
    state_->Call(name);
    // Only the three numeric settings can be read back; the two flags can be written but raise the
    // error below when read.
    if (name == "ScaleFactor") return settings_.scaleFactor;
    if (name == "CurveResolution") return settings_.curveResolution;
    if (name == "PlotterUnits") return settings_.plotterUnits;
    throw HostError(std::string(name), "no such member of the export filter");
  }
  void putProperty(std::string_view name, const HostValue& value) override {
    state_->Call(name);
    if (name == "ScaleFactor") {
      settings_.scaleFactor = Number(name, value);
    } else if (name == "CurveResolution") {
      settings_.curveResolution = Number(name, value);
    } else if (name == "PlotterUnits") {
      const double units = Number(name, value);
      // Must come before the cast, which is undefined for a value out of range. 1016 passes,
      // 1016.5 differs from its truncation 1016, and 40000 exceeds 32767. NaN is refused as well,
      // since it is unequal to itself.
      if (units != std::trunc(units) || units < INT16_MIN || units > INT16_MAX) {
        throw HostError(std::string(name), "must be a 16-bit whole number");
      }
      settings_.plotterUnits = static_cast<int16_t>(units);
    } else if (name == "RemoveHiddenLines") {
      settings_.removeHiddenLines = Flag(name, value);
    } else if (name == "AutomaticWeld") {
      settings_.automaticWeld = Flag(name, value);
    } else {
      throw HostError(std::string(name), "no such member of the export filter");
    }
  }

 private:
  // A 16-bit whole number is widened, so 100 is stored as 100.0. A value holding another type is
  // refused, and the setting keeps its former value.
  static double Number(std::string_view name, const HostValue& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const int16_t* number = std::get_if<int16_t>(&value)) return *number;
    throw HostError(std::string(name), "type mismatch: a number is needed");
  }
  static bool Flag(std::string_view name, const HostValue& value) {
    // Numbers are not converted to flags: a 16-bit 1 is a type mismatch, not true.
    if (const bool* flag = std::get_if<bool>(&value)) return *flag;
    throw HostError(std::string(name), "type mismatch: true or false is needed");
  }

  State state_;
  std::string path_;
  FilterSettings settings_;
};

class SimDocument final : public HostDocument {
 public:
  explicit SimDocument(State state) : state_(std::move(state)) {}
  // The index passed on is the setting's place in kFrameSettings, which supplies the name for the
  // fault check and the log; the order here and there must agree.
  void frameValueA(int32_t value) override { SetFrame(0, value); }
  void frameValueB(int32_t value) override { SetFrame(1, value); }
  void frameModeA(int32_t value) override { SetFrame(2, value); }
  void frameModeB(int32_t value) override { SetFrame(3, value); }

  std::unique_ptr<HostExportFilter> exportFile(const std::string& fileName, int32_t filterId,
                                               int32_t range, HostExportOptions*,
                                               HostExtraOptions*) override {
    state_->Call("exportFile");
    // Filter and range are checked before logging, so a refused export leaves no line. The two
    // option objects are not read, and the file is written only by finish() of the returned
    // filter.
    if (filterId != kHpglFilter) {
      throw HostError("exportFile", "no export filter " + std::to_string(filterId));
    }
    if (range != kSelectionRange) {
      throw HostError("exportFile", "no export range " + std::to_string(range));
    }
    state_->log.push_back("exportFile " + fileName);
    return std::make_unique<SimExportFilter>(state_, fileName);
  }

 private:
  static constexpr int32_t kHpglFilter = 1281;
  static constexpr int32_t kSelectionRange = 2;

  void SetFrame(size_t setting, int32_t value) {
    const std::string name(sim::kFrameSettings[setting]);
    // A fault stops the call before the state changes or a line is logged. frameModeA(3) leaves
    // "frame frameModeA 3" in the log.
    state_->Call(name);
    state_->SetFrame(setting, value);
    state_->log.push_back("frame " + name + " " + std::to_string(value));
  }

  State state_;
};

class SimApplication final : public HostApplication {
 public:
  explicit SimApplication(State state) : state_(std::move(state)) {}
  std::unique_ptr<HostDocument> currentDocument() override {
    NeedsDocument("currentDocument");
    return std::make_unique<SimDocument>(state_);
  }
  std::unique_ptr<HostPage> currentPage() override {
    NeedsDocument("currentPage");
    // The page index is fixed here, so the returned object stays on this page.
    return std::make_unique<SimPage>(state_, state_->currentPage);
  }
  std::unique_ptr<HostShape> selectionShape() override {
    state_->Call("selectionShape");
    return std::make_unique<SimShape>(state_, SimShape::Kind::kSelection);
  }
  std::unique_ptr<HostShapeRange> selectedShapes() override {
    state_->Call("selectedShapes");
    // The selection is copied into the range, whereas the object from selectionShape reads the
    // selection anew at each call.
    return MakeRange(state_, state_->selection);
  }
  std::unique_ptr<HostShape> currentShape() override {
    state_->Call("currentShape");
    // Having no current shape is not an error here; the kNone object raises it once a member is
    // used.
    if (!state_->currentShape) return std::make_unique<SimShape>(state_, SimShape::Kind::kNone);
    return std::make_unique<SimShape>(state_, SimShape::Kind::kShape, *state_->currentShape);
  }
  std::unique_ptr<HostExportOptions> newExportOptions() override {
    state_->Call("newExportOptions");
    return std::make_unique<SimExportOptions>(state_);
  }
  std::string userDataFolder() override {
    state_->Call("userDataFolder");
    return state_->userDataFolder;
  }

 private:
  void NeedsDocument(std::string_view operation) const {
    state_->Call(operation);
    // The operation's own fault is raised first, then the general one for a missing document. Only
    // currentDocument and currentPage pass through here; the selection calls do not test
    // "document".
    if (state_->faults.count("document"))
      throw HostError(std::string(operation), "no document is open");
  }
  State state_;
};

}  // namespace

std::unique_ptr<HostApplication> CreateSimulatedApplication(const State& state) {
  // Tested only when the object is created. Each call makes a new application object, and all made
  // from one state share its document and log.
  if (state->faults.count("application")) {
    throw HostError("application", "the host application is not running");
  }
  return std::make_unique<SimApplication>(state);
}

}  // namespace kerfline

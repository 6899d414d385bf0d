// The document file of the simulated host: loading with checks that name the file, saving, units and bounds.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <map>

#include "host/sim/SimulatedHost.h"
#include "host/sim/SimulatedModel.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace kerfline {

namespace {

using nlohmann::json;
// Compared exactly in Load, so a document without this text in its "format" field is refused.
constexpr std::string_view kFormat = "kerfline-document/1";
// Lengths are held in millimetres; Report divides by this when the document speaks inches.
constexpr double kMmPerInch = 25.4;
// Far deeper than any drawing nests, and shallow enough for the recursive walks over the shapes
// and over the JSON when it is saved.
constexpr size_t kMaxGroupDepth = 256;
// Each group level costs two JSON levels, an object and its "children" array, so 256 nested groups
// need a little over 512. That fits well under this limit, and overly deep groups get the message
// that names the shape.
constexpr size_t kMaxJsonDepth = 1024;

// The operation names a document may list under "faults". SimulatedState::Call looks its operation
// up by the same spelling, so an operation missing here cannot be made to fail from a document:
// LoadFaults would refuse the name.
constexpr std::string_view kFaultNames[] = {"application",
                                            "document",
                                            "currentDocument",
                                            "currentPage",
                                            "selectionShape",
                                            "selectedShapes",
                                            "currentShape",
                                            "newExportOptions",
                                            "userDataFolder",
                                            "frameValueA",
                                            "frameValueB",
                                            "frameModeA",
                                            "frameModeB",
                                            "exportFile",
                                            "layers",
                                            "pageShapes",
                                            "item",
                                            "layerName",
                                            "layerShapes",
                                            "setIncluded",
                                            "shapeName",
                                            "childShapes",
                                            "shapeLayer",
                                            "shapeCount",
                                            "allShapes",
                                            "positionX",
                                            "positionY",
                                            "rangeWidth",
                                            "rangeHeight",
                                            "setOptionFlag",
                                            "finish",
                                            "Shapes",
                                            "All",
                                            "LeftX",
                                            "RightX",
                                            "TopY",
                                            "BottomY",
                                            "ScaleFactor",
                                            "PlotterUnits",
                                            "CurveResolution",
                                            "RemoveHiddenLines",
                                            "AutomaticWeld"};

// Reads one document, stopping at the first problem with the file's name and where it lies.
class Loader {
 public:
  // The state is filled in place and must outlive the loader. After a failure it is left partly
  // filled, so the caller has to discard it.
  Loader(std::string name, SimulatedState& state) : name_(std::move(name)), state_(state) {}

  // The order matters: pages come first because they fill ids_, which the selection and the
  // current shape are looked up in, and the page count, which bounds "currentPage". The user data
  // folder comes last because it touches the disk; a document refused earlier leaves no folders
  // behind.
  void Load(std::string_view text, const std::string& folder) {
    try {
      // The parser itself keeps its own stack, but everything after it recurses; the check runs
      // as the text is read, so a deep value is refused before it is built.
      const json::parser_callback_t depthCheck = [this](int depth, json::parse_event_t event,
                                                        json&) {
        // The parser passes 0 for the outermost value, so 1024 nested objects or arrays are
        // accepted and the 1025th is refused. Plain values add no level and are not tested.
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            static_cast<size_t>(depth) >= kMaxJsonDepth) {
          Fail("", "values nested deeper than " + std::to_string(kMaxJsonDepth) +
                       " levels are not accepted");
        }
        // Returning false would make the parser drop the value from the result instead of
        // reporting it.
        return true;
      };
      // The whole parsed document is kept, not just what the loader uses, because DocumentText
      // writes it back with the layers' current "included" values put in.
      state_.document = json::parse(text, depthCheck);
    } catch (const json::exception& error) {
      Fail("", std::string("not valid JSON: ") + error.what());
    }
    const json& doc = state_.document;
    if (!doc.is_object()) Fail("", "the document must be a JSON object");
    CheckKeys(doc, "",
              {"format", "unit", "userDataFolder", "currentPage", "pages", "selection",
               "currentShape", "faults"});

    const json* format = Find(doc, "format");
    if (!format || !format->is_string() || format->get<std::string>() != kFormat) {
      Fail("format", "must be \"" + std::string(kFormat) + "\"");
    }
    // The unit does not scale the coordinates in the file, which are millimetres either way; it
    // only decides what Report returns.
    const std::string unit = StringOr(doc, "unit", "inch", "unit");
    if (unit != "inch" && unit != "mm")
      Fail("unit", "must be \"inch\" or \"mm\", not \"" + unit + "\"");
    state_.inches = unit == "inch";

    const json* pages = Find(doc, "pages");
    // At least one page must exist, since LayerIncluded indexes the current page without a check
    // of its own.
    if (!pages || !pages->is_array() || pages->empty()) Fail("pages", "must be a non-empty array");
    for (size_t p = 0; p < pages->size(); ++p) LoadPage((*pages)[p], p);

    const json* currentPage = Find(doc, "currentPage");
    if (currentPage) {
      // The type test comes first because get would convert a fraction silently. With two pages, 0
      // and 1 pass, while -1, 2, 1.0 and null are refused.
      if (!currentPage->is_number_integer() || currentPage->get<int64_t>() < 0 ||
          currentPage->get<uint64_t>() >= state_.pages.size()) {
        Fail("currentPage",
             "must be the index of a page, 0 to " + std::to_string(state_.pages.size() - 1));
      }
      state_.currentPage = currentPage->get<size_t>();
    }

    LoadSelection(doc);
    LoadFaults(doc);
    PrepareUserDataFolder(StringOr(doc, "userDataFolder", "host-data", "userDataFolder"), folder);
  }

 private:
  // Joins the document's name, the place and the problem, as in "document.json:
  // pages[0].layers[1].name: a layer needs a name (text)"; an empty place is left out. Callers use
  // pointers right after a failed check would have come here, so this must not return.
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw DocumentError(name_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  // Null means the key is absent; a key holding JSON null still gives a pointer, so callers must
  // test the type as well. The pointer refers into the parsed document and is valid only while
  // that stays unchanged.
  static const json* Find(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  // Refusing unknown fields makes a misspelt optional field an error instead of a silent default.
  // "comment" is let through in whichever object is checked, with a value of whatever type.
  void CheckKeys(const json& object, const std::string& where,
                 std::initializer_list<std::string_view> known, std::string_view hint = "") const {
    for (const auto& [key, value] : object.items()) {
      if (key == "comment") continue;
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        Fail(where, "unknown field \"" + key + "\"" + std::string(hint));
      }
    }
  }

  // The fallback stands in only for an absent key. A value that is present but not text, null
  // included, is an error.
  std::string StringOr(const json& object, const char* key, const char* fallback,
                       const std::string& where) const {
    const json* value = Find(object, key);
    if (!value) return fallback;
    if (!value->is_string()) Fail(where, "must be text");
    return value->get<std::string>();
  }

  // Integers and fractions are both accepted and come back as double. The finite check protects
  // the comparisons and the rounding done later with these values.
  double Number(const json& value, const std::string& where) const {
    if (!value.is_number()) Fail(where, "must be a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) Fail(where, "must be a finite number");
    return number;
  }

  // The meaning of the four places is the caller's: left, bottom, right, top for a rect, and
  // centre x, centre y, radius x, radius y for an ellipse.
  std::array<double, 4> FourNumbers(const json& value, const std::string& where) const {
    if (!value.is_array() || value.size() != 4) Fail(where, "must be an array of 4 numbers");
    std::array<double, 4> numbers{};
    for (size_t i = 0; i < 4; ++i) numbers[i] = Number(value[i], where);
    return numbers;
  }

  // The page is appended before its layers are read because LoadLayer adds to state_.pages[p].
  // That works only while pages are loaded in order, so that p is the index of the entry just
  // added.
  void LoadPage(const json& page, size_t p) {
    const std::string where = "pages[" + std::to_string(p) + "]";
    if (!page.is_object()) Fail(where, "must be an object");
    CheckKeys(page, where, {"name", "layers"});
    // Called only for its type check; the page name itself stays in the parsed document and is not
    // copied to the state.
    StringOr(page, "name", "", where + ".name");
    state_.pages.emplace_back();
    const json* layers = Find(page, "layers");
    if (!layers) return;
    if (!layers->is_array()) Fail(where + ".layers", "must be an array");
    for (size_t l = 0; l < layers->size(); ++l) {
      LoadLayer((*layers)[l], p, l, where + ".layers[" + std::to_string(l) + "]");
    }
  }

  // Layers of all pages share one flat list, and a page holds indices into it. If the first page
  // has two layers, the first layer of the second page gets index 2, with page 1 and indexInPage
  // 0.
  void LoadLayer(const json& layer, size_t p, size_t l, const std::string& where) {
    if (!layer.is_object()) Fail(where, "must be an object");
    CheckKeys(layer, where, {"name", "included", "shapes"});
    const json* name = Find(layer, "name");
    if (!name || !name->is_string()) Fail(where + ".name", "a layer needs a name (text)");
    sim::Layer loaded;
    loaded.name = name->get<std::string>();
    // These two positions lead back to the layer's place in the JSON; DocumentText needs them to
    // write the "included" value.
    loaded.page = p;
    loaded.indexInPage = l;
    if (const json* included = Find(layer, "included")) {
      if (!included->is_boolean()) Fail(where + ".included", "must be true or false");
      loaded.included = included->get<bool>();
    }
    const size_t index = state_.layers.size();
    state_.layers.push_back(std::move(loaded));
    state_.pages[p].layers.push_back(index);
    if (const json* shapes = Find(layer, "shapes")) {
      if (!shapes->is_array()) Fail(where + ".shapes", "must be an array");
      for (size_t s = 0; s < shapes->size(); ++s) {
        const size_t shape =
            LoadShape((*shapes)[s], index, where + ".shapes[" + std::to_string(s) + "]", 0);
        // Only the shapes directly in the layer are listed here. Children of a group are reached
        // through the group's own list.
        state_.layers[index].shapes.push_back(shape);
      }
    }
  }

  // Appends the shape, and for a group its whole subtree, to the flat shape list and returns the
  // shape's own index. Children get the layer of their group, and depth rises by one per group
  // level.
  size_t LoadShape(const json& shape, size_t layer, const std::string& where, size_t depth) {
    if (!shape.is_object()) Fail(where, "must be an object");
    // A shape directly in a layer has depth 0, so depths 0 to 255 are accepted. This bounds the
    // recursion here and later in ShapeBounds.
    if (depth >= kMaxGroupDepth) {
      Fail(where, "groups nested deeper than " + std::to_string(kMaxGroupDepth) +
                      " levels are not accepted");
    }
    CheckKeys(shape, where, {"id", "name", "rect", "ellipse", "paths", "children"},
              " (a shape has an id, a name and one geometry: rect, ellipse, paths or children)");
    const json* id = Find(shape, "id");
    if (!id || !id->is_string() || id->get<std::string>().empty()) {
      Fail(where + ".id", "a shape needs an id (text)");
    }
    sim::Shape loaded;
    loaded.id = id->get<std::string>();
    // Ids must be unique across the whole document, not just within a layer, because "selection"
    // and "currentShape" name a shape by its id alone.
    if (ids_.count(loaded.id)) Fail(where + ".id", "duplicate id \"" + loaded.id + "\"");
    loaded.name = StringOr(shape, "name", "", where + ".name");
    loaded.layer = layer;

    // Each key present adds 1. A shape with both "rect" and "children" reaches 2 and one with no
    // geometry stays at 0; both are refused, so the chain below cannot silently ignore a second
    // geometry.
    int geometries = 0;
    for (const char* key : {"rect", "ellipse", "paths", "children"})
      geometries += Find(shape, key) != nullptr;
    if (geometries != 1) {
      Fail(where, "a shape needs exactly one geometry: rect, ellipse, paths or children");
    }
    if (const json* rect = Find(shape, "rect")) {
      loaded.geometry = sim::Geometry::kRect;
      loaded.values = FourNumbers(*rect, where + ".rect");
      // Equal sides are allowed, so a rect may have no width or height: [0, 0, 0, 5] passes and
      // [10, 0, 0, 5] does not. ShapeBounds returns these values unsorted and relies on this
      // order.
      if (loaded.values[0] > loaded.values[2] || loaded.values[1] > loaded.values[3]) {
        Fail(where + ".rect",
             "must be [left, bottom, right, top] with left <= right and bottom <= top");
      }
    } else if (const json* ellipse = Find(shape, "ellipse")) {
      loaded.geometry = sim::Geometry::kEllipse;
      loaded.values = FourNumbers(*ellipse, where + ".ellipse");
      if (loaded.values[2] < 0 || loaded.values[3] < 0) {
        Fail(where + ".ellipse", "must be [cx, cy, rx, ry] with radii not below 0");
      }
    } else if (const json* paths = Find(shape, "paths")) {
      // ShapeBounds starts from the first point of the first path without checking, so neither the
      // paths nor, in LoadPath, the points may be empty.
      loaded.geometry = sim::Geometry::kPaths;
      if (!paths->is_array() || paths->empty()) Fail(where + ".paths", "must be a non-empty array");
      for (size_t i = 0; i < paths->size(); ++i) {
        loaded.paths.push_back(LoadPath((*paths)[i], where + ".paths[" + std::to_string(i) + "]"));
      }
    }
    // Registered before the children, so that their positions follow their group's.
    const size_t index = state_.shapes.size();
    // The id has to be copied into the map before the next line moves the shape away.
    ids_.emplace(loaded.id, index);
    state_.shapes.push_back(std::move(loaded));
    if (const json* children = Find(shape, "children")) {
      state_.shapes[index].geometry = sim::Geometry::kGroup;
      if (!children->is_array() || children->empty()) {
        Fail(where + ".children", "must be a non-empty array of shapes");
      }
      for (size_t c = 0; c < children->size(); ++c) {
        // The child's index goes into a local first because the recursive call appends to
        // state_.shapes and may move its elements; a reference to the group taken before the call
        // would dangle. For a group at 5 whose first child is a group of two shapes, the children
        // are 6 and 9, with 7 and 8 inside 6.
        const size_t child = LoadShape((*children)[c], layer,
                                       where + ".children[" + std::to_string(c) + "]", depth + 1);
        state_.shapes[index].children.push_back(child);
      }
    }
    return index;
  }

  // A single point is enough for a path. The HPGL writer takes the first point unconditionally,
  // which the non-empty check here makes possible.
  sim::Path LoadPath(const json& path, const std::string& where) const {
    if (!path.is_object()) Fail(where, "must be an object with points and closed");
    CheckKeys(path, where, {"points", "closed"});
    sim::Path loaded;
    const json* points = Find(path, "points");
    if (!points || !points->is_array() || points->empty()) {
      Fail(where + ".points", "must be a non-empty array of [x, y] points");
    }
    for (size_t i = 0; i < points->size(); ++i) {
      const json& point = (*points)[i];
      const std::string at = where + ".points[" + std::to_string(i) + "]";
      if (!point.is_array() || point.size() != 2) Fail(at, "must be [x, y]");
      loaded.points.push_back({Number(point[0], at), Number(point[1], at)});
    }
    if (const json* closed = Find(path, "closed")) {
      if (!closed->is_boolean()) Fail(where + ".closed", "must be true or false");
      loaded.closed = closed->get<bool>();
    }
    return loaded;
  }

  // Usable only after the pages are loaded. Shapes inside groups are registered too, so they can
  // be selected by id.
  size_t ShapeById(const json& id, const std::string& where) const {
    if (!id.is_string()) Fail(where, "must be the id of a shape (text)");
    const auto it = ids_.find(id.get<std::string>());
    if (it == ids_.end()) Fail(where, "no shape has the id \"" + id.get<std::string>() + "\"");
    return it->second;
  }

  // The order of the ids is kept, and the HPGL export writes the shapes in that order.
  void LoadSelection(const json& doc) {
    if (const json* selection = Find(doc, "selection")) {
      if (!selection->is_array()) Fail("selection", "must be an array of shape ids");
      for (size_t i = 0; i < selection->size(); ++i) {
        const std::string where = "selection[" + std::to_string(i) + "]";
        const size_t shape = ShapeById((*selection)[i], where);
        // A shape listed twice would be exported twice, since the writer goes through the
        // selection entry by entry.
        if (std::find(state_.selection.begin(), state_.selection.end(), shape) !=
            state_.selection.end()) {
          Fail(where, "\"" + state_.shapes[shape].id + "\" is selected twice");
        }
        state_.selection.push_back(shape);
      }
    }
    const json* current = Find(doc, "currentShape");
    // Three cases: an absent "currentShape" takes the first selected shape, if there is one; an
    // explicit null leaves the state's initial value; an id picks that shape, which need not be in
    // the selection.
    if (!current) {
      if (!state_.selection.empty()) state_.currentShape = state_.selection.front();
    } else if (!current->is_null()) {
      state_.currentShape = ShapeById(*current, "currentShape");
    }
  }

  // Checking each name means a misspelt fault is reported while loading rather than simply never
  // happening.
  void LoadFaults(const json& doc) {
    const json* faults = Find(doc, "faults");
    if (!faults) return;
    if (!faults->is_array()) Fail("faults", "must be an array of operation names");
    for (size_t i = 0; i < faults->size(); ++i) {
      const json& fault = (*faults)[i];
      const std::string where = "faults[" + std::to_string(i) + "]";
      if (!fault.is_string()) Fail(where, "must be the name of a host operation");
      if (!sim::IsFaultName(fault.get<std::string>())) {
        Fail(where, "\"" + fault.get<std::string>() + "\" is not a host operation");
      }
      state_.faults.insert(fault.get<std::string>());
    }
  }

  // An installed host has its user data folder with the filter's settings folder in it.
  void PrepareUserDataFolder(const std::string& configured, const std::string& folder) {
    namespace fs = std::filesystem;
    // A relative setting is taken from the document's folder, not from the working directory:
    // "host-data" for a document in C:\run becomes C:\run\host-data.
    fs::path path(configured);
    if (path.is_relative()) path = fs::path(folder) / path;
    path = path.lexically_normal();
    path.make_preferred();
    std::error_code error;
    // Creates the missing folders in between as well, and folders that already exist are no error.
    // The error_code form lets a failure be reported through Fail with the document's name.
    fs::create_directories(path / "CorelDRAW12" / "_default", error);
    if (error) {
      Fail("userDataFolder", "cannot create " + path.string() + ": " + error.message());
    }
    // The state gets the configured folder, not the settings folder created below it. The trimming
    // that follows stops at one character, so a root of "/" survives.
    state_.userDataFolder = path.string();
    // No separator at the end: the toolbar adds its own.
    while (state_.userDataFolder.size() > 1 &&
           (state_.userDataFolder.back() == '/' || state_.userDataFolder.back() == '\\')) {
      state_.userDataFolder.pop_back();
    }
  }

  std::string name_;
  SimulatedState& state_;
  // Maps each shape's id to its index in state_.shapes. It serves only while loading; the state
  // itself refers to shapes by index.
  std::map<std::string, size_t> ids_;
};

}  // namespace

namespace sim {
// An exact, case-sensitive match: "Shapes" is a name in the list, "shapes" is not.
bool IsFaultName(std::string_view name) {
  return std::find(std::begin(kFaultNames), std::end(kFaultNames), name) != std::end(kFaultNames);
}
}  // namespace sim

// A fault is not used up when it fires, so every call made with that operation name throws, with
// the name carried in the error.
void SimulatedState::Call(std::string_view operation) const {
  if (faults.count(operation))
    throw HostError(std::string(operation), "fault injected by the document");
}

// Converts a stored length to what the host would answer: 50.8 gives 2 in an inch document. In a
// millimetre document, or once SetFrame has switched to millimetres, it stays 50.8.
double SimulatedState::Report(double length) const {
  return millimetres || !inches ? length : length / kMmPerInch;
}

// The settings arrive one at a time and in no required order, so each call compares the whole
// frame with the millimetre one; the switch happens on the call that completes the match. The
// setting must be a valid index into the frame, which is not checked here.
void SimulatedState::SetFrame(size_t setting, int32_t value) {
  frame[setting] = value;
  bool reset = true;
  for (size_t i = 0; i < frame.size(); ++i) reset = reset && frame[i] == sim::kMillimetreFrame[i];
  // Once reset, the frame stays in millimetres for the rest of the run.
  millimetres = millimetres || reset;
}

// Works in the stored millimetres; callers wanting the host's unit apply Report. A group is
// resolved through UnionBounds, which calls back here for each child.
sim::Bounds SimulatedState::ShapeBounds(size_t index) const {
  const sim::Shape& shape = shapes[index];
  const auto& v = shape.values;
  switch (shape.geometry) {
    case sim::Geometry::kRect: return {v[0], v[1], v[2], v[3]};
    // Centre (10, 20) with radii 4 and 3 gives left 6, bottom 17, right 14, top 23.
    case sim::Geometry::kEllipse: return {v[0] - v[2], v[1] - v[3], v[0] + v[2], v[1] + v[3]};
    case sim::Geometry::kPaths: {
      // Starting from a real point rather than zeros keeps the origin out of the bounds. Points
      // (5, 5) and (8, 2) give left 5, bottom 2, right 8, top 5.
      sim::Bounds bounds{shape.paths[0].points[0].x, shape.paths[0].points[0].y,
                         shape.paths[0].points[0].x, shape.paths[0].points[0].y};
      for (const sim::Path& path : shape.paths) {
        for (const sim::Point& point : path.points) {
          bounds.left = std::min(bounds.left, point.x);
          bounds.right = std::max(bounds.right, point.x);
          bounds.bottom = std::min(bounds.bottom, point.y);
          bounds.top = std::max(bounds.top, point.y);
        }
      }
      return bounds;
    }
    case sim::Geometry::kGroup: return UnionBounds(shape.children);
  }
  return {};
}

// The smallest box around the listed shapes: (0, 0, 10, 5) and (20, -5, 30, 2), each as left,
// bottom, right, top, give (0, -5, 30, 5). An empty list gives value-initialized bounds, which a
// caller cannot tell from a shape by the result alone.
sim::Bounds SimulatedState::UnionBounds(const std::vector<size_t>& list) const {
  if (list.empty()) return {};
  // Each shape once: a group's bounds come from its children's, so a second look at any child
  // doubles the work at every level of nesting.
  sim::Bounds bounds = ShapeBounds(list.front());
  for (size_t i = 1; i < list.size(); ++i) {
    const sim::Bounds next = ShapeBounds(list[i]);
    bounds.left = std::min(bounds.left, next.left);
    bounds.bottom = std::min(bounds.bottom, next.bottom);
    bounds.right = std::max(bounds.right, next.right);
    bounds.top = std::max(bounds.top, next.top);
  }
  return bounds;
}

SimulatedHost SimulatedHost::Load(const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const RunTimeError& error) {
    // A read failure is turned into a DocumentError, so callers handle unreadable and malformed
    // documents alike. The system's reason is added only when the error carries one.
    const std::error_code cause = error.Cause();
    throw DocumentError(path + ": cannot be read" + (cause ? ": " + cause.message() : ""));
  }
  // The path is made absolute first because a bare "document.json" has an empty parent path, which
  // would leave a relative user data folder without a base.
  const std::filesystem::path folder =
      std::filesystem::absolute(std::filesystem::path(path)).parent_path();
  return Parse(text, path, folder.string());
}

// The name is used only in messages, and the folder is the base for a relative user data folder.
// Even a document given as text creates that folder on disk. If loading throws, the partly filled
// state is dropped with its pointer.
SimulatedHost SimulatedHost::Parse(std::string_view text, const std::string& name,
                                   const std::string& folder) {
  auto state = std::make_shared<SimulatedState>();
  Loader(name, *state).Load(text, folder);
  return SimulatedHost(std::move(state));
}

// The application works on this host's own state, so its changes show up afterwards in HostLog and
// DocumentText.
std::unique_ptr<HostApplication> SimulatedHost::CreateApplication() const {
  return CreateSimulatedApplication(state_);
}

// The function holds the state itself rather than this object, so it may outlive the host. Each
// application it makes shares that one state and log.
std::function<std::unique_ptr<HostApplication>()> SimulatedHost::Factory() const {
  return [state = state_] { return CreateSimulatedApplication(state); };
}

// A reference to the live log, not a snapshot: it grows as calls are logged, which lets a caller
// detect changes by comparing sizes.
const std::vector<std::string>& SimulatedHost::HostLog() const { return state_->log; }

std::string SimulatedHost::HostLogText() const {
  std::string text;
  for (const std::string& line : state_->log) {
    text.append(line);
    text.push_back('\n');
  }
  return text;
}

// Starts from a copy of the document as it was read and replaces only the "included" values, so
// names, comments and geometry come through with their values unchanged.
std::string SimulatedHost::DocumentText() const {
  nlohmann::json document = state_->document;
  for (const sim::Layer& layer : state_->layers) {
    // A layer that had no "included" field gains one here, because indexing a JSON object creates
    // the missing key.
    document["pages"][layer.page]["layers"][layer.indexInPage]["included"] = layer.included;
  }
  return document.dump(2) + "\n";
}

void SimulatedHost::Save(const std::string& path) const { WriteNewFile(path, DocumentText()); }

// Searches the current page only and answers for the first layer with that name. An unknown name
// throws std::out_of_range.
bool SimulatedHost::LayerIncluded(std::string_view layerName) const {
  for (size_t index : state_->pages[state_->currentPage].layers) {
    if (state_->layers[index].name == layerName) return state_->layers[index].included;
  }
  throw std::out_of_range("no layer named " + std::string(layerName));
}

std::string SimulatedHost::UserDataFolder() const { return state_->userDataFolder; }

}  // namespace kerfline

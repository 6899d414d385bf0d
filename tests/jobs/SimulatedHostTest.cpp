// The simulated host against its contract: document checks, units, bounds, faults, the host log, the HPGL.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "host/sim/SimulatedHost.h"
#include "platform/Files.h"
#include "tests/jobs/JobTestSupport.h"

namespace kerfline::testing {
namespace {

// The temp folder without a separator at its end.
std::string Folder() {
  std::filesystem::path folder = std::filesystem::temp_directory_path();
  // A path that ends in a separator has an empty filename, and its parent is the same path without
  // it: "/tmp/" becomes "/tmp", while "/tmp" stays as it is.
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder.string();
}

// The name "test.json" is what the expected error messages begin with. The folder is the base
// under which the host keeps its user data.
SimulatedHost Parse(std::string_view text) {
  return SimulatedHost::Parse(text, "test.json", Folder());
}

// The operation a host call failed in, or "" when it did not fail.
template <class Call>
std::string FailedOperation(Call&& call) {
  // Another kind of exception is not caught here and fails the calling test. What the call returns
  // is dropped, so a lambda may simply make the host call.
  try {
    call();
  } catch (const HostError& error) {
    return error.Operation();
  }
  return "";
}

// The whole message is compared in each table case, so a change of wording or of the path to the
// field fails here. Indexes in these paths count from 0.
TEST(SimulatedHostTest, RefusesBrokenDocumentsNamingFileAndProblem) {
  // A valid layer for the cases whose mistake lies outside the shapes, in the selection or in an
  // extra field.
  const std::string shape = R"({"name": "L", "shapes": [{"id": "a", "rect": [0, 0, 1, 1]}]})";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"format": "kerfline-document/2", "pages": [{}]})",
       R"(test.json: format: must be "kerfline-document/1")"},
      {Document(R"({"name": "L", "shapes": [{"id": "a", "circle": [0, 0, 1]}]})", ""),
       R"(test.json: pages[0].layers[0].shapes[0]: unknown field "circle" (a shape has an id, a name and one geometry: rect, ellipse, paths or children))"},
      {Document(
           R"({"name": "L", "shapes": [{"id": "a", "rect": [0, 0, 1, 1], "ellipse": [0, 0, 1, 1]}]})",
           ""),
       "test.json: pages[0].layers[0].shapes[0]: a shape needs exactly one geometry: rect, "
       "ellipse, paths or children"},
      {Document(
           R"({"name": "L", "shapes": [{"id": "a", "rect": [0, 0, 1, 1]}, {"id": "g", "children": [{"id": "a", "rect": [0, 0, 1, 1]}]}]})",
           ""),
       R"(test.json: pages[0].layers[0].shapes[1].children[0].id: duplicate id "a")"},
      {Document(shape, R"("a", "zz")"), R"(test.json: selection[1]: no shape has the id "zz")"},
      {Document(shape, R"("a", "a")"), R"(test.json: selection[1]: "a" is selected twice)"},
      {Document(shape, R"("a")", R"("faults": ["exportfile"])"),
       R"(test.json: faults[0]: "exportfile" is not a host operation)"},
      {Document(shape, R"("a")", R"("currentShape": "b")"),
       R"(test.json: currentShape: no shape has the id "b")"},
      {Document(shape, "", R"("unit": "cm")"),
       R"(test.json: unit: must be "inch" or "mm", not "cm")"},
      {Document(shape, "", R"("currentPage": 1)"),
       "test.json: currentPage: must be the index of a page, 0 to 0"},
      {Document(R"({"name": "L", "shapes": [{"id": "a", "rect": [5, 0, 1, 1]}]})", ""),
       "test.json: pages[0].layers[0].shapes[0].rect: must be [left, bottom, right, top] with left "
       "<= right and bottom <= top"},
      {Document(R"({"name": "L", "shapes": [{"id": "a", "paths": [{"points": []}]}]})", ""),
       "test.json: pages[0].layers[0].shapes[0].paths[0].points: must be a non-empty array of [x, "
       "y] points"},
  };
  // A document that loads by mistake is recorded as a failure without ending the test, so the
  // remaining cases still run.
  for (const auto& c : cases) {
    try {
      Parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DocumentError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  try {
    Parse("{\"format\": ");
    ADD_FAILURE() << "accepted text that is not JSON";
  } catch (const DocumentError& error) {
    // rfind with position 0 can match only at the start, so this is a prefix check. The rest of
    // the text is left open, since it describes the syntax error itself.
    EXPECT_EQ(std::string(error.what()).rfind("test.json: not valid JSON: ", 0), 0u)
        << error.what();
  }
  const std::string missing = JoinPath(Folder(), "kerfline-no-such-document.json");
  try {
    SimulatedHost::Load(missing);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const DocumentError& error) {
    // The reason is taken from the standard library instead of being spelled out, because its
    // wording may differ between systems.
    EXPECT_EQ(error.what(),
              missing + ": cannot be read: " +
                  std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
}

// Coordinates in the document are millimetres whatever its unit. Without a "unit" field the host
// reports inches, so a left edge at 25.4 reads as 1.0.
TEST(SimulatedHostTest, ReportsTheDocumentUnitUntilTheWholeFrameIsReset) {
  auto host = Parse(Document(
      R"({"name": "L", "shapes": [{"id": "a", "rect": [25.4, 0, 50.8, 76.2]}]})", R"("a")"));
  auto app = host.CreateApplication();
  // The selection is fetched anew on each call, so every check reads the bound in the unit that
  // holds at that moment.
  const auto leftX = [&] { return SelectionBound(*app->selectedShapes(), "LeftX"); };
  EXPECT_DOUBLE_EQ(leftX(), 1.0);
  auto document = app->currentDocument();
  document->frameValueA(0);
  document->frameValueB(0);
  document->frameModeA(3);
  document->frameModeB(2);  // not the millimetre frame
  EXPECT_DOUBLE_EQ(leftX(), 1.0);
  // Now the values are 0 and 0 and both modes are 3, which is the complete reset. Three right
  // values out of four changed nothing above.
  document->frameModeB(3);
  EXPECT_DOUBLE_EQ(leftX(), 25.4);
  document->frameModeA(1);  // once reset, millimetres for the rest of the run
  EXPECT_DOUBLE_EQ(leftX(), 25.4);
  EXPECT_DOUBLE_EQ(app->selectedShapes()->rangeHeight(), 76.2);

  // A document that declares millimetres reports them from the start, with no frame reset.
  auto mm =
      Parse(Document(R"({"name": "L", "shapes": [{"id": "a", "rect": [25.4, 0, 50.8, 76.2]}]})",
                     R"("a")", R"("unit": "mm")"));
  EXPECT_DOUBLE_EQ(SelectionBound(*mm.CreateApplication()->selectedShapes(), "LeftX"), 25.4);
}

TEST(SimulatedHostTest, BoundsOfShapesGroupsAndRanges) {
  auto host = Parse(Document(R"(
    {"name": "L", "shapes": [
      {"id": "e", "name": "E", "ellipse": [10, 20, 4, 3]},
      {"id": "g", "name": "G", "children": [
        {"id": "r", "name": "R", "rect": [0, 0, 2, 2]},
        {"id": "p", "name": "P", "paths": [{"points": [[5, -1], [7, 9]], "closed": false}]}]}]})",
                             R"("e", "g")", R"("unit": "mm")"));
  auto app = host.CreateApplication();
  const auto shapes = app->currentPage()->layers()->item("L")->layerShapes();
  // An ellipse is given as centre and radii: its left edge is 10 - 4 = 6 and its top 20 + 3 = 23.
  auto ellipse = shapes->item("E");
  EXPECT_EQ(ellipse->getNumber("LeftX"), 6);
  EXPECT_EQ(ellipse->getNumber("TopY"), 23);
  // A group's bounds enclose its children. The path supplies both the bottom at -1 and the right
  // edge at 7, as the rectangle only spans 0 to 2.
  auto group = shapes->item("G");
  EXPECT_EQ(group->getNumber("BottomY"), -1);
  EXPECT_EQ(group->getNumber("RightX"), 7);
  EXPECT_EQ(group->childShapes()->shapeCount(), 2);
  EXPECT_EQ(group->childShapes()->item("P")->shapeLayer()->layerName(), "L");

  // The position of a range is its left and top edge. The ellipse spans 6 to 14 by 17 to 23 and
  // the group 0 to 7 by -1 to 9, so together they are 14 wide and 24 high.
  auto range = app->selectionShape()->childShapes()->allShapes();
  EXPECT_EQ(range->positionX(), 0);
  EXPECT_EQ(range->positionY(), 23);
  EXPECT_EQ(range->rangeWidth(), 14);
  EXPECT_EQ(range->rangeHeight(), 24);
  EXPECT_EQ(app->selectedShapes()->shapeCount(), 2);
  EXPECT_EQ(app->currentPage()->pageShapes().size(), 2u);  // top-level shapes only
  EXPECT_EQ(app->currentShape()->shapeName(), "E");        // the first selected by default
  // "e" is the id of the shape named "E", so this shows that lookup goes by name, not by id, and
  // that case matters. Layers are as strict.
  EXPECT_EQ(FailedOperation([&] { shapes->item("e"); }), "item");
  EXPECT_EQ(FailedOperation([&] { app->currentPage()->layers()->item("l"); }), "item");
}

// Groups nested `depth` deep around one rectangle, the innermost last.
std::string NestedGroups(size_t depth) {
  // The ids must differ, as a duplicate is refused. Depth 2 gives g0 holding g1 holding r, so g0
  // is always the outermost group when there is one.
  std::string text;
  for (size_t i = 0; i < depth; ++i) {
    text += R"({"id": "g)" + std::to_string(i) + R"(", "children": [)";
  }
  text += R"({"id": "r", "rect": [1, 2, 3, 4]})";
  for (size_t i = 0; i < depth; ++i) text += "]}";
  return text;
}

// Returns the loader's message, or "" when the document is accepted.
std::string LoadError(std::string_view text) {
  try {
    Parse(text);
  } catch (const DocumentError& error) {
    return error.what();
  }
  return "";
}

TEST(SimulatedHostTest, DeepNestingLoadsInLinearWorkUpToItsLimitAndIsRefusedBeyond) {
  // 255 groups around a shape: every bound is found once per level, where twice per level
  // would never finish.
  auto host = Parse(Document(R"({"name": "L", "shapes": [)" + NestedGroups(255) + "]}", R"("g0")",
                             R"("unit": "mm")"));
  // The rectangle [1, 2, 3, 4] must come through every level unchanged: left edge 1, height 4 - 2
  // = 2.
  auto range = host.CreateApplication()->selectionShape()->childShapes()->allShapes();
  EXPECT_EQ(range->positionX(), 1);
  EXPECT_EQ(range->rangeHeight(), 2);

  // The innermost shape counts as a level too: 255 groups and the rectangle make 256 and load, one
  // more group makes 257 and is refused.
  const std::string tooDeep =
      LoadError(Document(R"({"name": "L", "shapes": [)" + NestedGroups(256) + "]}", ""));
  EXPECT_NE(tooDeep.find("groups nested deeper than 256 levels are not accepted"),
            std::string::npos)
      << tooDeep;
  // Only the start of the path is checked, since the full one repeats ".children[0]" for every
  // level down to the refused one.
  EXPECT_EQ(tooDeep.rfind("test.json: pages[0].layers[0].shapes[0].children[0]", 0), 0u);

  // A value under a key the loader ignores is bounded too, as saving walks it all: 1024 levels
  // with the document itself.
  const auto deepComment = [](size_t depth) {
    // Builds arrays nested `depth` deep with nothing in them. The document object around them adds
    // one level, so 1023 is the deepest that loads and 1024 the first refused.
    return Document("", "", R"("comment": )" + std::string(depth, '[') + std::string(depth, ']'));
  };
  const std::string folder = JoinPath(Folder(), "kerfline-sim-deep");
  // A run that was cut short may have left this folder behind. Removing a folder that does not
  // exist is not an error.
  std::filesystem::remove_all(folder);
  auto commented = SimulatedHost::Parse(deepComment(1023), "test.json", folder);
  commented.Save(JoinPath(folder, "saved.json"));
  EXPECT_EQ(ReadWholeFile(JoinPath(folder, "saved.json")), commented.DocumentText());
  std::filesystem::remove_all(folder);
  // The first depth sits just past the limit; the second is far beyond it, where the loader must
  // still answer with an error instead of running out of stack.
  for (size_t depth : {1024u, 100000u}) {
    EXPECT_EQ(LoadError(deepComment(depth)),
              "test.json: values nested deeper than 1024 levels are not accepted");
  }
}

TEST(SimulatedHostTest, FaultsFailTheNamedOperationsOnly) {
  const std::string layers = R"({"name": "L", "shapes": [{"id": "a", "rect": [0, 0, 1, 1]}]})";
  {
    auto host = Parse(Document(layers, R"("a")", R"("faults": ["application"])"));
    EXPECT_EQ(FailedOperation([&] { host.CreateApplication(); }), "application");
  }
  {
    // The fault "document" covers more than one call: both currentDocument and currentPage fail,
    // and each error names the call that was made, not the fault.
    auto host = Parse(Document(layers, R"("a")", R"("faults": ["document"])"));
    auto app = host.CreateApplication();
    EXPECT_EQ(FailedOperation([&] { app->currentDocument(); }), "currentDocument");
    EXPECT_EQ(FailedOperation([&] { app->currentPage(); }), "currentPage");
    // The selection and the current shape do not go through the document, so they keep working,
    // even as far as the shape's layer.
    EXPECT_EQ(app->selectedShapes()->shapeCount(), 1);
    EXPECT_EQ(app->currentShape()->shapeLayer()->layerName(), "L");
  }
  {
    // A fault may also name a single property: reading TopY fails while LeftX on the same range
    // still works.
    auto host = Parse(Document(layers, R"("a")", R"("faults": ["TopY", "setIncluded"])"));
    auto app = host.CreateApplication();
    EXPECT_EQ(FailedOperation([&] { SelectionBound(*app->selectedShapes(), "TopY"); }), "TopY");
    EXPECT_EQ(FailedOperation([&] { SelectionBound(*app->selectedShapes(), "LeftX"); }), "");
    EXPECT_EQ(FailedOperation([&] { app->currentPage()->layers()->item("L")->setIncluded(false); }),
              "setIncluded");
    EXPECT_TRUE(host.HostLog().empty());  // a failed call writes no line
    // The failed call must leave the layer's flag as it was, besides writing no log line.
    EXPECT_TRUE(host.LayerIncluded("L"));
  }
  {
    // An explicit null overrides the default of the first selected shape. Asking for the current
    // shape still succeeds; the failure comes only when the result is used.
    auto host = Parse(Document(layers, R"("a")", R"("currentShape": null)"));
    auto app = host.CreateApplication();
    auto current = app->currentShape();
    EXPECT_EQ(FailedOperation([&] { current->shapeLayer(); }), "shapeLayer");
    EXPECT_EQ(FailedOperation([&] { current->shapeName(); }), "shapeName");
  }
}

class ExportTest : public ::testing::Test {
 protected:
  // Exports the selection of a document in millimetres with the filter settings the toolbar
  // uses, unless told otherwise; returns the file.
  std::string Export(std::string_view layers, std::string_view selection, double scale = 100,
                     double resolution = 0.0001) {
    // The host is kept in the fixture so that a test can read its log after the export. A second
    // Export in one test replaces it and writes to the same path.
    host_ = std::make_unique<SimulatedHost>(Parse(Document(layers, selection, R"("unit": "mm")")));
    auto app = host_->CreateApplication();
    auto options = app->newExportOptions();
    options->setOptionFlag(true);
    auto filter = app->currentDocument()->exportFile(path_, 1281, 2, options.get(), nullptr);
    // Properties are set between exportFile and finish, and the file is read only once finish has
    // returned.
    filter->putProperty("ScaleFactor", scale);
    filter->putProperty("CurveResolution", resolution);
    filter->finish();
    return ReadWholeFile(path_);
  }

  // The order of these members matters: path_ is built from folder_, and the host is destroyed
  // before the folder.
  TestFolder folder_;
  std::string path_ = folder_.File("export.plt");
  std::unique_ptr<SimulatedHost> host_;
};

TEST_F(ExportTest, WritesPreamblePathsOfIncludedLayersAndTrailer) {
  const std::string hpgl = Export(R"(
    {"name": "On", "shapes": [
      {"id": "r", "rect": [1, 2, 3, 4]},
      {"id": "g", "children": [
        {"id": "open", "paths": [{"points": [[0, 0], [1, 0], [1, 1]], "closed": false}]},
        {"id": "dot", "paths": [{"points": [[2, 2]], "closed": false}, {"points": [[3, 3]], "closed": true}]}]}]},
    {"name": "Off", "included": false, "shapes": [{"id": "hidden", "rect": [0, 0, 9, 9]}]})",
                                  R"("g", "hidden", "r")");
  // One millimetre is 40 plotter units. The group comes before the rectangle, as in the selection,
  // though the layer lists them the other way round; the selected shape on the excluded layer is
  // absent. A single open point lowers the pen in place with a bare PD, a single closed one draws
  // to itself, and closed outlines end on their first point.
  EXPECT_EQ(hpgl, Preamble() +
                      "PU0,0;PD40,0,40,40;"
                      "PU80,80;PD;PU120,120;PD120,120;"
                      "PU40,80;PD120,80,120,160,40,160,40,80;"
                      "SP0;");
  // Setting the two filter properties leaves no lines in the log.
  EXPECT_EQ(host_->HostLog(), Lines({"exportFile " + path_, "finish"}));
}

// The path has no "closed" field and its first point is not repeated, so a path is open by
// default.
TEST_F(ExportTest, ScalesAndRoundsHalvesToEven) {
  // 0.0125 mm is half a unit, 0.0375 mm one and a half.
  EXPECT_EQ(
      Export(
          R"({"name": "L", "shapes": [{"id": "p", "paths": [{"points": [[0.0125, 0.0375], [10, -10]]}]}]})",
          R"("p")"),
      Preamble() + "PU0,2;PD400,-400;SP0;");
  // At 50 percent the scale is applied before rounding: 0.25 becomes 0 and 0.75 becomes 1, while
  // 400 becomes 200. Halving the already rounded numbers would give the same result here.
  EXPECT_EQ(
      Export(
          R"({"name": "L", "shapes": [{"id": "p", "paths": [{"points": [[0.0125, 0.0375], [10, -10]]}]}]})",
          R"("p")", 50),
      Preamble() + "PU0,1;PD200,-200;SP0;");
}

TEST_F(ExportTest, EllipseStepsFollowTheCurveResolution) {
  // A coarse resolution gives the least polygon, 8 steps from (cx + rx, cy) counter-clockwise.
  EXPECT_EQ(Export(R"({"name": "L", "shapes": [{"id": "e", "ellipse": [0, 0, 1, 1]}]})", R"("e")",
                   100, 1),
            Preamble() + "PU40,0;PD28,28,0,40,-28,28,-40,0,-28,-28,0,-40,28,-28,40,0;SP0;");

  const struct {
    double rx, ry, resolution;
  } cases[] = {{10, 10, 0.01}, {10, 4, 0.0001}, {3, 25, 0.001}, {0, 0, 0.0001}};
  for (const auto& c : cases) {
    // The larger radius decides the step count for the whole ellipse, so 10 by 4 is divided as
    // finely as a circle of radius 10.
    const double radius = std::max(c.rx, c.ry);
    // The count grows until the gap between chord and arc fits the resolution, which is in inches.
    // For radius 10 and 0.01 the limit is 0.254 mm: 13 steps leave about 0.291, 14 leave about
    // 0.251, so 14 it is. Radius 0 stays at the minimum of 8.
    int steps = 8;
    while (radius * (1 - std::cos(std::numbers::pi / steps)) > c.resolution * 25.4) ++steps;
    const std::string layers = R"({"name": "L", "shapes": [{"id": "e", "ellipse": [50, 50, )" +
                               std::to_string(c.rx) + ", " + std::to_string(c.ry) + "]}]}";
    const std::string hpgl = Export(layers, R"("e")", 100, c.resolution);
    // Every point after PU is one pair in PD, the first repeated at the end.
    const size_t pd = hpgl.find(";PD");
    // Takes the coordinates between ";PD" and the next semicolon. With 14 steps that is 14 pairs,
    // so 28 numbers and 27 commas.
    const std::string points = hpgl.substr(pd + 3, hpgl.find(';', pd + 3) - pd - 3);
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 2 * steps - 1) << c.rx << " " << c.ry;
    // The first command follows the 80-byte preamble. For rx = 10 it is "PU2400,2000;", the
    // rightmost point (60, 50) times 40.
    EXPECT_EQ(hpgl.substr(80, hpgl.find(';', 80) + 1 - 80),
              "PU" + std::to_string(static_cast<int>(std::nearbyint((50 + c.rx) * 40))) + ",2000;");
  }
}

TEST_F(ExportTest, RefusesOtherFiltersAndRanges) {
  host_ = std::make_unique<SimulatedHost>(Parse(Document(R"({"name": "L", "shapes": []})", "")));
  auto app = host_->CreateApplication();
  auto document = app->currentDocument();
  // Each refused call differs from the accepted one below in a single argument: first the filter
  // number, then the range.
  EXPECT_EQ(FailedOperation([&] { document->exportFile(path_, 1280, 2, nullptr, nullptr); }),
            "exportFile");
  EXPECT_EQ(FailedOperation([&] { document->exportFile(path_, 1281, 1, nullptr, nullptr); }),
            "exportFile");
  auto filter = document->exportFile(path_, 1281, 2, nullptr, nullptr);
  // A property of the wrong type and an unknown property are both refused, and the error carries
  // the property's name as the operation.
  EXPECT_EQ(FailedOperation([&] { filter->putProperty("ScaleFactor", true); }), "ScaleFactor");
  EXPECT_EQ(FailedOperation([&] { filter->putProperty("Colour", 1.0); }), "Colour");
  // Only the accepted export is logged; the refused calls before and after it leave no trace.
  EXPECT_EQ(host_->HostLog(), Lines({"exportFile " + path_}));
}

TEST(SimulatedHostTest, LogsDocumentChangesAndSavesTheLayerFlags) {
  const std::string folder = JoinPath(Folder(), "kerfline-sim-save");
  // Clears what an interrupted run may have left, since the cleanup at the end is skipped if
  // something throws.
  std::filesystem::remove_all(folder);
  auto host = SimulatedHost::Parse(
      Document(R"({"name": "A", "shapes": []}, {"name": "B", "included": false})", ""), "test.json",
      folder);
  // The user data folder and the filter's settings folder are there, as an installed host has them.
  EXPECT_EQ(host.UserDataFolder(), JoinPath(folder, "host-data"));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(host.UserDataFolder()) /
                                            "CorelDRAW12" / "_default"));

  auto app = host.CreateApplication();
  resetDocumentFrame(*app);
  auto layers = app->currentPage()->layers();
  layers->item("A")->setIncluded(false);
  // Repeating the same value is deliberate: the log records every successful call, not just those
  // that change the flag.
  layers->item("A")->setIncluded(false);
  layers->item("B")->setIncluded(true);
  EXPECT_EQ(host.HostLogText(),
            "frame frameValueA 0\nframe frameValueB 0\nframe frameModeA 3\nframe frameModeB 3\n"
            "setIncluded A false\nsetIncluded A false\nsetIncluded B true\n");

  const std::string saved = JoinPath(folder, "after.json");
  host.Save(saved);
  // Reading the flags from a freshly loaded host proves they were written to the file. Both are
  // the opposite of what the original document gave, so unchanged output would fail.
  auto reloaded = SimulatedHost::Load(saved);
  EXPECT_FALSE(reloaded.LayerIncluded("A"));
  EXPECT_TRUE(reloaded.LayerIncluded("B"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kerfline::testing

// The COM binding: every operation at its method-table slot, calls and results, host errors.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "host/com/HostCom.h"
#include "tests/window/FakeHostCom.h"

namespace kerfline::test {
namespace {

using Log = std::vector<std::string>;

// A page with three layers, a selection of two shapes, and a mark on the mark layer.
struct FakeModel {
  // Members are built in the order they are declared below, not the order written here. Each fake
  // takes raw pointers to fakes built before it: star needs layer1, shapes needs all, and
  // application needs almost everything, so it comes last. Moving a declaration can hand out a
  // pointer from a member that does not exist yet.
  explicit FakeModel(FakeWorld& world)
      : layer1(world, "Layer 1"),
        markLayer(world, "MarkLayer"),
        traceLayer(world, "TraceLayer"),
        star(world, "Star", layer1.Get()),
        markLine(world, "MarkLine", markLayer.Get()),
        tMark(world, "TMark", markLayer.Get()),
        all(world,
            std::map<std::string, double>{
                {"LeftX", 10.0}, {"RightX", 50.25}, {"TopY", 120.5}, {"BottomY", 20.0}}),
        shapes(world, std::map<std::string, double>{},
               std::map<std::string, IDispatch*>{{"All", all.Get()}}),
        selected(world, std::vector<FakeShape*>{star.Get(), markLine.Get()}, shapes.Get()),
        children(world, std::vector<FakeShape*>{star.Get(), markLine.Get()},
                 std::vector<std::string>{"Star", "MarkLine"}, selected.Get()),
        layer1Shapes(world, std::vector<FakeShape*>{star.Get()}, std::vector<std::string>{"Star"},
                     selected.Get()),
        markShapes(world, std::vector<FakeShape*>{markLine.Get(), tMark.Get()},
                   std::vector<std::string>{"MarkLine", "TMark"}, selected.Get()),
        pageShapes(world, std::vector<FakeShape*>{star.Get(), markLine.Get(), tMark.Get()},
                   std::vector<std::string>{"Star", "MarkLine", "TMark"}, selected.Get()),
        selection(world, "Selection", layer1.Get()),
        layers(world, std::vector<FakeLayer*>{layer1.Get(), markLayer.Get(), traceLayer.Get()},
               std::vector<std::string>{"Layer 1", "MarkLayer", "TraceLayer"}),
        page(world, layers.Get(), pageShapes.Get()),
        options(world),
        filter(world),
        document(world, filter.Get(), options.Get()),
        application(world, FakeApplication::Parts{document.Get(), page.Get(), selection.Get(),
                                                  selected.Get(), star.Get(), options.Get()}) {
    // Shapes take their layer when they are constructed, so a layer can get its shape list only
    // once both exist. The same holds for the selection and its children. TraceLayer is given no
    // list.
    layer1->SetShapes(layer1Shapes.Get());
    markLayer->SetShapes(markShapes.Get());
    selection->SetChildren(children.Get());
  }

  Held<FakeLayer> layer1, markLayer, traceLayer;
  Held<FakeShape> star, markLine, tMark;
  // The edges in all fit the numbers read back later: 50.25 - 10.0 gives the width 40.25, and
  // 120.5 - 20.0 gives the height 100.5.
  Held<FakeBag> all, shapes;
  Held<FakeShapeRange> selected;
  Held<FakeShapeList> children, layer1Shapes, markShapes, pageShapes;
  Held<FakeShape> selection;
  Held<FakeLayerList> layers;
  Held<FakePage> page;
  Held<FakeExportOptions> options;
  Held<FakeExportFilter> filter;
  Held<FakeDocument> document;
  Held<FakeApplication> application;
};

class HostComTest : public ::testing::Test {
 protected:
  void SetUp() override { model_.emplace(world_); }
  // The order matters: the host lets go of its references first, then the model drops its own.
  // Only after both can the live count be zero, so a reference leaked by the binding shows up here
  // in any test that uses the fixture.
  void TearDown() override {
    host_.reset();
    model_.reset();
    // Every reference the binding took has been given back: no fake is left alive.
    EXPECT_EQ(world_.live, 0);
  }
  // Binds on first use and returns the same host for the rest of the test. It reads model_, so it
  // works only between SetUp and TearDown. The slot test never calls it and talks to the fakes
  // directly.
  HostApplication& Host() {
    if (!host_) host_ = BindComHost(model_->application.Get());
    return *host_;
  }
  FakeModel& Model() { return *model_; }

  // Declared before model_ and host_, so it is destroyed after them; the fakes keep using it for
  // their log and live count.
  FakeWorld world_;

 private:
  // Optional so that TearDown can destroy the model and then count, rather than waiting for the
  // fixture's destructor.
  std::optional<FakeModel> model_;
  std::unique_ptr<HostApplication> host_;
};

// Calls method-table slot `slot` of object as the host's own callers would, by number.
template <class... Args>
HRESULT CallSlot(IUnknown* object, int slot, Args... args) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
  // A COM interface pointer leads to a pointer to the method table. Slots count from zero, and
  // QueryInterface, AddRef and Release take 0 to 2.
  void** table = *reinterpret_cast<void***>(object);
  // The signature is deduced from the arguments alone and nothing checks it against the real
  // method, so callers must pass exactly the types the slot expects.
  return reinterpret_cast<Method>(table[slot])(object, args...);
}

// Each case calls one slot by number and expects exactly one log line. A method that moved to
// another slot, or that triggers a second operation, therefore fails its case.
TEST_F(HostComTest, EveryOperationSitsAtItsMethodTableSlot) {
  FakeModel& m = Model();
  IUnknown* app = m.application.Get();
  IUnknown* document = m.document.Get();
  IUnknown* options = m.options.Get();
  BSTR jobFile = SysAllocString(L"C:\\work\\Bladesend1.tmp");
  BSTR markLayer = SysAllocString(L"MarkLayer");
  BSTR tMark = SysAllocString(L"TMark");
  // The out parameters are shared by all cases through the lambdas' reference captures. The loop
  // empties object and text after each call so that no result carries over.
  IUnknown* object = nullptr;
  BSTR text = nullptr;
  long count = 0;
  double number = 0;
  struct Case {
    IUnknown* target;
    int slot;
    std::function<HRESULT(IUnknown*, int)> call;
    const char* logged;
  };
  const auto giveObject = [&](IUnknown* target, int slot) {
    return CallSlot(target, slot, &object);
  };
  const auto giveText = [&](IUnknown* target, int slot) { return CallSlot(target, slot, &text); };
  const auto giveCount = [&](IUnknown* target, int slot) { return CallSlot(target, slot, &count); };
  const auto giveNumber = [&](IUnknown* target, int slot) {
    return CallSlot(target, slot, &number);
  };
  // The value is captured by copy because the returned lambda outlives this call's parameter.
  const auto withLong = [](long value) {
    return [value](IUnknown* target, int slot) { return CallSlot(target, slot, value); };
  };
  // VARIANT_BOOL is a 16-bit type whose true is -1, so the argument keeps that type instead of
  // becoming a C++ bool.
  const auto withFlag = [](VARIANT_BOOL value) {
    return [value](IUnknown* target, int slot) { return CallSlot(target, slot, value); };
  };
  // The name is copied for the same reason, while object stays a reference to the test's local.
  // The BSTR itself is not duplicated, so it must not be freed before the loop ends.
  const auto byName = [&](BSTR name) {
    return [&, name](IUnknown* target, int slot) { return CallSlot(target, slot, name, &object); };
  };
  // Slot numbers are relative to the target's own table. Slot 11 is layers on the page, shapeName
  // on a shape and shapeCount on both the shape list and the range, so the target matters as much
  // as the number.
  const Case cases[] = {
      {app, 12, giveObject, "currentDocument"},
      {app, 13, giveObject, "currentPage"},
      {app, 45, giveObject, "selectionShape"},
      {app, 48, giveObject, "selectedShapes"},
      {app, 51, giveObject, "currentShape"},
      {app, 79, giveObject, "newExportOptions"},
      {app, 114, giveText, "userDataFolder"},
      {document, 14, withLong(3), "frameModeA 3"},
      {document, 27, withLong(3), "frameModeB 3"},
      {document, 29, withLong(0), "frameValueA 0"},
      {document, 31, withLong(0), "frameValueB 0"},
      {document, 69,
       [&](IUnknown* target, int slot) {
         // The L suffixes make the numbers long, and the cast gives the null a pointer type; a
         // bare nullptr would be deduced as nullptr_t.
         return CallSlot(target, slot, jobFile, 1281L, 2L, options, static_cast<IUnknown*>(nullptr),
                         &object);
       },
       "exportFile C:\\work\\Bladesend1.tmp 1281 2 options=ours extra=null"},
      {m.page.Get(), 11, giveObject, "layers"},
      {m.page.Get(), 12, giveObject, "pageShapes"},
      {m.layers.Get(), 9, byName(markLayer), "item MarkLayer"},
      {m.markLayer.Get(), 9, giveText, "layerName MarkLayer"},
      {m.markLayer.Get(), 11, giveObject, "layerShapes MarkLayer"},
      {m.markLayer.Get(), 16, withFlag(VARIANT_FALSE), "setIncluded MarkLayer false"},
      {m.star.Get(), 11, giveText, "shapeName Star"},
      {m.selection.Get(), 13, giveObject, "childShapes Selection"},
      {m.star.Get(), 56, giveObject, "shapeLayer Star"},
      {m.markShapes.Get(), 9, byName(tMark), "item TMark"},
      {m.markShapes.Get(), 11, giveCount, "shapeCount"},
      {m.markShapes.Get(), 13, giveObject, "allShapes"},
      {m.selected.Get(), 11, giveCount, "shapeCount"},
      {m.selected.Get(), 41, giveNumber, "positionX"},
      {m.selected.Get(), 43, giveNumber, "positionY"},
      {m.selected.Get(), 45, giveNumber, "rangeWidth"},
      {m.selected.Get(), 47, giveNumber, "rangeHeight"},
      {options, 25, withFlag(VARIANT_TRUE), "setOptionFlag true"},
      {m.filter.Get(), 8, [](IUnknown* target, int slot) { return CallSlot(target, slot); },
       "finish"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    world_.log.clear();
    EXPECT_EQ(c.call(c.target, c.slot), S_OK);
    EXPECT_EQ(world_.log, Log{c.logged});
    // The pointer is cleared before the release, so the next case cannot release it again. Cases
    // that return no object skip this.
    if (object) std::exchange(object, nullptr)->Release();
    // SysFreeString accepts null, so cases without text need no check.
    SysFreeString(std::exchange(text, nullptr));
  }
  // The slots in between answer, but do nothing.
  world_.log.clear();
  // Slots 113 and 68 sit just below userDataFolder at 114 and exportFile at 69, so a table shifted
  // by one place would be noticed here too.
  EXPECT_EQ(CallSlot(app, 7), E_NOTIMPL);
  EXPECT_EQ(CallSlot(app, 113), E_NOTIMPL);
  EXPECT_EQ(CallSlot(document, 68), E_NOTIMPL);
  EXPECT_TRUE(world_.log.empty());
  SysFreeString(jobFile);
  SysFreeString(markLayer);
  SysFreeString(tMark);
}

// Comparing the ids as registry text makes a mismatch readable, and a single wrong digit in any
// field fails.
TEST(HostComIds, AreTheHostsOwn) {
  const auto text = [](const GUID& id) {
    // The text form takes 38 characters with braces and hyphens, plus the terminating null, so 40
    // is enough.
    wchar_t buffer[40];
    StringFromGUID2(id, buffer, 40);
    return std::wstring(buffer);
  };
  EXPECT_EQ(text(com::kHostApplicationClass), L"{0EAE0001-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostApplication), L"{398C0002-8D24-11D2-89E7-0000861EBBD6}");
  EXPECT_EQ(text(com::kIidHostDocument), L"{398C0017-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostPage), L"{398C003B-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostLayerList), L"{398C0034-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostLayer), L"{398C0033-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostShape), L"{398C0050-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostShapeList), L"{398C0052-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostShapeRange), L"{398C0051-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostExportOptions), L"{398C0076-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostExtraOptions), L"{398C007A-8583-4382-B9A1-4BDF347594AC}");
  EXPECT_EQ(text(com::kIidHostExportFilter), L"{F5200000-8D23-0002-89E7-0000861EBBD6}");
}

// Makes one layerName call per layer and keeps the list's order. A failing call leaves as a
// HostError, which the error test relies on.
std::vector<std::string> LayerNames(HostLayerList& layers) {
  std::vector<std::string> names;
  for (const auto& layer : layers.enumerate()) names.push_back(layer->layerName());
  return names;
}

TEST_F(HostComTest, ReadsTheDocumentThroughTheBinding) {
  HostApplication& host = Host();
  EXPECT_EQ(LayerNames(*host.currentPage()->layers()), (Log{"Layer 1", "MarkLayer", "TraceLayer"}));
  std::vector<std::string> names;
  for (const auto& shape : host.currentPage()->pageShapes()) names.push_back(shape->shapeName());
  EXPECT_EQ(names, (Log{"Star", "MarkLine", "TMark"}));
  names.clear();
  // Joining each shape with its layer's name shows that shapeLayer leads to the right parent for
  // each one: Star and MarkLine are on different layers.
  for (const auto& shape : host.selectedShapes()->enumerate()) {
    names.push_back(shape->shapeName() + " on " + shape->shapeLayer()->layerName());
  }
  EXPECT_EQ(names, (Log{"Star on Layer 1", "MarkLine on MarkLayer"}));
  EXPECT_EQ(host.selectedShapes()->shapeCount(), 2);
  // The selection is reached by a second route here, through the selection shape's children, and
  // must give the same count of two.
  EXPECT_EQ(host.selectionShape()->childShapes()->allShapes()->shapeCount(), 2);
  EXPECT_EQ(host.currentPage()->layers()->item("MarkLayer")->layerShapes()->shapeCount(), 2);
  EXPECT_EQ(
      host.currentPage()->layers()->item("MarkLayer")->layerShapes()->item("TMark")->shapeName(),
      "TMark");
  EXPECT_EQ(host.currentShape()->shapeLayer()->layerName(), "Layer 1");
  auto range = host.selectedShapes();
  EXPECT_EQ(range->positionX(), 10.0);
  EXPECT_EQ(range->positionY(), 120.5);
  EXPECT_EQ(range->rangeWidth(), 40.25);
  EXPECT_EQ(range->rangeHeight(), 100.5);
  EXPECT_EQ(host.userDataFolder(), "C:\\Users\\cutter\\CorelDRAW 12");

  // Clearing the log leaves only the property reads of SelectionBound. It walks by name from the
  // range to Shapes, then All, then the edge itself.
  world_.log.clear();
  EXPECT_EQ(SelectionBound(*range, "TopY"), 120.5);
  EXPECT_EQ(world_.log, (Log{"get Shapes", "get All", "get TopY"}));
}

// The log is compared as a whole, so a missing, extra or reordered call fails. currentDocument
// appears twice because the frame reset and the export each fetch it.
TEST_F(HostComTest, WritesThroughTheBindingInCallOrder) {
  HostApplication& host = Host();
  world_.log.clear();
  // Both frame values are written before both frame modes, and the expected log fixes that order.
  resetDocumentFrame(host);
  host.currentPage()->layers()->item("TraceLayer")->setIncluded(false);
  auto options = host.newExportOptions();
  options->setOptionFlag(true);
  auto filter =
      host.currentDocument()->exportFile("C:\\work\\MS.plt", 1281, 2, options.get(), nullptr);
  // The C++ type of the value picks the variant type sent to the filter: double becomes R8,
  // int16_t becomes I2 and bool becomes BOOL. Writing 1016 without int16_t would change the type
  // of the argument.
  filter->putProperty("ScaleFactor", 100.0);
  filter->putProperty("PlotterUnits", int16_t{1016});
  filter->putProperty("RemoveHiddenLines", false);
  // The properties must be in place first, since finish closes the sequence.
  filter->finish();
  EXPECT_EQ(world_.log,
            (Log{"currentDocument", "frameValueA 0", "frameValueB 0", "frameModeA 3",
                 "frameModeB 3", "currentPage", "layers", "item TraceLayer",
                 "setIncluded TraceLayer false", "newExportOptions", "setOptionFlag true",
                 "currentDocument", "exportFile C:\\work\\MS.plt 1281 2 options=ours extra=null",
                 "put ScaleFactor R8 100.000000", "put PlotterUnits I2 1016",
                 "put RemoveHiddenLines BOOL false", "finish"}));
}

TEST_F(HostComTest, EveryFailedCallIsAHostErrorNamingTheOperation) {
  struct Case {
    // The name of the operation that the fake world is told to break.
    const char* failing;
    bool nothing;  // S_OK without an object rather than a failed HRESULT
    std::function<void(HostApplication&)> call;
    const char* operation;
    // Text that must occur somewhere in the error's message; it need not be the whole message.
    const char* detail;
  };
  // The cases cover failed HRESULTs, a success that yields no object, and unknown names: "Markl"
  // gives E_INVALIDARG (0x80070057) and "Width" gives DISP_E_UNKNOWNNAME (0x80020006). In the
  // frameModeB case the earlier frame calls succeed, so the error has to name the call that failed
  // and not the first one made.
  const Case cases[] = {
      {"currentPage", false, [](HostApplication& h) { h.currentPage(); }, "currentPage",
       "0x80004005"},
      {"currentDocument", true, [](HostApplication& h) { resetDocumentFrame(h); },
       "currentDocument", "returned no object"},
      {"frameModeB", false, [](HostApplication& h) { resetDocumentFrame(h); }, "frameModeB",
       "0x80004005"},
      {"shapeCount", false, [](HostApplication& h) { h.selectedShapes()->shapeCount(); },
       "shapeCount", ""},
      {"layerName", false, [](HostApplication& h) { LayerNames(*h.currentPage()->layers()); },
       "layerName", ""},
      {"setIncluded", false,
       [](HostApplication& h) { h.currentPage()->layers()->item("MarkLayer")->setIncluded(true); },
       "setIncluded", ""},
      {"", false, [](HostApplication& h) { h.currentPage()->layers()->item("Markl"); }, "item",
       "0x80070057"},
      {"TopY", false, [](HostApplication& h) { SelectionBound(*h.selectedShapes(), "TopY"); },
       "TopY", "TopY is not available"},
      {"", false, [](HostApplication& h) { h.selectedShapes()->getNumber("Width"); }, "Width",
       "0x80020006"},
      {"exportFile", false,
       [](HostApplication& h) {
         h.currentDocument()->exportFile("C:\\a.plt", 1281, 2, nullptr, nullptr);
       },
       "exportFile", ""},
      {"finish", false,
       [](HostApplication& h) {
         // The export succeeds here and only finish throws, so the filter must be released while
         // the exception unwinds; TearDown's count checks that.
         h.currentDocument()->exportFile("C:\\a.plt", 1281, 2, nullptr, nullptr)->finish();
       },
       "finish", ""},
      {"userDataFolder", false, [](HostApplication& h) { h.userDataFolder(); }, "userDataFolder",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // One host and one world serve all cases, so both sets are emptied first. Otherwise
    // currentPage, broken by the first case, would still fail in later ones.
    world_.failing.clear();
    world_.returningNothing.clear();
    (c.nothing ? world_.returningNothing : world_.failing).insert(c.failing);
    try {
      // Control passes this call only if nothing was thrown. ADD_FAILURE is not fatal, so the
      // remaining cases still run.
      c.call(Host());
      ADD_FAILURE() << "no host error";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Operation(), c.operation);
      EXPECT_NE(std::string(error.what()).find(c.detail), std::string::npos) << error.what();
    }
  }
}

// This needs a machine without the host, as a registered class could really be created; the test
// skips itself there.
TEST(HostComCreate, AClassThatIsNotRegisteredIsAHostErrorOfCoCreateInstance) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{0EAE0001-8583-4382-B9A1-4BDF347594AC}", 0,
                    KEY_READ, &key) == ERROR_SUCCESS) {
    // The key is closed first because GTEST_SKIP returns from the test.
    RegCloseKey(key);
    GTEST_SKIP() << "a host application class is registered here";
  }
  // COM must be initialised on this thread, or creation would fail with a different code than
  // REGDB_E_CLASSNOTREG (0x80040154). SUCCEEDED also accepts S_FALSE, meaning already initialised,
  // which must be balanced by CoUninitialize as well.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  try {
    CreateComHost();
    ADD_FAILURE() << "no host error";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Operation(), "CoCreateInstance");
    EXPECT_NE(std::string(error.what()).find("{0EAE0001-8583-4382-B9A1-4BDF347594AC}: 0x80040154"),
              std::string::npos)
        << error.what();
  }
  CoUninitialize();
}

}  // namespace
}  // namespace kerfline::test

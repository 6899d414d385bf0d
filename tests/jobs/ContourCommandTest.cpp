// The contour cut run whole: routing by TMark count, mark parameter lines, segment files, failure paths.
#include <gtest/gtest.h>

#include "jobs/ContourCommand.h"
#include "jobs/Names.h"
#include "segment/SegmentPlan.h"
#include "shell/Command.h"
#include "tests/jobs/JobTestSupport.h"

namespace kerfline::testing {
namespace {

// Runs the whole contour command against a scripted host document and checks what it leaves: job
// files, settings, host log, toolbar events and started programs. A Sheet becomes the document
// text, JobWorld holds the host, work files and program around it, and ContouroutClick is the one
// entry point. Without TMark shapes a single job file gets its mark lines at the start; with n of
// them the job writes MS.plt and n + 1 strip files, whose mark lines come at the end. Expected
// coordinates are the document's multiplied by 40 and rounded down.
constexpr const char* kLackPlugin = "Lack output plugin,please install the full plugin!";
constexpr const char* kNoMarks = "Please check if the contour exists!";
// The artwork's rectangle [20, 30, 100, 160] times 40: 20 gives 800, 30 gives 1200, 100 gives 4000
// and 160 gives 6400. The path returns to its first corner.
const std::string kArtExport = "PU800,1200;PD4000,1200,4000,6400,800,6400,800,1200;";

// The parts of the test document that vary. The strings are JSON fragments pasted in as they
// stand, so a stray quote or comma breaks the document; an empty selection selects nothing.
struct Sheet {
  // Left, bottom, right, top: the second number comes out as the lower edge in the TB line.
  std::string markLine = "[10, 20, 110, 70]";
  std::string markShapes;  // more shapes on MarkLayer, each with a leading comma
  std::string selection = R"("art")";
  std::string extra;
};

Sheet Selecting(std::string selection) {
  Sheet sheet;
  sheet.selection = std::move(selection);
  return sheet;
}
Sheet Faulting(std::string faults) {
  Sheet sheet;
  sheet.extra = R"("faults": [)" + faults + "]";
  return sheet;
}

// TraceLayer starts switched off and holds a contour that is not selected by default, so a job
// touches it as a contour only when a test selects "trace".
std::string SheetDocument(const Sheet& sheet) {
  std::string layers =
      R"({"name": "Artwork", "shapes": [{"id": "art", "name": "Sticker", "rect": [20, 30, 100, 160]}]},
    {"name": "MarkLayer", "shapes": [{"id": "ml", "name": "MarkLine", "rect": )";
  layers.append(sheet.markLine).append("}").append(sheet.markShapes).append(R"(]},
    {"name": "TraceLayer", "included": false, "shapes": [
      {"id": "trace", "name": "TraceLine", "paths": [{"points": [[25, 35], [95, 35], [60, 150]], "closed": true}]}]})");
  return Document(layers, sheet.selection, sheet.extra);
}

// The shapes share one name, which the command counts, and get ids of name and index, such as
// TMark0 and TMark1, by which a test can select them.
std::string TMarks(int count, const char* name = "TMark") {
  std::string shapes;
  for (int i = 0; i < count; ++i) {
    shapes.append(R"(, {"id": ")")
        .append(name)
        .append(std::to_string(i))
        .append(R"(", "name": ")")
        .append(name)
        .append(R"(", "rect": [4, 95, 6, 97]})");
  }
  return shapes;
}

// The switches that end a completed job: the two ordinary layers on, TraceLayer off. Jobs that
// stop earlier, as with a missing mark line or sender, lack them.
LogBuilder& FinalPass(LogBuilder& log) {
  return log.Included("Artwork", true).Included("MarkLayer", true).Included("TraceLayer", false);
}

// The mark line [10, 20, 110, 70] gives the TB line its width (110 - 10) * 40 = 4000, height (70 -
// 20) * 40 = 2000, right edge 110 * 40 = 4400 and lower edge 20 * 40 = 800. LENGTH holds the
// height and WIDTH the width.
TEST(ContourCommandTest, SingleMarkJobWritesTheMarkLinesOverTheExport) {
  JobWorld world(SheetDocument({}));
  ContouroutClick(*world.program, world.toolbar);

  EXPECT_EQ(world.Read("Bladesend1.tmp"),
            Overwritten(Preamble() + kArtExport + "SP0;", "TB4000,2000,4400,800;\r\nSB0;\r\n"));
  EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "2000");
  EXPECT_EQ(world.Setting("ADVANCE", "WIDTH"), "4000");
  EXPECT_EQ(world.Setting("PLT", "NUM"), "<missing>");
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Bladesend.exe")}));
  EXPECT_EQ(world.program->routing.tMarkCount, 0);

  LogBuilder log;
  // Artwork is switched on twice here; with currentShape null, as in later tests, an ordinary
  // selected shape brings one switch.
  log.Included("MarkLayer", false)
      .Included("Artwork", true)
      .Included("Artwork", true)
      .Frame()
      .Frame()
      .Add("exportFile " + world.WorkPath("Bladesend1.tmp"))
      .Add("finish")
      .Frame();
  EXPECT_EQ(world.host->HostLog(), FinalPass(log).Build());
  EXPECT_TRUE(world.host->LayerIncluded("MarkLayer"));
  EXPECT_FALSE(world.host->LayerIncluded("TraceLayer"));
}

TEST(ContourCommandTest, MarkBoxFloorsEveryProduct) {
  // With a top edge of 70.02, (70.02 - 20) * 40 = 2000.8 and the line has 2000. A bottom of -0.3
  // gives -12, so the lower edge keeps its sign. The 40000 of the last row does not fit a signed
  // 16-bit integer.
  const struct {
    const char* markLine;
    const char* line;
    const char* length;
  } cases[] = {
      {"[10, 20, 110, 70]", "TB4000,2000,4400,800;", "2000"},
      {"[10, -0.3, 110, 49.7]", "TB4000,2000,4400,-12;", "2000"},  // below the origin
      {"[10, 20, 110, 70.02]", "TB4000,2000,4400,800;", "2000"},   // 2000.8
      {"[0, 0, 1000, 1000]", "TB40000,40000,40000,0;", "40000"},   // past 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markLine);
    Sheet sheet;
    sheet.markLine = c.markLine;
    JobWorld world(SheetDocument(sheet));
    ContouroutClick(*world.program, world.toolbar);
    // The 8 extra characters are a line break, SB0; and another line break: 2 + 4 + 2.
    EXPECT_EQ(world.Read("Bladesend1.tmp").substr(0, std::string(c.line).size() + 8),
              std::string(c.line) + "\r\nSB0;\r\n");
    EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), c.length);
  }
}

TEST(ContourCommandTest, MultiMarkLineFollowsTheMarkSettings) {
  // The number reaches the SB line only when MULTIMARK is 1 and NUM is there; every other row
  // gives SB0. A null pointer leaves the key out of the settings altogether.
  const struct {
    const char* multiMark;  // nullptr: key missing
    const char* number;
    const char* line;
  } cases[] = {
      {nullptr, nullptr, "SB0;"},
      {"1", "4", "SB4;"},
      {"0", "4", "SB0;"},
      {"1", nullptr, "SB0;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.multiMark ? c.multiMark : "-") + "/" + (c.number ? c.number : "-"));
    JobWorld world(SheetDocument({}));
    if (c.multiMark) world.PutSetting("MARK", "MULTIMARK", c.multiMark);
    if (c.number) world.PutSetting("MARK", "NUM", c.number);
    ContouroutClick(*world.program, world.toolbar);
    const std::string lines = "TB4000,2000,4400,800;\r\n" + std::string(c.line) + "\r\n";
    EXPECT_EQ(world.Read("Bladesend1.tmp").substr(0, lines.size()), lines);
  }
}

TEST(ContourCommandTest, TracedContourAloneIsExported) {
  // The traced contour and its artwork selected: only the contour's layer stays on.
  Sheet sheet;
  sheet.selection = R"("art", "trace")";
  JobWorld world(SheetDocument(sheet));
  ContouroutClick(*world.program, world.toolbar);
  // The selected shapes' layers go on first, and only then does the traced contour turn Artwork
  // off and its own layer on again. The export comes after these switches, so the file holds the
  // contour alone.
  const auto expected = LogBuilder()
                            .Included("MarkLayer", false)
                            .Included("Artwork", true)
                            .Included("Artwork", true)
                            .Included("TraceLayer", true)
                            .Included("Artwork", false)
                            .Included("TraceLayer", true)
                            .Frame()
                            .Frame()
                            .Add("exportFile " + world.WorkPath("Bladesend1.tmp"))
                            .Add("finish")
                            .Frame()
                            .Included("Artwork", true)
                            .Included("MarkLayer", true)
                            .Included("TraceLayer", false)
                            .Build();
  EXPECT_EQ(world.host->HostLog(), expected);
  // The triangle times 40: (25, 35) gives 1000,1400, (95, 35) gives 3800,1400 and (60, 150) gives
  // 2400,6000, then back to the start.
  EXPECT_EQ(world.Read("Bladesend1.tmp"),
            Overwritten(Preamble() + "PU1000,1400;PD3800,1400,2400,6000,1000,1400;SP0;",
                        "TB4000,2000,4400,800;\r\nSB0;\r\n"));
}

// The switches follow the order of selection: a name that starts with MarkLine turns its layer
// off, another name turns it on. Only the start of the log is compared, since what follows the
// switches is not at issue.
TEST(ContourCommandTest, MarkLinePrefixSwitchesItsLayerOff) {
  const char* layers = R"(
    {"name": "A", "shapes": [{"id": "m1", "name": "MarkLine1", "rect": [0, 0, 1, 1]}]},
    {"name": "B", "shapes": [{"id": "b", "name": "Plain", "rect": [0, 0, 1, 1]}]},
    {"name": "C", "shapes": [{"id": "c", "name": "TraceLine", "rect": [0, 0, 1, 1]}]},
    {"name": "D", "shapes": [{"id": "m2", "name": "MarkLine2", "rect": [0, 0, 1, 1]},
                             {"id": "d", "name": "Plain", "rect": [0, 0, 1, 1]}]},
    {"name": "MarkLayer", "shapes": [{"id": "ml", "name": "MarkLine", "rect": [0, 0, 10, 10]}]})";
  const struct {
    const char* selection;
    std::vector<std::string> logStart;
  } cases[] = {
      // "MarkLine1" on A goes off, the ordinary shape on B on.
      {R"("m1", "b")",
       LogBuilder().Included("MarkLayer", false).Included("A", false).Included("B", true).Build()},
      // With a traced contour on C, C alone stays on.
      {R"("m1", "b", "c")", LogBuilder()
                                .Included("MarkLayer", false)
                                .Included("A", false)
                                .Included("B", true)
                                .Included("C", true)
                                .Included("A", false)
                                .Included("B", false)
                                .Included("C", true)
                                .Build()},
      // A mark and an ordinary shape on one layer: the last switch stands.
      {R"("m2", "d")",
       LogBuilder().Included("MarkLayer", false).Included("D", false).Included("D", true).Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    JobWorld world(Document(layers, c.selection, R"("currentShape": null)"));
    ContouroutClick(*world.program, world.toolbar);
    const auto log = world.host->HostLog();
    // Needed before the next line, which steps logStart.size() entries into the log and would pass
    // the end of a shorter one.
    ASSERT_GE(log.size(), c.logStart.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + c.logStart.size()), c.logStart);
  }
}

std::string MarkLines(const char* box) { return std::string(box) + "\r\nSB0;\r\n"; }

bool EndsWith(const std::string& text, const std::string& end) {
  // The length test comes first, because text.size() - end.size() is unsigned and would wrap for a
  // text shorter than the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Two TMarks cut the mark line's height of (170 - 20) * 40 = 6000 into three strips of 2000, whose
// lower edges rise from 800 to 2800 and 4800. The strips' mark lines sit at the end of their
// files, the DB line at the start of MS.plt.
TEST(ContourCommandTest, ThreeSegmentJobWritesEachStripsMarkBox) {
  Sheet sheet;
  sheet.markLine = "[10, 20, 110, 170]";
  sheet.markShapes = TMarks(2);
  JobWorld world(SheetDocument(sheet));
  ContouroutClick(*world.program, world.toolbar);

  EXPECT_EQ(world.program->routing.tMarkCount, 2);
  EXPECT_EQ(world.program->routing.segmentCount, 3);
  EXPECT_EQ(world.Setting("PLT", "NUM"), "3");
  EXPECT_EQ(world.Setting("PLT", "Delete"), "3");
  // The job size of the header, from the selection.
  EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "5200");
  EXPECT_EQ(world.Setting("ADVANCE", "WIDTH"), "3200");
  EXPECT_EQ(world.Read("MS.plt"),
            Overwritten(Preamble() + kArtExport + "SP0;", "DB0,0,4000,1200;\r\n"));
  EXPECT_PRED2(EndsWith, world.Read("f1.plt"), MarkLines("TB4000,2000,4400,800;"));
  EXPECT_PRED2(EndsWith, world.Read("f2.plt"), MarkLines("TB4000,2000,4400,2800;"));
  EXPECT_PRED2(EndsWith, world.Read("f3.plt"), MarkLines("TB4000,2000,4400,4800;"));
  EXPECT_FALSE(world.Exists("Bladesend1.tmp"));
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Kerfline-Multi.exe")}));

  LogBuilder log;
  log.Included("MarkLayer", false)
      .Included("Artwork", true)
      .Included("Artwork", true)
      .Frame()
      .Frame()
      .Add("exportFile " + world.WorkPath("MS.plt"))
      .Add("finish")
      .Frame()
      .Frame();
  EXPECT_EQ(world.host->HostLog(), FinalPass(log).Build());

  const std::string settings = ReadWholeFile(world.program->settings.Path());
  // NUM has to stand before Delete in the file; the reads by key above would pass in either order.
  EXPECT_LT(settings.find("NUM="), settings.find("Delete="));
}

// In the first row (120.01 - 20) * 40 = 4000.4, a third of which is 1333.47, written as 1333; the
// lower edges 2133.47 and 3466.93 are written as 2133 and 3466. The last row divides 2000 by four
// strips.
TEST(ContourCommandTest, SegmentHeightDividesBeforeItFloors) {
  const struct {
    const char* markLine;
    int tMarks;
    std::vector<std::string> boxes;
  } cases[] = {
      {"[10, 20, 110, 120.01]",
       2,
       {"TB4000,1333,4400,800;", "TB4000,1333,4400,2133;", "TB4000,1333,4400,3466;"}},
      {"[10, 20, 110, 70.01]", 1, {"TB4000,1000,4400,800;", "TB4000,1000,4400,1800;"}},
      {"[10, -0.3, 110, 49.7]", 1, {"TB4000,1000,4400,-12;", "TB4000,1000,4400,988;"}},
      {"[10, 20, 110, 70]",
       3,
       {"TB4000,500,4400,800;", "TB4000,500,4400,1300;", "TB4000,500,4400,1800;",
        "TB4000,500,4400,2300;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markLine);
    Sheet sheet;
    sheet.markLine = c.markLine;
    sheet.markShapes = TMarks(c.tMarks);
    JobWorld world(SheetDocument(sheet));
    ContouroutClick(*world.program, world.toolbar);
    for (size_t k = 0; k < c.boxes.size(); ++k) {
      const std::string name = StripFileName(static_cast<int>(k) + 1);
      EXPECT_PRED2(EndsWith, world.Read(name), MarkLines(c.boxes[k].c_str())) << name;
    }
    EXPECT_FALSE(world.Exists(StripFileName(static_cast<int>(c.boxes.size()) + 1)));
  }
}

// With n marks, n above 0, there are n + 1 segments; without marks the single-file sender starts.
// The last row holds four near misses, differing in letter case, a digit or a leading space, so
// the name must match exactly.
TEST(ContourCommandTest, RoutesByTheNumberOfTMarkShapes) {
  const struct {
    std::string markShapes;
    int tMarks;
    const char* sender;
    const char* segments;  // PLT/NUM and PLT/Delete
  } cases[] = {
      {"", 0, "Bladesend.exe", "<missing>"},
      {TMarks(1), 1, "Kerfline-Multi.exe", "2"},
      {TMarks(2), 2, "Kerfline-Multi.exe", "3"},
      {TMarks(1, "tmark") + TMarks(1, "TMark1") + TMarks(1, " TMark") + TMarks(1, "TMARK"), 0,
       "Bladesend.exe", "<missing>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markShapes);
    Sheet sheet;
    sheet.markShapes = c.markShapes;
    JobWorld world(SheetDocument(sheet));
    ContouroutClick(*world.program, world.toolbar);
    EXPECT_EQ(world.program->routing.tMarkCount, c.tMarks);
    EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath(c.sender)}));
    EXPECT_EQ(world.Setting("PLT", "NUM"), c.segments);
    EXPECT_EQ(world.Setting("PLT", "Delete"), c.segments);
    EXPECT_EQ(world.Exists("Bladesend1.tmp"), c.tMarks == 0);
    EXPECT_EQ(world.Exists("MS.plt"), c.tMarks > 0);
    // Runs up to the strip count, so with no marks it still checks that the first strip file is
    // absent.
    for (int k = 1; k <= c.tMarks + 1; ++k) {
      EXPECT_EQ(world.Exists(StripFileName(k)), c.tMarks > 0) << k;
    }
  }
}

// A job without TMarks leaves the PLT settings and segmentCount alone, so they may describe an
// earlier job; tMarkCount is what tells the two kinds apart.
TEST(ContourCommandTest, SingleMarkJobKeepsEarlierSegmentSettings) {
  JobWorld world(SheetDocument({}));
  world.PutSetting("PLT", "NUM", "7");
  world.PutSetting("PLT", "Delete", "7");
  world.program->routing.segmentCount = 7;
  ContouroutClick(*world.program, world.toolbar);
  EXPECT_EQ(world.Setting("PLT", "NUM"), "7");
  EXPECT_EQ(world.Setting("PLT", "Delete"), "7");
  EXPECT_EQ(world.program->routing.segmentCount, 7);
}

TEST(ContourCommandTest, SegmentFilesOfAnEarlierLargerJobStay) {
  Sheet sheet;
  sheet.markShapes = TMarks(1);
  JobWorld world(SheetDocument(sheet));
  world.Write("f3.plt", "earlier strip");
  ContouroutClick(*world.program, world.toolbar);
  EXPECT_EQ(world.Read("f3.plt"), "earlier strip");
  EXPECT_TRUE(world.Exists("f2.plt"));
}

TEST(ContourCommandTest, InvalidPlanStillCompletesEveryStripFileAndStartsTheSender) {
  // A mark line one plotter unit high cannot be split: the plan's message once per strip and no
  // strip body, yet each strip file gets its mark lines, after an earlier f1.plt's bytes or in
  // a new f2.plt, and the job goes on.
  Sheet sheet;
  // The height is 0.025 * 40 = 1 unit and half of it rounds down to 0, so both TB lines have
  // height 0 and the same lower edge, 800. Two strips give the message twice.
  sheet.markLine = "[10, 20, 110, 20.025]";
  sheet.markShapes = TMarks(1);
  JobWorld world(SheetDocument(sheet));
  world.expectedIcon = MessageIcon::kNone;
  world.Write("f1.plt", "earlier strip");
  ContouroutClick(*world.program, world.toolbar);
  const std::string zero = "message " + std::string(kZeroSegmentLengthMessage);
  EXPECT_EQ(world.toolbar.events, Lines({"busy", zero, zero, "ready"}));
  EXPECT_EQ(world.Read("f1.plt"), "earlier strip" + MarkLines("TB4000,0,4400,800;"));
  EXPECT_EQ(world.Read("f2.plt"), MarkLines("TB4000,0,4400,800;"));
  EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Kerfline-Multi.exe")}));
}

TEST(ContourCommandTest, MultiSegmentLayerSwitchesSpareTheMarkLayer) {
  // The mark line switches its layer off; a TMark on the same layer leaves it so; "MarkLine1"
  // on another layer is an ordinary shape here.
  Sheet sheet;
  sheet.markShapes = TMarks(1);
  sheet.selection = R"("ml", "TMark0", "art")";
  sheet.extra = R"("currentShape": null)";
  JobWorld world(SheetDocument(sheet));
  ContouroutClick(*world.program, world.toolbar);
  const auto log = world.host->HostLog();
  ASSERT_GE(log.size(), 3u);
  // The first MarkLayer switch comes before the selection is looked at, the second from "ml";
  // "TMark0" adds none, and "art" turns Artwork on.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            LogBuilder()
                .Included("MarkLayer", false)
                .Included("MarkLayer", false)
                .Included("Artwork", true)
                .Build());
}

// Checks that fail before the job: a message or silence, no busy state, no file.
TEST(ContourCommandTest, CommandChecksShowTheirMessages) {
  const std::string noDocument = "message " + std::string(kNoDocumentMessage);
  const std::string noMarks = std::string("message ") + kNoMarks;
  const std::string noSelection = "message " + std::string(kContourNothingSelectedMessage);
  const struct {
    const char* name;
    std::string document;
    std::vector<std::string> events;
    bool finalPass;
  } cases[] = {
      {"no mark layer",
       Document(
           R"({"name": "Artwork", "shapes": [{"id": "a", "rect": [0, 0, 1, 1]}]}, {"name": "TraceLayer", "shapes": []})",
           R"("a")"),
       {noMarks},
       true},
      {"empty mark layer",
       Document(
           R"({"name": "MarkLayer", "shapes": []}, {"name": "Artwork", "shapes": [{"id": "a", "rect": [0, 0, 1, 1]}]})",
           R"("a")"),
       {noMarks},
       true},
      {"mark layer in other letter case",
       Document(
           R"({"name": "markLayer", "shapes": [{"id": "ml", "name": "MarkLine", "rect": [0, 0, 1, 1]}]})",
           R"("ml")"),
       {noMarks},
       true},
      {"nothing selected", SheetDocument(Selecting("")), {noSelection}, true},
      {"host not running",
       SheetDocument(Faulting(R"("application")")),
       {noDocument, "ready"},
       false},
      {"no document", SheetDocument(Faulting(R"("document")")), {noDocument, "ready"}, false},
      {"selection unreadable",
       SheetDocument(Faulting(R"("selectedShapes")")),
       {noDocument, "ready"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobWorld world(c.document);
    ContouroutClick(*world.program, world.toolbar);
    EXPECT_EQ(world.toolbar.events, c.events);
    EXPECT_TRUE(world.platform->starts.empty());
    EXPECT_FALSE(world.Exists("Bladesend1.tmp"));
    EXPECT_FALSE(world.Exists("MS.plt"));
    EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "<missing>");
    const auto log = world.host->HostLog();
    if (c.finalPass) {
      ASSERT_FALSE(log.empty());
      for (const auto& line : log) EXPECT_EQ(line.rfind("setIncluded ", 0), 0u) << line;
    } else if (!log.empty()) {
      // A fault may come before or after MarkLayer goes off, so an empty log passes too, but a log
      // with entries must stop at that switch.
      EXPECT_EQ(log.back(), "setIncluded MarkLayer false");
    }
  }
}

TEST(ContourCommandTest, NothingSelectedSwitchesTheMarkLayerOffAndOnAgain) {
  JobWorld world(SheetDocument(Selecting("")));
  ContouroutClick(*world.program, world.toolbar);
  LogBuilder log;
  log.Included("MarkLayer", false);
  EXPECT_EQ(world.host->HostLog(), FinalPass(log).Build());
}

// MarkLayer has a shape, so the check for marks passes; the lack of one named MarkLine shows only
// after the export, when busy is already up. The job then ends without message, sender or closing
// switches.
TEST(ContourCommandTest, MissingMarkLineEndsTheJobInSilence) {
  const char* layers = R"(
    {"name": "Artwork", "shapes": [{"id": "art", "name": "Sticker", "rect": [20, 30, 100, 160]}]},
    {"name": "MarkLayer", "shapes": [{"id": "frame", "name": "Frame", "rect": [10, 20, 110, 70]}]})";
  JobWorld world(Document(layers, R"("art")"));
  ContouroutClick(*world.program, world.toolbar);
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  EXPECT_TRUE(world.platform->starts.empty());
  // The export stands without mark lines; the layers stay as the job left them.
  EXPECT_EQ(world.Read("Bladesend1.tmp"), Preamble() + kArtExport + "SP0;");
  EXPECT_FALSE(world.host->LayerIncluded("MarkLayer"));
  EXPECT_EQ(world.host->HostLog().back(), "frame frameModeB 3");
}

// Unlike the multi-segment job, this one reports the missing sender. The file holds no export,
// only the mark lines written from its beginning.
TEST(ContourCommandTest, MissingSenderLeavesTheMarkLinesAloneInTheJobFile) {
  JobWorld world(SheetDocument({}));
  world.Uninstall("Bladesend.exe");
  ContouroutClick(*world.program, world.toolbar);
  EXPECT_EQ(world.toolbar.events, Lines({"busy", std::string("message ") + kLackPlugin, "ready"}));
  EXPECT_EQ(world.Read("Bladesend1.tmp"), "TB4000,2000,4400,800;\r\nSB0;\r\n");
  EXPECT_TRUE(world.platform->starts.empty());
  EXPECT_FALSE(world.host->LayerIncluded("MarkLayer"));  // no final pass
}

TEST(ContourCommandTest, MissingMultiSegmentSenderEndsSilentlyWithTheFilesWritten) {
  Sheet sheet;
  sheet.markShapes = TMarks(1);
  JobWorld world(SheetDocument(sheet));
  world.Uninstall("Kerfline-Multi.exe");
  ContouroutClick(*world.program, world.toolbar);
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  EXPECT_TRUE(world.platform->starts.empty());
  EXPECT_EQ(world.Read("MS.plt").substr(0, 18), "DB0,0,4000,1200;\r\n");
  // Half of (70 - 20) * 40 = 2000 is 1000, so the second strip's lower edge is 800 + 1000 = 1800.
  EXPECT_PRED2(EndsWith, world.Read("f2.plt"), MarkLines("TB4000,1000,4400,1800;"));
  EXPECT_FALSE(world.host->LayerIncluded("MarkLayer"));
}

// With no export there is nothing to write over, so the job file holds its mark lines alone and
// MS.plt its DB line alone, and the sender starts all the same. The blocks end the first world
// before the second is set up.
TEST(ContourCommandTest, FailingExportDoesNotStopTheJob) {
  {
    JobWorld world(SheetDocument(Faulting(R"("exportFile")")));
    ContouroutClick(*world.program, world.toolbar);
    EXPECT_EQ(world.Read("Bladesend1.tmp"), "TB4000,2000,4400,800;\r\nSB0;\r\n");
    EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Bladesend.exe")}));
    EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  }
  {
    Sheet sheet;
    sheet.markShapes = TMarks(1);
    sheet.extra = R"("faults": ["exportFile"])";
    JobWorld world(SheetDocument(sheet));
    ContouroutClick(*world.program, world.toolbar);
    EXPECT_EQ(world.Read("MS.plt"), "DB0,0,4000,1200;\r\n");
    EXPECT_PRED2(EndsWith, world.Read("f1.plt"), MarkLines("TB4000,1000,4400,800;"));
    EXPECT_PRED2(EndsWith, world.Read("f2.plt"), MarkLines("TB4000,1000,4400,1800;"));
    EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Kerfline-Multi.exe")}));
    EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  }
}

TEST(ContourCommandTest, UnreadableMarkLineGivesEmptyStripBoxes) {
  // The multi-segment mark data skips what fails: every box is TB0,0,0,0; the header and the
  // sender still follow.
  Sheet sheet;
  sheet.markShapes = TMarks(1);
  // All four edges fail, so width, height, right and lower edge stay 0, where the same sheet
  // without faults gives TB4000,1000,4400,800 for the first strip.
  sheet.extra = R"("faults": ["LeftX", "RightX", "TopY", "BottomY"])";
  JobWorld world(SheetDocument(sheet));
  ContouroutClick(*world.program, world.toolbar);
  EXPECT_PRED2(EndsWith, world.Read("f1.plt"), MarkLines("TB0,0,0,0;"));
  EXPECT_PRED2(EndsWith, world.Read("f2.plt"), MarkLines("TB0,0,0,0;"));
  EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Kerfline-Multi.exe")}));
}

}  // namespace
}  // namespace kerfline::testing

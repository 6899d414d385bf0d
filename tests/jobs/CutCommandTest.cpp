// The cut command run whole against documents of the simulated host: job file, settings, events, host log.
#include <gtest/gtest.h>

#include "jobs/CutCommand.h"
#include "shell/Command.h"
#include "tests/jobs/JobTestSupport.h"

namespace kerfline::testing {
namespace {

// Runs RunCutCommand against a JSON document held by a simulated host and checks what is left
// behind: the job file, the size settings, the toolbar events, the program starts and the host's
// call log. A run switches layers on, resets the frame, exports the drawing to Bladesend1.tmp,
// writes a DB header over the start of that file, starts the sender and restores the layers. Host
// log comparisons cover order as well as content, so reordering host calls breaks them. Faults
// named in the document make chosen host operations fail, which shows the steps that are skipped
// and those that end the run.
constexpr const char* kLackPlugin = "Lack output plugin,please install the full plugin!";

// The rectangle is left, bottom, right, top in millimetres, and the shape "art" is the whole
// selection. MarkLayer is present but its shape is unselected, so it enters the host log only when
// layers are restored. The extra text becomes further top-level JSON members, such as a faults
// list.
std::string CutDocument(std::string_view artRect, std::string_view extra = "") {
  std::string layers =
      R"({"name": "Artwork", "shapes": [{"id": "art", "name": "Sticker", "rect": )";
  layers.append(artRect).append(R"(}]},
    {"name": "MarkLayer", "shapes": [{"id": "ml", "name": "MarkLine", "rect": [0, 0, 120, 210]}]},
    {"name": "TraceLayer", "included": false, "shapes": []})");
  return Document(layers, R"("art")", extra);
}

// Restore: every layer on except TraceLayer.
LogBuilder& Restore(LogBuilder& log) {
  // The calls follow the layer order of CutDocument, so a layer added or moved there has to be
  // matched here. It appends to the caller's builder and returns the same one.
  return log.Included("Artwork", true).Included("MarkLayer", true).Included("TraceLayer", false);
}

// The full successful run, which the failure tests below vary one step at a time.
TEST(CutCommandTest, ExportsWritesHeaderOverTheStartAndStartsTheSender) {
  JobWorld world(CutDocument("[10, 150, 110, 200]"));
  RunCutCommand(*world.program, world.toolbar);

  // Coordinates are 40 units per millimetre: left 10 gives 400, bottom 150 gives 6000, right 110
  // gives 4400 and top 200 gives 8000.
  const std::string exported =
      Preamble() + "PU400,6000;PD4400,6000,4400,8000,400,8000,400,6000;SP0;";
  // The header holds the right and bottom edges, 4400 and 6000. With its line end it takes 18
  // bytes, which fall inside the 80-byte preamble, so the drawing commands after it survive.
  EXPECT_EQ(world.Read("Bladesend1.tmp"), Overwritten(exported, "DB0,0,4400,6000;\r\n"));
  // LENGTH is the height, 50 mm times 40, and WIDTH is the width, 100 mm times 40.
  EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "2000");
  EXPECT_EQ(world.Setting("ADVANCE", "WIDTH"), "4000");
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Bladesend.exe")}));

  LogBuilder log;
  // The layer is switched on twice: once for the current shape and once when the loop over the
  // selection reaches the same shape.
  log.Included("Artwork", true)
      .Included("Artwork", true)
      .Frame()
      .Frame()
      .Add("exportFile " + world.WorkPath("Bladesend1.tmp"))
      .Add("finish")
      .Frame();
  EXPECT_EQ(world.host->HostLog(), Restore(log).Build());

  // The host's filter settings file got the three keys.
  const std::string filterSettings = JoinPath(
      JoinPath(JoinPath(world.host->UserDataFolder(), "CorelDRAW12"), "_default"), "FiltMan.ini");
  char value[64] = {};
  world.platform->ReadProfileString("CorelHPGLExport", "DLG Plotter Units Per Inch", "", value,
                                    sizeof value, filterSettings);
  // 1016 units per inch divided by 25.4 is the 40 units per millimetre that the job coordinates
  // and sizes rely on.
  EXPECT_STREQ(value, "1016");
  world.platform->ReadProfileString("CorelHPGLExport", "DLG Curve Resolution", "", value,
                                    sizeof value, filterSettings);
  EXPECT_STREQ(value, "0.0");
  world.platform->ReadProfileString("CorelHPGLExport", "DLG Center Origin", "", value, sizeof value,
                                    filterSettings);
  EXPECT_STREQ(value, "0");
}

// The file belongs to the host and holds settings for other filters, so the command may change its
// three keys and nothing else.
TEST(CutCommandTest, FilterSettingsKeepEveryOtherLineAcrossExports) {
  JobWorld world(CutDocument("[10, 150, 110, 200]"));
  const std::string folder =
      JoinPath(JoinPath(world.host->UserDataFolder(), "CorelDRAW12"), "_default");
  std::filesystem::create_directories(folder);
  const std::string path = JoinPath(folder, "FiltMan.ini");
  // The seed has one of the three keys with another value, lacks the other two, and repeats DLG
  // Center Origin under a different section. A write that ignored sections would turn that 1 into
  // 0.
  WriteNewFile(path,
               "[CorelHPGLExport]\r\nDLG Pen Count=8\r\nDLG Plotter Units Per Inch=400\r\n\r\n"
               "[CorelPDFExport]\r\nDLG Center Origin=1\r\n");
  RunCutCommand(*world.program, world.toolbar);
  const std::string once = ReadWholeFile(path);
#ifndef _WIN32
  // Windows leaves the other lines alone too; Wine, where the Windows build is tested, rewrites
  // the file without its blank lines.
  EXPECT_EQ(once,
            "[CorelHPGLExport]\r\nDLG Pen Count=8\r\nDLG Plotter Units Per Inch=1016\r\n"
            "DLG Curve Resolution=0.0\r\nDLG Center Origin=0\r\n\r\n"
            "[CorelPDFExport]\r\nDLG Center Origin=1\r\n");
#endif
  // These reads go by key rather than by bytes, so they also hold on Windows builds, where the
  // comparison above is left out.
  char value[16] = {};
  world.platform->ReadProfileString("CorelHPGLExport", "DLG Pen Count", "", value, sizeof value,
                                    path);
  EXPECT_STREQ(value, "8");
  world.platform->ReadProfileString("CorelPDFExport", "DLG Center Origin", "", value, sizeof value,
                                    path);
  EXPECT_STREQ(value, "1");
  // A second run finds its keys already in place and must leave the file byte for byte the same,
  // with no repeated lines.
  RunCutCommand(*world.program, world.toolbar);
  EXPECT_EQ(ReadWholeFile(path), once);
}

// The header floors the corner; the job size rounds halves to even and keeps any size.
TEST(CutCommandTest, HeaderCornerFloorsAndJobSizeRoundsHalfToEven) {
  // Expected values are millimetres times 40. For the third row, 0.3225 gives 12.9, which the
  // header floors to 12 and WIDTH rounds to 13. Flooring goes towards minus infinity, so -0.5
  // becomes -1 and not 0.
  const struct {
    const char* rect;  // left, bottom, right, top in mm
    const char* header;
    const char* length;
    const char* width;
  } cases[] = {
      {"[10, 150, 110, 200]", "DB0,0,4400,6000;", "2000", "4000"},
      {"[0, -10, 5, 10]", "DB0,0,200,-400;", "800", "200"},      // negative Y
      {"[0, 0, 0.3225, 1]", "DB0,0,12,0;", "40", "13"},          // X from 12.9
      {"[0, -0.0125, 1, 1]", "DB0,0,40,-1;", "40", "40"},        // Y from -0.5; 40.5 -> 40
      {"[0, 0, 0.0625, 1]", "DB0,0,2,0;", "40", "2"},            // 2.5 -> 2
      {"[0, 0, 0.0875, 1]", "DB0,0,3,0;", "40", "4"},            // 3.5 -> 4
      {"[0, 0, 819.185, 1]", "DB0,0,32767,0;", "40", "32767"},   // 32767.4
      {"[0, 0, 819.1875, 1]", "DB0,0,32767,0;", "40", "32768"},  // past 16 bits: kept exact
      {"[0, 0, 5000, 2000.0125]", "DB0,0,200000,0;", "80000", "200000"},  // 80000.5 -> 80000
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rect);
    // A new world per row keeps settings and job files of one size from satisfying the checks of
    // the next.
    JobWorld world(CutDocument(c.rect));
    RunCutCommand(*world.program, world.toolbar);
    const std::string header = std::string(c.header) + "\r\n";
    // Only the start is compared, since the drawing that follows differs with the rectangle.
    EXPECT_EQ(world.Read("Bladesend1.tmp").substr(0, header.size()), header);
    EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), c.length);
    EXPECT_EQ(world.Setting("ADVANCE", "WIDTH"), c.width);
    // The sender is started whatever the size, including the row whose width passes 16 bits.
    EXPECT_EQ(world.platform->starts.size(), 1u);
    EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  }
}

TEST(CutCommandTest, MarkLineLayerGoesOffAndTheLoopEndsThere) {
  // Selection A, MarkLine, B: A's layer on, the mark line's off, B's untouched (and so left out
  // of the export, its layer being off); afterwards every layer on except TraceLayer.
  JobWorld world(Document(R"(
    {"name": "LayerA", "shapes": [{"id": "a", "name": "A", "rect": [0, 0, 1, 1]}]},
    {"name": "MarkLayer", "shapes": [{"id": "ml", "name": "MarkLine", "rect": [0, 0, 3, 3]}]},
    {"name": "LayerB", "included": false, "shapes": [{"id": "b", "name": "B", "rect": [2, 2, 3, 3]}]},
    {"name": "TraceLayer", "shapes": []})",
                          R"("a", "ml", "b")"));
  RunCutCommand(*world.program, world.toolbar);

  const auto expected = LogBuilder()
                            .Included("LayerA", true)
                            .Included("LayerA", true)
                            .Included("MarkLayer", false)
                            .Frame()
                            .Frame()
                            .Add("exportFile " + world.WorkPath("Bladesend1.tmp"))
                            .Add("finish")
                            .Frame()
                            .Included("LayerA", true)
                            .Included("MarkLayer", true)
                            .Included("LayerB", true)
                            .Included("TraceLayer", false)
                            .Build();
  // LayerB first appears in the restore, which shows that the loop stopped at the mark line before
  // reaching shape b.
  EXPECT_EQ(world.host->HostLog(), expected);
  // The drawing holds shape A alone, 1 mm or 40 units square, yet the header says 120. The corner
  // comes from the whole selection, whose right edge is 3 mm, even where layers are off.
  EXPECT_EQ(world.Read("Bladesend1.tmp"),
            Overwritten(Preamble() + "PU0,0;PD40,0,40,40,0,40,0,0;SP0;", "DB0,0,120,0;\r\n"));
}

// The current shape's layer is switched on without a look at the shape's name; the selection loop
// then recognises the mark line and switches the same layer off.
TEST(CutCommandTest, MarkLineThatIsTheCurrentShapeIsSwitchedOnThenOff) {
  JobWorld world(Document(R"(
    {"name": "MarkLayer", "shapes": [{"id": "ml", "name": "MarkLine", "rect": [0, 0, 3, 3]}]})",
                          R"("ml")"));
  RunCutCommand(*world.program, world.toolbar);
  const auto log = world.host->HostLog();
  // Stops the test here if the log is too short, because the next lines index into it.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "setIncluded MarkLayer true");
  EXPECT_EQ(log[1], "setIncluded MarkLayer false");
  // Nothing of the selection is on an included layer: the drawing is empty.
  EXPECT_EQ(world.Read("Bladesend1.tmp"), Overwritten(Preamble() + "SP0;", "DB0,0,120,0;\r\n"));
}

// "markline" is treated as ordinary artwork, so its layer stays on, and "tracelayer" is restored
// to on. Both layers named exactly TraceLayer go off, so the restore has to visit them all and not
// stop at the first match.
TEST(CutCommandTest, NamesMatchWithLetterCase) {
  JobWorld world(Document(R"(
    {"name": "LayerA", "included": false, "shapes": [{"id": "a", "name": "markline", "rect": [0, 0, 1, 1]}]},
    {"name": "tracelayer", "shapes": []},
    {"name": "TraceLayer", "shapes": []},
    {"name": "TraceLayer", "shapes": []})",
                          R"("a")", R"("currentShape": null)"));
  RunCutCommand(*world.program, world.toolbar);
  // With no current shape, LayerA is switched on once before the export, by the selection loop
  // alone.
  const auto expected = LogBuilder()
                            .Included("LayerA", true)
                            .Frame()
                            .Frame()
                            .Add("exportFile " + world.WorkPath("Bladesend1.tmp"))
                            .Add("finish")
                            .Frame()
                            .Included("LayerA", true)
                            .Included("tracelayer", true)
                            .Included("TraceLayer", false)
                            .Included("TraceLayer", false)
                            .Build();
  EXPECT_EQ(world.host->HostLog(), expected);
}

TEST(CutCommandTest, NothingSelectedShowsItsMessageAndRestoresLayersWithoutBusy) {
  JobWorld world(
      Document(R"({"name": "Artwork", "shapes": []}, {"name": "TraceLayer", "shapes": []})", ""));
  RunCutCommand(*world.program, world.toolbar);
  // The list is compared whole, so it also proves that neither "busy" nor "ready" was signalled.
  EXPECT_EQ(world.toolbar.events,
            Lines({"message Please select a object!(Select cutting object(s)),"
                   "you can see operation video-How to cut out the image "
                   "directly?"}));
  EXPECT_EQ(world.host->HostLog(),
            LogBuilder().Included("Artwork", true).Included("TraceLayer", false).Build());
  EXPECT_FALSE(world.Exists("Bladesend1.tmp"));
  // "<missing>" is the fallback that Setting returns, so the command left the key unwritten rather
  // than writing a zero.
  EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "<missing>");
  EXPECT_TRUE(world.platform->starts.empty());
}

// Failures before the selection count is read show the one message; later ones are silent.
TEST(CutCommandTest, HostFailuresEndTheCommandBackAtReady) {
  const std::string noDocument = "message " + std::string(kNoDocumentMessage);
  const struct {
    const char* faults;
    std::vector<std::string> events;
  } cases[] = {
      {R"("application")", {noDocument, "ready"}},
      {R"("selectedShapes")", {noDocument, "ready"}},
      {R"("document", "selectedShapes")", {noDocument, "ready"}},
      // The selection is still there, but nothing that needs the document works: the header
      // cannot be written and the command ends in silence.
      {R"("document")", {"busy", "ready"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    JobWorld world(
        CutDocument("[10, 150, 110, 200]", std::string(R"("faults": [)") + c.faults + "]"));
    RunCutCommand(*world.program, world.toolbar);
    EXPECT_EQ(world.toolbar.events, c.events);
    EXPECT_FALSE(world.Exists("Bladesend1.tmp"));
    EXPECT_TRUE(world.platform->starts.empty());
    // The log may hold earlier calls, or none, depending on the fault; what matters is that no
    // export was attempted.
    for (const auto& line : world.host->HostLog())
      EXPECT_EQ(line.find("exportFile"), std::string::npos) << line;
  }
}

TEST(CutCommandTest, MissingSenderSkipsTheExportAndEndsSilentlyAfterItsMessage) {
  JobWorld world(CutDocument("[10, 150, 110, 200]"));
  // Removes the program from the test's own folder, so the command finds no sender to export for.
  world.Uninstall("Bladesend.exe");
  RunCutCommand(*world.program, world.toolbar);
  EXPECT_EQ(world.toolbar.events, Lines({"busy", std::string("message ") + kLackPlugin, "ready"}));
  // The header alone: the export was skipped, the header still written.
  EXPECT_EQ(world.Read("Bladesend1.tmp"), "DB0,0,4400,6000;\r\n");
  // The job size is stored although the export is skipped, so it does not depend on the export.
  EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "2000");
  EXPECT_TRUE(world.platform->starts.empty());
  // No export and no layer restore.
  const auto expected =
      LogBuilder().Included("Artwork", true).Included("Artwork", true).Frame().Frame().Build();
  EXPECT_EQ(world.host->HostLog(), expected);
}

TEST(CutCommandTest, FailedExportLeavesTheEarlierFileUnderTheHeader) {
  std::string earlier(1000, '\0');
  // A repeating alphabet makes lost or shifted bytes visible, which a run of one character would
  // hide.
  for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<char>('a' + i % 26);
  JobWorld world(CutDocument("[10, 150, 110, 200]", R"("faults": ["exportFile"])"));
  world.Write("Bladesend1.tmp", earlier);
  RunCutCommand(*world.program, world.toolbar);

  const std::string job = world.Read("Bladesend1.tmp");
  // The header is written in place: the file is neither cut short nor grown, and only its first 18
  // bytes change.
  EXPECT_EQ(job.size(), 1000u);
  EXPECT_EQ(job, Overwritten(earlier, "DB0,0,4400,6000;\r\n"));
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  // A failed export does not stop the job; the sender starts with whatever the file now holds.
  EXPECT_EQ(world.platform->starts, Lines({world.ProgramPath("Bladesend.exe")}));
}

TEST(CutCommandTest, FailedExportWithoutEarlierFileLeavesTheHeaderAlone) {
  // The fault hits "finish", the call after exportFile, and still no drawing reaches the file. The
  // header step therefore has to create the file itself.
  JobWorld world(CutDocument("[10, 150, 110, 200]", R"("faults": ["finish"])"));
  RunCutCommand(*world.program, world.toolbar);
  EXPECT_EQ(world.Read("Bladesend1.tmp"), "DB0,0,4400,6000;\r\n");
  EXPECT_EQ(world.platform->starts.size(), 1u);
}

TEST(CutCommandTest, FailedHeaderKeepsTheFirstJobSizeAndStartsNothing) {
  JobWorld world(CutDocument("[10, 20, 50.25, 120.5]", R"("faults": ["rangeWidth"])"));
  RunCutCommand(*world.program, world.toolbar);
  // Height 100.5 mm times 40 is 4020 and width 40.25 mm times 40 is 1610. Both were stored before
  // the header step failed.
  EXPECT_EQ(world.Setting("ADVANCE", "LENGTH"), "4020");
  EXPECT_EQ(world.Setting("ADVANCE", "WIDTH"), "1610");
  // The export's own opening bytes are still there, so the drawing was written and no header went
  // over it.
  EXPECT_EQ(world.Read("Bladesend1.tmp").substr(0, 3), "IN;");
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  EXPECT_TRUE(world.platform->starts.empty());
  // A restore would end the log with a setIncluded line; ending on a frame line shows that the
  // command stopped before it.
  EXPECT_EQ(world.host->HostLog().back(), "frame frameModeB 3");  // no layer restore
}

TEST(CutCommandTest, FailingPreparationStepsAreSkippedInSilence) {
  // Every bound read fails: the first job size is 0 by 0, the rest of the job goes on.
  JobWorld world(
      CutDocument("[10, 150, 110, 200]",
                  R"("faults": ["LeftX", "RightX", "TopY", "BottomY", "currentShape"])"));
  RunCutCommand(*world.program, world.toolbar);
  EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  // The corner is right although the four edge reads fail, so the header gets its bounds through
  // other host operations than the first job size does.
  EXPECT_EQ(world.Read("Bladesend1.tmp").substr(0, 18), "DB0,0,4400,6000;\r\n");
  EXPECT_EQ(world.platform->starts.size(), 1u);
}

// What a listener hears of the skipped steps: the file of each and its failure, in order.
TEST(CutCommandTest, SkippedStepsAreHeardByAListenerAndOnlyThen) {
  // Builds the text expected for an injected fault, so the rows below need only name the
  // operation.
  const auto failed = [](std::string_view operation) {
    return "Automation error: host operation " + std::string(operation) +
           " failed: fault injected by the document";
  };
  struct Case {
    const char* faults;
    std::vector<std::string> heard;
  };
  for (const Case& c : {
           // The first row has no faults and expects silence: a listener must not hear steps that
           // succeed. In the second, the failed current shape leaves an empty layer name, so the
           // layer lookup fails too and is reported as a second skipped step.
           Case{"", {}},
           Case{R"("LeftX", "RightX", "TopY", "BottomY", "currentShape")",
                {"jobs/CutCommand.cpp " + failed("currentShape"),
                 "jobs/CutCommand.cpp Automation error: host operation item failed: no layer "
                 "named \"\"",
                 "jobs/SharedSteps.cpp " + failed("BottomY"),
                 "jobs/SharedSteps.cpp " + failed("TopY"),
                 "jobs/SharedSteps.cpp " + failed("RightX"),
                 "jobs/SharedSteps.cpp " + failed("LeftX")}},
       }) {
    SCOPED_TRACE(c.faults);
    JobWorld world(
        CutDocument("[10, 150, 110, 200]", std::string(R"("faults": [)") + c.faults + "]"));
    std::vector<std::string> heard;
    {
      // The inner block limits the listener to this one run, and it is gone before the list is
      // compared.
      const ScopedSkippedStepListener listener([&](StepPlace step, const std::exception& failure) {
        const std::string place = StepPlaceText(step);
        // Cuts the place at its last colon, so edits that move a step within its source file do
        // not break the expected text.
        heard.push_back(place.substr(0, place.rfind(':')) + " " + failure.what());
      });
      RunCutCommand(*world.program, world.toolbar);
    }
    EXPECT_EQ(heard, c.heard);
    // Heard or not, the command itself runs the same.
    EXPECT_EQ(world.toolbar.events, Lines({"busy", "ready"}));
  }
}

TEST(CutCommandTest, JobSizeKeysAreWrittenLengthFirst) {
  JobWorld world(CutDocument("[10, 150, 110, 200]"));
  RunCutCommand(*world.program, world.toolbar);
  // Reads the raw file because looking values up by key would not show their order.
  const std::string settings = ReadWholeFile(world.program->settings.Path());
  EXPECT_LT(settings.find("LENGTH="), settings.find("WIDTH="));
}

}  // namespace
}  // namespace kerfline::testing

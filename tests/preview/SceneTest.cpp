// The sender's preview scene of a two-strip job, exact, and its SVG picture byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "preview/ScenePreview.h"
#include "sender/PreviewScene.h"
#include "sender/SendPlan.h"
#include "sender/SenderJob.h"
#include "tests/support/TestFolder.h"

namespace kerfline {
namespace {

using sender::Point;
using sender::PreviewScene;
using sender::SceneMove;
using sender::SendOptions;
using Lines = std::vector<std::vector<Point>>;
using Moves = std::vector<std::pair<Point, Point>>;
using Box = std::array<int64_t, 4>;

Moves MovesOf(const std::vector<SceneMove>& moves) {
  Moves pairs;
  for (const SceneMove& move : moves) pairs.emplace_back(move.from, move.to);
  return pairs;
}
Box BoxOf(const PlotBox& box) { return {box.left, box.bottom, box.right, box.top}; }

// Two strips of a job split at y 800, each with its mark box: a 400-unit square and a line up
// to the seam in f1, the line's rest in f2 (where it goes on from the same point).
sender::Job TwoStripJob(const TestFolder& folder) {
  TestFolder::Write(folder.File("f1.plt"),
                    "IN;PU0,0;PD400,0,400,400,0,400,0,0;PU800,0;PD800,800;"
                    "TB1000,800,1000,0;\r\nSB0;\r\n");
  TestFolder::Write(folder.File("f2.plt"),
                    "IN;PU800,800;PD800,1600;TB1000,800,1000,800;\r\nSB0;\r\n");
  return sender::ReadFileJob({folder.File("f1.plt"), folder.File("f2.plt")});
}

Lines PlannedStrokes(const sender::PlannedPart& part) {
  Lines strokes;
  for (const sender::Element& element : part.path) {
    if (element.kind == sender::Element::Kind::kStroke) strokes.push_back(element.points);
  }
  return strokes;
}

struct SceneCase {
  const char* name;
  SendOptions options;
  Lines strokes1, strokes2;
  Moves moves1, moves2;
  Point seamFrom, seamTo;
  Box extent;
};

// Overcut 0.5 mm is 20 units along the square's first side; the advance feeds to the job's
// height (1600) plus 10 mm. Rotate turns (x, y) into (1600 - y, x), the seam with it; the mark
// boxes stay where their lines put them.
const SceneCase kSceneCases[] = {
    {"as drawn",
     {},
     {{{0, 0}, {400, 0}, {400, 400}, {0, 400}, {0, 0}}, {{800, 0}, {800, 800}}},
     {{{800, 800}, {800, 1600}}},
     {{{0, 0}, {800, 0}}},
     {},
     {0, 800},
     {1000, 800},
     {0, 0, 1000, 1600}},
    {"overcut and advance",
     {.overcutMm = 0.5, .advance = true},
     {{{0, 0}, {400, 0}, {400, 400}, {0, 400}, {0, 0}, {20, 0}}, {{800, 0}, {800, 800}}},
     {{{800, 800}, {800, 1600}}},
     {{{20, 0}, {800, 0}}},
     {{{800, 1600}, {0, 2000}}},
     {0, 800},
     {1000, 800},
     {0, 0, 1000, 2000}},
    {"rotated",
     {.rotate = true},
     {{{1600, 0}, {1600, 400}, {1200, 400}, {1200, 0}, {1600, 0}}, {{1600, 800}, {800, 800}}},
     {{{800, 800}, {0, 800}}},
     {{{1600, 0}, {1600, 800}}},
     {},
     {800, 0},
     {800, 1600},
     {0, 0, 1600, 1600}},
};

TEST(PreviewScene, StrokesMovesSeamsAndMarkBoxesOfATwoStripJob) {
  TestFolder folder;
  const sender::Job job = TwoStripJob(folder);
  for (const SceneCase& c : kSceneCases) {
    SCOPED_TRACE(c.name);
    const PreviewScene scene = sender::BuildPreviewScene(job, c.options);
    ASSERT_EQ(scene.parts.size(), 2u);
    EXPECT_EQ(scene.parts[0].strip, 1);
    EXPECT_EQ(scene.parts[1].strip, 2);
    EXPECT_EQ(scene.parts[1].path, folder.File("f2.plt"));
    EXPECT_EQ(scene.parts[0].strokes, c.strokes1);
    EXPECT_EQ(scene.parts[1].strokes, c.strokes2);
    EXPECT_EQ(MovesOf(scene.parts[0].moves), c.moves1);
    EXPECT_EQ(MovesOf(scene.parts[1].moves), c.moves2);
    ASSERT_TRUE(scene.parts[0].markBox && scene.parts[1].markBox);
    EXPECT_EQ(BoxOf(*scene.parts[0].markBox), (Box{0, 0, 1000, 800}));
    EXPECT_EQ(BoxOf(*scene.parts[1].markBox), (Box{0, 800, 1000, 1600}));
    ASSERT_EQ(scene.seams.size(), 1u);
    EXPECT_EQ(scene.seams[0].below, 1);
    EXPECT_EQ(scene.seams[0].from, c.seamFrom);
    EXPECT_EQ(scene.seams[0].to, c.seamTo);
    EXPECT_EQ(BoxOf(scene.extent), c.extent);
    EXPECT_TRUE(scene.parts[0].holder.empty() && scene.parts[1].holder.empty());
    EXPECT_EQ(scene.knifeOffset, 0);
  }
}

// With a knife offset the cut is the drawing after each strip's alignment cut (cut first, left
// of the whole drawing and below the strip), and the holder path is what PlanJob sends, turned
// too when the job is rotated.
TEST(PreviewScene, HolderPathOnlyWithAKnifeOffsetAndAsPlanned) {
  TestFolder folder;
  const sender::Job job = TwoStripJob(folder);
  for (const bool rotate : {false, true}) {
    SCOPED_TRACE(rotate ? "rotated" : "as drawn");
    const SendOptions plain{.rotate = rotate, .overcutMm = 0.5};
    SendOptions knife = plain;
    knife.knifeOffsetMm = 0.25;
    const PreviewScene without = sender::BuildPreviewScene(job, plain);
    const PreviewScene with = sender::BuildPreviewScene(job, knife);
    const std::vector<sender::PlannedPart> planned = sender::PlanJob(job, knife);
    EXPECT_EQ(with.knifeOffset, 10);
    ASSERT_EQ(with.parts.size(), 2u);
    double left = INFINITY;
    for (const sender::ScenePart& part : without.parts) {
      for (const auto& stroke : part.strokes) {
        for (const Point& p : stroke) left = std::min(left, p.x);
      }
    }
    for (size_t i = 0; i < 2; ++i) {
      Lines strokes = with.parts[i].strokes;
      ASSERT_FALSE(strokes.empty());
      const std::vector<Point> alignment = strokes.front();
      ASSERT_EQ(alignment.size(), 2u);
      // 10 r along +x, ending 2 mm (80 units) left of the job.
      EXPECT_EQ(alignment[1].x, left - 80);
      EXPECT_EQ(alignment[1].x - alignment[0].x, 100);
      EXPECT_EQ(alignment[0].y, alignment[1].y);
      strokes.erase(strokes.begin());
      EXPECT_EQ(strokes, without.parts[i].strokes);
      EXPECT_EQ(with.parts[i].holder, PlannedStrokes(planned[i]));
      EXPECT_NE(with.parts[i].holder, with.parts[i].strokes);
    }
  }
}

// Copies, the cut order, weeding and passes show as they are cut: the strokes are the plan's,
// and with a knife offset the holder path too.
TEST(PreviewScene, CopiesOrderWeedingAndPassesShowAsPlanned) {
  TestFolder folder;
  const sender::Job job = TwoStripJob(folder);
  SendOptions plain{.cutOrder = true,
                    .passes = 2,
                    .copies = 2,
                    .weedBox = true,
                    .weedLines = true,
                    .weedSpacingMm = 5};
  SendOptions knife = plain;
  knife.knifeOffsetMm = 0.25;
  const PreviewScene without = sender::BuildPreviewScene(job, plain);
  const PreviewScene with = sender::BuildPreviewScene(job, knife);
  const std::vector<sender::PlannedPart> cut = sender::PlanJob(job, plain);
  const std::vector<sender::PlannedPart> held = sender::PlanJob(job, knife);
  ASSERT_EQ(without.parts.size(), 2u);
  ASSERT_EQ(with.parts.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Two copies of each strip's strokes, a weed box and weed lines.
    EXPECT_GT(without.parts[i].strokes.size(), 2 * job.parts[i].drawing.size());
    EXPECT_EQ(without.parts[i].strokes, PlannedStrokes(cut[i]));
    Lines strokes = with.parts[i].strokes;
    ASSERT_FALSE(strokes.empty());
    strokes.erase(strokes.begin());  // the alignment cut
    EXPECT_EQ(strokes, without.parts[i].strokes);
    EXPECT_EQ(with.parts[i].holder, PlannedStrokes(held[i]));
  }
  // Both copies of the square go round twice, and so does the weed box, cut before the passes.
  EXPECT_EQ(std::count_if(without.parts[0].strokes.begin(), without.parts[0].strokes.end(),
                          [](const std::vector<Point>& s) { return s.size() == 9; }),
            3);
}

// Strips without mark lines meet where a stroke of one ends and one of the other begins.
TEST(PreviewScene, SeamWhereAStrokeWasCutWithoutMarkBoxes) {
  TestFolder folder;
  TestFolder::Write(folder.File("f1.plt"), "PU800,0;PD800,700;PU900,0;PD600,750;");
  TestFolder::Write(folder.File("f2.plt"), "PU600,750;PD500,900;");
  TestFolder::Write(folder.File("f4.plt"), "PU500,900;PD500,1000;");
  const PreviewScene scene = sender::BuildPreviewScene(
      sender::ReadFileJob({folder.File("f1.plt"), folder.File("f2.plt"), folder.File("f4.plt")}),
      {});
  ASSERT_EQ(scene.seams.size(), 1u);  // f2 and f4 are no neighbours
  EXPECT_EQ(scene.seams[0].from, (Point{500, 750}));
  EXPECT_EQ(scene.seams[0].to, (Point{900, 750}));
  EXPECT_FALSE(scene.parts[0].markBox);
}

TEST(ScenePreview, TinySceneByteForByte) {
  PreviewScene scene;
  sender::ScenePart strip;
  strip.strip = 1;
  strip.path = "w/f1.plt";
  strip.strokes = {{{0, 0}, {400, 0}, {400.4, 399.6}}, {{600, 0}}};
  strip.moves = {{{400, 400}, {600, 0}}};
  strip.markBox = PlotBox{0, 0, 1000, 800};
  strip.holder = {{{10, 0}, {410, 0}, {400, 410}}};
  sender::ScenePart file;
  file.path = "R&D.plt";
  file.strokes = {{{0, 1000}, {0, 1800}}};
  scene.parts = {strip, file};
  scene.seams = {{1, {0, 800}, {1000, 800}}};
  scene.extent = {0, 0, 1000, 1800};
  scene.knifeOffset = 10;

  EXPECT_EQ(DrawScene(scene, {.moves = true}).svg,
            R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="29.400mm" height="49.000mm" viewBox="-80 -1880 1176 1960">
<title>Kerfline preview as sent: f1.plt R&amp;D.plt</title>
<style>
.cut{fill:none;stroke-linejoin:round;stroke-linecap:round;stroke-width:3}
.holder{fill:none;stroke-linejoin:round;stroke-linecap:round;stroke-width:1}
.moves{fill:none;stroke-opacity:0.7;stroke-width:1;stroke-dasharray:6,4}
.mark-box{fill:none;stroke-width:2;stroke-dasharray:12}
.boundary{stroke:#000000;stroke-width:2;stroke-dasharray:20}
text{stroke:none;font-family:sans-serif;font-size:16}
</style>
<rect class="sheet" fill="#ffffff" x="-80" y="-1880" width="1176" height="1960"/>
<g id="f1" class="sent" data-segment="1" data-file="f1.plt" stroke="#1f77b4" fill="#1f77b4"><title>w/f1.plt</title>
<path class="cut" d="M0 0 L400 0 L400 -400 M600 0 L600 0"/>
<path class="moves" d="M400 -400 L600 0"/>
<rect class="mark-box" data-tb="1000,800,1000,0" x="0" y="-800" width="1000" height="800"/>
<text class="label" x="-76" y="-400">f1.plt</text>
</g>
<g id="job1" class="sent" data-file="R&amp;D.plt" stroke="#1a1a1a" fill="#1a1a1a"><title>R&amp;D.plt</title>
<path class="cut" d="M0 -1000 L0 -1800"/>
<text class="label" x="-76" y="-1840">R&amp;D.plt</text>
</g>
<g id="holder-path" data-knife-offset="10" stroke="#ff00ff" fill="#ff00ff">
<path class="holder" data-file="f1.plt" d="M10 0 L410 0 L400 -410"/>
</g>
<g id="boundaries">
<line class="boundary" data-y="800" data-between="f1.plt f2.plt" x1="-80" y1="-800" x2="1096" y2="-800"/>
<text class="label" x="1004" y="-806">y 800</text>
</g>
</svg>
)");
}

}  // namespace
}  // namespace kerfline

// Passes, copies and weeding: byte for byte on a small job, and by their rules on generated sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BladeModels.h"
#include "bench/GeneratedSheets.h"
#include "bench/Polygons.h"
#include "sender/Send.h"
#include "sender/Weeding.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

using bench::Xy;

// A 10 mm square drawn anticlockwise from the origin and a 2.5 mm line beside it.
constexpr std::string_view kSquareAndLine =
    "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU600,0;PD700,0;SP0;";

TEST(CopiesPassesWeeding, EachOnASmallJobByteForByte) {
  struct Case {
    const char* name;
    SendOptions options;
    std::string_view sent;
  };
  SendOptions passes, passesOvercut, across, along, box, lines, ordered;
  passes.passes = 2;
  passesOvercut = passes;
  passesOvercut.overcutMm = 1;
  across.copies = 2;  // 5 mm apart by default
  along.copies = 3;
  along.copyAxis = CopyAxis::kAlong;
  along.copySpacingMm = 0;
  box.weedBox = true;  // 5 mm out by default
  lines.weedLines = true;
  lines.weedSpacingMm = 5;
  ordered = across;
  ordered.cutOrder = true;
  const Case cases[] = {
      {"passes 2: the square round twice in one go, the line once", passes,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0,400,0,400,400,0,400,0,0;PU600,0;PD700,0;SP0;PU;"},
      {"passes 2 and overcut 1 mm: round twice, then on past the start once", passesOvercut,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0,400,0,400,400,0,400,0,0,40,0;PU600,0;PD700,0;SP0;"
       "PU;"},
      {"copies 2 across: the whole path again, 700 wide plus 5 mm on", across,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU600,0;PD700,0;SP0;"
       "IN;SP1;PU900,0;PD1300,0,1300,400,900,400,900,0;PU1500,0;PD1600,0;SP0;PU;"},
      {"copies 3 along, no gap", along,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU600,0;PD700,0;SP0;"
       "IN;SP1;PU0,400;PD400,400,400,800,0,800,0,400;PU600,400;PD700,400;SP0;"
       "IN;SP1;PU0,800;PD400,800,400,1200,0,1200,0,800;PU600,800;PD700,800;SP0;PU;"},
      {"copies, each in the cut order: the commands between them keep them apart", ordered,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU600,0;PD700,0;SP0;"
       "IN;SP1;PU900,0;PD1300,0,1300,400,900,400,900,0;PU1500,0;PD1600,0;SP0;PU;"},
      {"the weed box 5 mm out, after the last stroke and before SP0", box,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU600,0;PD700,0;"
       "PU-200,-200;PD900,-200,900,600,-200,600,-200,-200;SP0;PU;"},
      // Lines every 5 mm from the box's corner at (-200, -200): across at y 0, 200 and 400,
      // along at x 0 to 800; each stops 1 mm (40) short of the square and the line, and runs
      // over neither; to and fro.
      {"weed lines every 5 mm", lines,
       "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU600,0;PD700,0;"
       "PU-200,0;PD-40,0;PU440,0;PD560,0;PU740,0;PD900,0;"
       "PU900,200;PD440,200;PU-40,200;PD-200,200;"
       "PU-200,400;PD-40,400;PU440,400;PD900,400;"
       "PU0,-200;PD0,-40;PU0,440;PD0,600;"
       "PU200,600;PD200,440;PU200,-40;PD200,-200;"
       "PU400,-200;PD400,-40;PU400,440;PD400,600;"
       "PU600,600;PD600,40;PU600,-40;PD600,-200;"
       "PU800,-200;PD800,600;SP0;PU;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AllBytes(JobOf(kSquareAndLine), c.options), c.sent) << c.name;
  // A job that chooses its label terminator: the next copy's label reads as the first's did.
  EXPECT_EQ(AllBytes(JobOf("PU0,0;PD100,0;DT#;LBa#"), across),
            "PU0,0;PD100,0;DT#;LBa#;DT;PU300,0;PD400,0;DT#;LBa#;PU;");
}

std::vector<std::vector<Xy>> StrokesSent(const std::string& hpgl, const SendOptions& options) {
  std::vector<std::vector<Xy>> strokes;
  for (const SentPart& part : WriteJob(JobOf(hpgl), options)) {
    for (auto& stroke : bench::ReadHpgl(part.bytes).strokes) strokes.push_back(std::move(stroke));
  }
  return strokes;
}

bool Same(Xy a, Xy b) { return a.x == b.x && a.y == b.y; }

TEST(CopiesPassesWeeding, TheAlignmentCutAndTheAdvanceLieBeyondTheCopiesAndTheWeedBox) {
  // Two copies along, 5 mm apart, and the weed box 5 mm round both: x -200 to 900, y -200 to
  // 1200. The alignment cut (10 r, the holder r ahead) ends 2 mm left of and below the box, and
  // the advance feeds the box's length and 10 mm past its bottom.
  SendOptions options;
  options.knifeOffsetMm = 0.25;
  options.copies = 2;
  options.copyAxis = CopyAxis::kAlong;
  options.weedBox = true;
  options.advance = true;
  const std::string sent = AllBytes(JobOf(kSquareAndLine), options);
  EXPECT_EQ(sent.substr(0, 31), "IN;SP1;PU-370,-280;PD-270,-280;");
  EXPECT_EQ(sent.substr(sent.size() - 13), "SP0;PU0,1600;");
}

TEST(CopiesPassesWeeding, EveryShapeIsCutTheNumberOfPassesAsked) {
  const bench::Sheet sheet = bench::Shuffled(bench::StickerSheet(8, 6, 20, 1), 2);
  const std::string hpgl = bench::SheetHpgl(sheet);
  for (const int32_t passes : {2, 3}) {
    for (const bool ordered : {false, true}) {
      SendOptions options;
      options.passes = passes;
      options.cutOrder = ordered;
      const auto strokes = StrokesSent(hpgl, options);
      ASSERT_EQ(strokes.size(), sheet.outlines.size());
      for (const std::vector<Xy>& stroke : strokes) {
        // One round is n points closing on the first; the stroke is that round `passes` times.
        const size_t round = std::find_if(stroke.begin() + 1, stroke.end(),
                                          [&](Xy p) { return Same(p, stroke.front()); }) -
                             stroke.begin();
        ASSERT_LT(round, stroke.size());
        ASSERT_EQ(stroke.size(), round * static_cast<size_t>(passes) + 1) << passes;
        for (size_t k = 0; k < stroke.size(); ++k) {
          ASSERT_TRUE(Same(stroke[k], stroke[k % round])) << passes << " at " << k;
        }
      }
    }
  }
  // With a knife offset each closed stroke is still one pen-down run, dragged about as far
  // round as passes times its length with one pass.
  SendOptions knife;
  knife.knifeOffsetMm = 0.25;
  knife.alignCut = false;
  SendOptions knifePasses = knife;
  knifePasses.passes = 3;
  const auto once = StrokesSent(hpgl, knife), thrice = StrokesSent(hpgl, knifePasses);
  ASSERT_EQ(once.size(), thrice.size());
  const auto length = [](const std::vector<Xy>& stroke) {
    double total = 0;
    for (size_t k = 0; k + 1 < stroke.size(); ++k)
      total += bench::Distance(stroke[k], stroke[k + 1]);
    return total;
  };
  // Only the swing that turns the knife at the start, up to half a circle of r, is not repeated.
  const double swing = std::numbers::pi * MmToUnits(knife.knifeOffsetMm);
  for (size_t k = 0; k < once.size(); ++k) {
    EXPECT_NEAR(length(thrice[k]), 3 * length(once[k]), 2 * swing + 0.01 * length(once[k])) << k;
  }
}

TEST(CopiesPassesWeeding, CopiesLieApartEachWholeAndTheAdvanceFeedsPastThemAll) {
  const bench::Sheet sheet = bench::StickerSheet(4, 3, 20, 8);
  const std::string hpgl = bench::SheetHpgl(sheet);
  SendOptions options;
  options.copies = 3;
  options.copyAxis = CopyAxis::kAlong;
  options.copySpacingMm = 10;
  options.advance = true;
  const auto one = StrokesSent(hpgl, {}), three = StrokesSent(hpgl, options);
  ASSERT_EQ(three.size(), 3 * one.size());
  double low = INFINITY, high = -INFINITY;
  for (const auto& stroke : one) {
    for (const Xy& p : stroke) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
  }
  const double step = high - low + MmToUnits(10);
  for (size_t copy = 0; copy < 3; ++copy) {
    for (size_t k = 0; k < one.size(); ++k) {
      const auto& moved = three[copy * one.size() + k];
      ASSERT_EQ(moved.size(), one[k].size());
      for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_TRUE(Same(moved[i], {one[k][i].x, one[k][i].y + step * static_cast<double>(copy)}));
      }
    }
  }
  // The feed goes past the last copy by 10 mm (a job of ADVANCE's length would stop short).
  Job job = JobOf(hpgl, 4000);
  const std::string sent = AllBytes(job, options);
  const std::string feed =
      "PU0," + DecimalText(RoundToInt64(low + 2 * step + high - low + 400)) + ";";
  EXPECT_TRUE(sent.ends_with(feed)) << sent.substr(sent.size() - 40);
}

// The nearest two segments come: 0 when they cross.
double SegmentGap(Xy a, Xy b, Xy c, Xy d) {
  const auto cross = [](Xy o, Xy p, Xy q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return 0;
  }
  const auto toSegment = [](Xy p, Xy s, Xy e) {
    const double dx = e.x - s.x, dy = e.y - s.y, length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / length2, 0.0, 1.0) : 0;
    return bench::Distance(p, {s.x + t * dx, s.y + t * dy});
  };
  return std::min({toSegment(a, c, d), toSegment(b, c, d), toSegment(c, a, b), toSegment(d, a, b)});
}

// On generated sheets: every weed line keeps its clearance from every shape and lies inside
// none; each of its ends is on the box or stops at a shape it met; the box is the drawing's
// extent, the margin out, cut last.
TEST(CopiesPassesWeeding, NoWeedLineRunsThroughAShape) {
  struct Case {
    const char* name;
    std::string hpgl;
  };
  const Case cases[] = {
      {"stickers", bench::SheetHpgl(bench::Shuffled(bench::StickerSheet(6, 5, 20, 4), 6))},
      {"text", bench::SheetHpgl(bench::TextSheet(4, 150, 12, 3))},
      {"open strokes too", "PU0,0;PD4000,3000;PU400,2000;PD2000,200,3000,2600;"},
  };
  SendOptions options;
  options.weedBox = options.weedLines = true;
  options.weedSpacingMm = 3;
  options.weedMarginMm = 4;
  const double clear = MmToUnits(kWeedClearanceMm), margin = MmToUnits(4);
  for (const Case& c : cases) {
    const auto shapes = StrokesSent(c.hpgl, {});
    const auto sent = StrokesSent(c.hpgl, options);
    ASSERT_GT(sent.size(), shapes.size() + 1) << c.name;
    double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
    for (const auto& shape : shapes) {
      for (const Xy& p : shape) {
        left = std::min(left, p.x);
        bottom = std::min(bottom, p.y);
        right = std::max(right, p.x);
        top = std::max(top, p.y);
      }
    }
    left -= margin, bottom -= margin, right += margin, top += margin;
    const std::vector<Xy>& box = sent.back();
    ASSERT_EQ(box.size(), 5u) << c.name;
    EXPECT_TRUE(Same(box[0], {left, bottom}) && Same(box[1], {right, bottom}) &&
                Same(box[2], {right, top}) && Same(box[3], {left, top}) && Same(box[4], box[0]))
        << c.name;
    for (size_t k = shapes.size(); k + 1 < sent.size(); ++k) {
      const std::vector<Xy>& line = sent[k];
      ASSERT_EQ(line.size(), 2u) << c.name;
      const Xy middle{(line[0].x + line[1].x) / 2, (line[0].y + line[1].y) / 2};
      double nearest = INFINITY;
      for (const auto& shape : shapes) {
        if (bench::IsClosedPolyline(shape)) {
          EXPECT_FALSE(bench::InPolygon(middle, shape)) << c.name << ": weed line " << k;
        }
        for (size_t i = 0; i + 1 < shape.size(); ++i) {
          nearest = std::min(nearest, SegmentGap(line[0], line[1], shape[i], shape[i + 1]));
        }
      }
      // The sent bytes are whole units: the clearance within one.
      EXPECT_GE(nearest, clear - 1) << c.name << ": weed line " << k;
      for (const Xy& end : line) {
        const bool onBox = end.x == left || end.x == right || end.y == bottom || end.y == top;
        double toShape = INFINITY;
        for (const auto& shape : shapes) {
          for (size_t i = 0; i + 1 < shape.size(); ++i) {
            toShape = std::min(toShape, SegmentGap(end, end, shape[i], shape[i + 1]));
          }
        }
        // Stopped clear short along the line, which a corner beside it may put up to
        // clear times root 2 away.
        EXPECT_TRUE(onBox || toShape <= clear * std::sqrt(2.0) + 1)
            << c.name << ": weed line " << k << " stops in the waste at " << end.x << "," << end.y
            << " (" << toShape << ")";
      }
    }
  }
}

TEST(CopiesPassesWeeding, WeedLinesTooManyToCutAreRefusedByTheirSpacing) {
  SendOptions options;
  options.weedLines = true;
  options.weedSpacingMm = 1;
  const Job job = JobOf("PU0,0;PD400,0;PU0,4000000;PD10,4000000;");  // 100 m long
  try {
    (void)WriteJob(job, options);
    ADD_FAILURE() << "planned";
  } catch (const SenderError& failure) {
    EXPECT_NE(failure.Description().find("more than 50000 lines one way"), std::string::npos)
        << failure.Description();
    EXPECT_NE(failure.Description().find("(WEEDSPACING)"), std::string::npos);
  }
  options.weedSpacingMm = 2.5;
  EXPECT_FALSE(WriteJob(job, options).empty());
}

}  // namespace
}  // namespace kerfline::sender

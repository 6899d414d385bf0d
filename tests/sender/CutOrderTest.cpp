// The cut order: nesting, the strokes it moves and the commands it keeps in place, byte for byte on small jobs and by its rules on generated sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/BladeModels.h"
#include "bench/GeneratedSheets.h"
#include "sender/CutOrder.h"
#include "sender/Send.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

// The five points run anticlockwise from the lower left corner, and the first is repeated at the
// end because a stroke counts as closed only when it ends where it began. Square(100, 100, 200)
// reaches to 300,300.
std::vector<Point> Square(double left, double bottom, double side) {
  return {{left, bottom},
          {left + side, bottom},
          {left + side, bottom + side},
          {left, bottom + side},
          {left, bottom}};
}

// EnclosingStrokes answers with one index for each stroke: the innermost closed stroke round it,
// or -1 when there is none. The order of the input must not matter.
TEST(CutOrder, NestingIsFoundAtAnyDepthAndOnlyClosedStrokesHold) {
  struct Case {
    const char* name;
    std::vector<std::vector<Point>> strokes;
    std::vector<int32_t> enclosing;
  };
  // In the case three deep, stroke 0 lies inside both others yet names 1, the next one out, and 1
  // names 2. A shape in a counter likewise names the counter, although the outline surrounds it
  // too.
  const Case cases[] = {
      {"a letter O: the counter inside the outline",
       {Square(0, 0, 400), Square(100, 100, 200)},
       {-1, 0}},
      {"three deep, listed innermost first",
       {Square(200, 200, 200), Square(100, 100, 400), Square(0, 0, 600)},
       {1, 2, -1}},
      {"a B: two counters in one outline, a sticker beside it",
       {Square(0, 0, 400), Square(50, 50, 100), Square(50, 250, 100), Square(1000, 0, 100)},
       {-1, 0, 0, -1}},
      {"an open stroke inside is held; an open stroke holds nothing",
       {{{50, 50}, {150, 50}}, Square(0, 0, 400), {{0, 0}, {1000, 0}, {1000, 1000}}},
       {1, -1, -1}},
      {"the same outline twice: neither holds the other; one sharing two sides is inside",
       {Square(0, 0, 400), Square(0, 0, 400), Square(0, 0, 200)},
       {-1, -1, 0}},
      {"inside the bounding box but outside the polygon (an L's notch)",
       {{{0, 0}, {400, 0}, {400, 100}, {100, 100}, {100, 400}, {0, 400}, {0, 0}},
        Square(200, 200, 100)},
       {-1, -1}},
      {"filling the L's notch, touching it along two sides",
       {{{0, 0}, {400, 0}, {400, 100}, {100, 100}, {100, 400}, {0, 400}, {0, 0}},
        Square(100, 100, 300)},
       {-1, -1}},
      {"a shape in a letter's counter lies inside the counter, not the outline",
       {Square(0, 0, 600), Square(100, 100, 400), Square(250, 250, 100)},
       {-1, 0, 1}},
  };
  for (const Case& c : cases) {
    // EnclosingStrokes takes pointers, so these point into the table's own strokes, which stay put
    // while they are used.
    std::vector<const std::vector<Point>*> strokes;
    for (const std::vector<Point>& stroke : c.strokes) strokes.push_back(&stroke);
    EXPECT_EQ(EnclosingStrokes(strokes), c.enclosing) << c.name;
  }
}

// Ring k runs from -10k to 10k + 5 both ways, so ring k + 1 clears it by 10 units on every side:
// ring 0 spans 0 to 5, ring 1 -10 to 15. No edges touch, and each answer is unambiguous.
TEST(CutOrder, RingsRoundRingsEachHeldByTheNextOut) {
  // Every ring covers nearly the whole sheet: the nesting grid must stay small and right.
  constexpr int kRings = 2000;
  std::vector<std::vector<Point>> rings;
  for (int k = 0; k < kRings; ++k) rings.push_back(Square(-10.0 * k, -10.0 * k, 20.0 * k + 5));
  // The pointers are taken in a second loop, once rings is full: a push_back that makes the vector
  // grow moves its elements and would leave earlier pointers dangling.
  std::vector<const std::vector<Point>*> strokes;
  for (const std::vector<Point>& ring : rings) strokes.push_back(&ring);
  const std::vector<int32_t> enclosing = EnclosingStrokes(strokes);
  // The rings are listed from the inside out, so the holder is always the next index, and the last
  // ring has none.
  for (int k = 0; k < kRings; ++k) EXPECT_EQ(enclosing[k], k + 1 < kRings ? k + 1 : -1) << k;
}

// All other options keep their defaults, so a difference from a job sent with {} comes from the
// cut order alone.
SendOptions Ordered() {
  SendOptions options;
  options.cutOrder = true;
  return options;
}

TEST(CutOrder, SmallJobsByteForByte) {
  struct Case {
    const char* name;
    std::string_view job;
    std::string_view sent;
  };
  // The pen starts at the origin and goes to the nearest permitted start each time. With the open
  // strokes it ends the first at 100,0, finds 200,0 nearer than 500,0 and so cuts that stroke
  // backwards. After SP2 it stands at 2010,0, so 1010,0 comes before 30,0. The label case needs
  // the added PU400,0, as reordering would otherwise leave the pen at 500,0 and move the text. The
  // closing PU; appears where the last pen command was PD and is absent where it was PU.
  const Case cases[] = {
      {"a letter O exported outline first: the counter first, each from its nearest point",
       "IN;SP1;PU400,400;PD0,400,0,0,400,0,400,400;PU100,100;PD300,100,300,300,100,300,100,100;"
       "SP0;",
       "IN;SP1;PU100,100;PD300,100,300,300,100,300,100,100;PU0,0;PD400,0,400,400,0,400,0,0;SP0;"
       "PU;"},
      {"three deep, outermost first: innermost first, outward",
       "PU0,0;PD600,0,600,600,0,600,0,0;PU100,100;PD500,100,500,500,100,500,100,100;"
       "PU200,200;PD400,200,400,400,200,400,200,200;",
       "PU200,200;PD400,200,400,400,200,400,200,200;PU100,100;PD500,100,500,500,100,500,100,100;"
       "PU0,0;PD600,0,600,600,0,600,0,0;PU;"},
      {"open strokes from either end, far ones last",
       "PU3000,0;PD2000,0;PU0,0;PD100,0;PU500,0;PD200,0;",
       "PU0,0;PD100,0;PU200,0;PD500,0;PU2000,0;PD3000,0;PU;"},
      {"a command between strokes: each run ordered on its own",
       "PU2000,0;PD2010,0;PU0,0;PD10,0;SP2;PU1000,0;PD1010,0;PU20,0;PD30,0;",
       "PU0,0;PD10,0;PU2000,0;PD2010,0;SP2;PU1010,0;PD1000,0;PU30,0;PD20,0;PU;"},
      {"a label drawn where the run left the pen still is",
       "PU0,0;PD100,0;PU500,0;PD400,0;LBhi\x03;",
       "PU0,0;PD100,0;PU400,0;PD500,0;PU400,0;LBhi\x03;"},
      {"a stroke cut short by a command, and the one it goes on from, stay",
       "PU0,0;PD100,0;VS10;PD100,100;PU0,500;PD0,400;PU900,900;PD800,800;",
       "PU0,0;PD100,0;VS10;PD100,100;PU0,400;PD0,500;PU800,800;PD900,900;PU;"},
      {"a polygon buffer's edges stay as drawn", "PM0;PU3000,0;PD2000,0;PU0,0;PD100,0;PM2;FP;",
       "PM0;PU3000,0;PD2000,0;PU0,0;PD100,0;PM2;FP;PU;"},
      {"a pen-up move after the last stroke still ends the run",
       "PU500,0;PD600,0;PU0,0;PD100,0;PU0,0;SP0;", "PU0,0;PD100,0;PU500,0;PD600,0;PU0,0;SP0;"},
  };
  for (const Case& c : cases) EXPECT_EQ(AllBytes(JobOf(c.job), Ordered()), c.sent) << c.name;
}

TEST(CutOrder, EachStripIsOrderedOnItsOwn) {
  // The far stroke of the first strip would be nearest to the second strip's: it stays. Where
  // the cutter stands after its mark detection is unknown: each strip starts from the origin.
  Job job = JobOf("PU0,0;PD100,0;PU5000,0;PD5100,0;");
  // JobOf makes a job with one part, so the second strip is borrowed from a second job.
  job.parts.push_back(JobOf("PU5200,0;PD5300,0;PU200,0;PD300,0;").parts.front());
  std::vector<std::string> sent;
  for (const SentPart& part : WriteJob(job, Ordered())) sent.push_back(part.bytes);
  // If the pen's position carried over from 5100,0, the second strip would begin at 5200,0.
  // Starting from the origin it begins at 200,0. Each strip also gets its own closing PU;.
  EXPECT_EQ(sent, (std::vector<std::string>{"PU0,0;PD100,0;PU5000,0;PD5100,0;PU;",
                                            "PU200,0;PD300,0;PU5200,0;PD5300,0;PU;"}));
}

// A stroke as a key that ignores where a closed stroke starts and which way an open one runs.
std::vector<std::pair<int64_t, int64_t>> Canonical(std::vector<std::pair<int64_t, int64_t>> p) {
  // The repeated closing point must go before the rotation, or it would end up as a duplicate in
  // the middle. The loop then starts at its smallest point and is closed again: 4,4 0,4 0,0 4,0
  // 4,4 becomes 0,0 4,0 4,4 0,4 0,0. Its direction is kept, so a closed stroke cut the other way
  // round gets another key.
  if (p.size() >= 3 && p.front() == p.back()) {
    p.pop_back();
    std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
    p.push_back(p.front());
    return p;
  }
  // An open stroke takes the lesser of its two directions, so 500 to 200 and 200 to 500 share the
  // key that starts at 200.
  std::vector<std::pair<int64_t, int64_t>> reversed(p.rbegin(), p.rend());
  return std::min(p, reversed);
}

double PenUpTravel(const std::string& bytes) {
  double travel = 0;
  bench::Xy at;
  for (const bench::PenMove& move : bench::ReadHpgl(bytes).moves) {
    if (!move.down) travel += bench::Distance(at, move.to);
    // Pen-down moves must update the position too, or the next hop would be measured from where
    // the stroke began.
    at = move.to;
  }
  return travel;
}

// On generated sheets, read back from the bytes by the bench's own reader: every outline cut
// once, the same path; no outline before one inside it; less than half the export's travel.
TEST(CutOrder, GeneratedSheetsKeepEveryShapeCutInnerFirstWithLessThanHalfTheTravel) {
  struct Case {
    const char* name;
    bench::Sheet sheet;
  };
  const Case cases[] = {
      {"text, shuffled", bench::Shuffled(bench::TextSheet(8, 300, 12, 7), 11)},
      {"stickers, shuffled", bench::Shuffled(bench::StickerSheet(12, 10, 20, 5), 3)},
      {"text in reading order, outlines before counters", bench::TextSheet(4, 200, 10, 2)},
  };
  for (const Case& c : cases) {
    const std::string exported = bench::SheetHpgl(c.sheet);
    const std::string sent = AllBytes(JobOf(exported), Ordered());
    std::map<std::vector<std::pair<int64_t, int64_t>>, size_t> outlineOf;
    for (size_t i = 0; i < c.sheet.outlines.size(); ++i) {
      outlineOf[Canonical(c.sheet.outlines[i])] = i;
    }
    // Two outlines with the same key would overwrite each other in the map, and the check that
    // each is cut once would mean nothing.
    ASSERT_EQ(outlineOf.size(), c.sheet.outlines.size()) << c.name;
    std::vector<int64_t> cutAt(c.sheet.outlines.size(), -1);
    const auto strokes = bench::ReadHpgl(sent).strokes;
    // Equal counts, with every stroke found and none found twice, prove that no outline is left
    // out.
    ASSERT_EQ(strokes.size(), c.sheet.outlines.size()) << c.name;
    for (size_t k = 0; k < strokes.size(); ++k) {
      std::vector<std::pair<int64_t, int64_t>> points;
      for (const bench::Xy& p : strokes[k]) {
        points.emplace_back(static_cast<int64_t>(p.x), static_cast<int64_t>(p.y));
      }
      const auto found = outlineOf.find(Canonical(points));
      ASSERT_NE(found, outlineOf.end()) << c.name << ": stroke " << k << " is no outline";
      EXPECT_EQ(cutAt[found->second], -1) << c.name << ": outline cut twice";
      cutAt[found->second] = static_cast<int64_t>(k);
    }
    // A negative entry means that nothing surrounds the outline. Otherwise its stroke number must
    // be lower than that of the outline round it.
    for (size_t i = 0; i < c.sheet.outlines.size(); ++i) {
      const int32_t outer = c.sheet.inside[i];
      if (outer >= 0) {
        EXPECT_LT(cutAt[i], cutAt[static_cast<size_t>(outer)]) << c.name << ": outline " << i;
      }
    }
    // The baseline goes through the same sender with default options, so both figures include
    // whatever sending itself adds.
    const double before = PenUpTravel(AllBytes(JobOf(exported), {}));
    const double after = PenUpTravel(sent);
    // The sheet in reading order only has to improve, while the shuffled ones must halve their
    // travel. The limit is picked by the start of the case's name, so renaming that case would put
    // it under the stricter one.
    if (std::string_view(c.name).starts_with("text in reading order")) {
      EXPECT_LT(after, before) << c.name;
    } else {
      EXPECT_LT(after, before / 2) << c.name;
    }
  }
}

}  // namespace
}  // namespace kerfline::sender

// The sender's reading of job files and its transforms, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/BladeModels.h"
#include "platform/Numbers.h"
#include "sender/Arcs.h"
#include "sender/Send.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

// Elements as one line each: "C:text", "T:x,y", "S:x,y x,y ..." ("S+" when joined), arcs
// "A:command from centre to" ("A+" when joined, "A-" with the pen up, "O" for a circle), lines
// "L:text".
std::string Describe(std::string_view text) {
  std::vector<JobLine> lines;
  std::vector<Element> drawing;
  ReadDrawing(text, lines, drawing);
  std::string out;
  for (const JobLine& line : lines) {
    out += "L:";
    out += line.text;
    out += '\n';
  }
  const auto point = [](Point p) {
    std::string text;
    AppendDecimal(text, static_cast<int64_t>(p.x));
    text += ',';
    AppendDecimal(text, static_cast<int64_t>(p.y));
    return text;
  };
  for (const Element& element : drawing) {
    switch (element.kind) {
      case Element::Kind::kCommand:
        out += "C:";
        out += element.command;
        break;
      case Element::Kind::kTravel:
        out += "T:";
        out += point(element.points.front());
        break;
      case Element::Kind::kStroke:
        out += element.joined ? "S+:" : "S:";
        for (size_t i = 0; i < element.points.size(); ++i) {
          if (i > 0) out += ' ';
          out += point(element.points[i]);
        }
        break;
      case Element::Kind::kArc:
        out += element.circle ? "O:" : element.joined ? "A+:" : element.down ? "A:" : "A-:";
        out += element.command;
        for (const Point& p : element.points) out += ' ' + point(p);
        break;
    }
    out += "\n";
  }
  return out;
}

TEST(SenderReading, CommandsKeepTheirPlaceAndTheToolbarsLinesAreUnderstood) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view elements;
  };
  const Case cases[] = {
      {"job header over the export",
       "DB0,0,4400,6000;\r\n;;;;PU400,6000;PD4400,6000,4400,8000;SP0;",
       "L:DB0,0,4400,6000;\nT:400,6000\nS:400,6000 4400,6000 4400,8000\nC:SP0\n"},
      {"mark lines at the start", "TB4000,2000,4400,800;\r\nSB0;\r\nPU1,2;PD3,4;",
       "L:TB4000,2000,4400,800;\nL:SB0;\nT:1,2\nS:1,2 3,4\n"},
      {"mark lines after a strip's body, on its last line",
       "PU1,2;PD3,4;TB4000,2000,4400,800;\r\nSB0;\r\n",
       "L:TB4000,2000,4400,800;\nL:SB0;\nT:1,2\nS:1,2 3,4\n"},
      {"a command inside a stroke: the rest goes on with the pen down", "PU0,0;PD1,0;VS10;PD2,0;",
       "T:0,0\nS:0,0 1,0\nC:VS10\nS+:1,0 2,0\n"},
      {"pen commands without coordinates and empty ones say nothing", "IN;;PU;PD;PU1,1;PD2,2;PU;",
       "C:IN\nT:1,1\nS:1,1 2,2\n"},
      {"line breaks inside a command are dropped", "PU1\r\n0,2;P\nD3,4;SP\r\n1;",
       "T:10,2\nS:10,2 3,4\nC:SP1\n"},
      {"a last command without its ';' is never used", "PU1,1;PD2,2;PD3", "T:1,1\nS:1,1 2,2\n"},
      {"a DB line with a wrong count is a command like any other", "DB1,2;PU1,1;",
       "C:DB1,2\nT:1,1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.text), c.elements) << c.name;
}

TEST(SenderReading, PenStateAndPlotModeCarryAcrossCommandsAsACutterReadsThem) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view elements;
  };
  const Case cases[] = {
      {"PD alone, then absolute moves cut", "IN;SP1;PU10,10;PD;PA20,10,20,20;PU;PA0,0;",
       "C:IN\nC:SP1\nT:10,10\nS:10,10 20,10 20,20\nT:0,0\n"},
      {"decimals on the grid, halves to even", "PU12.5,7.5;PD13.5,-.4,2.,1;",
       "T:12,8\nS:12,8 14,0 2,1\n"},
      {"relative moves, PU and PD read in the mode", "PU100,100;PR;PD50,0,0,50;PU-10,-10;PA;PD0,0;",
       "T:100,100\nS:100,100 150,100 150,150\nT:140,140\nS:140,140 0,0\n"},
      {"relative decimals summed exactly, then rounded", "PR;PD0.4,0,0.4,0,0.4,0;",
       "S:0,0 0,0 1,0 1,0\n"},
      {"signs and white space separate numbers", "PU10-20;PD 30 +40 ,\t50,-60;",
       "T:10,-20\nS:10,-20 30,40 50,-60\n"},
      {"letter case of the commands", "pu1,1;pd2,2;", "T:1,1\nS:1,1 2,2\n"},
      {"IN lifts the pen and sets absolute", "PR;PD10,10;IN;PD5,5;",
       "S:0,0 10,10\nC:IN\nS:0,0 5,5\n"},
      {"a label runs to its terminator, \";\" and all", "PU0,0;LBa;PD9,9\x03;PU5,5;",
       "T:0,0\nC:LBa;PD9,9\x03\nT:5,5\n"},
      {"DT chooses the terminator", "DT#;LBx;y#PU1,1;DT*,1;LBz*;DT;LBw\x03;",
       "C:DT#\nC:LBx;y#\nT:1,1\nC:DT*,1\nC:LBz*\nC:DT\nC:LBw\x03\n"},
      {"an arc goes on from the stroke, the stroke after it from the arc",
       "PU0,0;PD100,0;AA100,100,90;PD0,200;",
       "T:0,0\nS:0,0 100,0\nA+:AA100,100,90 100,0 100,100 200,100\nS+:200,100 0,200\n"},
      {"a relative arc with the pen up moves only", "PU0,0;AR10,0,180;PD20,5;",
       "T:0,0\nA-:AR10,0,180 0,0 10,0 20,0\nS:20,0 20,5\n"},
      {"a circle round where the pen stands, which stays there", "PU50,50;CI25,5;PD60,60;",
       "T:50,50\nO:CI25,5 75,50 50,50 75,50\nS:50,50 60,60\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.text), c.elements) << c.name;
}

// A cutter ends a command at ";" or where the next command's two letters begin, whatever the
// commands and their case; a command hidden so in another's parameters is read for what it is.
TEST(SenderReading, CommandsEndWhereACutterEndsThem) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view elements;
  };
  const Case cases[] = {
      {"a pen move after a command's parameters", "PU0,0;VS10PD100,0;",
       "T:0,0\nC:VS10\nS:0,0 100,0\n"},
      {"a line break between two commands, dropped", "PU0,0;IN\nSP1;", "T:0,0\nC:IN\nC:SP1\n"},
      {"the toolbar's line after another command", "IN\r\nSB0;\r\n", "L:SB0;\nC:IN\n"},
      {"lower case", "sp1pu5,5;", "C:sp1\nT:5,5\n"},
      {"IN hidden so sets the label terminator back", "DT#;SP1IN;LBa;b\x03;",
       "C:DT#\nC:SP1\nC:IN\nC:LBa;b\x03\n"},
      {"DT ended by the next command", "DT#PU1,1;LBx#;", "C:DT#\nT:1,1\nC:LBx#\n"},
      {"SM's symbol is a character, even a letter", "SMA;PU1,1;SM*PD2,2;",
       "C:SMA\nT:1,1\nC:SM*\nS:1,1 2,2\n"},
      {"a quoted string's letters are its own", "CO\"PD1,1\";PU2,2;", "C:CO\"PD1,1\"\nT:2,2\n"},
      {"an escape sequence ends a command", "SP1\x1b.Y;", "C:SP1\nC:\x1b.Y\n"},
      {"an escape sequence's parameters run to \":\", a \";\" among them its own",
       "\x1b.I81;;17:PU1,1;", "C:\x1b.I81;;17:\nT:1,1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.text), c.elements) << c.name;
}

TEST(SenderReading, DrawingsTheSenderCannotCarryAreNamedByTheirCommand) {
  struct Case {
    std::string_view text;
    std::string_view problem;
  };
  const Case cases[] = {
      {"PU0,0;PDnan,5;", "parameters are not numbers: \"PDnan,5\""},
      {"PU0,0;PD1e308,5;", "parameters are not numbers: \"PD1e308,5\""},
      {"PU0,0;PD1..5,5;", "parameters are not numbers"},
      {"PU1,2,3;", "an odd count of coordinates: \"PU1,2,3\""},
      {"PU0,0;PD99999999999999999999,5;", "beyond any drawing"},
      {"PU0,0;LBno end;", "a label without its terminator"},
      {"PU0,0;LBtext\x03;PR5,5;", "where a label left the pen"},
      {"PU0,0;LBtext\x03;PD5,5;", "where a label left the pen"},
      {"PU0,0;PE<=_;", "a command whose path the sender does not follow: \"PE<=_\""},
      {"PU0,0;AA5,5;", "an arc needs a centre and an angle"},
      // What a cutter makes of these is its own: bytes before a command's letters, a pen move
      // cut by bytes that are no number, a label terminator no cutter takes or a mode that is
      // neither 0 nor 1, a symbol that is no printing character.
      {std::string_view("PU0,0;\x00PD5,5;", 13),
       "bytes that are no command, where a cutter reads them its own way: "
       "\"\\x00PD5,5;\""},
      {"PU0,0;5,5PD1,1;", "bytes that are no command"},
      {"PU0,0;PD1,1\x07,2;", "parameters are not numbers: \"PD1,1\\x07,2\""},
      {"PU0,0;PU2a;", "parameters are not numbers: \"PU2a\""},
      {"DT\n;LBa\n;", "a label terminator that cutters read each their own way"},
      {"DT\r;LBa\r;", "a label terminator that cutters read each their own way"},
      {"DT#5;LBa#;", "a label terminator that cutters read each their own way: \"DT#5;"},
      {"DT4,\x9f;LBa4;", "a label terminator that cutters read each their own way"},
      {"SM\nA;PU0,0;", "a symbol mode whose symbol cutters read each their own way"},
      {"CO\"PD1,1;PU2,2;", "a quoted string without its end"},
      // An escape sequence whose parameters hold more than numbers, or that never ends, runs to
      // the first byte a cutter does not take or to the next ":", whatever lies between.
      {"\x1b.I;BL:;", "an escape sequence that cutters end each their own way: \"\\x1b.I;BL:;\""},
      {"PU0,0;\x1b.H81;PD1,1;", "an escape sequence that cutters end each their own way"},
      {"PU0,0;\x1b.M5\x1b.Y:;", "an escape sequence that cutters end each their own way"},
      {"PU0,0;\x1b.I81;", "an escape sequence that cutters end each their own way"},
  };
  for (const Case& c : cases) {
    const std::string problem = JobTextProblem(c.text);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

// A 10 mm square drawn anticlockwise from the origin, as the toolbar leaves it.
constexpr std::string_view kSquare = "DB0,0,400,400;\r\n;;;PU0,0;PD400,0,400,400,0,400,0,0;SP0;";

TEST(SenderTransforms, EachTransformOnASmallJobByteForByte) {
  struct Case {
    const char* name;
    SendOptions options;
    std::string_view sent;
  };
  SendOptions rotate, units, overcut, knife, advance, all;
  rotate.rotate = true;
  units.unitsPerInchX = 2032;
  units.unitsPerInchY = 508;
  overcut.overcutMm = 1;
  knife.knifeOffsetMm = 0.25;
  advance.advance = true;
  all.rotate = true;
  all.overcutMm = 0.25;
  all.knifeOffsetMm = 0.25;
  all.advance = true;
  all.unitsPerInchX = all.unitsPerInchY = 508;
  const Case cases[] = {
      {"nothing on: only the pen lifted at the end", {}, "PU0,0;PD400,0,400,400,0,400,0,0;SP0;PU;"},
      {"rotate: a quarter turn anticlockwise, kept right of 0", rotate,
       "PU400,0;PD400,400,0,400,0,0,400,0;SP0;PU;"},
      {"units per inch: 2032 across, 508 along", units, "PU0,0;PD800,0,800,200,0,200,0,0;SP0;PU;"},
      {"overcut 1 mm: on along the first side", overcut,
       "PU0,0;PD400,0,400,400,0,400,0,0,40,0;SP0;PU;"},
      // First the alignment cut: 10 r along +x, ending 2 mm left of and below the square,
      // the holder 10 units (0.25 mm) ahead of the blade. Then the square from a blade known
      // to lie along +x: past each corner by 10, round it on a quarter circle of radius 10 in
      // seven chords, and round the start again at the end; each point on the grid point that
      // keeps the dragged tip nearest the square.
      {"knife offset 0.25 mm", knife,
       "PU-170,-80;PD-70,-80;PU10,0;PD410,0,410,2,409,4,408,6,406,8,404,9,402,10,400,10,400,410,"
       "398,410,396,409,394,408,392,406,391,404,390,402,390,400,-10,400,-10,398,-9,396,-8,394,"
       "-6,392,-4,391,-2,390,0,390,0,-10,2,-10,4,-9,6,-8,8,-6,9,-4,10,-2,10,0;SP0;PU;"},
      {"advance: past the job by its length and 10 mm", advance,
       "PU0,0;PD400,0,400,400,0,400,0,0;SP0;PU0,800;"},
      {"all of them, in their order", all,
       "PU-85,-40;PD-35,-40;PU205,0;PD205,1,204,3,203,4,201,5,200,5,200,205,199,205,197,204,196,"
       "203,195,201,195,200,"
       "-5,200,-5,199,-4,197,-3,196,-1,195,0,195,0,-5,1,-5,3,-4,4,-3,5,-1,5,0,205,0,205,1,204,3,"
       "203,4,201,5,200,5,200,10;"
       "SP0;PU0,400;"},
  };
  for (const Case& c : cases) EXPECT_EQ(AllBytes(JobOf(kSquare), c.options), c.sent) << c.name;
}

TEST(SenderTransforms, AKnifeOffsetTurnsTheKnifeUnlessTheCutterDoes) {
  // Two strokes: the first leaves the blade pointing along +x, the second starts along +y.
  const Job job = JobOf("PU0,0;PD400,0;PU1000,0;PD1000,400;");
  SendOptions knife;
  knife.knifeOffsetMm = 0.5;
  knife.alignCut = false;
  SendOptions turned = knife, byCutter = knife;
  turned.turnKnife = true;
  byCutter.turnKnife = false;
  struct Case {
    const char* name;
    SendOptions options;
    std::string_view sent;
  };
  const Case cases[] = {
      // Put down with the tip on the start, the holder swung a quarter round it.
      {"turn knife comes with the offset", knife,
       "PU20,0;PD420,0;PU1020,0;PD1020,3,1019,6,1018,9,1016,12,1012,16,1011,17,1006,19,1003,20,"
       "1000,20,1000,420;PU;"},
      {"and is the same asked for", turned,
       "PU20,0;PD420,0;PU1020,0;PD1020,3,1019,6,1018,9,1016,12,1012,16,1011,17,1006,19,1003,20,"
       "1000,20,1000,420;PU;"},
      // The cutter turns the blade along each stroke itself: the holder goes down r along it.
      {"a cutter that turns the blade", byCutter, "PU20,0;PD420,0;PU1000,20;PD1000,420;PU;"},
  };
  for (const Case& c : cases) EXPECT_EQ(AllBytes(job, c.options), c.sent) << c.name;
}

// The blade's heading at every stroke's start is known, not assumed: under the bench's own
// tractrix (written apart from the sender's planning), whichever way the blade points as each
// part begins, the cut stays within 0.02 mm of the drawing, its first point included, and each
// part's alignment cut lies left of the whole drawing.
TEST(SenderTransforms, TheBladeHeadingIsKnownAtEveryStrokeStart) {
  using bench::Xy;
  struct Case {
    const char* name;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"a square", {std::string(kSquare)}},
      {"strokes starting every way",
       {"PU0,0;PD400,0;PU1000,0;PD1000,400;PU600,800;PD200,800;PU400,2000;PD400,1200,800,1600;"}},
      {"a strip job: a blade turned between strips",
       {"PU0,0;PD400,0,400,400,0,0;", "PU0,800;PD0,400,400,800;", "PU100,1300;PD900,1300;"}},
      // No program of the corpus writes relative moves; HP-GL/2 allows them anywhere.
      {"relative moves: a triangle and a zigzag, PU and PD in PR mode",
       {"PA0,0;PR;PU200,200;PD300,0,-150,260,-150,-260;PU600,0;PD100,300,100,-300,100,300;PA;"}},
  };
  const double r = MmToUnits(0.5);
  for (const Case& c : cases) {
    Job job;
    double left = INFINITY;
    bench::NearestSegment drawing(4);
    for (const std::string& text : c.parts) {
      job.parts.push_back(JobOf(text).parts.front());
      for (const std::vector<Xy>& stroke : bench::ReadHpgl(text).strokes) {
        drawing.AddPolyline(stroke);
        for (const Xy& p : stroke) left = std::min(left, p.x);
      }
    }
    SendOptions knife;
    knife.knifeOffsetMm = 0.5;
    for (const double heading : {0.0, 1.6, 3.1, 4.7}) {
      for (const SentPart& part : WriteJob(job, knife)) {
        const auto runs = bench::CutCourse({bench::ReadHpgl(part.bytes).moves}, r, heading,
                                           bench::BladeModel::kTractrix);
        ASSERT_GE(runs.size(), 2u) << c.name;
        for (const Xy& p : runs[0]) EXPECT_LT(p.x, left) << c.name;
        for (size_t k = 1; k < runs.size(); ++k) {
          for (const Xy& p : runs[k]) {
            EXPECT_LT(drawing.To(p), MmToUnits(0.02))
                << c.name << ", heading " << heading << ", cut " << k << " at " << p.x << ","
                << p.y;
          }
        }
      }
    }
  }
}

// The grid, not the geometry: a holder point put where the blade's tip stops nearest its target
// can still leave the blade turned so that the tip strays off the drawing along the next move.
// Past a shallow corner of a letter's outline (19 degrees, from pstoedit) the tip strayed
// 0.022 mm at r = 0.25 mm some 14 units on; under either blade model and whichever way the blade
// starts, the cut keeps within 0.02 mm.
TEST(SenderTransforms, TheGridKeepsTheTipOnTheDrawingAllAlongTheNextMove) {
  using bench::Xy;
  const std::string text =
      "PU1669,8451;PD1687,8451,1701,8451,1745,8459,1794,8483,1832,8520,1852,8556,1856,8569,"
      "1762,8569;";
  bench::NearestSegment drawing(4);
  for (const std::vector<Xy>& stroke : bench::ReadHpgl(text).strokes) drawing.AddPolyline(stroke);
  for (const double mm : {0.25, 0.5}) {
    SendOptions knife;
    knife.knifeOffsetMm = mm;
    const std::vector<SentPart> parts = WriteJob(JobOf(text), knife);
    ASSERT_EQ(parts.size(), 1u);
    for (const auto model : {bench::BladeModel::kStepped, bench::BladeModel::kTractrix}) {
      for (const double heading : {0.0, 1.6, 3.1, 4.7}) {
        const auto runs = bench::CutCourse({bench::ReadHpgl(parts[0].bytes).moves}, MmToUnits(mm),
                                           heading, model);
        ASSERT_GE(runs.size(), 2u);
        double worst = 0;
        for (size_t k = 1; k < runs.size(); ++k) {
          for (const Xy& p : runs[k]) worst = std::max(worst, drawing.To(p));
        }
        EXPECT_LT(worst, MmToUnits(0.02)) << "r " << mm << " mm, heading " << heading;
      }
    }
  }
}

TEST(SenderTransforms, KnifeOffsetArcsStayWithinTheChordTolerance) {
  // A corner of 170 degrees: every holder point between the run-on points lies on the circle
  // of radius r round the corner, and neighbouring points are close enough for the tolerance.
  Element stroke = Element::Stroke({{0, 0}, {4000, 0}, {0, 350}});
  SendOptions options;
  Blade blade;
  const double r = 20;
  const std::vector<Point> holder = HolderPath(stroke, r, false, options, blade);
  ASSERT_GE(holder.size(), 4u);
  const Point corner{4000, 0};
  const double tolerance = MmToUnits(options.chordToleranceMm);
  for (size_t i = 1; i + 1 < holder.size(); ++i) {
    EXPECT_NEAR(std::hypot(holder[i].x - corner.x, holder[i].y - corner.y), r, 1e-9);
    const double chord = std::hypot(holder[i + 1].x - holder[i].x, holder[i + 1].y - holder[i].y);
    if (i + 2 < holder.size()) {
      EXPECT_LE(r - std::sqrt(r * r - chord * chord / 4), tolerance) << i;
    }
  }
}

TEST(SenderTransforms, MarkLinesGoFirstAndTheJobHeaderStays) {
  const Job job = JobOf("TB4000,2000,4400,800;\r\nSB0;\r\n;;;;;PU400,800;PD800,800;SP0;");
  EXPECT_EQ(AllBytes(job, {}), "TB4000,2000,4400,800;SB0;PU400,800;PD800,800;SP0;PU;");
}

// Speed and force go before each part's first move, after its mark lines and after the commands
// that set the cutter up (IN would undo them), before the alignment cut too; none by default.
TEST(SenderTransforms, SpeedAndForceStartEveryPartThatMoves) {
  SendOptions speed, force, both, knife;
  speed.speedCmPerS = 30;
  force.forceGrams = 80;
  both.speedCmPerS = 80;
  both.forceGrams = 600;
  knife = both;
  knife.knifeOffsetMm = 0.25;
  struct Case {
    const char* name;
    std::vector<std::string_view> parts;
    SendOptions options;
    std::string_view sent;
  };
  const Case cases[] = {
      {"neither", {"IN;PU0,0;PD400,0;"}, {}, "IN;PU0,0;PD400,0;PU;"},
      {"speed alone, after IN", {"IN;PU0,0;PD400,0;"}, speed, "IN;VS30;PU0,0;PD400,0;PU;"},
      {"force alone", {"PU0,0;PD400,0;"}, force, "FS80;PU0,0;PD400,0;PU;"},
      {"after the mark lines and the setup, once a part",
       {"TB4000,2000,4400,800;\r\nSB0;\r\n;;IN;SP1;PU0,0;PD400,0;PU0,10;PD400,10;"},
       both,
       "TB4000,2000,4400,800;SB0;IN;SP1;VS80;FS600;PU0,0;PD400,0;PU0,10;PD400,10;PU;"},
      {"every strip, but not one that never moves",
       {"PU0,0;PD400,0;", "SP0;", "PU0,800;PD400,800;"},
       both,
       "VS80;FS600;PU0,0;PD400,0;PU;SP0;VS80;FS600;PU0,800;PD400,800;PU;"},
      {"a job of one arc", {"PU0,0;PD;CI100;"}, speed, "VS30;PU0,0;CI100;"},
      {"before the alignment cut",
       {"PU0,0;PD400,0;"},
       knife,
       "VS80;FS600;PU-170,-80;PD-70,-80;PU10,0;PD410,0;PU;"},
  };
  for (const Case& c : cases) {
    Job job;
    for (const std::string_view text : c.parts) job.parts.push_back(JobOf(text).parts.front());
    EXPECT_EQ(AllBytes(job, c.options), c.sent) << c.name;
  }
}

TEST(SenderTransforms, CompactOutput) {
  // Repeated pen commands merged, pen-up moves in a row reduced to the last, moves to where the
  // pen stands dropped, a dot kept.
  const Job job =
      JobOf("PU0,0;PU5,5;PU10,10;PD10,10;PD20,10;PD20,10;PD30,10;PU50,50;PD50,50;PU60,60;");
  EXPECT_EQ(AllBytes(job, {}), "PU10,10;PD20,10,30,10;PU50,50;PD50,50;PU60,60;");
}

TEST(SenderTransforms, ALargeJobIsMadeAgainAsItGoesByteForByteAsPlannedWhole) {
  // Strokes of a few kilobytes and one of a quarter megabyte: the bytes a send makes as it goes,
  // in windows it lets go of, are those written whole, up to a clean stop anywhere in them.
  std::string drawing = "IN;";
  for (int k = 0; k < 60; ++k) {
    drawing += "PU0," + std::to_string(k * 300) + ";PD";
    for (int i = 1; i <= 300; ++i) {
      drawing += std::to_string(i * 37 % 20000) + ',' + std::to_string(k * 300 + i % 5 * 40) +
                 (i < 300 ? "," : ";");
    }
  }
  drawing += LargeDrawing(1 << 18).substr(3);
  const Job job = JobOf(drawing);
  SendOptions knife;
  knife.knifeOffsetMm = 0.25;
  // The transforms that hold a part whole, over a drawing with a square in a square drawn in
  // decimals: the cut order, weeding and copies must make the same bytes every time.
  const Job ringed = JobOf(drawing +
                           "PU1000.3,30000.2;PD3000.7,30000.2,3000.7,32000.4,1000.3,32000.4,"
                           "1000.3,30000.2;PU1500.6,30500.1;PD2500.2,30500.1,2500.2,31500.9,"
                           "1500.6,31500.9,1500.6,30500.1;");
  SendOptions ordered = knife;
  ordered.cutOrder = true;
  ordered.copies = 2;
  ordered.passes = 2;
  ordered.weedBox = ordered.weedLines = true;
  ordered.overcutMm = 0.5;
  struct Case {
    const char* name;
    size_t cancelAt = SIZE_MAX, failAt = SIZE_MAX;
    size_t cancelBetweenPiecesAfter = SIZE_MAX;  // a cancel heard after a whole piece went
  };
  const Case cases[] = {
      {"whole"},
      {"cancelled past the first windows", 100001},
      {"cancelled between pieces past the first windows", SIZE_MAX, SIZE_MAX, 200001},
      {"failed inside the long stroke", SIZE_MAX, 300003},
      {"cancelled deep inside the long stroke", 420001},
  };
  struct Sending {
    const Job* job;
    SendOptions options;
    const char* name;
  };
  for (const Sending& send : {Sending{&job, {}, ""}, Sending{&job, knife, ", knife"},
                              Sending{&ringed, ordered, ", ordered and weeded"}}) {
    const SendOptions& options = send.options;
    const std::vector<SentPart> whole = WriteJob(*send.job, options);
    ASSERT_EQ(whole.size(), 1u);
    const SentPart& part = whole.front();
    ASSERT_GT(part.bytes.size(), 440000u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + send.name);
      MemoryTransport line;
      line.cancelAt = c.cancelAt;
      line.failAt = c.failAt;
      CancelToken cancel;
      SendEvents events;
      events.progress = [&](uint64_t sent, uint64_t) {
        if (sent >= c.cancelBetweenPiecesAfter) cancel.Cancel();
      };
      try {
        SendJob(SystemPlatform(), *send.job, options, line, cancel, events, false);
      } catch (const RunTimeError&) {
        EXPECT_NE(c.failAt, SIZE_MAX);
      }
      // Up to where it stopped, the bytes as written whole; then the command closed at the
      // next stop and the pen lifted.
      const size_t at = line.received.size() - line.lastWords.size();
      EXPECT_EQ(line.received.substr(0, at), part.bytes.substr(0, at));
      if (c.cancelAt != SIZE_MAX || c.failAt != SIZE_MAX) {
        EXPECT_EQ(at, std::min(c.cancelAt, c.failAt));
      }
      if (at == part.bytes.size()) continue;
      const size_t stop = *std::lower_bound(part.stops.begin(), part.stops.end(), at);
      EXPECT_EQ(line.lastWords, part.bytes.substr(at, stop - at) +
                                    (part.StopsInsideCommand(stop) ? ";PU;" : "PU;"));
    }
  }
}

TEST(SenderTransforms, APartMadeOtherwiseThanCountedIsNeverCountedAsSent) {
  // The bytes are counted once and made again as the line takes them; should the two ever
  // differ, the part fails where they part and is neither counted as sent nor delivered.
  for (const std::string_view grown : {"PU0,0;PD400,0;PU0,800;PD400,800;", "PU0,0;"}) {
    SCOPED_TRACE(grown);
    Job job = JobOf("PU0,0;PD400,0;");
    JobBytes bytes;
    bytes.Measure(job, {});
    job.parts.front() = JobOf(grown).parts.front();
    MemoryTransport line;
    line.confirmEachPart = true;
    LineSend send(bytes, line);
    CancelToken cancel;
    EXPECT_EQ(send.SendPart(0, cancel, {}), SendOutcome::kFailed);
    const SendReport report = send.End(&cancel);
    EXPECT_EQ(report.partsSent, 0);
    EXPECT_EQ(report.partsDelivered, 0);
  }
}

TEST(SenderTransforms, EveryStopEndsACommandOrAWholePair) {
  SendOptions options;
  options.knifeOffsetMm = 0.25;
  for (const SentPart& part : WriteJob(JobOf(kSquare), options)) {
    ASSERT_FALSE(part.stops.empty());
    EXPECT_EQ(part.stops.back(), part.bytes.size());
    for (size_t stop : part.stops) {
      // Closing the text there with ";" must leave whole commands of whole pairs.
      std::string closed = part.bytes.substr(0, stop);
      if (part.StopsInsideCommand(stop)) closed += ';';
      size_t start = 0;
      while (start < closed.size()) {
        const size_t end = closed.find(';', start);
        ASSERT_NE(end, std::string::npos) << stop;
        const std::string command = closed.substr(start, end - start);
        // "PU;" alone lifts the pen; a move has whole pairs.
        if (command.size() > 2 && (command.starts_with("PU") || command.starts_with("PD"))) {
          const auto commas = std::count(command.begin(), command.end(), ',');
          EXPECT_EQ(commas % 2, 1) << command;
        }
        start = end + 1;
      }
    }
  }
}

TEST(SenderTransforms, ArcsAndLabelsPassThroughAsTheyStandWhenNoTransformIsOn) {
  struct Case {
    const char* name;
    std::string_view job;
    std::string_view sent;
  };
  const Case cases[] = {
      {"an arc on from a stroke, a stroke on from the arc",
       "PU0,0;PD100,0;AA100,100,90;PD0,200;PU;", "PU0,0;PD100,0;AA100,100,90;PD0,200;PU;"},
      {"the pen put down for an arc after PD alone", "PU0,0;PD;AR0,100,180,5;PU;",
       "PU0,0;PD;AR0,100,180,5;PU;"},
      {"the pen lifted for an arc that only moves", "PU0,0;PD10,0;PU;AR0,100,180;PD0,5;",
       "PU0,0;PD10,0;PU;AR0,100,180;PD0,5;PU;"},
      {"a circle drawn round the pen, then a cut from its centre", "PU50,50;CI25;PD60,60;",
       "PU50,50;CI25;PD60,60;PU;"},
      {"labels with a \";\" inside and their own terminator",
       "PU0,0;LBa;b\x03;DT#;LBc;d#PU5,5;PD6,6;", "PU0,0;LBa;b\x03;DT#;LBc;d#;PU5,5;PD6,6;PU;"},
      {"after a label or IN the pen is told where to go, even where it was",
       "PU5,5;LBx\x03;PU5,5;PD6,6;IN;PU0,0;PD1,1;", "PU5,5;LBx\x03;PU5,5;PD6,6;IN;PU0,0;PD1,1;PU;"},
  };
  for (const Case& c : cases) EXPECT_EQ(AllBytes(JobOf(c.job), {}), c.sent) << c.name;
}

// A pen move that follows another command without ";" is turned with the rest, and the command
// before it is sent with a ";" of its own, which the cutter reads as the letters that ended it.
TEST(SenderTransforms, APenMoveEndingAnotherCommandIsTransformed) {
  SendOptions rotate;
  rotate.rotate = true;
  EXPECT_EQ(AllBytes(JobOf("PU0,0;PD100,0;VS10PD100,100;"), rotate),
            "PU100,0;PD100,100;VS10;PD0,100;PU;");
  EXPECT_EQ(AllBytes(JobOf("PU0,0;SP1PD100,0;"), {}), "PU0,0;SP1;PD100,0;PU;");
}

TEST(SenderTransforms, RelativeAndDecimalDrawingsAreTransformedAsTheSameAbsoluteOne) {
  // The square of kSquare, drawn with PD then relative moves, and with decimals.
  const std::string_view relative = "PU0,0;PD;PR400,0,0,400,-400,0,0,-400;PA;SP0;";
  const std::string_view decimals = "PU0.2,-0.4;PD400.0,0.0,399.5,400.49,0,400,0,0;SP0;";
  SendOptions knife;
  knife.knifeOffsetMm = 0.5;
  SendOptions all;
  all.rotate = true;
  all.overcutMm = 0.25;
  all.knifeOffsetMm = 0.25;
  all.turnKnife = true;
  all.unitsPerInchX = all.unitsPerInchY = 508;
  SendOptions turned = all;
  turned.knifeOffsetMm = 0;
  turned.turnKnife.reset();
  for (const SendOptions& options : {SendOptions{}, knife, all}) {
    const std::string square = AllBytes(JobOf(kSquare), options);
    EXPECT_EQ(AllBytes(JobOf(relative), options), square);
  }
  // The knife offset aims at decimals as drawn (the next test); every other step rounds first.
  for (const SendOptions& options : {SendOptions{}, turned}) {
    EXPECT_EQ(AllBytes(JobOf(decimals), options), AllBytes(JobOf(kSquare), options));
  }
}

TEST(SenderTransforms, TheKnifeOffsetAimsAtADecimalDrawingAsDrawnNotAtItsRounding) {
  // A circle of six-decimal points, as hp2xx writes one, each up to 0.7 units (0.018 mm) off
  // the plotter grid. The blade's tip is aimed at the points as drawn: along a curve the holder
  // turns at every point, and the grid point it takes there is the one whose drag brings the
  // tip nearest, so the cut comes nearer the drawing than the drawing's own rounding lies. (A
  // straight line off the grid stays on the grid line nearest: the holder runs straight.)
  std::string drawn = "PU", rounded = "PU";
  for (int k = 0; k <= 90; ++k) {
    const double a = std::acos(-1.0) * (k % 90) / 45;
    const double x = 1000.41 + 400.37 * std::cos(a), y = 1000.43 + 400.37 * std::sin(a);
    const std::string_view next = k == 0 ? "" : k == 1 ? ";PD" : ",";
    drawn += std::string(next) + std::to_string(x) + ',' + std::to_string(y);
    rounded += next;
    AppendDecimal(rounded, RoundToInt64(x));
    rounded += ',';
    AppendDecimal(rounded, RoundToInt64(y));
  }
  drawn += ";SP0;";
  rounded += ";SP0;";
  bench::NearestSegment drawing(2);
  for (const std::vector<bench::Xy>& stroke : bench::ReadHpgl(drawn).strokes) {
    drawing.AddPolyline(stroke);
  }
  SendOptions knife;
  knife.knifeOffsetMm = 0.25;
  const auto worst = [&](const std::string& text) {
    double error = 0;
    for (const SentPart& part : WriteJob(JobOf(text), knife)) {
      const auto runs =
          bench::CutCourse({bench::ReadHpgl(part.bytes).moves}, MmToUnits(knife.knifeOffsetMm), 0,
                           bench::BladeModel::kTractrix);
      for (size_t k = 1; k < runs.size(); ++k) {  // the alignment cut lies outside on purpose
        for (const bench::Xy& p : runs[k]) error = std::max(error, drawing.To(p));
      }
    }
    return error;
  };
  const double aimed = worst(drawn), ofRounding = worst(rounded);
  // Rounded first, the cut misses the goal of 0.02 mm; aimed as drawn, it keeps it.
  EXPECT_GT(ofRounding, MmToUnits(0.02));
  EXPECT_LT(aimed, MmToUnits(0.02));
  EXPECT_LT(aimed, ofRounding - 0.2) << "units";
}

TEST(SenderTransforms, DecimalsAreAimedAtAsDrawnThroughCopiesCutOrderAndPasses) {
  // Copies, the cut order and passes move, turn round and repeat the points as drawn with the
  // grid's: each job cuts as the same drawing written out so in decimals (binary fractions,
  // exact in a double, none halfway between grid points).
  const std::string outer =
      "PU1000.375,1000.375;PD3000.625,1000.375,3000.625,3000.875,"
      "1000.375,3000.875,1000.375,1000.375;";
  const std::string inner =
      "PU1500.625,1500.625;PD2500.125,1500.625,2500.125,2500.375,"
      "1500.625,2500.375,1500.625,1500.625;";
  SendOptions knife;
  knife.knifeOffsetMm = 0.25;
  SendOptions copies = knife, order = knife, passes = knife;
  copies.copies = 2;  // moved by the rounded extent, 2001, and 5 mm: 2201
  order.cutOrder = true;
  passes.passes = 2;
  struct Case {
    const char* name;
    SendOptions options;
    std::string drawn, writtenOut;
  };
  const Case cases[] = {
      {"copies", copies, outer,
       outer + "PU3201.375,1000.375;PD5201.625,1000.375,5201.625,3000.875,3201.375,3000.875,"
               "3201.375,1000.375;"},
      // Inside first, each square turned to start at its lower right corner, the line cut from
      // its nearer end.
      {"cut order", order, outer + inner + "PU5000.125,1000.375;PD4000.875,1000.375;",
       "PU2500.125,1500.625;PD2500.125,2500.375,1500.625,2500.375,1500.625,1500.625,2500.125,"
       "1500.625;PU3000.625,1000.375;PD3000.625,3000.875,1000.375,3000.875,1000.375,1000.375,"
       "3000.625,1000.375;PU4000.875,1000.375;PD5000.125,1000.375;"},
      {"passes", passes, outer,
       outer.substr(0, outer.size() - 1) +
           ",3000.625,1000.375,3000.625,3000.875,1000.375,3000.875,1000.375,1000.375;"},
  };
  for (const Case& c : cases) {
    const std::string sent = AllBytes(JobOf(c.drawn), c.options);
    EXPECT_EQ(sent, AllBytes(JobOf(c.writtenOut), knife)) << c.name;
    // The decimals are what is aimed at: the job drawn on the grid cuts otherwise.
    std::string rounded = c.drawn;
    for (const char* fraction : {".125", ".375", ".625", ".875"}) {
      for (size_t at; (at = rounded.find(fraction)) != std::string::npos;) rounded.erase(at, 4);
    }
    EXPECT_NE(sent, AllBytes(JobOf(rounded), c.options)) << c.name;
  }
}

TEST(SenderTransforms, ArcsBecomeChordsWithinTheToleranceOnceATransformNeedsThem) {
  // A circle and an arc going on from a stroke, as a cutter would cut them.
  const Job job = JobOf("PU1000,1000;CI400;PU0,0;PD200,0;AA200,200,-90;PD0,400;");
  SendOptions units;
  units.unitsPerInchX = units.unitsPerInchY = 1016.0001;  // the geometry needed, no visible scale
  const std::vector<PlannedPart> planned = PlanJob(job, units);
  std::vector<const Element*> strokes;
  for (const Element& element : planned.front().path) {
    EXPECT_NE(element.kind, Element::Kind::kArc);
    if (element.kind == Element::Kind::kStroke) strokes.push_back(&element);
  }
  ASSERT_EQ(strokes.size(), 2u);
  const double tolerance = MmToUnits(units.chordToleranceMm);
  const auto onArc = [&](const std::vector<Point>& points, size_t from, size_t to, Point c,
                         double r) {
    for (size_t i = from; i < to; ++i) {
      const Point a = points[i], b = points[i + 1];
      EXPECT_NEAR(std::hypot(b.x - c.x, b.y - c.y), r, 1e-6) << i;
      // The chord's middle lies within the tolerance of the arc.
      const Point m{(a.x + b.x) / 2, (a.y + b.y) / 2};
      EXPECT_LE(r - std::hypot(m.x - c.x, m.y - c.y), tolerance) << i;
    }
  };
  // The circle: one closed stroke from angle 0 round to it again.
  const std::vector<Point>& circle = strokes[0]->points;
  EXPECT_EQ(circle.front(), (Point{1400, 1000}));
  EXPECT_EQ(circle.back(), circle.front());
  onArc(circle, 0, circle.size() - 1, {1000, 1000}, 400);
  // The arc joins the stroke before it and the one after: one path, clockwise round (200, 200).
  const std::vector<Point>& path = strokes[1]->points;
  ASSERT_GE(path.size(), 5u);
  EXPECT_EQ(path[1], (Point{200, 0}));
  EXPECT_EQ(path[path.size() - 2], (Point{0, 200}));
  EXPECT_EQ(path.back(), (Point{0, 400}));
  onArc(path, 1, path.size() - 2, {200, 200}, 200);

  // An arc swept round billions of degrees gets the most chords an arc gets, not one.
  const std::vector<PlannedPart> wound = PlanJob(JobOf("PU50,0;PD;AA0,0,99999999994;"), units);
  ASSERT_EQ(wound.front().path.size(), 2u);  // the pen-up move to the start, the arc
  EXPECT_EQ(wound.front().path.back().points.size(), size_t{kMostChordsPerArc} + 1);

  // The overcut sees the circle closed: it runs on 1 mm along it, to 0.4 radians, then the pen
  // goes back up to the centre.
  SendOptions overcut;
  overcut.overcutMm = 1;
  const std::string sent = AllBytes(JobOf("PU100,0;CI100;"), overcut);
  EXPECT_TRUE(sent.starts_with("PU200,0;PD")) << sent;
  EXPECT_TRUE(sent.ends_with(",192,39;PU100,0;")) << sent;
}

TEST(SenderTransforms, CommandsOutOfTheTransformsReachAreNamedInAWarning) {
  Job job = JobOf("PU0,0;LBa\x03;EA10,10;LBb\x03;PU5,5;SP1;");
  job.parts.front().path = "f1.plt";
  SendOptions rotate;
  rotate.rotate = true;
  EXPECT_EQ(PassThroughWarnings(job, {}), std::vector<std::string>{});
  EXPECT_EQ(PassThroughWarnings(job, rotate),
            std::vector<std::string>{
                "f1.plt: passed through as they stand, out of the transforms' reach: 1 EA, 2 LB"});
}

}  // namespace
}  // namespace kerfline::sender

// The inspect report, byte for byte, on small files that show each of its facts.
#include <gtest/gtest.h>

#include <string>

#include "preview/JobFile.h"
#include "preview/ReaderReport.h"
#include "tests/support/TestFolder.h"

namespace kerfline {
namespace {

// Pins down the text InspectReport makes of a job and, on their own, the search for job lines and
// the conversion to millimetres. The table-driven test reads plotter text from memory with
// ReadJobText and compares the whole report, so a changed word or line break fails it. A second
// test passes the same bytes once through a file on disk and once through memory and expects equal
// reports. The remaining tests call FindJobLines, MillimetreText and MillimetreSpanText directly,
// on inputs that need no full job.
struct ReportCase {
  const char* name;
  std::string text;
  // Expected to the last character, closing line break included. The byte count in its first line
  // covers CR LF and the filler semicolons too, so changing the length of a case's text means
  // changing this as well. A TB line gives width, height, right edge and bottom edge:
  // TB4000,2000,4400,800 starts at x 4400 - 4000 = 400 and ends at y 800 + 2000 = 2800.
  std::string report;
};

// Forty plotter units make a millimetre: the 4000 by 6000 rectangle of the first case has an
// outline of 20000 units, or 500 mm. In the quirks case PU5 yields no point but still puts a 0 in
// the second column. The first coordinates are then 10, 20 and the second 10, 0, 30, so the second
// point is (20, 0) and not (20, 30). That is why the box ends at y 0 .. 10 and the length is 14
// units, from (10, 10) to (20, 0).
const ReportCase kReportCases[] = {
    {"job file of a cut: header over the exporter's preamble",
     "DB0,0,4400,6000;\r\n" + std::string(62, ';') +
         "PU400,800;PD4400,800,4400,6800,400,6800,400,800;SP0;",
     "job: 132 bytes\n"
     "commands read: 1 PD, 1 PU\n"
     "commands dropped: 62 empty, 1 DB, 1 SP\n"
     "points: 5 (1 pen up, 4 pen down)\n"
     "strokes: 1\n"
     "box of all points: x 400 .. 4400, y 800 .. 6800 plotter units = x 10.000 .. 110.000, "
     "y 20.000 .. 170.000 mm (100.000 x 150.000 mm)\n"
     "box of the pen-down moves: x 400 .. 4400, y 800 .. 6800 plotter units = x 10.000 .. "
     "110.000, y 20.000 .. 170.000 mm (100.000 x 150.000 mm)\n"
     "pen-down length: 20000 plotter units = 500.000 mm\n"
     "lines at the start:\n"
     "  DB0,0,4400,6000;  job header: right edge 4400, bottom edge 6000 (110.000, 150.000 mm)\n"},
    {"single-mark job: mark lines at the start",
     "TB4000,2000,4400,800;\r\nSB4;\r\n" + std::string(50, ';') + "PU400,800;PD4400,6800;",
     "job: 101 bytes\n"
     "commands read: 1 PD, 1 PU\n"
     "commands dropped: 50 empty, 1 SB, 1 TB\n"
     "points: 2 (1 pen up, 1 pen down)\n"
     "strokes: 1\n"
     "box of all points: x 400 .. 4400, y 800 .. 6800 plotter units = x 10.000 .. 110.000, "
     "y 20.000 .. 170.000 mm (100.000 x 150.000 mm)\n"
     "box of the pen-down moves: x 400 .. 4400, y 800 .. 6800 plotter units = x 10.000 .. "
     "110.000, y 20.000 .. 170.000 mm (100.000 x 150.000 mm)\n"
     "pen-down length: 7211 plotter units = 180.275 mm\n"
     "lines at the start:\n"
     "  TB4000,2000,4400,800;  mark box: 4000 x 2000, x 400 .. 4400, y 800 .. 2800 (100.000 x "
     "50.000 mm)\n"
     "  SB4;  multi-mark: 4 marks\n"},
    {"strip file: mark lines after the body, a coordinate too large, below the origin",
     "PU-12,800;PD120,800;PD99999999999999999999,5;TB4000,2000,4400,-12;\r\nSB0;\r\n",
     "job: 74 bytes\n"
     "commands read: 2 PD, 1 PU\n"
     "commands dropped: 1 SB, 1 TB\n"
     "points: 3 (1 pen up, 2 pen down)\n"
     "warning: 1 coordinate too large for 64 bits: their points are left out below, the "
     "splitter's writers stop at them\n"
     "strokes: 1\n"
     "box of all points: x -12 .. 120, y 800 .. 800 plotter units = x -0.300 .. 3.000, y 20.000 "
     ".. 20.000 mm (3.300 x 0.000 mm)\n"
     "box of the pen-down moves: x -12 .. 120, y 800 .. 800 plotter units = x -0.300 .. 3.000, "
     "y 20.000 .. 20.000 mm (3.300 x 0.000 mm)\n"
     "pen-down length: 132 plotter units = 3.300 mm\n"
     "lines at the end:\n"
     "  TB4000,2000,4400,-12;  mark box: 4000 x 2000, x 400 .. 4400, y -12 .. 1988 (100.000 x "
     "50.000 mm)\n"
     "  SB0;  multi-mark: off\n"},
    {"coordinates beyond 32 bits are points like any other, out to the 64-bit limits",
     "PU-9223372036854775808,5;PD9223372036854775807,-2147483648;PD3000000000,800;",
     "job: 76 bytes\n"
     "commands read: 2 PD, 1 PU\n"
     "commands dropped: none\n"
     "points: 3 (1 pen up, 2 pen down)\n"
     "strokes: 1\n"
     "box of all points: x -9223372036854775808 .. 9223372036854775807, y -2147483648 .. 800 "
     "plotter units = x -230584300921369395.200 .. 230584300921369395.175, y -53687091.200 .. "
     "20.000 mm (461168601842738790.375 x 53687111.200 mm)\n"
     "box of the pen-down moves: x -9223372036854775808 .. 9223372036854775807, y -2147483648 "
     ".. 800 plotter units = x -230584300921369395.200 .. 230584300921369395.175, y "
     "-53687091.200 .. 20.000 mm (461168601842738790.375 x 53687111.200 mm)\n"
     // 2^64 and 2^63 - 3 * 10^9, summed as doubles
     "pen-down length: 27670116107564326912 plotter units = 691752902689108224.000 mm\n"
     "no DB, TB or SB lines\n"},
    {"the reader's quirks: pen down first, columns out of step, dropped and unfinished commands",
     "PD10,10;pu5,5;PU;IN;PU5;PD20,30;PD1",
     "job: 35 bytes\n"
     "commands read: 2 PD, 1 PU\n"
     "commands dropped: 1 IN, 1 PU without coordinates, 1 pu\n"
     "unfinished command after the last \";\": never used\n"
     "points: 2 (0 pen up, 2 pen down)\n"
     "warning: 2 first and 3 second coordinates: the columns are out of step, the points follow "
     "the first\n"
     "strokes: 0\n"
     "warning: 1 stroke end, an odd count (the first point is pen down): the splitter shows "
     "\"PLT文件有误，请检查文件最后坐标是否是PU动作\" for every strip, and its strips join points "
     "across pen-up moves\n"
     "box of all points: x 10 .. 20, y 0 .. 10 plotter units = x 0.250 .. 0.500, y 0.000 .. "
     "0.250 mm (0.250 x 0.250 mm)\n"
     "box of the pen-down moves: x 10 .. 20, y 0 .. 10 plotter units = x 0.250 .. 0.500, y "
     "0.000 .. 0.250 mm (0.250 x 0.250 mm)\n"
     "pen-down length: 14 plotter units = 0.350 mm\n"
     "no DB, TB or SB lines\n"},
    {"empty file", "",
     "job: 0 bytes\n"
     "commands read: none\n"
     "commands dropped: none\n"
     "points: 0 (0 pen up, 0 pen down)\n"
     "strokes: 0\n"
     "box of all points: none\n"
     "box of the pen-down moves: none\n"
     "pen-down length: 0 plotter units = 0.000 mm\n"
     "no DB, TB or SB lines\n"},
};

TEST(InspectReport, ReportsEachFactOfTheFixtures) {
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.name);
    // The name handed to ReadJobText opens the report, so it has to be the "job" that the expected
    // texts start with. A mismatch does not end the loop, and the trace names the case that
    // failed.
    EXPECT_EQ(InspectReport(ReadJobText("job", c.text)), c.report);
  }
}

// The file is read in pieces; the lines at its start and end must be found all the same.
TEST(InspectReport, LargeFileReadFromDiskMatchesTheSameBytesInMemory) {
  // The loop adds about 800 KB between the DB line and the two closing lines, which keeps the
  // start and the end of the file far apart.
  std::string text = "DB0,0,4400,6000;\r\n";
  for (int i = 0; i < 40000; ++i) {
    text += "PU" + std::to_string(i) + ",0;PD" + std::to_string(i) + ",40;";
  }
  text += "TB4000,2000,4400,800;\r\nSB0;\r\n";
  TestFolder folder;
  const std::string path = folder.File("MS.plt");
  TestFolder::Write(path, text);
  const JobFile fromDisk = ReadJobFile(path);
  // Both sides get the same path, because the report begins with it and would differ on that
  // alone.
  EXPECT_EQ(InspectReport(fromDisk), InspectReport(ReadJobText(path, text)));
  ASSERT_EQ(fromDisk.lines.atStart.size(), 1u);
  // Stops the test when the count is wrong, since the next line indexes into this list.
  ASSERT_EQ(fromDisk.lines.atEnd.size(), 2u);
  EXPECT_EQ(fromDisk.lines.atEnd[0].text, "TB4000,2000,4400,800;");
}

TEST(JobLines, FoundOnlyWhereTheToolbarWritesThem) {
  struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> atStart, atEnd;
  };
  // A DB or TB line needs exactly four whole numbers and an SB line one; a minus sign is accepted,
  // as in -40, but not without digits. Lines at the end are expected in file order, with repeats
  // kept. When the file holds nothing else, the lines belong to the start and the end list stays
  // empty, so they are not reported twice.
  const LinesCase cases[] = {
      {"header then host bytes cut mid-command", "DB0,0,-40,7;\r\n,5;PU1,1;", {"DB0,0,-40,7;"}, {}},
      {"lines appended twice to a strip of an earlier job",
       "PU1,2;TB1,2,3,4;\r\nSB0;\r\nTB5,6,7,8;\r\nSB0;\r\n",
       {},
       {"TB1,2,3,4;", "SB0;", "TB5,6,7,8;", "SB0;"}},
      {"a file of nothing but the two lines counts them once",
       "TB1,2,3,4;\r\nSB0;\r\n",
       {"TB1,2,3,4;", "SB0;"},
       {}},
      {"wrong count of numbers", "TB1,2,3;\r\nPU1,1;DB0,0,1;", {}, {}},
      {"not a whole number", "SB1.5;\r\nPU1,1;SB-;", {}, {}},
      {"letters in lower case are not the toolbar's", "tb1,2,3,4;PU1,1;", {}, {}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text goes in as both of the first two arguments, so a line could be met from either
    // side; the case of the two lone lines checks that it is still listed once.
    const JobLines lines = FindJobLines(c.text, c.text, 0);
    std::vector<std::string> atStart, atEnd;
    for (const JobLine& line : lines.atStart) atStart.push_back(line.text);
    for (const JobLine& line : lines.atEnd) atEnd.push_back(line.text);
    EXPECT_EQ(atStart, c.atStart);
    EXPECT_EQ(atEnd, c.atEnd);
  }
}

// One unit is 0.025 mm, so three decimals hold any whole number of units without rounding: -12
// units are -12 * 25 = -300 thousandths, written -0.300.
TEST(MillimetreText, ExactToTheThousandth) {
  EXPECT_EQ(MillimetreText(0), "0.000");
  EXPECT_EQ(MillimetreText(1), "0.025");
  EXPECT_EQ(MillimetreText(-12), "-0.300");
  EXPECT_EQ(MillimetreText(4400), "110.000");
  EXPECT_EQ(MillimetreText(-2147483648LL), "-53687091.200");
  // The magnitude of INT64_MIN is one more than INT64_MAX, so negating it as a signed 64-bit value
  // would overflow.
  EXPECT_EQ(MillimetreText(INT64_MIN), "-230584300921369395.200");
  EXPECT_EQ(MillimetreSpanText(-12, 120), "3.300");
  // The span is 2^64 - 1 units, which fits an unsigned 64-bit number but not a signed one.
  EXPECT_EQ(MillimetreSpanText(INT64_MIN, INT64_MAX), "461168601842738790.375");
}

}  // namespace
}  // namespace kerfline

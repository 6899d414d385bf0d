// Whole jobs, byte for byte: the first, last and middle writers, their messages and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/SegmentPlan.h"
#include "tests/segment/ReferenceSplitter.h"

namespace kerfline::testing {
namespace {

// Follows each of the two moves of a crossing in a middle segment; the first and last segments
// have no such breaks. The case table is built from these strings during start-up, in order of
// definition, so they must stay above it.
const std::string kBreak = "\r\n\r\n";
const std::string kOdd(kOddStrokeBoundsMessage);
// This failure comes from a table value that does not fit 64 bits, met when a writer reads it; the
// next comes from a value the writers compute, such as a crossing, that does not fit 32 bits. Both
// stop short of the procedure's name, which each case appends.
const std::string kCoordinateFailure =
    "Error 6 (Overflow: coordinate out of the 64-bit range) in procedure ";
const std::string k32BitFailure = "Error 6 (Overflow: 32-bit value out of range) in procedure ";

// One job with all it should produce. In segments, nullopt stands for a segment that was not
// written and "" for one that was written but stayed empty. The messages are compared in the order
// they are shown, segment after segment.
struct JobCase {
  const char* name;
  std::string plt;
  int32_t segmentCount, markTop, markBottom;
  std::vector<std::optional<std::string>> segments;
  std::vector<std::string> messages;
};

// The texts can be traced by hand. In the job of three segments the length is 3000 / 3 = 1000, and
// the line from (0,0) to (300,3000) meets the boundaries at x = 100 and 200. Segment 2 holds
// neither end, so its text comes from pieces: piece 1 runs from (100,1000) to (200,2000), and
// piece 2 only touches the segment at 2000, which gives a draw of no length and a crossing with
// its breaks. In the halfway case x is 2.5 at y = 1 and becomes 2.
const JobCase kJobCases[] = {
    {"first writer lifts and lowers the pen at the boundary",
     "PU100,2000;PD100,4000,300,4000,300,2000;PU0,0;",
     2,
     6000,
     0,
     {"PU100,2000;PD100,2000;PD100,3000;PU100,3000;PU300,3000;PD300,3000;PD300,2000;",
      "PU100,3000;PD100,3000;PD100,4000;PD300,4000;PD300,3000;PU300,3000;"},
     {}},
    {"whole job of three segments with boundary pieces",
     "PU0,0;PD300,3000;",
     3,
     3000,
     0,
     {"PU0,0;PD0,0;PD100,1000;PU100,1000;",
      "PU100,1000;PD100,1000;PD200,2000;PU200,2000;PD200,2000;PD200,2000;" + kBreak +
          "PU200,2000;" + kBreak,
      "PU200,2000;PD200,2000;PD300,3000;"},
     {}},
    {"line leaving the first segment",
     "PU0,0;PD1000,5000;",
     2,
     6000,
     0,
     {"PU0,0;PD0,0;PD600,3000;PU600,3000;", "PU600,3000;PD600,3000;PD1000,5000;"},
     {}},
    {"crossing halfway rounds to even",
     "PU0,0;PD5,2;",
     2,
     2,
     0,
     {"PU0,0;PD0,0;PD2,1;PU2,1;", "PU2,1;PD2,1;PD5,2;"},
     {}},
    {"point on the boundary then above: zero-length leave",
     "PU0,0;PD0,3000,10,4000;",
     2,
     6000,
     0,
     {"PU0,0;PD0,0;PD0,3000;PD0,3000;PU0,3000;", "PU0,3000;PD0,3000;PD0,3000;PD10,4000;"},
     {}},
    {"strokes wholly outside write nothing",
     "PU0,5000;PD10,5000;PU0,0;PD10,100;PU0,0;",
     2,
     6000,
     0,
     {"PU0,0;PD0,0;PD10,100;", "PU0,5000;PD0,5000;PD10,5000;"},
     {}},
    {"one boundary crossed in a middle segment, no piece",
     "PU0,500;PD100,1500;",
     3,
     3000,
     0,
     {"PU0,500;PD0,500;PD50,1000;PU50,1000;",
      "PU50,1000;" + kBreak + "PD50,1000;" + kBreak + "PD100,1500;", ""},
     {}},
    {"line from the first boundary over two bands gets its pieces twice",
     "PU0,1000;PD0,3500;",
     4,
     4000,
     0,
     {"PU0,1000;PD0,1000;PD0,1000;PU0,1000;",
      "PU0,1000;PD0,1000;PD0,2000;" + kBreak + "PU0,2000;" + kBreak +
          "PU0,1000;PD0,1000;PD0,2000;" + "PU0,2000;PD0,2000;PD0,2000;" + kBreak + "PU0,2000;" +
          kBreak + "PU0,2000;PD0,2000;PD0,2000;" + kBreak + "PU0,2000;" + kBreak,
      "PU0,2000;" + kBreak + "PD0,2000;" + kBreak + "PD0,2000;" +
          "PU0,2000;PD0,2000;PD0,3000;PU0,2000;PD0,2000;PD0,3000;",
      "PU0,3000;PD0,3000;PD0,3500;"},
     {}},
    {"line falling from inside segment 2 below B gets piece 0",
     "PU0,1500;PD0,-600;",
     3,
     3000,
     0,
     {"PU0,1000;PD0,1000;PD0,-600;",
      "PU0,1500;PD0,1500;PD0,1000;" + kBreak + "PU0,1000;" + kBreak +
          // piece 0, from (0, 0) to (0, 1000), touches segment 2 at its lower boundary
          "PU0,1000;" + kBreak + "PD0,1000;" + kBreak + "PD0,1000;",
      ""},
     {}},
    {"line falling from above the mark gets pieces down to the first boundary",
     "PU0,3500;PD0,500;",
     3,
     3000,
     0,
     {"PU0,1000;PD0,1000;PD0,500;",
      "PU0,2000;PD0,2000;PD0,2000;" + kBreak + "PU0,2000;" + kBreak + "PU0,1000;PD0,1000;PD0,2000;",
      "PU0,3500;PD0,3500;PD0,2000;PU0,2000;"},
     {}},
    {"odd stroke count: one message per segment, the unpaired entry unused",
     "PD10,10;PU0,0;",
     3,
     3000,
     0,
     {"", "", ""},
     {kOdd, kOdd, kOdd}},
    {"invalid plan: a message per segment and no file",
     "PU0,0;PD1,1;",
     2,
     1,
     0,
     {std::nullopt, std::nullopt},
     {std::string(kZeroSegmentLengthMessage), std::string(kZeroSegmentLengthMessage)}},
    {"coordinate too large: each writer reports it and keeps what it wrote",
     "PU1,1;PD2,99999999999999999999;PU0,0;",
     3,
     3000,
     0,
     {"PU1,1;PD1,1;", "", ""},
     {kCoordinateFailure + "PrintFirstPart of Form frmMain",
      kCoordinateFailure + "AddPoints of Form frmMain",
      kCoordinateFailure + "Command1_Click of Form frmMain",
      kCoordinateFailure + "PrintSecondPart of Form frmMain"}},
    // Table values are whole numbers of 64 bits; only what the writers compute is 32-bit.
    {"values beyond 32 bits on both sides of the boundary",
     "PU0,0;PD0,3000.000000;PU5,5;PD100,100;PU0,0;",
     2,
     2000,
     0,
     {"PU0,0;PD0,0;PD0,1000;PU0,1000;PU5,5;PD5,5;PD100,100;", "PU0,1000;PD0,1000;PD0,3000000000;"},
     {}},
    {"values beyond 32 bits written back exactly in every segment",
     "PU-5000000000,1500;PD5000000000,1500;"
     "PU-2147483648,-2147483648;PD0,-3000000000,9223372036854775807,-9223372036854775808;"
     "PU-2147483648,2147483648;PD-9223372036854775808,9223372036854775807;PU0,0;",
     3,
     3000,
     0,
     {"PU-2147483648,-2147483648;PD-2147483648,-2147483648;PD0,-3000000000;"
      "PD9223372036854775807,-9223372036854775808;",
      "PU-5000000000,1500;PD-5000000000,1500;PD5000000000,1500;",
      "PU-2147483648,2147483648;PD-2147483648,2147483648;"
      "PD-9223372036854775808,9223372036854775807;"},
     {}},
    {"crossings of lines with ends beyond 32 bits",
     "PU-3000000000,-3000000000;PD3000000000,3000000000;PU0,0;",
     2,
     2000,
     0,
     {"PU-3000000000,-3000000000;PD-3000000000,-3000000000;PD1000,1000;PU1000,1000;",
      "PU1000,1000;PD1000,1000;PD3000000000,3000000000;"},
     {}},
    {"middle segment crossing from an x beyond 32 bits",
     "PU5000000000,1500;PD-5000000000,2500;PU0,0;",
     3,
     3000,
     0,
     {"", "PU5000000000,1500;PD5000000000,1500;PD0,2000;" + kBreak + "PU0,2000;" + kBreak,
      "PU0,2000;PD0,2000;PD-5000000000,2500;"},
     {}},
    {"boundary piece of a line from beyond 32 bits",
     "PU-3000000000,-3000000000;PD2500,2500;PU0,0;",
     3,
     3000,
     0,
     {"PU-3000000000,-3000000000;PD-3000000000,-3000000000;PD1000,1000;PU1000,1000;",
      "PU1000,1000;PD1000,1000;PD2000,2000;", "PU2000,2000;PD2000,2000;PD2500,2500;"},
     {}},
    {"boundary piece whose crossing does not fit: AddPoints fails there, the pieces before stay",
     "PU0,0;PD-3000000000,30000;PU0,0;",
     3,
     3000,
     0,
     {"PU0,0;PD0,0;PD-100000000,1000;PU-100000000,1000;",
      "PU-100000000,1000;PD-100000000,1000;PD-200000000,2000;PU-200000000,2000;"
      "PD-200000000,2000;PD-200000000,2000;" +
          kBreak + "PU-200000000,2000;" + kBreak,
      "PU-200000000,2000;PD-200000000,2000;PD-3000000000,30000;"},
     {k32BitFailure + "AddPoints of Form frmMain"}},
    {"boundary piece whose crossings fit only further up: AddPoints fails at the first",
     "PU-3000000000,0;PD0,30000;PU0,0;",
     3,
     3000,
     0,
     {"PU-3000000000,0;PD-3000000000,0;", "", ""},
     {k32BitFailure + "PrintFirstPart of Form frmMain", k32BitFailure + "AddPoints of Form frmMain",
      k32BitFailure + "PrintSecondPart of Form frmMain"}},
    {"crossing beyond 32 bits: each writer reports it and keeps what it wrote",
     "PU0,0;PD10000000000000,2000;PU0,0;",
     2,
     2000,
     0,
     {"PU0,0;PD0,0;", ""},
     {k32BitFailure + "PrintFirstPart of Form frmMain",
      k32BitFailure + "PrintSecondPart of Form frmMain"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JobCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const JobCase& c, std::ostream* out) { *out << c.name; }

class JobCases : public ::testing::TestWithParam<JobCase> {};

// Both splitters are held to the same written-out result, not just to each other, so a mistake
// they shared would still show.
TEST_P(JobCases, WritesTheseBytesAndShowsTheseMessages) {
  const JobCase& c = GetParam();
  // The flag stopped keeps its default of false, so a job that ended early fails here even if its
  // texts and messages match.
  SplitResult expected;
  expected.segments = c.segments;
  expected.messages = c.messages;
  const SplitResult actual = FastSplit(c.plt, c.segmentCount, c.markTop, c.markBottom);
  EXPECT_EQ(actual, expected) << "expected:\n"
                              << Describe(expected) << "actual:\n"
                              << Describe(actual);
  const auto literal = ReferenceSplit(c.plt, c.segmentCount, c.markTop, c.markBottom);
  // An empty optional means the reference gave up on the number of pieces, and the assertion then
  // leaves the test before the dereference below. A case added to the table must therefore keep
  // each middle segment within kReferencePieceLimit.
  ASSERT_TRUE(literal);
  EXPECT_EQ(*literal, expected) << "literal rules:\n" << Describe(*literal);
}

// GoogleTest accepts only letters, digits and underscores in these names, so spaces and
// punctuation are dropped: "line leaving the first segment" becomes lineleavingthefirstsegment.
// The names must also be unique, so two cases may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Writers, JobCases, ::testing::ValuesIn(kJobCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
});

TEST(Writers, MiddleSegmentsDoNotSeeEachOthersPieces) {
  // A line over every band: each middle segment writes its own piece once, never the pieces
  // of the segments before it twice.
  const SplitResult result = FastSplit("PU0,0;PD0,10000;", 10, 10000, 0);
  // Segments 1 and 10 are left out because their writers cut lines at a single boundary and use no
  // pieces. The length is 1000, so for k = 2 the text looked for is PU0,1000;PD0,1000;PD0,2000;.
  for (int k = 2; k <= 9; ++k) {
    const std::string piece = "PU0," + std::to_string((k - 1) * 1000) + ";PD0," +
                              std::to_string((k - 1) * 1000) + ";PD0," + std::to_string(k * 1000) +
                              ";";
    const std::string& body = *result.segments[k - 1];
    EXPECT_NE(body.find(piece), std::string::npos) << k;
    // The first and the last match are at the same place only if the text occurs once.
    EXPECT_EQ(body.find(piece), body.rfind(piece)) << k;
  }
}

TEST(Writers, BoundaryBeyond32BitsIsReportedByTheWriter) {
  // H = 3500 and N = 1000 give S = 4 (3.5 rounded to even): the upper boundaries of the last
  // segments lie above the mark, and above the 32-bit range.
  const int32_t bottom = 2147480047;
  // The mark's top, bottom + 3500 = 2147483547, still fits. The 32-bit range ends 3600 above the
  // bottom, which is boundary 900 at a length of 4, while the last segment begins at boundary 999,
  // 3996 above the bottom.
  const std::string plt = "PU0,2147480047;PD5,2147480057;";
  const SplitResult result = FastSplit(plt, 1000, bottom + 3500, bottom);
  // The failure belongs to a writer, so it must appear as a message and not end the job.
  ASSERT_FALSE(result.stopped);
  ASSERT_FALSE(result.messages.empty());
  // Segments run in order, so the last segment's writer reports last. Middle segments whose
  // boundaries are out of range may report before it, which is why only the final message is
  // spelled out here and the rest is left to the comparison with the reference.
  EXPECT_EQ(result.messages.back(),
            "Error 6 (Overflow: 32-bit value out of range) in procedure PrintSecondPart of Form "
            "frmMain");
  const auto literal = ReferenceSplit(plt, 1000, bottom + 3500, bottom);
  ASSERT_TRUE(literal);
  EXPECT_EQ(result, *literal);
}

TEST(Writers, LineOverMillionsOfBandsCostsOnlyThePiecesOfTheMiddleSegments) {
  // S = 1: the line jumps ten million bands; only pieces 1 and 2 can reach segment 2.
  const SplitResult result = FastSplit("PU0,0;PD0,10000000;PU0,0;", 3, 3, 0);
  const SplitResult expected{{"PU0,0;PD0,0;PD0,1;PU0,1;",
                              "PU0,1;PD0,1;PD0,2;PU0,2;PD0,2;PD0,2;" + kBreak + "PU0,2;" + kBreak,
                              "PU0,2;PD0,2;PD0,10000000;"},
                             {},
                             false};
  // There is no comparison with ReferenceSplit here: it would append pieces 1 to 9,999,999 one by
  // one and give up at its limit.
  EXPECT_EQ(result, expected) << Describe(result);
}

TEST(Writers, EveryPieceOfAJobWithPairsInStepIsHeldHoweverMany) {
  // 100,000 upright lines through all 12 strips: 11 pieces each reach a middle segment, more
  // than a million in all, and the last line's pieces are written like the first's.
  std::string plt;
  // With a strip length of 48000 / 12 = 4000, each line starts one strip below the mark and ends
  // one strip above it. No strip holds an end of a line, so the middle strips have only pieces to
  // write.
  for (int x = 0; x < 100000; ++x) {
    plt += "PU" + std::to_string(x) + ",-4000;PD" + std::to_string(x) + ",52000;";
  }
  plt += "PU0,0;";
  const SplitResult result = FastSplit(plt, 12, 48000, 0);
  // An empty list shows that AddPoints reported no limit and that the stroke entries came out
  // even.
  EXPECT_EQ(result.messages, std::vector<std::string>{});
  // Index 5 is segment 6, which reaches from 20000 to 24000 and is drawn by piece 5 of each line.
  ASSERT_TRUE(result.segments[5]);
  for (const char* piece :
       {"PU0,20000;PD0,20000;PD0,24000;", "PU99999,20000;PD99999,20000;PD99999,24000;"}) {
    EXPECT_NE(result.segments[5]->find(piece), std::string::npos) << piece;
  }
}

TEST(Writers, AddPointsThatWouldHoldTooManyPiecesFailsAndTheWriterStillRuns) {
  // A file starting pen-down pairs the pen-up gaps, so the jump of the gap is cut into pieces,
  // and every piece is held: AddPoints stops at the limit and reports it.
  const SplitResult result = FastSplit("PD1,1;PU0,0,0,10000000;PD5,5;PU0,0;", 3, 3, 0);
  // Rows 1 to 5 have the pens D, U, U, D, U, so the stroke entries are 1, 3 and 4. The pair from 1
  // to 3 takes in the pen-up move from (0,0) to (0,10000000), which at a length of 1 asks for
  // pieces 1 to 9,999,999. Entry 4 stays unpaired, hence the odd count.
  ASSERT_EQ(result.messages.size(), 4u);  // odd count in every segment, AddPoints in segment 2
  // Index 2 follows from the order of the job: the odd count of segment 1, the odd count of
  // segment 2, then AddPoints of segment 2, with the odd count of segment 3 last.
  EXPECT_EQ(result.messages[2],
            "Error 7 (Out of memory: more boundary pieces than the splitter holds) in procedure "
            "AddPoints of Form frmMain");
  // Searching backwards from position 0 can match only at the start, so this checks a prefix. The
  // stroke read from the text comes before any piece: (1,1) lies on the lower boundary and is
  // drawn, and the next point, (0,0), lies below it, which gives a crossing at (1,1). What follows
  // depends on how many pieces were held, so it is not compared.
  EXPECT_EQ(result.segments[1]->rfind("PU1,1;PD1,1;PD1,1;" + kBreak + "PU1,1;" + kBreak, 0), 0u);
}

}  // namespace
}  // namespace kerfline::testing

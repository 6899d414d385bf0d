// DivideSegments on a real work folder: which files it writes, replaces or leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jobs/Names.h"
#include "jobs/StripFiles.h"
#include "platform/Errors.h"
#include "segment/Splitter.h"
#include "tests/support/TestFolder.h"
#ifndef _WIN32
#include "tests/support/FileSizeLimit.h"
#endif
#include "tests/segment/Recording.h"

namespace kerfline {
namespace {

// Runs the whole split on a scratch folder. A test writes the drawing MS.plt, divides it by a
// strip count and a mark line in millimetres, then reads back f1.plt, f2.plt and so on along with
// the recorded messages. The mark height divided by the strip count gives the strip height, and
// strips keep the drawing's own coordinates. Some failures end in silence, others in a message for
// the strip concerned, and the tests tell these apart by the message list. The last test checks
// only how the mark line is converted to plotter units.
const std::string kBreak = "\r\n\r\n";

class DivideSegmentsTest : public ::testing::Test {
 protected:
  // The mark line is handed over as a callback that counts its calls, so a test can tell whether
  // the split got as far as asking for it.
  void Divide(int32_t segments, MarkLineMm mark) {
    DivideSegments(
        folder.Path(), segments,
        [&] {
          ++markReads;
          return mark;
        },
        messages);
  }
  // Strips count from 1. A file that does not exist gives nullopt, an existing empty one gives "",
  // and the tests rely on that difference.
  std::optional<std::string> Strip(int k) const {
    return TestFolder::Read(folder.File(StripFileName(k)));
  }

  TestFolder folder;
  testing::RecordedMessages messages;
  int markReads = 0;
};

// 75 mm are 3000 units, so each of the three strips is 1000 high. The line from (0, 0) to (300,
// 3000) is cut at y 1000 and 2000, where x is 100 and 200.
TEST_F(DivideSegmentsTest, WritesOneFileForEachStrip) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;");
  Divide(3, {75.0, 0.0});  // 3000 plotter units high
  EXPECT_EQ(markReads, 1);
  EXPECT_EQ(Strip(1), "PU0,0;PD0,0;PD100,1000;PU100,1000;");
  EXPECT_EQ(Strip(2), "PU100,1000;PD100,1000;PD200,2000;PU200,2000;PD200,2000;PD200,2000;" +
                          kBreak + "PU200,2000;" + kBreak);
  EXPECT_EQ(Strip(3), "PU200,2000;PD200,2000;PD300,3000;");
  EXPECT_EQ(Strip(4), std::nullopt);
  EXPECT_TRUE(messages.texts.empty());
}

// The stroke ends at y 10, inside the first 1000 units. Strips 2 and 3 are still created, so the
// folder holds a file for every strip asked for.
TEST_F(DivideSegmentsTest, StripThatNoStrokeReachesIsAnEmptyFile) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD10,10;PU0,0;");
  Divide(3, {75.0, 0.0});
  EXPECT_EQ(Strip(1), "PU0,0;PD0,0;PD10,10;");
  EXPECT_EQ(Strip(2), "");
  EXPECT_EQ(Strip(3), "");
}

TEST_F(DivideSegmentsTest, MissingDrawingStopsBeforeTheMarkLineAndWritesNothing) {
  Divide(3, {75.0, 0.0});
  EXPECT_EQ(markReads, 0);
  EXPECT_EQ(Strip(1), std::nullopt);
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(DivideSegmentsTest, MarkLineThatCannotBeReadStopsInSilence) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;");
  // The exception from the callback must not leave DivideSegments; it would fail the test here, as
  // nothing catches it.
  DivideSegments(
      folder.Path(), 3, []() -> MarkLineMm { throw RunTimeError(91, "no mark line"); }, messages);
  EXPECT_EQ(Strip(1), std::nullopt);
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(DivideSegmentsTest, InvalidPlanShowsItsMessageForEveryStripAndLeavesOldFiles) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;");
  TestFolder::Write(folder.File("f1.plt"), "earlier job");
  // Half a unit for each of two strips rounds to even, to 0. The plan is refused before an output
  // file is opened, or the old f1.plt would be lost.
  Divide(2, {0.025, 0.0});  // one plotter unit high: a segment length of 0
  const std::string zero(kZeroSegmentLengthMessage);
  EXPECT_EQ(messages.texts, (std::vector<std::string>{zero, zero}));
  EXPECT_EQ(messages.icons, (std::vector<MessageIcon>{MessageIcon::kNone, MessageIcon::kNone}));
  EXPECT_EQ(Strip(1), "earlier job");
  EXPECT_EQ(Strip(2), std::nullopt);
}

TEST_F(DivideSegmentsTest, NextJobReplacesItsStripsAndLeavesHigherNumbers) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;");
  Divide(3, {75.0, 0.0});
  TestFolder::Write(folder.File("MS.plt"), "PU5,5;PD6,6;PU0,0;");
  Divide(2, {75.0, 0.0});
  EXPECT_EQ(Strip(1), "PU5,5;PD5,5;PD6,6;");
  EXPECT_EQ(Strip(2), "");
  // Strip 3 is left from the first job: a job with fewer strips does not delete the higher
  // numbers.
  EXPECT_EQ(Strip(3), "PU200,2000;PD200,2000;PD300,3000;");
}

TEST_F(DivideSegmentsTest, FolderThatTakesNoFileStopsTheJobButNotTheCaller) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;");
  const std::string missing = folder.File("no-such-folder");
  SegmentFiles nowhere(missing);
  // The drawing itself exists here, so the error comes from creating a strip in the missing
  // folder. SplitPltFile passes it on, while DivideSegments keeps it from its caller.
  EXPECT_THROW(SplitPltFile(
                   folder.File("MS.plt"), nowhere, 3,
                   [] {
                     return MarkLineMm{75, 0};
                   },
                   messages),
               RunTimeError);
  EXPECT_NO_THROW(DivideSegments(
      missing, 3,
      [] {
        return MarkLineMm{75, 0};
      },
      messages));
  EXPECT_TRUE(messages.texts.empty());
}

#ifndef _WIN32
TEST_F(DivideSegmentsTest, FailedWriteIsTheWritersFailureAndTheNextStripFollows) {
  // Strips 1 and 2 outgrow the disk, strip 3 fits: each small body fails inside its writer.
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;PU10,10;PD20,20;PU30,30;PD40,40;");
  {
    // The limit lasts only for this block and is lifted before the results are read. Strip 3 needs
    // 33 bytes and fits within 40.
    const FileSizeLimit fullDisk(40);
    Divide(3, {75.0, 0.0});
  }
  const auto failure = [&](int k, const char* procedure) {
    return "Error 57 (Device I/O error: write to " + folder.File(StripFileName(k)) +
           " failed) in procedure " + procedure + " of Form frmMain";
  };
  EXPECT_EQ(messages.texts,
            (std::vector<std::string>{failure(1, "PrintFirstPart"), failure(2, "Command1_Click")}));
  // The part written before the limit was reached stays on disk.
  EXPECT_EQ(Strip(1)->size(), 40u);
  EXPECT_EQ(Strip(3), "PU200,2000;PD200,2000;PD300,3000;");
}

TEST_F(DivideSegmentsTest, LinkPlantedForAStripIsNeverWrittenThrough) {
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,3000;");
  TestFolder::Write(folder.File("victim"), "not yours");
  std::filesystem::create_symlink(folder.File("victim"), folder.File("f2.plt"));
  SegmentFiles files(folder.Path());
  EXPECT_THROW(SplitPltFile(
                   folder.File("MS.plt"), files, 3,
                   [] {
                     return MarkLineMm{75, 0};
                   },
                   messages),
               RunTimeError);
  EXPECT_EQ(TestFolder::Read(folder.File("victim")), "not yours");
  // Strips are written in order, so the first is complete before the second fails on the link.
  EXPECT_EQ(Strip(1), "PU0,0;PD0,0;PD100,1000;PU100,1000;");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("f2.plt")));
}
#endif

TEST(SplitterMarkLine, MillimetresTimesFortyRoundedHalfToEven) {
  struct Case {
    double mm;
    int32_t units;
  };
  // Times forty, 0.0125 is 0.5 and goes to 0, 0.0375 is 1.5 and goes to 2, and 0.0126 is 0.504 and
  // goes to 1. The bottom edge gets the negated value, so both signs are checked in each case.
  for (const Case& c : {Case{0.0125, 0}, Case{0.0375, 2}, Case{-0.0125, 0}, Case{-0.0375, -2},
                        Case{0.0126, 1}, Case{150.0, 6000}, Case{-0.3, -12}}) {
    testing::RecordedMessages messages;
    SegmentFiles files(".");
    Splitter splitter(files, messages);
    splitter.SetMarkLine({c.mm, -c.mm});
    EXPECT_EQ(splitter.State().MarkTop, c.units) << c.mm;
    EXPECT_EQ(splitter.State().MarkBottom, -c.units) << c.mm;
  }
}

}  // namespace
}  // namespace kerfline

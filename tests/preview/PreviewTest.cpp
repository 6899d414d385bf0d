// The preview picture of a three-strip job made by the real splitter: groups, boundaries, mark
// boxes and cut points; and which files a work folder stands for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jobs/StripFiles.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "preview/SenderPreview.h"
#include "preview/SvgPreview.h"
#include "segment/Splitter.h"
#include "tests/support/TestFolder.h"

namespace kerfline {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class NoMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text, MessageIcon) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// The exporter's 80-byte preamble, then four shapes: a triangle across the first boundary, a
// line from the first strip into the third, a square inside the third and a rectangle across
// the second boundary.
const std::string kDrawing = "IN;" + std::string(77, ';') +
                             "PU1000,2000;PD2000,3500,3000,2000,1000,2000;"
                             "PU3200,1000;PD4200,6000;"
                             "PU1000,5500;PD2000,5500,2000,6500,1000,6500,1000,5500;"
                             "PU2500,4000;PD3000,4000,3000,5500,2500,5500,2500,4000;"
                             "SP0;";

// The mark line from (10, 20) mm to (110, 170) mm with two "TMark" shapes: strips of 2000
// plotter units from 800, boundaries at 2800 and 4800.
void MakeThreeStripJob(const TestFolder& folder) {
  TestFolder::Write(folder.File("MS.plt"), kDrawing);
  NoMessages messages;
  DivideSegments(
      folder.Path(), 3,
      [] {
        return MarkLineMm{170.0, 20.0};
      },
      messages);
  ASSERT_TRUE(messages.shown.empty());
  // As the contour job completes them: each strip's mark box, then the job header over MS.plt.
  AppendToFile(folder.File("f1.plt"), "TB4000,2000,4400,800;\r\nSB0;\r\n");
  AppendToFile(folder.File("f2.plt"), "TB4000,2000,4400,2800;\r\nSB0;\r\n");
  AppendToFile(folder.File("f3.plt"), "TB4000,2000,4400,4800;\r\nSB0;\r\n");
  OverwriteAtStart(folder.File("MS.plt"), "DB0,0,4200,1000;\r\n");
  SystemPlatform().WriteProfileValue("PLT", "NUM", "3", folder.File("Config.ini"));
}

// Element patterns; each captures the attributes the tests compare.
const std::string kStripGroup = R"re(<g id="(f\d+)" class="segment" data-segment="(\d+)")re"
                                R"re( data-file="([^"]+)" stroke="([^"]+)")re";
const std::string kBoundary =
    R"re(<line class="boundary" data-y="(-?\d+)" data-between="([^"]+)" x1="-?\d+" y1="(-?\d+)")re";
const std::string kBoxAttributes =
    R"re(="([^"]+)" x="(-?\d+)" y="(-?\d+)" width="(\d+)" height="(\d+)")re";
const std::string kMarkBox = R"re(<rect class="mark-box" data-tb)re" + kBoxAttributes;
const std::string kHeaderBox = R"re(<rect class="header-box" data-db)re" + kBoxAttributes;
const std::string kBoundaryHeight = R"re(<line class="boundary" data-y="(-?\d+)")re";
const std::string kBoundaryLabel = R"re(<text class="label"[^>]*>(y [^<]*)</text>)re";

using Found = std::vector<std::vector<std::string>>;

// Every match of an element pattern, as the list of its first capture groups.
Found Matches(const std::string& svg, const std::string& pattern) {
  std::vector<std::vector<std::string>> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator();
       ++it) {
    std::vector<std::string> groups;
    for (size_t i = 1; i < it->size(); ++i) groups.push_back((*it)[i].str());
    found.push_back(std::move(groups));
  }
  return found;
}

std::set<std::pair<int, int>> CutPointsOf(const std::string& svg) {
  std::set<std::pair<int, int>> points;
  for (const auto& m : Matches(svg, R"re(<circle class="cut-point" cx="(-?\d+)" cy="(-?\d+)")re")) {
    points.emplace(std::stoi(m[0]), -std::stoi(m[1]));  // the picture's y runs downwards
  }
  return points;
}

Preview PreviewOf(const std::vector<std::string>& paths, const TestFolder& out,
                  std::vector<std::string>& notes, PreviewOptions options = {}) {
  const std::string svgPath = out.File("preview.svg");
  Preview preview = WritePreview(SystemPlatform(), paths, svgPath, options, notes);
  EXPECT_EQ(TestFolder::Read(svgPath), preview.svg);
  return preview;
}

TEST(Preview, ThreeStripJobShowsStripsBoundariesMarkBoxesAndCuts) {
  TestFolder job, out;
  MakeThreeStripJob(job);
  std::vector<std::string> notes;
  const Preview preview = PreviewOf({job.Path()}, out, notes);
  const std::string& svg = preview.svg;
  EXPECT_TRUE(notes.empty());

  // One group per strip, in its own colour, and the whole job behind them.
  EXPECT_EQ(Matches(svg, kStripGroup), (Found{{"f1", "1", "f1.plt", "#1f77b4"},
                                              {"f2", "2", "f2.plt", "#e6550d"},
                                              {"f3", "3", "f3.plt", "#2ca02c"}}));
  EXPECT_EQ(Matches(svg, R"re(<g id="whole-job" class="whole-job" data-file="(MS.plt)")re").size(),
            1u);
  EXPECT_LT(svg.find("id=\"whole-job\""), svg.find("id=\"f1\""));  // drawn first, underneath

  // Boundaries from the mark boxes: the bottom of strips 2 and 3.
  EXPECT_EQ(Matches(svg, kBoundary),
            (Found{{"2800", "f1.plt f2.plt", "-2800"}, {"4800", "f2.plt f3.plt", "-4800"}}));

  // Each strip's mark box W,L,X,Y: right edge X, bottom Y, W wide, L high.
  EXPECT_EQ(Matches(svg, kMarkBox),
            (Found{{"4000,2000,4400,800", "400", "-2800", "4000", "2000"},
                   {"4000,2000,4400,2800", "400", "-4800", "4000", "2000"},
                   {"4000,2000,4400,4800", "400", "-6800", "4000", "2000"}}));
  EXPECT_EQ(Matches(svg, kHeaderBox), (Found{{"0,0,4200,1000", "0", "-1000", "4200", "1000"}}));

  // Where the splitter cut: the triangle's sides at 2800 (x = 1000 + 800/1500 * 1000 and
  // 2000 + 700/1500 * 1000), the long line at 2800 and 4800 (x = 3200 + 1800/5000 * 1000 and
  // 3200 + 3800/5000 * 1000), the rectangle's sides at 4800.
  EXPECT_EQ(
      CutPointsOf(svg),
      (std::set<std::pair<int, int>>{
          {1533, 2800}, {2467, 2800}, {3560, 2800}, {2500, 4800}, {3000, 4800}, {3960, 4800}}));
  EXPECT_EQ(preview.strips, 3);
  EXPECT_EQ(Matches(svg, kBoundaryLabel), (Found{{"y 2800"}, {"y 4800"}}));
  EXPECT_EQ(svg.find("class=\"moves\""), std::string::npos);
}

TEST(Preview, TrueToScaleWithYUp) {
  TestFolder job, out;
  MakeThreeStripJob(job);
  std::vector<std::string> notes;
  const std::string svg = PreviewOf({job.Path()}, out, notes).svg;
  const auto size = Matches(svg, R"re(<svg [^>]*width="([\d.]+)mm" height="([\d.]+)mm")re"
                                 R"re( viewBox="(-?\d+) (-?\d+) (\d+) (\d+)")re");
  ASSERT_EQ(size.size(), 1u);
  EXPECT_DOUBLE_EQ(std::stod(size[0][0]) * 40, std::stod(size[0][4]));
  EXPECT_DOUBLE_EQ(std::stod(size[0][1]) * 40, std::stod(size[0][5]));
  // The whole job's first stroke, its y negated: up in the plotter is up in the picture.
  EXPECT_NE(svg.find("<path class=\"cut\" d=\"M1000 -2000 L2000 -3500 L3000 -2000 L1000 -2000 "
                     "M3200 -1000 L4200 -6000 "),
            std::string::npos);
}

TEST(Preview, PenUpMovesOnlyWhenAskedAndNotForTheWholeJob) {
  TestFolder job, out;
  MakeThreeStripJob(job);
  std::vector<std::string> notes;
  const std::string svg = PreviewOf({job.Path()}, out, notes, PreviewOptions{.moves = true}).svg;
  // f1.plt lifts the pen at one crossing and lowers it at the next along the boundary.
  EXPECT_NE(
      svg.find("<path class=\"moves\" d=\"M1533 -2800 L2467 -2800 M1000 -2000 L3200 -1000\"/>"),
      std::string::npos);
  EXPECT_EQ(Matches(svg, R"re(class="moves")re").size(), 3u);
}

TEST(Preview, StripsOfAnEarlierLargerJobAreLeftOutWithANote) {
  TestFolder job, out;
  MakeThreeStripJob(job);
  TestFolder::Write(job.File("f4.plt"), "PU0,0;PD10,10;TB4000,2000,4400,6800;\r\nSB0;\r\n");
  std::vector<std::string> notes;
  const Preview preview = PreviewOf({job.Path()}, out, notes);
  EXPECT_THAT(notes, ElementsAre(job.File("f4.plt") +
                                 " is left from an earlier job with more strips; not drawn"));
  EXPECT_EQ(preview.strips, 3);
  EXPECT_EQ(preview.svg.find("f4.plt"), std::string::npos);
}

TEST(Preview, WithoutCountInTheSettingsTheStripsThatFollowEachOtherAreDrawn) {
  TestFolder job, out;
  MakeThreeStripJob(job);
  std::remove(job.File("Config.ini").c_str());
  std::vector<std::string> notes;
  EXPECT_EQ(PreviewOf({job.Path()}, out, notes).strips, 3);
}

// Strips without mark lines (kerfline split): the boundaries are where the splitter cut. Mark
// boxes a unit off the splitter's boundary keep their own height, and the cut is labelled.
TEST(Preview, BoundariesFromTheCutsOrFromTheMarkBoxes) {
  TestFolder job, out;
  TestFolder::Write(job.File("MS.plt"), kDrawing);
  NoMessages messages;
  DivideSegments(
      job.Path(), 3,
      [] {
        return MarkLineMm{170.0, 20.0};
      },
      messages);
  std::vector<std::string> notes;
  Preview preview = PreviewOf({job.Path()}, out, notes);
  EXPECT_EQ(Matches(preview.svg, kBoundaryHeight), (Found{{"2800"}, {"4800"}}));

  AppendToFile(job.File("f2.plt"), "TB4000,1999,4400,2799;\r\nSB0;\r\n");
  preview = PreviewOf({job.Path()}, out, notes);
  EXPECT_EQ(Matches(preview.svg, kBoundaryHeight), (Found{{"2799"}, {"4798"}}));
  EXPECT_EQ(Matches(preview.svg, kBoundaryLabel),
            (Found{{"y 2799, cut at 2800"}, {"y 4798, cut at 4800"}}));
}

TEST(Preview, JobFileIsDrawnWithItsHeaderOrMarkBox) {
  TestFolder job, out;
  std::vector<std::string> notes;
  TestFolder::Write(job.File("Bladesend1.tmp"),
                    "TB4000,2000,4400,800;\r\nSB0;\r\n;;;PU400,800;PD4400,800,4400,2800;");
  std::string svg = PreviewOf({job.Path()}, out, notes).svg;
  EXPECT_EQ(Matches(svg, R"re(<g id="(job1)" class="job" data-file="(Bladesend1.tmp)")re").size(),
            1u);
  EXPECT_EQ(Matches(svg, kMarkBox),
            (Found{{"4000,2000,4400,800", "400", "-2800", "4000", "2000"}}));
  EXPECT_EQ(svg.find("class=\"boundary\""), std::string::npos);

  TestFolder::Write(job.File("Bladesend1.tmp"), "DB0,0,4400,-400;\r\n;;;PU400,800;PD4400,800;");
  svg = PreviewOf({job.File("Bladesend1.tmp")}, out, notes).svg;
  EXPECT_EQ(Matches(svg, kHeaderBox), (Found{{"0,0,4400,-400", "0", "0", "4400", "400"}}));
}

TEST(Preview, NamesEscapedAndMissingPathsRefused) {
  TestFolder job, out;
  std::vector<std::string> notes;
  const std::string odd = job.File("R&D's job.plt");  // a name Windows allows too
  TestFolder::Write(odd, "PU0,0;PD40,40;");
  const std::string svg = PreviewOf({odd}, out, notes).svg;
  EXPECT_NE(svg.find("data-file=\"R&amp;D's job.plt\""), std::string::npos);
  EXPECT_THROW(PreviewOf({job.File("nothing-here")}, out, notes), RunTimeError);
}

// A table point beyond 32 bits is drawn where it lies; one out at the 64-bit limits is drawn at
// 10^18, where the picture's margins and sizes still fit 64 bits.
TEST(Preview, PointsBeyond32BitsAreDrawnAndTheFarthestAt10To18) {
  TestFolder job, out;
  const std::string far = job.File("far.plt");
  TestFolder::Write(far, "PU3000000000,-3000000000;PD-9223372036854775808,9223372036854775807;");
  std::vector<std::string> notes;
  const Preview preview = PreviewOf({far}, out, notes);
  EXPECT_NE(preview.svg.find("<path class=\"cut\" d=\"M3000000000 3000000000 L-1000000000000000000 "
                             "-1000000000000000000\"/>"),
            std::string::npos);
  // The drawing spans 10^18 + 3 * 10^9 units; the margin is 40 thousandths of that.
  EXPECT_EQ(preview.view.left, -1040000000120000000);
  EXPECT_EQ(preview.view.bottom, -40000003120000000);
  EXPECT_EQ(preview.view.right, 40000003120000000);
  EXPECT_EQ(preview.view.top, 1040000000120000000);
}

// Each stand-in sender draws the job it reads, even when the folder holds the other one's too.
TEST(SenderPreview, EachSenderDrawsItsOwnJobBesideTheLog) {
  TestFolder job;
  MakeThreeStripJob(job);
  TestFolder::Write(job.File("Bladesend1.tmp"), "DB0,0,4400,800;\r\nPU400,800;PD4400,800;");

  EXPECT_EQ(WriteSenderPreview(SystemPlatform(), job.Path(), "Kerfline-Multi.exe"),
            job.File("Kerfline-Multi-preview.svg"));
  const std::string multi = *TestFolder::Read(job.File("Kerfline-Multi-preview.svg"));
  EXPECT_EQ(Matches(multi, R"re(<g id="([^"]+)")re"),
            (Found{{"whole-job"}, {"f1"}, {"f2"}, {"f3"}, {"boundaries"}, {"cut-points"}}));

  EXPECT_EQ(WriteSenderPreview(SystemPlatform(), job.Path(), "BLADESEND.EXE"),
            job.File("BLADESEND-preview.svg"));
  const std::string single = *TestFolder::Read(job.File("BLADESEND-preview.svg"));
  EXPECT_EQ(Matches(single, R"re(<g id="([^"]+)" class="([^"]+)" data-file="([^"]+)")re"),
            (Found{{"job1", "job", "Bladesend1.tmp"}}));

  EXPECT_EQ(WriteSenderPreview(SystemPlatform(), job.Path(), "lesson1.exe"), std::nullopt);
  TestFolder empty;
  EXPECT_EQ(WriteSenderPreview(SystemPlatform(), empty.Path(), "Bladesend.exe"), std::nullopt);
  EXPECT_EQ(WriteSenderPreview(SystemPlatform(), empty.Path(), "Kerfline-Multi.exe"), std::nullopt);
}

TEST(PreviewFileFor, RoleByName) {
  const auto role = [](const std::string& path) {
    const PreviewFile file = PreviewFileFor(path);
    return std::make_pair(file.role, file.segment);
  };
  EXPECT_EQ(role("w/MS.plt"), std::make_pair(PreviewRole::kWholeJob, 0));
  EXPECT_EQ(role("w\\ms.PLT"), std::make_pair(PreviewRole::kWholeJob, 0));
  EXPECT_EQ(role("w/f12.plt"), std::make_pair(PreviewRole::kSegment, 12));
  EXPECT_EQ(role("F3.PLT"), std::make_pair(PreviewRole::kSegment, 3));
  for (const char* other :
       {"f0.plt", "f01.plt", "f.plt", "fx.plt", "f1.tmp", "f1234567890.plt", "Bladesend1.tmp"}) {
    EXPECT_EQ(role(other), std::make_pair(PreviewRole::kJob, 0)) << other;
  }
}

}  // namespace
}  // namespace kerfline

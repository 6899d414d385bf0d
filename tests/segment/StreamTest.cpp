// The one-pass splitter against the literal rules on larger drawings and more strips, and a file
// read in blocks against the same bytes in memory.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "jobs/Names.h"
#include "jobs/StripFiles.h"
#include "platform/Numbers.h"
#include "segment/Splitter.h"
#include "tests/segment/LiteralRules.h"
#include "tests/segment/RandomPlt.h"
#include "tests/segment/Recording.h"
#include "tests/segment/ReferenceSplitter.h"
#include "tests/support/TestFolder.h"

namespace kerfline::testing {
namespace {

// Strokes over many strips: long ones that jump whole bands up and down, short ones near the
// boundaries, now and then a file that starts pen-down or pairs its numbers out of step.
RandomJob MakeTallJob(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  RandomJob job;
  job.segmentCount = pick(2, 24);
  job.markBottom = pick(-2000, 2000);
  job.markTop = job.markBottom + pick(job.segmentCount * 2, 30000);
  const int length = (job.markTop - job.markBottom) / job.segmentCount;
  auto y = [&] {
    switch (pick(0, 5)) {
      case 0: return job.markBottom + length * pick(-1, job.segmentCount + 1);  // on a boundary
      case 1: return pick(job.markBottom - 5 * length, job.markTop + 5 * length);
      default: return pick(job.markBottom, job.markTop);
    }
  };
  if (pick(0, 9) == 0) job.plt += "PD5,5;";
  const int strokes = pick(0, 40);
  for (int s = 0; s < strokes; ++s) {
    job.plt += "PU";
    AppendDecimal(job.plt, pick(-500, 500));
    job.plt += ",";
    AppendDecimal(job.plt, y());
    job.plt += ";PD";
    const int points = pick(1, 12);
    for (int p = 0; p < points; ++p) {
      if (p > 0) job.plt += ",";
      AppendDecimal(job.plt, pick(-3000, 3000));
      job.plt += ",";
      AppendDecimal(job.plt, y());
    }
    if (pick(0, 30) == 0) job.plt += ",7";  // an odd count of numbers
    job.plt += ";\r\n";
  }
  if (pick(0, 2) != 0) job.plt += "PU0,0;";
  return job;
}

TEST(SplitterStream, TallRandomJobsGiveTheBytesAndMessagesOfTheLiteralRules) {
  EXPECT_GT(CompareWithTheLiteralRules(MakeTallJob, 1500), 1000);
}

// Splits the file in a folder of its own, the mark given in plotter units (40 a millimetre).
SplitResult SplitFile(const std::string& plt, int32_t strips, int32_t top, int32_t bottom) {
  TestFolder folder;
  TestFolder::Write(folder.File("MS.plt"), plt);
  RecordedMessages messages;
  SegmentFiles files(folder.Path());
  SplitPltFile(
      folder.File("MS.plt"), files, strips,
      [&] {
        return MarkLineMm{top / 40.0, bottom / 40.0};
      },
      messages);
  SplitResult result;
  for (int k = 1; k <= strips; ++k) {
    result.segments.push_back(TestFolder::Read(folder.File(StripFileName(k))));
  }
  result.messages = messages.texts;
  return result;
}

TEST(SplitterStream, FileReadInBlocksGivesWhatTheSameBytesInMemoryGive) {
  // Half a megabyte of strokes, more than one read of the file, ending in an unfinished command
  // longer than the blocks the end of the file is looked for in.
  std::string plt;
  for (uint32_t seed = 1; plt.size() < 500000; ++seed) plt += MakeTallJob(seed).plt;
  plt += "PD";
  for (int i = 0; i < 20000; ++i) plt += "123,4567,";
  for (const int32_t strips : {2, 3, 17}) {
    const SplitResult fromFile = SplitFile(plt, strips, 24000, 0);
    const SplitResult inMemory = FastSplit(plt, strips, 24000, 0);
    ASSERT_EQ(fromFile, inMemory) << strips << " strips";
    // The unfinished command is never used: the strips are those of the file without it.
    EXPECT_EQ(fromFile, FastSplit(plt.substr(0, plt.rfind(';') + 1), strips, 24000, 0));
  }
}

TEST(SplitterStream, FileWithoutACompleteCommandGivesEmptyStrips) {
  for (const std::string& plt : {std::string(), std::string("PU10,10"), std::string(70000, 'P')}) {
    const SplitResult result = SplitFile(plt, 3, 3000, 0);
    EXPECT_EQ(result.segments, (std::vector<std::optional<std::string>>{"", "", ""}));
    EXPECT_TRUE(result.messages.empty());
  }
}

}  // namespace
}  // namespace kerfline::testing

// The splitter against the literal rules on many random jobs, and the reader in pieces.
#include <gtest/gtest.h>

#include "tests/segment/RandomPlt.h"
#include "tests/segment/ReferenceSplitter.h"

namespace kerfline::testing {
namespace {

TEST(SplitterComparison, RandomJobsGiveTheBytesAndMessagesOfTheLiteralRules) {
  int compared = 0;
  for (uint32_t seed = 1; seed <= 4000; ++seed) {
    const RandomJob job = MakeRandomJob(seed);
    const auto expected = ReferenceSplit(job.plt, job.segmentCount, job.markTop, job.markBottom);
    if (!expected) continue;
    const SplitResult actual = FastSplit(job.plt, job.segmentCount, job.markTop, job.markBottom);
    ASSERT_EQ(actual, *expected) << "seed " << seed << "\nN=" << job.segmentCount
                                 << " top=" << job.markTop << " bottom=" << job.markBottom << "\n"
                                 << job.plt << "\nexpected:\n"
                                 << Describe(*expected) << "actual:\n"
                                 << Describe(actual);
    ++compared;
  }
  EXPECT_GT(compared, 3000);
}

TEST(SplitterComparison, ReaderFillsTheSameTableWhateverPiecesTheBytesArriveIn) {
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    const RandomJob job = MakeRandomJob(seed);
    for (const std::vector<size_t>& sizes :
         {std::vector<size_t>{1}, std::vector<size_t>{2, 3}, std::vector<size_t>{7, 1, 13}}) {
      ASSERT_TRUE(ReadsTheSameInPieces(job.plt, sizes)) << "seed " << seed << "\n" << job.plt;
    }
  }
}

}  // namespace
}  // namespace kerfline::testing

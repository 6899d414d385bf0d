// The splitter against the literal rules on many random jobs, and the reader in pieces.
#include <gtest/gtest.h>

#include "tests/segment/LiteralRules.h"
#include "tests/segment/RandomPlt.h"
#include "tests/segment/ReferenceSplitter.h"

namespace kerfline::testing {
namespace {

TEST(SplitterComparison, RandomJobsGiveTheBytesAndMessagesOfTheLiteralRules) {
  EXPECT_GT(CompareWithTheLiteralRules(MakeRandomJob, 4000), 3000);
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

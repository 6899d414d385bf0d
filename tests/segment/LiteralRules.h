// The splitter compared with the literal rules over a run of generated jobs, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/segment/ReferenceSplitter.h"

namespace kerfline::testing {

// Splits the jobs makeJob gives for seeds 1 .. seeds with both and fails the test at the first
// that differs; returns how many jobs the reference could split.
template <class MakeJob>
int CompareWithTheLiteralRules(MakeJob&& makeJob, uint32_t seeds) {
  int compared = 0;
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    const auto job = makeJob(seed);
    const auto expected = ReferenceSplit(job.plt, job.segmentCount, job.markTop, job.markBottom);
    if (!expected) continue;
    const SplitResult actual = FastSplit(job.plt, job.segmentCount, job.markTop, job.markBottom);
    if (actual != *expected) {
      ADD_FAILURE() << "seed " << seed << "\nN=" << job.segmentCount << " top=" << job.markTop
                    << " bottom=" << job.markBottom << "\n"
                    << job.plt << "\nexpected:\n"
                    << Describe(*expected) << "actual:\n"
                    << Describe(actual);
      return compared;
    }
    ++compared;
  }
  return compared;
}

}  // namespace kerfline::testing

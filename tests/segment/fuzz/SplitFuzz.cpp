// libFuzzer target: arbitrary bytes through the HPGL reader, handed over in pieces, and through a
// whole split, whose bytes and messages must equal those of the literal rules.
//
// `./do fuzz [SECONDS]` runs it with the other targets; ordinary builds run it on its seeds.
// The first 8 bytes choose the job (segment count, mark, piece size), the rest is the drawing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/segment/ReferenceSplitter.h"

namespace {

using kerfline::testing::Describe;

struct Job {
  int32_t segmentCount;
  int32_t markTop, markBottom;
  size_t pieceSize;
};

Job ChooseJob(const uint8_t* data) {
  Job job{};
  job.segmentCount = data[0] >= 240 ? 1 + (data[0] - 240) * 3 : 1 + data[0] % 12;
  const int32_t height = static_cast<int32_t>((data[1] << 8 | data[2]) % 20000) - 200;
  int32_t bottom = static_cast<int32_t>((data[3] << 8 | data[4]) % 4000) - 2000;
  switch (data[5] % 16) {
    case 0: bottom = INT32_MAX - 30000 + bottom; break;  // boundaries near the top of 32 bits
    case 1: bottom = INT32_MIN + 30000 + bottom; break;
    default: break;
  }
  job.markBottom = bottom;
  job.markTop =
      static_cast<int32_t>(int64_t{bottom} + height > INT32_MAX ? INT32_MAX : bottom + height);
  job.pieceSize = 1 + data[6] % 64;
  return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const Job job = ChooseJob(data);
  const std::string_view plt(reinterpret_cast<const char*>(data + 8), size - 8);

  if (!kerfline::testing::ReadsTheSameInPieces(plt, {job.pieceSize, 1, job.pieceSize * 3})) {
    std::fprintf(stderr, "reader differs when the bytes arrive in pieces of %zu\n", job.pieceSize);
    std::abort();
  }
  const auto expected =
      kerfline::testing::ReferenceSplit(plt, job.segmentCount, job.markTop, job.markBottom);
  const auto actual =
      kerfline::testing::FastSplit(plt, job.segmentCount, job.markTop, job.markBottom);
  if (expected && actual != *expected) {
    std::fprintf(stderr, "N=%d top=%d bottom=%d\nexpected:\n%s\nactual:\n%s\n", job.segmentCount,
                 job.markTop, job.markBottom, Describe(*expected).c_str(),
                 Describe(actual).c_str());
    std::abort();
  }
  return 0;
}

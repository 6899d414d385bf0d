// A slow, literal rendering of the splitter's rules, segment by segment and line by line: the
// yardstick the splitter is compared with in the tests and the fuzz target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerfline::testing {

// What a whole job shows and writes.
struct SplitResult {
  std::vector<std::optional<std::string>> segments;  // index k - 1; nullopt: not written
  std::vector<std::string> messages;
  bool stopped = false;  // a failure outside the writers ended the job
  bool operator==(const SplitResult&) const = default;
};

// The reference gives up (returns nullopt) once AddPoints has appended more pieces than this.
inline constexpr int64_t kReferencePieceLimit = 2000;

std::optional<SplitResult> ReferenceSplit(std::string_view plt, int32_t segmentCount,
                                          int32_t markTop, int32_t markBottom);

// The splitter itself on the same job.
SplitResult FastSplit(std::string_view plt, int32_t segmentCount, int32_t markTop,
                      int32_t markBottom);

// Whether the reader fills the same table when handed the text in pieces of these sizes
// (cycled) as when handed it whole.
bool ReadsTheSameInPieces(std::string_view plt, const std::vector<size_t>& pieceSizes);

std::string Describe(const SplitResult& result);

}  // namespace kerfline::testing

// AddPoints: the boundary pieces of every line that jumps over a whole band, for the middle
// segments.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "segment/PointTable.h"
#include "segment/SegmentPlan.h"

namespace kerfline {

// Piece m of a line: from its crossing with y = B + m * S to its crossing with B + (m + 1) * S.
// In the working tables it takes four points: (xLo, yLo) twice, then (xHi, yHi) twice.
struct Piece {
  int32_t xLo, yLo, xHi, yHi;
};

// What AddPoints appends to the working tables of a middle segment. It depends only on the
// drawing and the plan, not on the segment, so a job works it out once.
struct AddedPoints {
  // The pieces in the order appended. While the stroke pairs stay in step (an even count from
  // FindStrokes) a piece is a stroke of its own, and only pieces that touch a middle segment
  // (m from 0 to N - 1) are kept: the others never reach a file. With an odd count the pairs
  // run from one piece into the next, so every piece is kept.
  std::vector<Piece> pieces;
  bool shifted = false;
  // The failure that ended AddPoints; the pieces appended before it stay.
  std::optional<RunTimeError> failure;
};

AddedPoints AddPoints(const PointTable& table, const StrokeBounds& bounds,
                      const SplitterState& plan);

// The stroke pairs that follow the table's own pairs after AddPoints, as indexes of the point
// table followed by the appended points (four per kept piece).
std::vector<std::pair<int32_t, int32_t>> AppendedPairs(const AddedPoints& added,
                                                       const PointTable& table,
                                                       const StrokeBounds& bounds);

// The point table followed by the appended points, read as the writers read them.
struct ExtendedPoints {
  TablePoints table;
  int32_t last;
  const Piece* pieces;

  ExtendedPoints(const PointTable& points, const AddedPoints& added)
      : table(points), last(points.LastIndex()), pieces(added.pieces.data()) {}
  int64_t X(int32_t i) const {
    if (i <= last) return table.X(i);
    const Piece& piece = pieces[(i - last - 1) >> 2];
    return ((i - last - 1) & 2) ? piece.xHi : piece.xLo;
  }
  int64_t Y(int32_t i) const {
    if (i <= last) return table.Y(i);
    const Piece& piece = pieces[(i - last - 1) >> 2];
    return ((i - last - 1) & 2) ? piece.yHi : piece.yLo;
  }
  bool YTooLarge(int32_t i) const { return i <= last && table.YTooLarge(i); }
};

// Most pieces a job with shifted stroke pairs holds; beyond it AddPoints fails with an
// out-of-memory error. A job whose pairs are in step holds every piece of its middle segments.
inline constexpr size_t kMostHeldShiftedPieces = size_t{1} << 20;

}  // namespace kerfline

// AddPoints: the boundary pieces of every line that jumps over a whole band, for the middle
// segments.
#pragma once

#include <cstdint>
#include <functional>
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

// A point as the splitter streams it: whole numbers of 64 bits, each possibly too large.
struct SweepPoint {
  int64_t x = 0, y = 0;
  bool xTooLarge = false, yTooLarge = false;
};

// A line of the drawing that rises or falls more than one band length: only those can make
// pieces. From (xa, ya) to (xb, yb); a too-large x only makes its pieces fail.
struct JumpLine {
  int64_t xa, ya, xb, yb;
  bool xTooLarge;
};

// What AddPoints needs of the drawing, gathered while the strips are written.
struct JumpLines {
  // The lines of the table's stroke pairs, taken two by two, in order, that may jump a band.
  std::vector<JumpLine> lines;
  // A line with a too-large y came after `lines`: every scan fails there.
  bool stopped = false;
  // An odd count of stroke entries: the unpaired last one runs on into the pieces.
  bool shifted = false;
  // With shifted pairs: the points from the unpaired last entry to the closing point.
  std::vector<SweepPoint> tail;
  int32_t last = 0;  // index of the closing point, T
  // Memory for the lines ran out: AddPoints fails before its first piece.
  bool outOfMemory = false;
};

// What AddPoints appends to the working tables of a middle segment. It depends only on the
// drawing and the plan, not on the segment, so a job works it out once.
struct AddedPoints {
  // With shifted pairs, the pieces in the order appended, every one kept: the pairs run from one
  // piece into the next. In step, each piece is a stroke of its own, handed to the writers as
  // it is made, and none is kept.
  std::vector<Piece> pieces;
  bool shifted = false;
  // The failure that ended AddPoints; the pieces appended before it stay.
  std::optional<RunTimeError> failure;
};

// Hears each piece m that touches a middle segment (m from 0 to N - 1), in the order appended,
// when the pairs are in step.
using PieceListener = std::function<void(const Piece&, int32_t m)>;

// Takes over lines.lines; with pairs in step, hands each piece to listener as it is made.
AddedPoints AddPoints(JumpLines& lines, const SplitterState& plan, const PieceListener& listener);

// Most pieces a job with shifted stroke pairs holds; beyond it AddPoints fails with an
// out-of-memory error. A job whose pairs are in step holds none.
inline constexpr size_t kMostHeldShiftedPieces = size_t{1} << 20;

}  // namespace kerfline

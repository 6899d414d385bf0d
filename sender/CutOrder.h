// The cut order: every stroke inside a closed stroke cut before it, and the pen-up travel between strokes made short.
#pragma once

#include <cstdint>
#include <vector>

#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

// For each stroke, the index of the closed stroke that most closely holds it (the smallest
// one whose polygon holds it), or -1. A stroke is inside a closed stroke of larger area when
// its bounding box lies within the other's and a point of it that is not on the other's
// outline lies within its polygon. Open strokes hold nothing; strokes that only share their
// outline (the same shape twice) hold neither. A cancel ends it soon (CancelledBeforeSending).
std::vector<int32_t> EnclosingStrokes(const std::vector<const std::vector<Point>*>& strokes,
                                      const CancelToken* cancel = nullptr);

// Reorders the strokes of one part's path. The path is taken in runs: the strokes and pen-up
// moves between commands, which stay where they are (a speed or a pen chosen between strokes
// applies to the same strokes as before); a stroke cut short by a command, and the one it goes
// on from, stay in place too, as do the strokes inside a polygon buffer (PM0 to PM2). Within a
// run every stroke inside a closed stroke comes before it, and the tour is a nearest-neighbour
// one improved by 2-opt and Or-opt: closed strokes start at any of their points (the same
// path, turned round), open ones from either end. A run that ends where a command may use the pen's place
// (a label, a rectangle) still ends there. Deterministic; a cancel ends it soon
// (CancelledBeforeSending).
void OrderCuts(std::vector<Element>& path, const CancelToken* cancel = nullptr);

}  // namespace kerfline::sender

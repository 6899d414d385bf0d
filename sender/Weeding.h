// Weeding: a box cut round the part's drawing at a margin, and lines that cut the waste inside it into pieces without touching a shape.
#pragma once

#include <vector>

#include "sender/SendPlan.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

// How far a weed line stops short of a shape it meets, along the line: a corner of the shape
// beside the line's end may stand up to root 2 times as far.
inline constexpr double kWeedClearanceMm = 1.0;

// The most weed lines each way: 50 m of material at 1 mm. More is a SenderError naming
// the spacing, before anything is made of them.
inline constexpr int64_t kMostWeedLines = 50000;

// After the path's last stroke (before the commands that end it): with weedLines, lines across
// (along x) and along (along y) the weed box every weedSpacingMm, each run from one side of the
// box to the other but broken where it would come within kWeedClearanceMm of a stroke or pass
// inside a closed one, cut to and fro; then, with weedBox, the box itself: the rectangle round
// every stroke weedMarginMm out, anticlockwise from its lower left corner. A path that cuts
// nothing gets neither.
void AddWeeding(std::vector<Element>& path, const SendOptions& options);

}  // namespace kerfline::sender

// Cuts repeated: the whole path again beside itself (copies), and each closed stroke round again (passes).
#pragma once

#include <cstdint>
#include <vector>

#include "sender/SendPlan.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

// The path followed by copies - 1 more of itself, commands and all, the k-th moved k times the
// extent of its strokes plus the spacing, across (x) or along (y); when the path chooses a label
// terminator (DT), each copy begins with DT, back to the default the job began with. A path
// that cuts nothing is left as it is.
void AddCopies(std::vector<Element>& path, int32_t copies, CopyAxis axis, double spacingMm);

// Each closed stroke goes round `passes` times without lifting the pen: its points, then its
// points after the first again, so that it still ends where it starts. Open strokes are cut
// once.
void RepeatClosedStrokes(std::vector<Element>& path, int32_t passes);

}  // namespace kerfline::sender

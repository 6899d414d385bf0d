// The splitter's entry: MS.plt in the work folder becomes one clipped HPGL file per strip.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/Toolbar.h"

namespace kerfline {

// Top and bottom of the mark line, in millimetres, as the host reports them.
struct MarkLineMm {
  double topY = 0;
  double bottomY = 0;
};
// Asked once per job, after the drawing is read; may throw (no mark line, host gone).
using MarkLineReader = std::function<MarkLineMm()>;

// Reads JoinPath(workFolder, "MS.plt") and writes JoinPath(workFolder, "f<k>.plt") for
// k = 1 .. segmentCount. Never throws: a failure outside the writers ends it in silence, a
// failure inside a writer is shown through messages and the next strip follows.
void DivideSegments(const std::string& workFolder, int32_t segmentCount,
                    const MarkLineReader& readMarkLine, MessageSink& messages);

}  // namespace kerfline

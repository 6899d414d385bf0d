// kerfline inspect: a short report of what the splitter's reader makes of an HPGL file.
#pragma once

#include <string>
#include <string_view>

#include "preview/JobFile.h"

namespace kerfline {

// Commands used and dropped by kind, points, strokes and the odd-count warning, the boxes in
// plotter units and millimetres, the pen-down length, and the toolbar's lines in the file.
std::string InspectReport(const JobFile& job);

// What the sender reads of the same bytes, as a cutter reads HPGL: strokes, points, arcs, the
// commands it passes through by kind, with the warning a transform would bring; or why it refuses
// the file.
std::string SenderReadingReport(std::string_view text);

}  // namespace kerfline

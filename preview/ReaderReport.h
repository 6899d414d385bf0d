// kerfline inspect: a short report of what the splitter's reader makes of an HPGL file.
#pragma once

#include <string>

#include "preview/JobFile.h"

namespace kerfline {

// Commands used and dropped by kind, points, strokes and the odd-count warning, the boxes in
// plotter units and millimetres, the pen-down length, and the toolbar's lines in the file.
std::string InspectReport(const JobFile& job);

}  // namespace kerfline

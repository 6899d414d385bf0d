// The contour-cut command (menu item Contourout) and its routing to the single-mark or multi-segment job.
#pragma once

#include <string>
#include <string_view>

#include "shell/Program.h"
#include "shell/Toolbar.h"

namespace kerfline {

inline constexpr std::string_view kContourNothingSelectedMessage =
    "Please select a object!(Select cutting object(s)),you can see operation video-How to cut "
    "out the contour?";
// Message code of a page without registration marks.
inline constexpr std::string_view kNoMarksCode = "18";

// The Click of Contourout. Raises nothing: a failure ends the command under its one handler,
// which returns the toolbar to ready.
void ContouroutClick(Program& program, Toolbar& toolbar);

// Counts the "TMark" shapes and runs the single-mark or the multi-segment job, busy meanwhile.
void OutTracedata(Program& program, Toolbar& toolbar);

// The single-mark job: CutContour prepares and exports in silence (reporting only a missing
// sender); OutMarkData writes the mark parameter lines over the start of path and raises its
// errors.
void CutContour(Program& program, Toolbar& toolbar);
void OutMarkData(Program& program, const std::string& path);

// The multi-segment job: CutMSContour exports MS.plt and splits it into the segment files,
// OutMSMarkData appends each segment's mark lines. Both skip failing steps in silence.
void CutMSContour(Program& program, MessageSink& messages);
void OutMSMarkData(Program& program);

}  // namespace kerfline

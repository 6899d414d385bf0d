// The contour-cut command (menu item Contourout) and its routing to the single-mark or multi-segment job.
#pragma once

#include "shell/Program.h"
#include "shell/Toolbar.h"

namespace kerfline {

void ContouroutClick(Program& program, Toolbar& toolbar);

}  // namespace kerfline

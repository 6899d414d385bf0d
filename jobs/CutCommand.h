// The cut command: the selection becomes the job file Bladesend1.tmp and Bladesend is started.
#pragma once

#include <string_view>

#include "shell/Program.h"
#include "shell/Toolbar.h"

namespace kerfline {

inline constexpr std::string_view kCutNothingSelectedMessage =
    "Please select a object!(Select cutting object(s)),you can see operation video-How to cut "
    "out the image directly?";

// The cut button and the menu item CutPolt. Raises nothing: a failure ends the command under
// its one handler, which returns the toolbar to ready.
void RunCutCommand(Program& program, Toolbar& toolbar);

// The cut's preparation: layers, first job size, sender check, export. Every failing step is
// skipped in silence; only a missing sender is reported.
void PrepareCut(Program& program, Toolbar& toolbar);

}  // namespace kerfline

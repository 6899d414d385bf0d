// The cut command: the selection becomes the job file Bladesend1.tmp and Bladesend is started.
#pragma once

#include "shell/Program.h"
#include "shell/Toolbar.h"

namespace kerfline {

void RunCutCommand(Program& program, Toolbar& toolbar);

}  // namespace kerfline

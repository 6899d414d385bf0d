// Placeholder until the cut command lands.
#include "cutjob/CutCommand.h"

namespace kerfline {

void RunCutCommand(Program&, Toolbar&) {}

}  // namespace kerfline

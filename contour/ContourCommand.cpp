// Placeholder until the contour-cut command lands.
#include "contour/ContourCommand.h"

namespace kerfline {

void ContouroutClick(Program&, Toolbar&) {}

}  // namespace kerfline

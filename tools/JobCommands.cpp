// Placeholder until the command lands.
#include <iostream>

#include "tools/Commands.h"

namespace kerfline::tools {

int RunCut(Args) {
  std::cerr << "kerfline: not available yet\n";
  return kExitFailed;
}
int RunContour(Args) {
  std::cerr << "kerfline: not available yet\n";
  return kExitFailed;
}

}  // namespace kerfline::tools

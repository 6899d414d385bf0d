// Placeholder until the command lands.
#include <iostream>

#include "tools/Commands.h"

namespace kerfline::tools {

int RunPreview(Args) {
  std::cerr << "kerfline: not available yet\n";
  return kExitFailed;
}
int RunInspect(Args) {
  std::cerr << "kerfline: not available yet\n";
  return kExitFailed;
}

}  // namespace kerfline::tools

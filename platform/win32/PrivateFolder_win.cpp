// Windows keeps the work folder in the user's own temp folder, so there is nothing to check.
#include "platform/PrivateFolder.h"

namespace kerfline {

std::string PrivateFolderProblem(const std::string&) { return {}; }

}  // namespace kerfline

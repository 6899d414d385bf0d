// Placeholder string table until the generated one lands.
#include "platform/posix/StringResources.h"

namespace kerfline::posix {

std::string_view LookUpStringResource(uint32_t) { return {}; }

}  // namespace kerfline::posix

// Placeholder until the splitter lands.
#include "segment/Splitter.h"

namespace kerfline {

void DivideSegments(const std::string&, int32_t, const MarkLineReader&, MessageSink&) {}

}  // namespace kerfline

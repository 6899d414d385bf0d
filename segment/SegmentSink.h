// Where the segment writers' bytes go: one sink per strip.
#pragma once

#include <string_view>

namespace kerfline {

// Where one segment body goes.
class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
};

}  // namespace kerfline

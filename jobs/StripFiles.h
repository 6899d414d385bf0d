// The multi-segment job's strip files: the splitter's outputs in the work folder, and its run there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Messages.h"
#include "segment/Splitter.h"

namespace kerfline {

// The files "f<k>.plt" in a folder, each created afresh.
class SegmentFiles : public SegmentOutputs {
 public:
  explicit SegmentFiles(std::string folder) : folder_(std::move(folder)) {}
  std::unique_ptr<SegmentSink> Create(int32_t segment) override;
  void PlanStrips(int32_t count) override { keepOpen_ = CanHoldOpen(count); }

 private:
  std::string folder_;
  bool keepOpen_ = true;
};

// Splits the work folder's MS.plt into its "f<k>.plt", k = 1 .. segmentCount. Never throws: a
// failure outside the writers ends it in silence, a failure inside a writer is shown through
// messages and the next strip follows, and memory running out is the failure of each strip not
// finished, shown like a writer's.
void DivideSegments(const std::string& workFolder, int32_t segmentCount,
                    const MarkLineReader& readMarkLine, MessageSink& messages);

}  // namespace kerfline

// Mark line lookup, TMark count and the text of the mark parameter lines.
#include "jobs/MarkData.h"

#include "jobs/SharedSteps.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

namespace kerfline {

// Reads the mark line's bounds from the host document and formats mark values as the TB and SB
// text of a job. ReadMarkLineBounds goes through FindMarkLine for each bound, so no shape is held
// between reads, and returns millimetres. Callers convert these to whole plotter units before
// MarkParameterLines, which only formats. CountTMarks is a separate walk over the current page.
std::unique_ptr<HostShape> FindMarkLine(HostApplication& host) {
  return host.currentPage()
      ->layers()
      ->item(std::string(kMarkLayerName))
      ->layerShapes()
      ->item(std::string(kMarkLineName));
}

MarkLineBounds ReadMarkLineBounds(HostApplication& host, StepFailure onFailure) {
  // With kSkip every failing read is reported from this one place, since SkipOnError takes its
  // caller's position here.
  const auto step = [onFailure](auto&& read) {
    if (onFailure == StepFailure::kSkip) {
      SkipOnError(read);
    } else {
      read();
    }
  };
  MarkLineBounds bounds;
  step([&] { resetDocumentFrame(host); });
  step([&] { bounds.rightX = FindMarkLine(host)->getNumber("RightX"); });
  step([&] { bounds.leftX = FindMarkLine(host)->getNumber("LeftX"); });
  step([&] { bounds.topY = FindMarkLine(host)->getNumber("TopY"); });
  step([&] { bounds.bottomY = FindMarkLine(host)->getNumber("BottomY"); });
  step([&] { bounds.right = FindMarkLine(host)->getNumber("RightX"); });
  step([&] { bounds.bottom = FindMarkLine(host)->getNumber("BottomY"); });
  return bounds;
}

// For example, 4000, 8000, 4100, 200 and 3 give "TB4000,8000,4100,200;" and then "SB3;".
std::string MarkParameterLines(int64_t width, int64_t length, int64_t right, int64_t bottom,
                               int64_t multiMark) {
  std::string lines = "TB";
  AppendDecimal(lines, width);
  lines.push_back(',');
  AppendDecimal(lines, length);
  lines.push_back(',');
  AppendDecimal(lines, right);
  lines.push_back(',');
  AppendDecimal(lines, bottom);
  lines.append(";\r\nSB");
  AppendDecimal(lines, multiMark);
  lines.append(";\r\n");
  return lines;
}

int32_t CountTMarks(HostApplication& host) {
  int32_t count = 0;
  for (const auto& shape : host.currentPage()->pageShapes()) {
    if (shape->shapeName() == kTMarkName) ++count;
  }
  return count;
}

}  // namespace kerfline

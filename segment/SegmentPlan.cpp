// The segment plan and the one place boundary values and crossing points are computed.
#include "segment/SegmentPlan.h"

#include "platform/Numbers.h"

namespace kerfline {

void PlanSegments(SplitterState& state, MessageSink& messages) {
  const int32_t height = CheckedInt32(int64_t{state.MarkTop} - int64_t{state.MarkBottom});
  const int32_t length =
      RoundToInt32(static_cast<double>(height) / static_cast<double>(state.SegmentCount));
  state.SegmentLength = length;
  std::string_view message;
  if (length == 0) {
    message = kZeroSegmentLengthMessage;
  } else if (height < length) {
    message = kSegmentTooLongMessage;
  } else if (length < height) {
    state.PlannedSegments = state.SegmentCount;
    return;
  } else {
    message = kEnterSegmentAgainMessage;
  }
  state.PlannedSegments = 0;
  messages.ShowMessage(message, MessageIcon::kNone);
}

int32_t BoundaryY(int32_t bottom, int64_t i, int32_t length) {
  return CheckedInt32(int64_t{bottom} + CheckedInt32(CheckedInt32(i) * int64_t{length}));
}

int32_t CrossingX(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int32_t limit) {
  // Three separate roundings in this order (the library is built without contraction into
  // fused multiply-adds and with SSE arithmetic, so every build gives the same bytes). A value
  // beyond 2^53 becomes its nearest double, as its decimal text would.
  const double xaValue = static_cast<double>(xa), yaValue = static_cast<double>(ya);
  const double d = (yaValue - limit) * (xaValue - static_cast<double>(xb));
  const double q = d / (yaValue - static_cast<double>(yb));
  return RoundToInt32(xaValue - q);
}

}  // namespace kerfline

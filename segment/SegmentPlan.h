// The splitter's module state, the segment plan, and the boundary and crossing arithmetic.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Messages.h"

namespace kerfline {

// The messages of the splitter, shown whatever the language setting.
inline constexpr std::string_view kOddStrokeBoundsMessage =
    "PLT文件有误，请检查文件最后坐标是否是PU动作";
inline constexpr std::string_view kZeroSegmentLengthMessage = "分段长度为0，将不进行分段处理";
inline constexpr std::string_view kSegmentTooLongMessage =
    "输入的分段长度大于最大值，将不进行分段处理";
inline constexpr std::string_view kEnterSegmentAgainMessage = "请重新输入分段值";

// The module state of one splitter job; coordinates in plotter units.
struct SplitterState {
  int32_t SegmentCount = 0;  // N
  int32_t MarkTop = 0;
  int32_t MarkBottom = 0;      // B, the origin of every boundary
  int32_t SegmentLength = 0;   // S
  double PlannedSegments = 0;  // N when the plan is valid, else 0
  int32_t CurrentSegment = 0;  // k, 1 .. N
};

// Sets SegmentLength and PlannedSegments from MarkTop, MarkBottom and SegmentCount, showing
// the message of an invalid plan. Throws OverflowError when the mark height does not fit 32 bits.
void PlanSegments(SplitterState& state, MessageSink& messages);

// B + i * S in 32-bit arithmetic: OverflowError when the product or the sum does not fit.
int32_t BoundaryY(int32_t bottom, int64_t i, int32_t length);

// The x where the line from point a (named first) to point b meets y = limit, rounded half to
// even: d = (ya - limit) * (xa - xb), q = d / (ya - yb), x = xa - q, with the points' values
// as 64-bit floating point. OverflowError when it does not fit 32 bits (a horizontal line
// included).
int32_t CrossingX(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int32_t limit);

}  // namespace kerfline

// PlanSegments: the segment length and the messages of an invalid plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Errors.h"
#include "segment/SegmentPlan.h"
#include "tests/segment/Recording.h"

namespace kerfline {
namespace {

struct PlanCase {
  int32_t top, bottom, count;
  int32_t length;
  double planned;
  std::string_view message;  // empty: none
};

const PlanCase kPlanCases[] = {
    {7000, 1000, 3, 2000, 3, {}},
    {1, 0, 2, 0, 0, kZeroSegmentLengthMessage},  // 0.5 rounds to even 0
    {3, 0, 2, 2, 2, {}},                         // 1.5 rounds to 2
    {105, 100, 2, 2, 2, {}},                     // 2.5 rounds to even 2
    {7, 0, 2, 4, 2, {}},                         // 3.5 rounds to 4
    {2, 0, 1, 2, 0, kEnterSegmentAgainMessage},  // S = H
    {0, 10, 2, -5, 0, kSegmentTooLongMessage},   // H < S < 0
    {0, 1, 2, 0, 0, kZeroSegmentLengthMessage},  // H = -1: S rounds to 0
    {0, 0, 5, 0, 0, kZeroSegmentLengthMessage},
    {-100, -400, 4, 75, 4, {}},
};

TEST(PlanSegments, LengthAndMessageFollowTheMarkHeight) {
  for (const PlanCase& c : kPlanCases) {
    SplitterState state;
    state.MarkTop = c.top;
    state.MarkBottom = c.bottom;
    state.SegmentCount = c.count;
    testing::RecordedMessages messages;
    PlanSegments(state, messages);
    SCOPED_TRACE(std::to_string(c.top) + " " + std::to_string(c.bottom) + " " +
                 std::to_string(c.count));
    EXPECT_EQ(state.SegmentLength, c.length);
    EXPECT_EQ(state.PlannedSegments, c.planned);
    EXPECT_EQ(messages.texts, c.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{std::string(c.message)});
  }
}

TEST(PlanSegments, MarkHeightBeyond32BitsIsAnOverflow) {
  SplitterState state;
  state.MarkTop = 2000000000;
  state.MarkBottom = -2000000000;
  state.SegmentCount = 2;
  testing::RecordedMessages messages;
  EXPECT_THROW(PlanSegments(state, messages), RunTimeError);
}

TEST(BoundaryAndCrossing, ThirtyTwoBitArithmetic) {
  EXPECT_EQ(BoundaryY(1000, 2, 2000), 5000);
  EXPECT_EQ(BoundaryY(-2000000000, 2, 1000000000), 0);                // the product just fits
  EXPECT_THROW(BoundaryY(-2000000000, 3, 1000000000), RunTimeError);  // product overflows
  EXPECT_THROW(BoundaryY(2000000000, 1, 200000000), RunTimeError);    // sum overflows
  EXPECT_EQ(CrossingX(0, 0, 1000, 5000, 3000), 600);
  EXPECT_EQ(CrossingX(0, 0, 5, 2, 1), 2);  // 2.5 to even
  EXPECT_EQ(CrossingX(0, 0, 7, 2, 1), 4);  // 3.5 to even
  EXPECT_EQ(CrossingX(0, 0, -5, 2, 1), -2);
  EXPECT_THROW(CrossingX(0, 5, 10, 5, 5), RunTimeError);  // a horizontal line has no crossing
}

}  // namespace
}  // namespace kerfline

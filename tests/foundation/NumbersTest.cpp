// Rounding, range checks and decimal text, shared by every number the program writes.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Errors.h"
#include "platform/Numbers.h"

namespace kerfline {
namespace {

// Pins the number helpers with literal inputs and no shared state: each test calls a helper and
// compares the result or expects a RunTimeError. Inputs sit at ties and at the edges of the
// integer types, where a wrong rounding or a late range check would show.
TEST(NumbersTest, RoundsHalvesToEven) {
  const struct {
    double in;
    double out;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},    {-0.5, -0},
               {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {1333.47, 1333}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(NumbersTest, FloorsTowardsMinusInfinity) {
  EXPECT_EQ(FloorToInt64(-0.5), -1);
  EXPECT_EQ(FloorToInt64(12.9), 12);
  EXPECT_EQ(FloorToInt64(-12.0), -12);
  EXPECT_EQ(FloorToInt32(2000.8), 2000);
}

// The range is judged on the rounded result, not on the input: -32768.5 ties to the even -32768
// and fits, while 32767.5 ties to 32768, one past the top.
TEST(NumbersTest, RangeChecksThrowOverflow) {
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  EXPECT_THROW(RoundToInt16(32767.5), RunTimeError);
  EXPECT_EQ(RoundToInt64(32768.5), 32768);
  EXPECT_THROW(RoundToInt64(1e19), RunTimeError);
  EXPECT_EQ(RoundToInt32(2147483647.0), INT32_MAX);
  // The tie goes up to 2147483648, one more than INT32_MAX.
  EXPECT_THROW(RoundToInt32(2147483647.5), RunTimeError);
  EXPECT_THROW(FloorToInt32(-2147483649.0), RunTimeError);
  EXPECT_THROW(FloorToInt64(1e300), RunTimeError);
  EXPECT_THROW(CheckedInt32(int64_t{1} << 31), RunTimeError);
  try {
    RoundToInt16(1e6);
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Number(), 6);
  }
}

TEST(NumbersTest, DecimalTextHasSignOnlyWhenNegative) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(-400), "-400");
  EXPECT_EQ(DecimalText(4400), "4400");
  // The lowest value has no positive counterpart in 64 bits, so negating it first would overflow.
  EXPECT_EQ(DecimalText(INT64_MIN), "-9223372036854775808");
}

// Settings files and edit boxes show these: plain decimals, as short as read back the same.
TEST(NumbersTest, FractionTextIsPlainDecimals) {
  const std::pair<double, const char*> cases[] = {
      {0.25, "0.25"}, {1016, "1016"},      {100000, "100000"}, {4000000, "4000000"},
      {-0.5, "-0.5"}, {1e-7, "0.0000001"}, {1e300, "1e+300"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FractionText(value), text) << text;
}

}  // namespace
}  // namespace kerfline

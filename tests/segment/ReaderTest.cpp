// The reader and FindStrokes on the inputs that show each of their rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "segment/PltReader.h"

namespace kerfline {
namespace {

using Values = std::vector<std::optional<int64_t>>;

// The expected columns and pens include two entries that the job text does not contain: a first
// one at 0, 0 without a pen and a last one at 0, 0 with the pen up. Points of the job therefore
// count from 1. The bounds open with a 0, followed by the start and end index of the strokes in
// turn: {0, 1, 3} is one stroke from entry 1 to entry 3.
struct ReaderCase {
  const char* name;
  std::string plt;
  Values x, y;
  std::string pens;  // ' ' none, 'U', 'D'
  StrokeBounds bounds;
};

// One character for each entry, so a failed comparison prints as two short strings that can be
// lined up with the columns.
std::string PenText(const std::vector<Pen>& pens) {
  std::string text;
  for (Pen pen : pens) text += pen == Pen::kUp ? 'U' : pen == Pen::kDown ? 'D' : ' ';
  return text;
}

// A coordinate too large for 64 bits comes out as an empty optional, which is what kBig stands for
// in the tables.
Values ValuesOf(const CoordinateColumn& column) {
  Values values;
  for (size_t i = 0; i < column.Size(); ++i) values.push_back(column.Get(i));
  return values;
}

// A coordinate with more digits than 64 bits hold.
const std::optional<int64_t> kBig;
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Numbers go to the two columns in turn. PU5 leaves its 5 out but fills the second column with a
// 0, so the following PD10,20 is expected as (10, 0). In "PU 100,200" the space ends an empty
// first number, which gives the point (0, 100) and drops the 200. The value 18446744073709551621
// is 2^64 + 5: arithmetic that wrapped would store 5, where the table has to mark it as too large.
const ReaderCase kReaderCases[] = {
    {"no pen moves of four characters or more", "IN;SP1;PU;PD;PA;", {0, 0}, {0, 0}, " U", {0}},
    {"pairs in one command",
     "PU100,200;PD300,200,300,400;PU0,0;",
     {0, 100, 300, 300, 0, 0},
     {0, 200, 200, 400, 0, 0},
     " UDDUU",
     {0, 1, 3}},
    {"stroke starts where the pen goes down on the same point",
     "PU100,200;PD100,200,300,400;",
     {0, 100, 100, 300, 0},
     {0, 200, 200, 400, 0},
     " UDDU",
     {0, 2, 3}},
    {"file starting pen down has only an end entry",
     "PD10,10;PU0,0;",
     {0, 10, 0, 0},
     {0, 10, 0, 0},
     " DUU",
     {0, 1}},
    {"PA is a pen-up move", "PA5,5;", {0, 5, 0}, {0, 5, 0}, " UU", {0}},
    {"decimal point skipped", "PD12.5,7;", {0, 125, 0}, {0, 7, 0}, " DU", {0, 1}},
    {"minus anywhere negates", "PU-5,3-;", {0, -5, 0}, {0, -3, 0}, " UU", {0}},
    {"odd count drops the pending first coordinate",
     "PU5;PD10,20;",
     {0, 10, 0},
     {0, 0, 0},
     " DU",
     {0, 1}},
    {"space after the letters",
     "PU 100,200;PD1,2;",
     {0, 0, 1, 0},
     {0, 100, 0, 0},
     " UDU",
     {0, 1, 2}},
    {"CR LF inside a command", "PU10\r\n0,2\r\n00;", {0, 100, 0}, {0, 200, 0}, " UU", {0}},
    {"other and lower-case commands dropped", "pu10,10;SP1;VS32;PD;", {0, 0}, {0, 0}, " U", {0}},
    {"text after the last semicolon never used", "PU1,2;PD3,4", {0, 1, 0}, {0, 2, 0}, " UU", {0}},
    {"unfinished command after out-of-step ones",
     "PU1,2;PU5;PU6;PD7,8,9",
     {0, 1, 0},
     {0, 2, 0},
     " UU",
     {0}},
    {"largest coordinates",
     "PD2147483647,-2147483647;",
     {0, 2147483647, 0},
     {0, -2147483647, 0},
     " DU",
     {0, 1}},
    {"coordinates beyond 32 bits held, beyond 64 bits marked",
     "PU1,2147483648;PD99999999999999999999999,1;",
     {0, 1, kBig, 0},
     {0, 2147483648, 1, 0},
     " UDU",
     {0, 1, 2}},
    {"64-bit limits held, one more marked",
     "PD9223372036854775807,-9223372036854775808;PU-9223372036854775809,9223372036854775808;",
     {0, kInt64Max, kBig, 0},
     {0, kInt64Min, kBig, 0},
     " DUU",
     {0, 1}},
    {"digits past 2^64 do not wrap around",
     "PD18446744073709551621,18446744073709551615;",
     {0, kBig, 0},
     {0, kBig, 0},
     " DU",
     {0, 1}},
    {"leading zeros are no digits too many",
     "PD000000000000000000000001,-00000000000000000000002147483648;",
     {0, 1, 0},
     {0, kInt32Min, 0},
     " DU",
     {0, 1}},
    {"equal values beyond 32 bits start the stroke on the pen-down point",
     "PU-2147483648,3000000000;PD-2147483648,3000000000,99999999999,-5;PU0,0;",
     {0, kInt32Min, kInt32Min, 99999999999, 0, 0},
     {0, 3000000000, 3000000000, -5, 0, 0},
     " UDDUU",
     {0, 2, 3}},
    {"letters inside numbers skipped", "PDx1y2z,3e4;", {0, 12, 0}, {0, 34, 0}, " DU", {0, 1}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, FillsTheTableAndFindsTheStrokes) {
  const ReaderCase& c = GetParam();
  const PointTable table = ReadPltText(c.plt);
  EXPECT_EQ(ValuesOf(table.PltX), c.x);
  EXPECT_EQ(ValuesOf(table.PltY), c.y);
  EXPECT_EQ(PenText(table.PltPen), c.pens);
  EXPECT_EQ(FindStrokes(table), c.bounds);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them to be unique, so two cases must differ in more
                           // than spaces and punctuation.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(Reader, SameCoordinatesTooLargeStillStartTheStrokeAtThePenUpPoint) {
  // A coordinate the table cannot hold never equals another, so the stroke keeps the point the
  // pen was lowered from.
  EXPECT_EQ(FindStrokes(ReadPltText("PU99999999999999999999,1;PD99999999999999999999,1;PU0,0;")),
            (StrokeBounds{0, 1, 2}));
}

TEST(Reader, PenDownPointIsTheSameOnlyWhenBothValuesAre) {
  struct SameCase {
    const char* plt;
    StrokeBounds bounds;
  };
  // Entry 1 is the pen-up point and entry 2 the pen-down point. When both coordinates match, the
  // stroke starts at 2, giving {0, 2, 2}; a difference of one unit in either keeps the start at 1.
  // Neighbouring values at the 32-bit and 64-bit limits would look equal if they were clamped or
  // narrowed. In the last case -0 has to read as 0.
  const SameCase cases[] = {
      {"PU99999999999,1;PD99999999999,1;PU0,0;", {0, 2, 2}},
      {"PU99999999999,1;PD99999999998,1;PU0,0;", {0, 1, 2}},
      {"PU1,-9223372036854775808;PD1,-9223372036854775808;PU0,0;", {0, 2, 2}},
      {"PU1,-9223372036854775808;PD1,-9223372036854775807;PU0,0;", {0, 1, 2}},
      // The largest 32-bit magnitude beside the smallest 32-bit value, which is held apart.
      {"PU5,-2147483648;PD5,-2147483647;PU0,0;", {0, 1, 2}},
      {"PU-2147483648,0;PD2147483648,0;PU0,0;", {0, 1, 2}},
      {"PU-2147483648,0;PD-2147483648,-0;PU0,0;", {0, 2, 2}},
  };
  for (const SameCase& c : cases) {
    EXPECT_EQ(FindStrokes(ReadPltText(c.plt)), c.bounds) << c.plt;
  }
}

}  // namespace
}  // namespace kerfline

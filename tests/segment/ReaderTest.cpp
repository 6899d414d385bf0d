// The reader and FindStrokes on the inputs that show each of their rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/PltReader.h"

namespace kerfline {
namespace {

struct ReaderCase {
  const char* name;
  std::string plt;
  std::vector<int32_t> x, y;
  std::string pens;  // ' ' none, 'U', 'D'
  StrokeBounds bounds;
};

std::string PenText(const std::vector<Pen>& pens) {
  std::string text;
  for (Pen pen : pens) text += pen == Pen::kUp ? 'U' : pen == Pen::kDown ? 'D' : ' ';
  return text;
}

constexpr int32_t kBig = kTooLarge;

const ReaderCase kReaderCases[] = {
    {"no pen moves of four characters or more", "IN;SP1;PU;PD;PA;", {0, 0}, {0, 0}, " U", {0}},
    {"pairs in one command", "PU100,200;PD300,200,300,400;PU0,0;",
     {0, 100, 300, 300, 0, 0}, {0, 200, 200, 400, 0, 0}, " UDDUU", {0, 1, 3}},
    {"stroke starts where the pen goes down on the same point",
     "PU100,200;PD100,200,300,400;", {0, 100, 100, 300, 0}, {0, 200, 200, 400, 0}, " UDDU",
     {0, 2, 3}},
    {"file starting pen down has only an end entry", "PD10,10;PU0,0;", {0, 10, 0, 0},
     {0, 10, 0, 0}, " DUU", {0, 1}},
    {"PA is a pen-up move", "PA5,5;", {0, 5, 0}, {0, 5, 0}, " UU", {0}},
    {"decimal point skipped", "PD12.5,7;", {0, 125, 0}, {0, 7, 0}, " DU", {0, 1}},
    {"minus anywhere negates", "PU-5,3-;", {0, -5, 0}, {0, -3, 0}, " UU", {0}},
    {"odd count drops the pending first coordinate", "PU5;PD10,20;", {0, 10, 0},
     {0, 0, 0}, " DU", {0, 1}},
    {"space after the letters", "PU 100,200;PD1,2;", {0, 0, 1, 0}, {0, 100, 0, 0}, " UDU",
     {0, 1, 2}},
    {"CR LF inside a command", "PU10\r\n0,2\r\n00;", {0, 100, 0}, {0, 200, 0}, " UU", {0}},
    {"other and lower-case commands dropped", "pu10,10;SP1;VS32;PD;", {0, 0}, {0, 0}, " U",
     {0}},
    {"text after the last semicolon never used", "PU1,2;PD3,4", {0, 1, 0}, {0, 2, 0}, " UU",
     {0}},
    {"unfinished command after out-of-step ones", "PU1,2;PU5;PU6;PD7,8,9",
     {0, 1, 0}, {0, 2, 0}, " UU", {0}},
    {"largest coordinates", "PD2147483647,-2147483647;", {0, 2147483647, 0},
     {0, -2147483647, 0}, " DU", {0, 1}},
    {"coordinates too large are marked", "PU1,2147483648;PD99999999999999999999999,1;",
     {0, 1, kBig, 0}, {0, kBig, 1, 0}, " UDU", {0, 1, 2}},
    {"letters inside numbers skipped", "PDx1y2z,3e4;", {0, 12, 0}, {0, 34, 0}, " DU", {0, 1}},
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, FillsTheTableAndFindsTheStrokes) {
  const ReaderCase& c = GetParam();
  const PointTable table = ReadPltText(c.plt);
  EXPECT_EQ(table.PltX, c.x);
  EXPECT_EQ(table.PltY, c.y);
  EXPECT_EQ(PenText(table.PltPen), c.pens);
  EXPECT_EQ(FindStrokes(table), c.bounds);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(Reader, SameCoordinatesTooLargeStillStartTheStrokeAtThePenUpPoint) {
  // A coordinate the table cannot hold never equals another, so the stroke keeps the point the
  // pen was lowered from.
  EXPECT_EQ(FindStrokes(ReadPltText("PU99999999999,1;PD99999999999,1;PU0,0;")),
            (StrokeBounds{0, 1, 2}));
}

}  // namespace
}  // namespace kerfline

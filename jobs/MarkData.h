// The mark line on the mark layer, and the mark parameter lines written for the cutter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/Host.h"

namespace kerfline {

// The shape "MarkLine" on the layer "MarkLayer" of the current page, looked up afresh.
std::unique_ptr<HostShape> FindMarkLine(HostApplication& host);

// How a procedure takes a failing step: raised to its caller, or skipped in silence.
enum class StepFailure { kRaise, kSkip };

// The mark line's bounds in millimetres, as the mark parameter lines read them: its right
// edge and its bottom are read twice, once for the size and once for the position.
struct MarkLineBounds {
  double rightX = 0, leftX = 0, topY = 0, bottomY = 0;
  double right = 0, bottom = 0;
};

// Resets the document frame, then reads RightX, LeftX, TopY, BottomY, RightX and BottomY of
// the mark line, each looked up afresh. With kSkip a failing read leaves its bound 0 and the
// next one runs; with kRaise the first failure ends it.
MarkLineBounds ReadMarkLineBounds(HostApplication& host, StepFailure onFailure);

// "TB" W "," L "," X "," Y ";" CR LF, then "SB" n ";" CR LF.
std::string MarkParameterLines(int64_t width, int64_t length, int64_t right, int64_t bottom,
                               int64_t multiMark);

// The number of shapes named exactly "TMark" on the current page.
int32_t CountTMarks(HostApplication& host);

}  // namespace kerfline

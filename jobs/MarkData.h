// The mark line on the mark layer, and the mark parameter lines written for the cutter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/Host.h"

namespace kerfline {

// The shape "MarkLine" on the layer "MarkLayer" of the current page, looked up afresh.
std::unique_ptr<HostShape> FindMarkLine(HostApplication& host);

// "TB" W "," L "," X "," Y ";" CR LF, then "SB" n ";" CR LF.
std::string MarkParameterLines(int64_t width, int64_t length, int64_t right, int64_t bottom,
                               int64_t multiMark);

// The number of shapes named exactly "TMark" on the current page.
int32_t CountTMarks(HostApplication& host);

}  // namespace kerfline

// A job or strip file as the splitter's reader sees it, the toolbar's lines, its measures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/JobLines.h"
#include "segment/PltReader.h"
#include "segment/PointTable.h"

namespace kerfline {

// The smallest box around points added one by one; empty until the first.
class Extent {
 public:
  void Add(int64_t x, int64_t y);
  void Add(const PlotBox& box);
  void Add(const Extent& other);
  bool Empty() const { return empty_; }
  const PlotBox& Box() const { return box_; }

 private:
  bool empty_ = true;
  PlotBox box_;
};

// Point i of the table as (x, y), unless a coordinate of it is too large for the table.
std::optional<std::pair<int64_t, int64_t>> TablePoint(const PointTable& table, int32_t i);

// What the point table holds, counted once. Points are 1 .. n (the dummy point and the
// closing point left out); a move with the pen down runs from point i - 1 to point i, i >= 2.
struct JobMeasures {
  int64_t points = 0, penUpPoints = 0, penDownPoints = 0;
  int64_t tooLarge = 0;  // coordinates too large for the table; their points are not measured
  Extent allPoints;
  Extent penDown;  // the ends of every pen-down move
  double penDownLength = 0;
};

JobMeasures MeasureJob(const PointTable& table);

struct JobFile {
  std::string path;
  uint64_t size = 0;
  PointTable table;
  PltReadTally tally;
  JobLines lines;
};

// The file through the splitter's reader, in one pass. Throws FileNotFoundError or
// FileAccessError when it cannot be read.
JobFile ReadJobFile(const std::string& path);
// The same over bytes in memory, reported under the name path.
JobFile ReadJobText(std::string path, std::string_view text);

// Plotter units as millimetres with three decimals, exact (one unit is 0.025 mm): "-0.300".
std::string MillimetreText(int64_t units);
// The distance from `from` up to `to` (to >= from) the same way; exact even where the
// difference of two coordinates exceeds 64 bits.
std::string MillimetreSpanText(int64_t from, int64_t to);

}  // namespace kerfline

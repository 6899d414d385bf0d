// A job or strip file as the splitter's reader sees it, the toolbar's lines, its measures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "segment/PltReader.h"
#include "segment/PointTable.h"

namespace kerfline {

// A line the toolbar writes into a job file: the job header "DB0,0,X,Y;", the mark box line
// "TB W,L,X,Y;" or the multi-mark line "SB n;".
struct JobLine {
  std::string text;             // as it stands, without its CR LF
  std::vector<int64_t> values;  // 4 for DB and TB, 1 for SB

  std::string_view Kind() const { return std::string_view(text).substr(0, 2); }
};

// One such line read from a command ending with ";"; nothing when the command is another.
std::optional<JobLine> ParseJobLine(std::string_view command);

struct JobLines {
  std::vector<JobLine> atStart;  // written over the first bytes (the job file, MS.plt)
  std::vector<JobLine> atEnd;    // appended after the body (the strip files)

  // The last line of that kind ("DB", "TB", "SB"), looking at the end first.
  const JobLine* Last(std::string_view kind) const;
};

// head: the file's first bytes; tail: its last bytes, which start at tailOffset (0 and the
// same text as head when the whole file is at hand). Lines at the start run from byte 0; lines
// at the end run up to the last byte, CR LF aside, and never reach back into those at the start.
JobLines FindJobLines(std::string_view head, std::string_view tail, uint64_t tailOffset);

// A rectangle in plotter units.
struct PlotBox {
  int64_t left = 0, bottom = 0, right = 0, top = 0;
};

// The box of a mark box line W,L,X,Y: width W and height L, right edge X, bottom edge Y.
PlotBox MarkBoxOf(const JobLine& markBox);
// The box a job header DB0,0,X,Y spans: from the first point to the second.
PlotBox HeaderBoxOf(const JobLine& header);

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

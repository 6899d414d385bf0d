// The toolbar's own lines in a job file: the job header DB, the mark box line TB, the multi-mark line SB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace kerfline

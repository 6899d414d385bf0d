// Reading the toolbar's lines back from a job file's first and last bytes.
#include "jobs/JobLines.h"

#include <algorithm>

namespace kerfline {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Takes an optional minus and decimal digits, with no plus sign or blanks. An empty text or a lone
// "-" gives nothing, so an empty field makes the whole command fail.
std::optional<int64_t> ParseWhole(std::string_view text) {
  const bool minus = !text.empty() && text.front() == '-';
  if (minus) text.remove_prefix(1);
  // 18 digits always fit 64 bits; the toolbar's numbers are far shorter.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return minus ? -value : value;
}

}  // namespace

std::optional<JobLine> ParseJobLine(std::string_view command) {
  // The shortest line is "SB0;", four characters; the check also keeps the substr calls below in
  // range.
  if (command.size() < 4 || command.back() != ';') return std::nullopt;
  const std::string_view kind = command.substr(0, 2);
  const size_t wanted = kind == "SB" ? 1 : (kind == "DB" || kind == "TB") ? 4 : 0;
  if (wanted == 0) return std::nullopt;
  JobLine line;
  line.text = std::string(command);
  // Drops the two letters and the closing ";": "TB4,5,6,7;" has 10 characters, so 7 are kept,
  // "4,5,6,7".
  std::string_view rest = command.substr(2, command.size() - 3);
  while (true) {
    const size_t comma = rest.find(',');
    const auto value = ParseWhole(rest.substr(0, comma));
    if (!value) return std::nullopt;
    line.values.push_back(*value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (line.values.size() != wanted) return std::nullopt;
  return line;
}

// Walks each list backwards. The pointer leads into this object's own vectors, so it holds only
// until they change or go away; null means no such line.
const JobLine* JobLines::Last(std::string_view kind) const {
  for (const auto* lines : {&atEnd, &atStart}) {
    for (auto it = lines->rbegin(); it != lines->rend(); ++it) {
      if (it->Kind() == kind) return &*it;
    }
  }
  return nullptr;
}

JobLines FindJobLines(std::string_view head, std::string_view tail, uint64_t tailOffset) {
  JobLines lines;
  size_t startEnd = 0;
  while (true) {
    const size_t semicolon = head.find(';', startEnd);
    if (semicolon == std::string_view::npos) break;
    auto line = ParseJobLine(head.substr(startEnd, semicolon + 1 - startEnd));
    // The first command of another kind is taken as the start of the plot body, and the scan stops
    // there.
    if (!line) break;
    lines.atStart.push_back(std::move(*line));
    startEnd = semicolon + 1;
    while (startEnd < head.size() && IsLineEnd(head[startEnd])) ++startEnd;
  }

  size_t end = tail.size();
  while (true) {
    size_t last = end;
    while (last > 0 && IsLineEnd(tail[last - 1])) --last;
    if (last == 0 || tail[last - 1] != ';') break;
    size_t first = last - 1;
    while (first > 0 && tail[first - 1] != ';' && !IsLineEnd(tail[first - 1])) --first;
    // A command that may begin before the bytes at hand is not judged.
    if (first == 0 && tailOffset > 0) break;
    // Both sides are file offsets, as head begins at byte 0. When "DB0,0,5,6;" CR LF is the whole
    // file, startEnd is 12 and first is 0, so the header isn't listed a second time.
    if (tailOffset + first < startEnd) break;
    auto line = ParseJobLine(tail.substr(first, last - first));
    if (!line) break;
    // The walk runs from the end backwards, so inserting in front keeps file order, which Last
    // relies on.
    lines.atEnd.insert(lines.atEnd.begin(), std::move(*line));
    end = first;
  }
  return lines;
}

// Needs the four values ParseJobLine ensures for TB. "TB40,30,100,20;" gives left 60, bottom 20,
// right 100, top 50.
PlotBox MarkBoxOf(const JobLine& markBox) {
  const auto& v = markBox.values;
  return {v[2] - v[0], v[3], v[2], v[3] + v[1]};
}

// The second point may lie on either side of the first, so the corners are sorted:
// "DB0,0,500,-300;" gives left 0, bottom -300, right 500, top 0.
PlotBox HeaderBoxOf(const JobLine& header) {
  const auto& v = header.values;
  return {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

}  // namespace kerfline

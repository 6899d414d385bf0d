// The inspect report, one fact a line, in a fixed order so that reports can be compared.
#include "preview/ReaderReport.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "platform/Numbers.h"
#include "segment/SegmentPlan.h"
#include "sender/SenderJob.h"

namespace kerfline {

namespace {

// A command's first characters as they can be shown on one line.
std::string HeadText(const std::string& head) {
  std::string text;
  for (unsigned char c : head) {
    // The range starts after the space, so a space is escaped too and appears as \x20. Control
    // characters and bytes above 0x7E cannot break the line layout of the report.
    if (c >= 0x21 && c <= 0x7e) {
      text.push_back(static_cast<char>(c));
    } else {
      // Room for the backslash, the x, two hex digits and the terminating zero. The loop variable
      // is unsigned, so a byte such as 0xE9 prints as two digits and not as a sign-extended
      // number.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

// "1 coordinate", "2 coordinates".
std::string Counted(int64_t count, std::string_view thing) {
  // The plural is a plain "s", so the word passed in must form its plural that way. Zero takes the
  // plural as well.
  return DecimalText(count) + ' ' + std::string(thing) + (count == 1 ? "" : "s");
}

// Lets the dropped list say why a pen command is there: its coordinates were absent, not its kind
// unknown.
bool IsPenMove(const std::string& head) { return head == "PU" || head == "PD" || head == "PA"; }

// The flag does two jobs. It picks the space or the comma in front of an entry, and if it is still
// true after the caller's loop, nothing was listed and the caller writes "none". It has to be set
// back to true before each new list.
void AppendCount(std::string& out, bool& first, int64_t count, std::string_view what) {
  out += first ? " " : ", ";
  first = false;
  AppendDecimal(out, count);
  out += ' ';
  out += what;
}

void AppendBox(std::string& out, std::string_view title, const Extent& extent) {
  out += title;
  if (extent.Empty()) {
    out += "none\n";
    return;
  }
  const PlotBox& b = extent.Box();
  out += "x " + DecimalText(b.left) + " .. " + DecimalText(b.right) + ", y " +
         DecimalText(b.bottom) + " .. " + DecimalText(b.top) + " plotter units = x " +
         MillimetreText(b.left) + " .. " + MillimetreText(b.right) + ", y " +
         MillimetreText(b.bottom) + " .. " + MillimetreText(b.top) + " mm (" +
         MillimetreSpanText(b.left, b.right) + " x " + MillimetreSpanText(b.bottom, b.top) +
         " mm)\n";
}

// A length in plotter units and millimetres. Only a drawing out at the 64-bit limits of the
// table has a length beyond 2^63: that one is shown as the whole number its double holds.
std::string LengthText(double units) {
  const double whole = RoundHalfEven(units);
  // The cast to int64_t is defined only below 2^63. Larger lengths take the path below, which
  // stays in floating point.
  if (whole < 0x1p63) {
    const int64_t length = static_cast<int64_t>(whole);
    return DecimalText(length) + " plotter units = " + MillimetreText(length) + " mm";
  }
  // The largest double has 309 digits before the point, so 400 characters also hold the point and
  // three decimals.
  char digits[400];
  std::string text(
      digits,
      std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0).ptr);
  text += " plotter units = ";
  // The buffer can be used again because text already holds a copy of the first number.
  // std::to_chars writes no terminating zero, so the end comes from the pointer it returns.
  text.append(
      digits,
      std::to_chars(digits, digits + sizeof digits, whole / 40, std::chars_format::fixed, 3).ptr);
  return text + " mm";
}

// Reads the values by position without checking how many there are: a DB line needs at least four,
// and the last branch needs one. Every kind other than DB and TB ends in that last branch and is
// described as a multi-mark line.
std::string LineMeaning(const JobLine& line) {
  const auto& v = line.values;
  if (line.Kind() == "DB") {
    return "job header: right edge " + DecimalText(v[2]) + ", bottom edge " + DecimalText(v[3]) +
           " (" + MillimetreText(v[2]) + ", " + MillimetreText(v[3]) + " mm)";
  }
  if (line.Kind() == "TB") {
    const PlotBox box = MarkBoxOf(line);
    return "mark box: " + DecimalText(v[0]) + " x " + DecimalText(v[1]) + ", x " +
           DecimalText(box.left) + " .. " + DecimalText(box.right) + ", y " +
           DecimalText(box.bottom) + " .. " + DecimalText(box.top) + " (" + MillimetreText(v[0]) +
           " x " + MillimetreText(v[1]) + " mm)";
  }
  return v[0] == 0 ? "multi-mark: off" : "multi-mark: " + DecimalText(v[0]) + " marks";
}

void AppendLines(std::string& out, std::string_view title, const std::vector<JobLine>& lines) {
  // Without lines the title is left out too, which lets the report end with a single sentence when
  // both lists are empty.
  if (lines.empty()) return;
  out += title;
  for (const JobLine& line : lines) out += "  " + line.text + "  " + LineMeaning(line) + '\n';
}

}  // namespace

std::string InspectReport(const JobFile& job) {
  std::string out = job.path + ": " + DecimalText(static_cast<int64_t>(job.size)) + " bytes\n";

  out += "commands read:";
  bool first = true;
  for (const auto& [head, count] : job.tally.used) AppendCount(out, first, count, HeadText(head));
  out += first ? " none\n" : "\n";

  out += "commands dropped:";
  first = true;
  // The empty command goes first under a name of its own, because its head would print as nothing
  // after the count. The loop below then skips it, so that it is not listed twice.
  if (const auto empty = job.tally.dropped.find(""); empty != job.tally.dropped.end()) {
    AppendCount(out, first, empty->second, "empty");
  }
  for (const auto& [head, count] : job.tally.dropped) {
    if (head.empty()) continue;
    AppendCount(out, first, count,
                IsPenMove(head) ? head + " without coordinates" : HeadText(head));
  }
  out += first ? " none\n" : "\n";
  if (job.tally.unfinishedCommand) out += "unfinished command after the last \";\": never used\n";

  const JobMeasures measures = MeasureJob(job.table);
  out += "points: " + DecimalText(measures.points) + " (" + DecimalText(measures.penUpPoints) +
         " pen up, " + DecimalText(measures.penDownPoints) + " pen down)\n";
  if (job.tally.firstCoordinates != job.tally.secondCoordinates) {
    out += "warning: " + DecimalText(job.tally.firstCoordinates) + " first and " +
           DecimalText(job.tally.secondCoordinates) +
           " second coordinates: the columns are out of step, the points follow the first\n";
  }
  if (measures.tooLarge > 0) {
    out += "warning: " + Counted(measures.tooLarge, "coordinate") +
           " too large for 64 bits: their points are left out below, the splitter's writers "
           "stop at them\n";
  }

  const StrokeBounds strokes = FindStrokes(job.table);
  // One entry of the list is not a stroke end, hence the minus one, and two ends make a stroke.
  // Five entries give 4 ends and 2 strokes; four entries give 3 ends, reported as 1 stroke with
  // the warning below.
  const int64_t ends = static_cast<int64_t>(strokes.size()) - 1;
  out += "strokes: " + DecimalText(ends / 2) + '\n';
  if (ends % 2 != 0) {
    // Only a first point with the pen down leaves an end without its start.
    out += "warning: " + Counted(ends, "stroke end") +
           ", an odd count (the first point is pen "
           "down): the splitter shows \"" +
           std::string(kOddStrokeBoundsMessage) +
           "\" for every strip, and its strips join points across pen-up moves\n";
  }

  AppendBox(out, "box of all points: ", measures.allPoints);
  AppendBox(out, "box of the pen-down moves: ", measures.penDown);
  out += "pen-down length: " + LengthText(measures.penDownLength) + '\n';

  AppendLines(out, "lines at the start:\n", job.lines.atStart);
  AppendLines(out, "lines at the end:\n", job.lines.atEnd);
  if (job.lines.atStart.empty() && job.lines.atEnd.empty()) out += "no DB, TB or SB lines\n";
  return out;
}

std::string SenderReadingReport(std::string_view text) {
  std::string out = "the sender reads:\n";
  // The check comes before the drawing is read, and a refused text gets only the reason, with no
  // counts.
  if (const std::string problem = sender::JobTextProblem(text); !problem.empty()) {
    return out + "  refused: " + problem + '\n';
  }
  std::vector<JobLine> lines;
  std::vector<sender::Element> drawing;
  sender::ReadDrawing(text, lines, drawing);
  int64_t strokes = 0, points = 0, arcs = 0, travels = 0;
  std::map<std::string, int64_t> passed, untransformed;
  for (const sender::Element& element : drawing) {
    switch (element.kind) {
      case sender::Element::Kind::kStroke:
        // A joined stroke carries on from the one before it, so it adds no stroke, and its first
        // point is already counted. A stroke of 3 points followed by a joined one of 3 gives 1
        // stroke and 5 points.
        strokes += element.joined ? 0 : 1;
        points += static_cast<int64_t>(element.points.size()) - (element.joined ? 1 : 0);
        break;
      case sender::Element::Kind::kTravel: ++travels; break;
      case sender::Element::Kind::kArc: ++arcs; break;
      case sender::Element::Kind::kCommand: {
        // Commands are grouped by their first two characters. A shorter command is taken whole,
        // since substr stops at the end.
        const std::string head = HeadText(element.command.substr(0, 2));
        ++passed[head];
        // These are counted in both maps, so the warning repeats part of the passed list and does
        // not add to it.
        if (element.untransformed) ++untransformed[head];
        break;
      }
    }
  }
  out += "  strokes: " + DecimalText(strokes) + " (" + Counted(points, "point") + "), " +
         Counted(travels, "pen-up move") + ", " + DecimalText(arcs) + " arcs and circles" +
         " (chords once a transform needs them)\n";
  out += "  commands passed through:";
  bool first = true;
  for (const auto& [head, count] : passed) AppendCount(out, first, count, head);
  out += first ? " none\n" : "\n";
  if (!untransformed.empty()) {
    out += "  warning: with a transform on, these pass through out of its reach:";
    first = true;
    for (const auto& [head, count] : untransformed) AppendCount(out, first, count, head);
    out += '\n';
  }
  return out;
}

}  // namespace kerfline

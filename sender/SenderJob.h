// A job as the sender reads it from the work folder: the toolbar's lines and the drawing, element by element.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/JobLines.h"
#include "jobs/WorkFolderJob.h"
#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "platform/Platform.h"

namespace kerfline::sender {

// A point in plotter units of the job files (1016 per inch, 40 per millimetre). Transforms
// work in doubles; the writer rounds once, at the end.
struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// One piece of a drawing in file order: a command the cutter gets unchanged, a pen-up move,
// a stroke (the point where the pen goes down, then every point it is drawn through), or an arc
// (AA, AR, CI) kept whole, to pass through as it stands while no transform needs its geometry.
struct Element {
  enum class Kind : uint8_t { kCommand, kTravel, kStroke, kArc };
  Kind kind = Kind::kCommand;
  // kCommand: the text without its ";" (a label with its terminator); kArc: the arc command.
  std::string command;
  // kTravel: one point; kStroke: one or more; kArc: where it starts, its centre, where it ends
  // (a circle starts and ends at angle 0 of its centre; the pen is left at the centre).
  std::vector<Point> points;
  // kStroke: the points as the file gives them, when some lie off the plotter grid (decimals);
  // else empty. The knife offset aims the blade at these, so that it cuts nearer the drawing
  // than its points rounded; every other step rounds first, as a cutter does.
  std::vector<Point> exact;
  // kStroke, kArc: goes on from the stroke before it, which a command cut short, with the pen
  // down.
  bool joined = false;
  // kArc: drawn with the pen down (a circle always is); a whole circle; the degrees it turns,
  // anticlockwise when positive.
  bool down = false;
  bool circle = false;
  double sweep = 0;
  // kCommand: marks the material by itself (a label, a rectangle, a wedge), or sets the cutter's
  // own scale or turn, where the sender's transforms do not reach.
  bool untransformed = false;
  // kCommand: leaves the pen somewhere the sender does not follow (a label's end, IN's origin).
  bool movesPen = false;

  static Element Command(std::string text) {
    return {Kind::kCommand, std::move(text), {}, {}, false};
  }
  static Element Travel(Point to) { return {Kind::kTravel, {}, {to}, {}, false}; }
  static Element Stroke(std::vector<Point> points) {
    return {Kind::kStroke, {}, std::move(points), {}, false};
  }
};

// One file sent as a whole: the job file, or one strip of a multi-segment job.
struct JobPart {
  std::string path;
  int32_t strip = 0;           // k of f<k>.plt; 0 for a job file
  uint64_t size = 0;           // bytes of the file
  FileIdentity identity;       // of the file read: only that file is ever deleted
  std::vector<JobLine> lines;  // DB, TB and SB lines wherever they stand, in file order
  std::vector<Element> drawing;

  const JobLine* Line(std::string_view kind) const;  // the last of that kind
};

struct Job {
  enum class Kind : uint8_t { kSingle, kMultiSegment, kFiles };
  Kind kind = Kind::kFiles;
  std::string workFolder;         // empty for files named on the command line
  std::optional<JobLine> header;  // the job box: DB of the job file or of MS.plt
  std::string wholeJobPath;       // MS.plt of a multi-segment job
  FileIdentity wholeJobIdentity;
  int32_t stripCount = 0;         // N of a multi-segment job; its parts may start past strip 1
  std::vector<JobPart> parts;     // sent one after another
  std::optional<int64_t> length;  // ADVANCE / LENGTH, plotter units along the sheet
  std::optional<int64_t> width;   // ADVANCE / WIDTH
};

// The largest job file read: far beyond any drawing a cutter's roll holds.
inline constexpr uint64_t kMostJobFileBytes = uint64_t{256} << 20;
// The longest command a job file may hold: a drawing's commands are short.
inline constexpr size_t kMostCommandBytes = size_t{1} << 20;

// Reads HPGL into elements as a cutter reads it (sender/CutterReader.cpp says how). DB / TB / SB
// lines go to lines. A drawing the sender cannot carry (coordinates that are no numbers, an odd
// count of them, a label without its terminator, a command that moves the pen where the sender
// cannot follow) is a DrawingProblem naming the command. A last command without its ";" is never
// used.
void ReadDrawing(std::string_view text, std::vector<JobLine>& lines, std::vector<Element>& drawing);
// Whether the text after a job's last ";" is whole by itself: device-control sequences (ESC . Z)
// and an output command (OE), which take nothing more.
bool IsWholeWithoutSemicolon(std::string_view tail);
class DrawingProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// What makes text no whole job for the cutter, in words for the user; empty when it is one.
// A job ends with ";" (white space after it aside): anything else was cut off, by a full disk or
// a copy that stopped. A command longer than kMostCommandBytes, and whatever ReadDrawing cannot
// carry (a coordinate such as "nan" or "1e308", which a cutter would read as something else),
// are refused too.
std::string JobTextProblem(std::string_view text);
// A regular file (a device or a FIFO is refused), whole, checked as above; message 106 names
// the file and what is wrong with it.
JobPart ReadJobPart(const std::string& path, int32_t strip = 0);

// The failures the sender reports in its own message, and the detail a command line adds.
class SenderError : public RunTimeError {
 public:
  SenderError(uint32_t message, std::string detail, std::string path = {},
              std::error_code cause = {});
  uint32_t Message() const { return message_; }

 private:
  uint32_t message_;
};

// Message numbers of Glossa's string table.
inline constexpr uint32_t kMarkDetectionFinished = 102;
inline constexpr uint32_t kUnknownPort = 103;
inline constexpr uint32_t kAlreadyRunning = 104;
inline constexpr uint32_t kKerflineMissing = 105;
inline constexpr uint32_t kNoPltFile = 106;
inline constexpr uint32_t kSaved = 107;

// The job the toolbar left in workFolder, as FindWorkFolderJob finds it (choice: which of the
// two), with ADVANCE from Config.ini. A multi-segment job goes on at its first strip still there
// (the ones before it were sent and deleted); every strip from there to N must be there. A
// missing folder or Config.ini is message 105; a missing job or strip file, or one that is no
// whole job, message 106.
Job ReadWorkFolderJob(Platform& platform, const std::string& workFolder,
                      JobChoice choice = JobChoice::kWrittenLast);
// Files named one by one: each a part of its own, sent in the order given; no settings.
Job ReadFileJob(const std::vector<std::string>& paths);

}  // namespace kerfline::sender

// What the sender makes of a job before it sends: the transforms, in a fixed order, and the compact HPGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

// The files' resolution: 1016 plotter units per inch.
inline constexpr double kFileUnitsPerInch = 1016.0;
// How far the advance feeds past the job's length.
inline constexpr double kAdvanceMarginMm = 10.0;

// Every transform is off by default. They run in this order:
//   1. rotate: (x, y) -> (top - y, x), a quarter turn anticlockwise, moved right so that no x
//      falls below 0 (top: the highest y of the job's drawing);
//   2. overcut: a closed stroke runs on along its own path overcutMm past its start;
//   3. knife offset (drag knife): the holder path whose blade, trailing by knifeOffsetMm, cuts
//      the drawing; with turnKnife each stroke first turns the blade along its first segment.
//      Its points go on the cutter's grid here already, each on the nearby grid point that
//      keeps the dragged blade tip nearest the drawing (rounding alone could leave it 0.7 of
//      a unit off);
//   4. advance: after the job a pen-up move feeds past it by the job's length plus a margin;
//   5. units per inch: the cutter's units, rounded to whole numbers here, at the end.
struct SendOptions {
  bool rotate = false;
  double overcutMm = 0;
  double knifeOffsetMm = 0;
  bool turnKnife = false;
  bool advance = false;
  double unitsPerInchX = kFileUnitsPerInch;
  double unitsPerInchY = kFileUnitsPerInch;
  // Corners turning by more than this get an arc around the corner point; flatter ones a
  // straight join, whose error stays below the chord tolerance anyway.
  double arcAboveDegrees = 5.0;
  // Largest distance between an arc and its chords.
  double chordToleranceMm = 0.002;
};

// One part as it goes to the cutter: its mark lines first, then the holder path.
struct PlannedPart {
  std::vector<JobLine> markLines;  // TB and SB; the job header DB stays the sender's
  std::vector<Element> path;       // plotter units of the files, before step 5
};

// Steps 1 to 4 over every part of the job. A cancel ends it soon (CancelledBeforeSending): a large job's
// knife offset takes seconds.
std::vector<PlannedPart> PlanJob(const Job& job, const SendOptions& options,
                                 const CancelToken* cancel = nullptr);

// The bytes of one part, and where sending may stop: after a command, or inside one after a
// whole coordinate pair (the command is then closed with ";"). Every part ends with the pen up.
struct SentPart {
  std::string bytes;
  std::vector<size_t> stops;  // increasing; the last is bytes.size()
  bool StopsInsideCommand(size_t stop) const { return stop > 0 && bytes[stop - 1] != ';'; }
};

// Compact HPGL: moves of one pen in one command, no move to where the pen already is, whole
// numbers in plain decimal. Step 5 is done here. A coordinate beyond the cutter's signed 32-bit
// range, in a move or a mark line, is an overflow RunTimeError: nothing of such a job is sent.
SentPart WritePart(const PlannedPart& part, const SendOptions& options);

// The blade tip's course for the knife offset: where it starts pointing (+x) and what it
// points along after each stroke, carried from part to part.
struct Blade {
  double dx = 1, dy = 0;
};

// Step 3 alone, on one stroke: the holder's ideal points, and (when tips is given) where the
// blade tip should stand once the holder reaches each. PlanJob then puts them on the cutter's
// grid, following the blade as it will be dragged.
std::vector<Point> HolderPath(const Element& stroke, double offsetUnits, bool turnKnife,
                              const SendOptions& options, Blade& blade,
                              std::vector<Point>* tips = nullptr);

}  // namespace kerfline::sender

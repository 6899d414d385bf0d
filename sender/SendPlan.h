// What the sender makes of a job before it sends: the transforms, in a fixed order, and the compact HPGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

// The files' resolution: 1016 plotter units per inch.
inline constexpr double kFileUnitsPerInch = 1016.0;
// How far the advance feeds past the job's length.
inline constexpr double kAdvanceMarginMm = 10.0;

// How long the alignment cut is when no length is set: ten knife offsets. A drag knife's blade
// pulled along a line turns towards it as tan(θ/2) = tan(θ0/2)·e^(−s/r) (θ the angle between
// blade and line, s the distance pulled), so even a blade left pointing 179.6 degrees the wrong
// way lies within 2.3 degrees of the line after 10 r: within 0.02 mm at its tip for r = 0.5 mm.
inline constexpr double kAlignCutOffsets = 10;

// Every transform is off by default. They run in this order:
//   1. rotate: (x, y) -> (top - y, x), a quarter turn anticlockwise, moved right so that no x
//      falls below 0 (top: the highest y of the job's drawing);
//   2. copies: the part's whole path again copies - 1 times, each moved across (x) or along (y)
//      by the drawing's extent plus copySpacingMm. After rotate, so that across and along are
//      the cutter's; before the order, which then takes each copy as a run of its own (the
//      path's commands, repeated with it, stand between them). A mark job is cut where its
//      marks are: SendSession refuses copies of one;
//   3. cut order (cutOrder, CutOrder.h): within each part, every stroke inside a closed stroke
//      before it, the pen-up travel made short; never across parts, since each strip is cut
//      after its own mark detection. It moves whole strokes and turns closed ones to start
//      elsewhere, so everything after it sees the strokes as they will be cut;
//   4. weeding (Weeding.h): after each part's last stroke, the weed lines, then the weed box
//      round the part's drawing weedMarginMm out; cut after the shapes so that they do not
//      shift while cut. SendSession refuses it on a strip job, whose strips are cut apart;
//   5. passes: each closed stroke goes round `passes` times in one go, so that the overcut
//      runs on past its start once, at the end, and the knife offset compensates every round;
//   6. overcut: a closed stroke runs on along its own path overcutMm past its start;
//   7. knife offset (drag knife): the holder path whose blade, trailing by knifeOffsetMm, cuts
//      the drawing. A blade whose heading is unknown where a stroke starts cuts a hook of up to
//      2 r there, so a knife offset always makes it known:
//      - the alignment cut (alignCut, on by default): each part first cuts a straight stroke
//        along +x where the material is waste, beyond the whole job's left edge and its own
//        bottom by alignGapMm, alignCutMm long (0: kAlignCutOffsets r). Each strip is cut after
//        its own mark detection, and the cutter may re-home or the blade be turned in between,
//        so every part gets one; after it the blade points along +x, truly, not by assumption;
//      - turn knife (on with a knife offset unless turnKnife is false): each stroke starts with
//        the tip put down on its first point and the holder swung round it until the blade lies
//        along the first segment. turnKnife false says the cutter turns the blade itself, so
//        each stroke is planned with the blade already along its first segment. Turn knife
//        without a knife offset is no choice at all (SendSession refuses it).
//      Its points go on the cutter's grid here already, each on the nearby grid point that
//      keeps the dragged blade tip nearest the drawing where it stops and all along the few r
//      on from there (rounding alone could leave it 0.7 of a unit off);
//   8. advance: after the job a pen-up move feeds past it by the job's length plus a margin
//      (with copies or weeding, the length of what is cut, measured);
//   9. units per inch: the cutter's units, rounded to whole numbers here, at the end.
// Speed and force are no transform: the writer puts the cutter's VS and FS before each part's
// first pen move, after the commands the part sets the cutter up with (an IN there would set
// them back to the cutter's own), since each strip is cut after its own mark detection and the
// cutter may have re-homed or been set by hand in between.
enum class CopyAxis : uint8_t { kAcross, kAlong };  // x, y

struct SendOptions {
  bool rotate = false;
  double overcutMm = 0;
  double knifeOffsetMm = 0;
  std::optional<bool> turnKnife = std::nullopt;  // unset: on with a knife offset
  bool alignCut = true;                          // with a knife offset only
  double alignCutMm = 0;                         // 0: kAlignCutOffsets times the knife offset
  double alignGapMm = 2;
  bool advance = false;
  bool cutOrder = false;
  int32_t passes = 1;
  int32_t copies = 1;
  CopyAxis copyAxis = CopyAxis::kAcross;
  double copySpacingMm = 5;
  bool weedBox = false;
  bool weedLines = false;  // across and along the waste between the weed box and the shapes
  double weedMarginMm = 5;
  double weedSpacingMm = 20;
  double unitsPerInchX = kFileUnitsPerInch;
  double unitsPerInchY = kFileUnitsPerInch;
  int32_t speedCmPerS = 0;  // VS; 0: none sent
  int32_t forceGrams = 0;   // FS; 0: none sent
  // Corners turning by more than this get an arc around the corner point; flatter ones a
  // straight join, whose error stays below the chord tolerance anyway.
  double arcAboveDegrees = 5.0;
  // Largest distance between an arc and its chords.
  double chordToleranceMm = 0.002;
};

// Whether a point list is a closed stroke: it ends where it starts, with a segment between.
bool IsClosedStroke(const std::vector<Point>& points);

// Whether the advance measures the job's length from what is cut (step 8), not from ADVANCE.
bool MeasuresAdvance(const SendOptions& options);

// Whether the sender turns the blade at each stroke's start, and cuts the alignment cut.
bool TurnsKnife(const SendOptions& options);
bool CutsAlignment(const SendOptions& options);

// One part as it goes to the cutter: its mark lines first, then the holder path.
struct PlannedPart {
  std::vector<JobLine> markLines;      // TB and SB; the job header DB stays the sender's
  std::vector<Element> path;           // plotter units of the files, before step 9
  std::optional<size_t> alignmentCut;  // where in path the alignment cut stands
};

// Puts the alignment cut (step 7) before each part's first pen move, after the commands that
// set the cutter up; a part that cuts nothing gets none. PlanJob does it with a knife offset;
// the preview does it to the drawing planned without one, so that both show it.
void AddAlignmentCuts(std::vector<PlannedPart>& parts, const SendOptions& options);

// Steps 1 to 8 over every part of the job. A cancel ends it soon (CancelledBeforeSending): a large job's
// knife offset takes a few times as long as the rest.
std::vector<PlannedPart> PlanJob(const Job& job, const SendOptions& options,
                                 const CancelToken* cancel = nullptr);

// Bytes of one part, and where sending may stop: after a command, or inside one after a whole
// coordinate pair (the command is then closed with ";"). Every part ends with the pen up. A part
// made as it is sent shows only its bytes from `first` on; offsets count from its first byte.
struct SentPart {
  std::string bytes;
  std::vector<size_t> stops;  // increasing; the last is bytes.size() once the part is whole
  size_t first = 0;           // the offset of bytes[0]
  size_t End() const { return first + bytes.size(); }
  bool StopsInsideCommand(size_t stop) const { return stop > 0 && bytes[stop - 1 - first] != ';'; }
};

struct JobMeasure;
class PartPlan;
class PartWriter;
class BladeTrack;

// Compact HPGL: moves of one pen in one command, no move to where the pen already is, whole
// numbers in plain decimal. Step 9 is done here. A coordinate beyond the cutter's signed 32-bit
// range, in a move or a mark line, is an overflow RunTimeError: nothing of such a job is sent.
//
// The job is planned and written element by element, part by part, so that no stage of a large
// job is ever held whole: what the transforms need of the whole job (the extent for rotate and
// the advance, the left edge for the alignment cut, each part's bottom) is measured first, and
// each part starts from the blade as the part before it left it. Copies, cut order, weeding and
// passes (steps 2 to 5) need a part's every stroke: with one of them on, each part is held
// whole, one at a time, from rotate to the overcut, and goes on element by element from there.
// Every step is deterministic, so that a part made again is byte for byte the part measured.
class JobWriter {
 public:
  // Measures the job; a cancel ends it soon (CancelledBeforeSending): the cut order takes a
  // while on a large job.
  JobWriter(const Job& job, const SendOptions& options, const CancelToken* cancel = nullptr);
  ~JobWriter();
  JobWriter(const JobWriter&) = delete;
  JobWriter& operator=(const JobWriter&) = delete;

  size_t PartCount() const { return job_.parts.size(); }
  // Starts part `part` over into window (emptied, from offset 0): its mark lines. Every part
  // before it must have been made to its end once by this writer. A cancel ends the part's
  // making soon (CancelledBeforeSending): a large job's knife offset takes a while.
  void Start(size_t part, SentPart& window, const CancelToken* cancel = nullptr);
  // Appends the bytes of the next element of the part started; false once the part is whole.
  bool More();

 private:
  const Job& job_;
  SendOptions options_;
  std::unique_ptr<JobMeasure> measure_;
  std::vector<BladeTrack> ends_;  // the blade after each part made so far
  size_t part_ = 0;
  std::unique_ptr<BladeTrack> track_;
  std::unique_ptr<PartPlan> plan_;
  std::unique_ptr<PartWriter> writer_;
};

// The bytes the job sends, part by part, each whole.
std::vector<SentPart> WriteJob(const Job& job, const SendOptions& options);

// The blade tip's course for the knife offset: where it starts pointing (+x, as the alignment
// cut leaves it) and what it points along after each stroke.
struct Blade {
  double dx = 1, dy = 0;
};

// Step 7 alone, on one stroke: the holder's ideal points, and (when tips is given) where the
// blade tip should stand once the holder reaches each. PlanJob then puts them on the cutter's
// grid, following the blade as it will be dragged.
std::vector<Point> HolderPath(const Element& stroke, double offsetUnits, bool turnKnife,
                              const SendOptions& options, Blade& blade,
                              std::vector<Point>* tips = nullptr);

}  // namespace kerfline::sender

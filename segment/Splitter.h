// The splitter's entry: one HPGL drawing in, one clipped HPGL output per strip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/Messages.h"
#include "segment/PointTable.h"
#include "segment/SegmentPlan.h"
#include "segment/SegmentSink.h"

namespace kerfline {

// Top and bottom of the mark line, in millimetres, as the host reports them.
struct MarkLineMm {
  double topY = 0;
  double bottomY = 0;
};
// Asked once per job, after the drawing is opened and before it is read; may throw (no mark
// line, host gone).
using MarkLineReader = std::function<MarkLineMm()>;

// "Error <number> (<description>) in procedure <procedure> of Form frmMain", shown in one box.
void ShowSplitterFailure(MessageSink& messages, std::string_view procedure,
                         const RunTimeError& failure);

// Where the strips go: every strip's output is created, in order, before the first move of any.
class SegmentOutputs {
 public:
  virtual ~SegmentOutputs() = default;
  virtual std::unique_ptr<SegmentSink> Create(int32_t segment) = 0;
  // Told before the first Create how many strips the job has.
  virtual void PlanStrips(int32_t /*count*/) {}
};

// Splits the HPGL file at inputPath into outputs 1 .. segmentCount; throws the failure that
// ends it outside the writers (the file cannot be read, the mark line cannot be read, a strip
// output cannot be created, a mark too large for 32 bits), std::bad_alloc when memory runs out.
// A failure inside a writer is shown through messages and the next strip follows.
void SplitPltFile(const std::string& inputPath, SegmentOutputs& outputs, int32_t segmentCount,
                  const MarkLineReader& readMarkLine, MessageSink& messages);

// A strip written to a new file at path, created afresh, never through a link. Held open
// until it is closed when keepOpen, else opened again for each piece it is given: a job may
// have more strips than the process may hold files open (see CanHoldOpen).
std::unique_ptr<SegmentSink> NewSegmentFile(const std::string& path, bool keepOpen = true);
// Whether count strip files may be held open at once, beside the rest of the program's files.
bool CanHoldOpen(int32_t count);

// One splitter job: the module state and the drawing. All strips are written together in one
// pass over the drawing, which is read as it streams in and never held whole: the strokes, each
// point's strips and the lines that jump whole bands are found on the way, and the boundary
// pieces of the middle segments follow the pass. Every message is shown as the segment-by-segment
// rules show it, segment after segment, once the strips are written.
class Splitter {
 public:
  Splitter(SegmentOutputs& outputs, MessageSink& messages);
  ~Splitter();

  SplitterState& State() { return state_; }

  // Opens the drawing; it is read by PrintSegments. Throws as the reader does when it cannot
  // be opened or read, or holds more points than 32-bit indexes count.
  void ReadPltFile(const std::string& path);
  void ReadPltText(std::string_view text);  // the same over bytes in memory
  // MarkTop and MarkBottom: the mark line's millimetres times 40, rounded half to even.
  void SetMarkLine(const MarkLineMm& mark);
  // For k = 1 .. SegmentCount: the plan, the strokes, the strip file and its writer.
  void PrintSegments();
  // Memory running out becomes each unfinished strip's writer failure, shown like any other,
  // instead of std::bad_alloc leaving PrintSegments.
  void ReportOutOfMemory(bool report) { reportOutOfMemory_ = report; }

  // The whole job: the drawing at inputPath opened, the mark line asked for, every strip written.
  void Run(const std::string& inputPath, int32_t segmentCount, const MarkLineReader& readMarkLine);

 private:
  class Input;
  void Sweep();

  SegmentOutputs& outputs_;
  MessageSink& messages_;
  SplitterState state_;
  std::unique_ptr<Input> input_;
  bool reportOutOfMemory_ = false;
  int32_t shownStrips_ = 0;  // strips whose messages have been shown
};

// The procedure that writes strip k of count: PrintFirstPart, Command1_Click or PrintSecondPart.
std::string_view WriterOf(int32_t strip, int32_t count);

// Memory ran out before strips fromStrip .. count were complete: each writer's failure, shown
// without taking memory.
void ShowOutOfMemory(MessageSink& messages, int32_t fromStrip, int32_t count);

}  // namespace kerfline

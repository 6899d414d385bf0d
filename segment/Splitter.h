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
#include "segment/AddPoints.h"
#include "segment/PointTable.h"
#include "segment/SegmentPlan.h"
#include "segment/SegmentWriters.h"

namespace kerfline {

// Top and bottom of the mark line, in millimetres, as the host reports them.
struct MarkLineMm {
  double topY = 0;
  double bottomY = 0;
};
// Asked once per job, after the drawing is read; may throw (no mark line, host gone).
using MarkLineReader = std::function<MarkLineMm()>;

// Where the strips go: segment k's output is created before its writer and closed after it.
class SegmentOutputs {
 public:
  virtual ~SegmentOutputs() = default;
  virtual std::unique_ptr<SegmentSink> Create(int32_t segment) = 0;
};

// A strip written to a new file at path: created afresh, never through a link.
std::unique_ptr<SegmentSink> NewSegmentFile(const std::string& path);

// Splits the HPGL file at inputPath into outputs 1 .. segmentCount; throws the failure that
// ends it outside the writers (the file cannot be read, the mark line cannot be read, a strip
// output cannot be created, a mark too large for 32 bits). A failure inside a writer is shown
// through messages and the next strip follows.
void SplitPltFile(const std::string& inputPath, SegmentOutputs& outputs, int32_t segmentCount,
                  const MarkLineReader& readMarkLine, MessageSink& messages);

// "Error <number> (<description>) in procedure <procedure> of Form frmMain", shown in one box.
void ShowSplitterFailure(MessageSink& messages, std::string_view procedure,
                         const RunTimeError& failure);

// One splitter job: the module state, the point table and the working tables of the segments.
// The strokes, each band's share of them and the boundary pieces of the middle segments are
// the same for every segment of a job, so they are worked out once, when first needed; every
// message is still shown once per segment.
class Splitter {
 public:
  Splitter(SegmentOutputs& outputs, MessageSink& messages);

  SplitterState& State() { return state_; }

  void ReadPltFile(const std::string& path);
  void ReadPltText(std::string_view text);  // the same reader over bytes in memory
  // MarkTop and MarkBottom: the mark line's millimetres times 40, rounded half to even.
  void SetMarkLine(const MarkLineMm& mark);
  // For k = 1 .. SegmentCount: CurrentSegment = k, PrintSegment.
  void PrintSegments();
  void PrintSegment();

 private:
  void FindStrokes();
  void CopyTable();
  void PrintFirstPart(MoveWriter& out);
  void PrintSecondPart(MoveWriter& out);
  void AddPoints();
  void Command1_Click(MoveWriter& out);

  SegmentOutputs& outputs_;
  MessageSink& messages_;
  SplitterState state_;
  PointTable table_;

  std::optional<StrokeBounds> strokeBounds_;
  std::optional<BandIndex> tableBands_;
  std::optional<AddedPoints> addedPoints_;
  BandIndex addedBands_;
  // The segment's working tables: the point table, plus the pieces once AddPoints has run.
  const AddedPoints* segmentAdded_ = nullptr;
};

}  // namespace kerfline

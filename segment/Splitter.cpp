// The splitter's driver: the plan, the working tables and the writer of each segment.
#include "segment/Splitter.h"

#include <new>
#include <utility>

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Platform.h"
#include "segment/PltReader.h"

namespace kerfline {

void ShowSplitterFailure(MessageSink& messages, std::string_view procedure,
                         const RunTimeError& failure) {
  std::string text = "Error ";
  AppendDecimal(text, failure.Number());
  text += " (";
  text += failure.Description();
  text += ") in procedure ";
  text += procedure;
  text += " of Form frmMain";
  messages.ShowMessage(text, MessageIcon::kNone);
}

namespace {

// The writers and AddPoints trap every run-time failure inside them and report it; what they
// wrote or appended so far stays.
template <class Step>
void Trapped(MessageSink& messages, std::string_view procedure, Step&& step) {
  try {
    step();
  } catch (const RunTimeError& failure) {
    ShowSplitterFailure(messages, procedure, failure);
  } catch (const std::bad_alloc&) {
    ShowSplitterFailure(messages, procedure, OutOfMemoryError("segment body"));
  }
}

class SegmentFile : public SegmentSink {
 public:
  explicit SegmentFile(const std::string& path) : file_(path) {}
  // The bodies come in large pieces; each is passed on at once, so a failed write is the
  // writer's failure, not one of closing the file.
  void Write(std::string_view bytes) override {
    file_.Write(bytes);
    file_.Flush();
  }
  void Close() override { file_.Close(); }

 private:
  NewFileWriter file_;
};

}  // namespace

std::unique_ptr<SegmentSink> NewSegmentFile(const std::string& path) {
  return std::make_unique<SegmentFile>(path);
}

Splitter::Splitter(SegmentOutputs& outputs, MessageSink& messages)
    : outputs_(outputs), messages_(messages) {}

void Splitter::ReadPltFile(const std::string& path) { table_ = kerfline::ReadPltFile(path); }

void Splitter::ReadPltText(std::string_view text) { table_ = kerfline::ReadPltText(text); }

void Splitter::SetMarkLine(const MarkLineMm& mark) {
  state_.MarkTop = RoundToInt32(MmToUnits(mark.topY));
  state_.MarkBottom = RoundToInt32(MmToUnits(mark.bottomY));
}

void Splitter::PrintSegments() {
  const int32_t count = state_.SegmentCount;
  for (int32_t k = 1; k <= count; ++k) {
    state_.CurrentSegment = k;
    PrintSegment();
  }
}

void Splitter::PrintSegment() {
  PlanSegments(state_, messages_);
  if (state_.PlannedSegments == 0) return;
  FindStrokes();
  CopyTable();
  std::unique_ptr<SegmentSink> file = outputs_.Create(state_.CurrentSegment);
  MoveWriter out(*file);
  const int32_t k = state_.CurrentSegment;
  if (k == 1) {
    PrintFirstPart(out);
  } else if (k == state_.SegmentCount) {
    PrintSecondPart(out);
  } else {
    AddPoints();
    Command1_Click(out);
  }
  out.Flush();
  file->Close();
}

void Splitter::FindStrokes() {
  if (!strokeBounds_) {
    strokeBounds_ = kerfline::FindStrokes(table_);
    // The pens only serve to find the strokes.
    std::vector<Pen>().swap(table_.PltPen);
  }
  if ((strokeBounds_->size() - 1) % 2 == 1) {
    messages_.ShowMessage(kOddStrokeBoundsMessage, MessageIcon::kNone);
  }
}

void Splitter::CopyTable() {
  // A fresh segment sees the point table alone: no piece of an earlier segment.
  segmentAdded_ = nullptr;
  if (!tableBands_) {
    const StrokeBounds& bounds = *strokeBounds_;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(bounds.size() / 2);
    for (size_t i = 2; i < bounds.size(); i += 2) pairs.emplace_back(bounds[i - 1], bounds[i]);
    tableBands_.emplace();
    tableBands_->Build(TablePoints(table_), pairs, state_, 1, state_.SegmentCount);
  }
}

void Splitter::PrintFirstPart(MoveWriter& out) {
  Trapped(messages_, "PrintFirstPart", [&] {
    const int32_t limit = BoundaryY(state_.MarkBottom, 1, state_.SegmentLength);
    WriteBand(TablePoints(table_), *tableBands_, 1, kNoLowerLine, limit, false, out);
    out.Flush();
  });
}

void Splitter::PrintSecondPart(MoveWriter& out) {
  Trapped(messages_, "PrintSecondPart", [&] {
    const int32_t k = state_.CurrentSegment;
    const int32_t limit = BoundaryY(state_.MarkBottom, int64_t{k} - 1, state_.SegmentLength);
    WriteBand(TablePoints(table_), *tableBands_, k, limit, kNoUpperLine, false, out);
    out.Flush();
  });
}

void Splitter::AddPoints() {
  if (!addedPoints_) {
    addedPoints_ = kerfline::AddPoints(table_, *strokeBounds_, state_);
    const auto pairs = AppendedPairs(*addedPoints_, table_, *strokeBounds_);
    addedBands_.Build(ExtendedPoints(table_, *addedPoints_), pairs, state_, 2,
                      state_.SegmentCount - 1);
  }
  segmentAdded_ = &*addedPoints_;
  if (addedPoints_->failure) ShowSplitterFailure(messages_, "AddPoints", *addedPoints_->failure);
}

void Splitter::Command1_Click(MoveWriter& out) {
  Trapped(messages_, "Command1_Click", [&] {
    const int32_t k = state_.CurrentSegment;
    const int32_t low = BoundaryY(state_.MarkBottom, int64_t{k} - 1, state_.SegmentLength);
    const int32_t high = BoundaryY(state_.MarkBottom, k, state_.SegmentLength);
    WriteBand(TablePoints(table_), *tableBands_, k, low, high, true, out);
    if (segmentAdded_) {
      WriteBand(ExtendedPoints(table_, *segmentAdded_), addedBands_, k, low, high, true, out);
    }
    out.Flush();
  });
}

void SplitPltFile(const std::string& inputPath, SegmentOutputs& outputs, int32_t segmentCount,
                  const MarkLineReader& readMarkLine, MessageSink& messages) {
  Splitter splitter(outputs, messages);
  splitter.State().SegmentCount = segmentCount;
  splitter.ReadPltFile(inputPath);
  splitter.SetMarkLine(readMarkLine());
  splitter.PrintSegments();
}

}  // namespace kerfline

// The splitter's driver: the plan, then one pass over the drawing that writes every strip, the
// boundary pieces of the middle strips, and each strip's messages in the order of the segments.
#include "segment/Splitter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <utility>

#include "platform/FileOpen.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Platform.h"
#include "segment/AddPoints.h"
#include "segment/PltScanner.h"
#include "segment/SegmentWriters.h"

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

std::string_view WriterOf(int32_t strip, int32_t count) {
  if (strip == 1) return "PrintFirstPart";
  if (strip == count) return "PrintSecondPart";
  return "Command1_Click";
}

namespace {

// The closing point needs one more index.
constexpr int32_t kMostPoints = std::numeric_limits<int32_t>::max() - 1;
// Below this many bytes a drawing cannot hold more points than 32-bit indexes count: each point
// takes at least two characters.
constexpr int64_t kBytesForTooManyPoints = int64_t{1} << 32;
// Files the rest of the program may hold open while the strips are written.
constexpr int64_t kOtherOpenFiles = 64;
constexpr size_t kReadSize = size_t{1} << 18;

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

// A strip file of a job with too many strips to hold all open: created empty, then each piece
// appended by opening it again.
class ReopenedSegmentFile : public SegmentSink {
 public:
  explicit ReopenedSegmentFile(std::string path) : path_(std::move(path)) {
    NewFileWriter(path_).Close();
  }
  void Write(std::string_view bytes) override { AppendToFile(path_, bytes); }
  void Close() override {}

 private:
  std::string path_;
};

// Counts the coordinates of a drawing large enough to hold too many, before any strip is written.
struct CountingStore {
  void First(ReadValue, Pen) {
    if (++xCount > kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  }
  void Second(ReadValue, Pen) {
    if (++yCount > kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  }
  void EndCommand(const char*, int, bool) {}
  int64_t xCount = 0, yCount = 0;
};

bool SamePoint(const SweepPoint& a, const SweepPoint& b) {
  // A value too large keeps no digits, so it equals nothing, itself included.
  return !a.xTooLarge && !a.yTooLarge && !b.xTooLarge && !b.yTooLarge && a.x == b.x && a.y == b.y;
}

// Follows the points in index order, finds the stroke pairs as FindStrokes and the writers take
// them two by two, and hands each point of a pair to the writers of all strips, with its
// neighbours in the pair. A point's part is known once the next point has come.
class PointSweep {
 public:
  PointSweep(StripWriters& writers, const SplitterState& plan, bool gatherJumps)
      : writers_(writers),
        count_(plan.SegmentCount),
        length_(static_cast<uint64_t>(plan.SegmentLength)),
        gatherJumps_(gatherJumps) {}

  // Point index_ + 1, with its pen.
  void Arrive(const SweepPoint& point, Pen pen) {
    ++index_;
    if (index_ == 1) jumps_.shifted = pen == Pen::kDown;  // its first entry ends a stroke
    int entries = startSameAtMid_ ? 1 : 0;
    bool startSameHere = false;
    if (pen == Pen::kDown && pen_ == Pen::kUp) {
      // The stroke starts at the point the pen was lowered from, unless that is the same.
      if (SamePoint(mid_, point)) {
        startSameHere = true;
      } else {
        ++entries;
      }
    } else if (pen == Pen::kUp && pen_ == Pen::kDown) {
      ++entries;  // the last pen-down point ends it
    }
    if (index_ >= 2) Process(entries, point);
    startSameAtMid_ = startSameHere;
    old_ = mid_;
    mid_ = point;
    pen_ = pen;
  }

  // After the closing point: an unpaired last entry keeps the points from it to the end.
  void Finish() {
    jumps_.last = static_cast<int32_t>(index_);
    if (open_) {
      held_.push_back({mid_, {}, {}});
      jumps_.tail.reserve(held_.size());
      for (const Held& held : held_) jumps_.tail.push_back(held.point);
    }
    held_ = {};
  }

  JumpLines& Jumps() { return jumps_; }

 private:
  struct Held {
    SweepPoint point, after;
    PointRole role;
  };

  // Point mid_ (index_ - 1), now that `next` has come: it ends the pair under way when an entry
  // lies there, and begins one when an entry remains.
  void Process(int entries, const SweepPoint& next) {
    if (open_) {
      if (entries > 0) {
        Emit({false, true, false}, &old_, nullptr);
        open_ = false;
        --entries;
      } else {
        Emit({false, true, true}, &old_, &next);
      }
    }
    if (entries == 2) {
      Emit({true, false, false}, nullptr, nullptr);
    } else if (entries == 1) {
      Emit({true, false, true}, nullptr, &next);
      open_ = true;
    }
  }

  void Emit(const PointRole& role, const SweepPoint* before, const SweepPoint* after) {
    if (!jumps_.shifted) {
      Write(role, before, mid_, after);
      return;
    }
    // Shifted pairs run from the end of a stroke over the pen-up points to the start of the
    // next one; the last of them is never closed and never written, so each waits for its end.
    held_.push_back({mid_, after ? *after : SweepPoint{}, role});
    if (role.after) return;
    for (size_t i = 0; i < held_.size(); ++i) {
      const Held& held = held_[i];
      Write(held.role, held.role.before ? &held_[i - 1].point : nullptr, held.point,
            held.role.after ? &held.after : nullptr);
    }
    held_.clear();
  }

  void Write(const PointRole& role, const SweepPoint* before, const SweepPoint& cur,
             const SweepPoint* after) {
    writers_.Point(role, before, cur, after, 1, count_);
    if (after && gatherJumps_) Gather(cur, *after);
  }

  // The lines AddPoints scans: those of the pairs, in order, until the first too-large y.
  void Gather(const SweepPoint& a, const SweepPoint& b) {
    if (jumps_.stopped || jumps_.outOfMemory) return;
    if (a.yTooLarge || b.yTooLarge) {
      jumps_.stopped = true;
      return;
    }
    // The rise as an unsigned number: two 64-bit values can lie further apart than int64 holds.
    const uint64_t rise = a.y <= b.y ? static_cast<uint64_t>(b.y) - static_cast<uint64_t>(a.y)
                                     : static_cast<uint64_t>(a.y) - static_cast<uint64_t>(b.y);
    if (rise <= length_) return;
    const bool xTooLarge = a.xTooLarge || b.xTooLarge;
    try {
      jumps_.lines.push_back({xTooLarge ? 0 : a.x, a.y, xTooLarge ? 0 : b.x, b.y, xTooLarge});
    } catch (const std::bad_alloc&) {
      jumps_.outOfMemory = true;
      jumps_.lines = {};
    }
  }

  StripWriters& writers_;
  const int32_t count_;
  const uint64_t length_;
  const bool gatherJumps_;
  int64_t index_ = 0;
  SweepPoint old_, mid_;  // points index_ - 1 and index_ (point 0 is (0, 0))
  Pen pen_ = Pen::kNone;  // of mid_
  bool startSameAtMid_ = false;
  bool open_ = false;  // a pair is under way
  std::vector<Held> held_;
  JumpLines jumps_;
};

// The scanner's coordinates paired into points: point i takes the i-th first and the i-th second
// coordinate, and the pen of the command of its first one. Second coordinates can run ahead of
// first ones (a command with an odd count of numbers), never behind.
class PointStream {
 public:
  explicit PointStream(PointSweep& sweep) : sweep_(sweep) {}

  void First(ReadValue value, Pen pen) {
    if (++xCount_ > kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
    if (ahead_.empty()) {
      x_ = value;
      pen_ = pen;
      hasX_ = true;
      return;
    }
    const ReadValue y = ahead_.front();
    ahead_.pop_front();
    sweep_.Arrive(Point(value, y), pen);
  }
  void Second(ReadValue value, Pen) {
    if (++yCount_ > kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
    if (hasX_) {
      hasX_ = false;
      sweep_.Arrive(Point(x_, value), pen_);
    } else {
      ahead_.push_back(value);
    }
  }
  void EndCommand(const char*, int, bool) {}

 private:
  static SweepPoint Point(ReadValue x, ReadValue y) {
    return {x.tooLarge ? 0 : x.value, y.tooLarge ? 0 : y.value, x.tooLarge, y.tooLarge};
  }

  PointSweep& sweep_;
  int64_t xCount_ = 0, yCount_ = 0;
  ReadValue x_{};
  Pen pen_ = Pen::kUp;
  bool hasX_ = false;
  std::deque<ReadValue> ahead_;
};

}  // namespace

// The drawing's bytes up to its last ";": what follows is never used, and knowing where the
// used part ends lets every point be written as soon as it is read.
class Splitter::Input {
 public:
  explicit Input(const std::string& path) : file_(std::in_place, path) {
    const int64_t size = file_->Size();
    if (size < 0) {
      // Nothing to seek in: the bytes are held.
      text_.emplace();
      std::vector<char> chunk(kReadSize);
      while (const size_t got = file_->Read(chunk.data(), chunk.size())) {
        text_->append(chunk.data(), got);
      }
      file_.reset();
      end_ = EndOf(*text_);
    } else {
      end_ = FindEnd(size);
    }
    if (end_ >= kBytesForTooManyPoints) {
      CountingStore counts;
      PltScanner<CountingStore> scanner(counts);
      Read([&](std::string_view bytes) { scanner.Feed(bytes); });
    }
  }
  explicit Input(std::string_view text) : text_(std::in_place, text), end_(EndOf(*text_)) {}

  // Hands the used bytes to feed, in pieces.
  template <class Feed>
  void Read(Feed&& feed) {
    if (text_) {
      feed(std::string_view(*text_).substr(0, static_cast<size_t>(end_)));
      return;
    }
    file_->Seek(0);
    std::vector<char> buffer(kReadSize);
    int64_t left = end_;
    while (left > 0) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(left, kReadSize));
      const size_t got = file_->Read(buffer.data(), want);
      if (got == 0) break;  // the file shrank since its end was found
      feed(std::string_view(buffer.data(), got));
      left -= static_cast<int64_t>(got);
    }
  }

 private:
  static int64_t EndOf(std::string_view text) {
    const size_t last = text.rfind(';');
    return last == std::string_view::npos ? 0 : static_cast<int64_t>(last) + 1;
  }

  // The offset after the last ";", read backwards from the end in blocks.
  int64_t FindEnd(int64_t size) {
    std::vector<char> block(size_t{1} << 16);
    int64_t to = size;
    while (to > 0) {
      const int64_t from = std::max<int64_t>(0, to - static_cast<int64_t>(block.size()));
      file_->Seek(from);
      size_t have = 0;
      const size_t want = static_cast<size_t>(to - from);
      while (have < want) {
        const size_t got = file_->Read(block.data() + have, want - have);
        if (got == 0) break;
        have += got;
      }
      for (size_t i = have; i > 0; --i) {
        if (block[i - 1] == ';') return from + static_cast<int64_t>(i);
      }
      to = from;
    }
    return 0;
  }

  std::optional<FileReader> file_;
  std::optional<std::string> text_;
  int64_t end_ = 0;
};

std::unique_ptr<SegmentSink> NewSegmentFile(const std::string& path, bool keepOpen) {
  if (keepOpen) return std::make_unique<SegmentFile>(path);
  return std::make_unique<ReopenedSegmentFile>(path);
}

bool CanHoldOpen(int32_t count) { return count + kOtherOpenFiles <= MostOpenFiles(); }

Splitter::Splitter(SegmentOutputs& outputs, MessageSink& messages)
    : outputs_(outputs), messages_(messages) {}

Splitter::~Splitter() = default;

void Splitter::ReadPltFile(const std::string& path) { input_ = std::make_unique<Input>(path); }

void Splitter::ReadPltText(std::string_view text) { input_ = std::make_unique<Input>(text); }

void Splitter::SetMarkLine(const MarkLineMm& mark) {
  state_.MarkTop = RoundToInt32(MmToUnits(mark.topY));
  state_.MarkBottom = RoundToInt32(MmToUnits(mark.bottomY));
}

void Splitter::PrintSegments() {
  const int32_t count = state_.SegmentCount;
  // The plan is worked out for every segment from the same values, so it is the same for all:
  // an invalid one shows its message once per segment and writes nothing.
  for (int32_t k = 1; k <= count; ++k) {
    state_.CurrentSegment = k;
    PlanSegments(state_, messages_);
    if (state_.PlannedSegments != 0) break;
  }
  if (state_.PlannedSegments == 0) return;
  shownStrips_ = 0;
  if (!reportOutOfMemory_) {
    Sweep();
    return;
  }
  try {
    Sweep();
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory(messages_, shownStrips_ + 1, count);
  }
}

void ShowOutOfMemory(MessageSink& messages, int32_t fromStrip, int32_t count) {
  static constexpr std::string_view kHead = "Error 7 (Out of memory: strips) in procedure ";
  static constexpr std::string_view kTail = " of Form frmMain";
  for (int32_t k = std::max(fromStrip, 1); k <= count; ++k) {
    char text[128];
    const std::string_view writer = WriterOf(k, count);
    char* out = std::copy(kHead.begin(), kHead.end(), text);
    out = std::copy(writer.begin(), writer.end(), out);
    out = std::copy(kTail.begin(), kTail.end(), out);
    messages.ShowMessage(std::string_view(text, static_cast<size_t>(out - text)),
                         MessageIcon::kNone);
  }
}

void Splitter::Sweep() {
  const int32_t count = state_.SegmentCount;
  StripWriters writers(state_);
  // The strips' write failures are told to the caller's listener only after their writers'
  // messages, as when each strip was written in turn.
  std::optional<ListenForWriteFailures> listening;
  listening.emplace(&writers);
  std::optional<RunTimeError> createFailure;
  std::vector<RunTimeError> createFailedWrites;
  int32_t created = 0;
  outputs_.PlanStrips(count);
  for (int32_t k = 1; k <= count; ++k) {
    try {
      writers.Attach(k, outputs_.Create(k));
    } catch (const RunTimeError& failure) {
      // The strips before stay complete; none after is written.
      createFailure = failure;
      createFailedWrites = writers.TakeHeard();
      break;
    }
    created = k;
  }

  const bool middles = count >= 3 && created >= 2;
  PointSweep sweep(writers, state_, middles);
  PointStream stream(sweep);
  PltScanner<PointStream> scanner(stream);
  input_->Read([&](std::string_view bytes) { scanner.Feed(bytes); });
  sweep.Arrive({}, Pen::kUp);  // the closing point
  sweep.Finish();
  JumpLines& jumps = sweep.Jumps();

  std::optional<RunTimeError> addFailure;
  if (middles) {
    const int32_t lastMiddle = std::min(count - 1, created);
    const AddedPoints added = AddPoints(jumps, state_, [&](const Piece& piece, int32_t) {
      const SweepPoint lo{piece.xLo, piece.yLo}, hi{piece.xHi, piece.yHi};
      writers.Point({true, false, true}, nullptr, lo, &hi, 2, lastMiddle);
      writers.Point({false, true, false}, &lo, hi, nullptr, 2, lastMiddle);
    });
    addFailure = added.failure;
    if (added.shifted && !added.pieces.empty()) {
      // The unpaired last entry runs over the closing point and a guard into the first piece,
      // and each piece's last point over two guards into the next piece's first.
      auto write = [&](const std::vector<SweepPoint>& points) {
        for (size_t i = 0; i < points.size(); ++i) {
          const bool before = i > 0, after = i + 1 < points.size();
          writers.Point({i == 0, before, after}, before ? &points[i - 1] : nullptr, points[i],
                        after ? &points[i + 1] : nullptr, 2, lastMiddle);
        }
      };
      std::vector<SweepPoint> stroke = std::move(jumps.tail);
      const Piece& first = added.pieces.front();
      stroke.push_back({first.xLo, first.yLo});
      stroke.push_back({first.xLo, first.yLo});
      write(stroke);
      for (size_t n = 1; n < added.pieces.size(); ++n) {
        const Piece& from = added.pieces[n - 1];
        const Piece& to = added.pieces[n];
        write({{from.xHi, from.yHi}, {from.xHi, from.yHi}, {to.xLo, to.yLo}, {to.xLo, to.yLo}});
      }
    }
  }
  writers.FlushAll();
  listening.reset();

  // Segment after segment, what the rules show: the odd count, AddPoints' failure, the writer's
  // failure with the files it could not write; then the strip file is closed.
  for (int32_t k = 1; k <= created; ++k) {
    StripWriters::Strip& strip = writers.At(k);
    if (jumps.shifted) messages_.ShowMessage(kOddStrokeBoundsMessage, MessageIcon::kNone);
    if (k > 1 && k < count && addFailure) ShowSplitterFailure(messages_, "AddPoints", *addFailure);
    if (strip.failure) {
      for (const RunTimeError& failed : strip.failedWrites) ReportWriteFailure(failed);
      ShowSplitterFailure(messages_, WriterOf(k, count), *strip.failure);
    }
    shownStrips_ = k;
    writers.Close(k);
  }
  if (createFailure) {
    if (jumps.shifted) messages_.ShowMessage(kOddStrokeBoundsMessage, MessageIcon::kNone);
    for (const RunTimeError& failed : createFailedWrites) ReportWriteFailure(failed);
    throw *createFailure;
  }
}

void Splitter::Run(const std::string& inputPath, int32_t segmentCount,
                   const MarkLineReader& readMarkLine) {
  state_.SegmentCount = segmentCount;
  ReadPltFile(inputPath);
  SetMarkLine(readMarkLine());
  PrintSegments();
}

void SplitPltFile(const std::string& inputPath, SegmentOutputs& outputs, int32_t segmentCount,
                  const MarkLineReader& readMarkLine, MessageSink& messages) {
  Splitter(outputs, messages).Run(inputPath, segmentCount, readMarkLine);
}

}  // namespace kerfline

// AddPoints, worked out once per job: only lines that jump more than one band length can make
// pieces, so each phase visits those lines alone, and the band phase visits each line only in
// the bands its start lies in. Pieces are appended in exactly the order of a scan of every line.
#include "segment/AddPoints.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <queue>

#include "platform/Numbers.h"

namespace kerfline {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr size_t kNone = static_cast<size_t>(-1);

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The four boundary values phase C compares with in band t.
struct BandLimits {
  int32_t lo, hi, belowLo, aboveHi;  // B + tS, B + (t+1)S, lo - S, hi + S
};

class AddPointsRun {
 public:
  AddPointsRun(JumpLines& input, const SplitterState& plan, const PieceListener& listener,
               AddedPoints& out)
      : input_(input),
        listener_(listener),
        out_(out),
        bottom_(plan.MarkBottom),
        length_(plan.SegmentLength),
        count_(plan.SegmentCount),
        last_(input.last) {
    out_.shifted = input.shifted;
    // Boundary i is B + i * S; these are the i whose product and sum fit 32 bits.
    const int64_t s = length_;
    firstBoundary_ = std::max(CeilDiv(kInt32Min, s), CeilDiv(kInt32Min - bottom_, s));
    lastBoundary_ = std::min(FloorDiv(kInt32Max, s), FloorDiv(kInt32Max - bottom_, s));
  }

  void Run() {
    CollectTableLines();
    PhaseA();
    PhaseB();
    PhaseC();
  }

 private:
  using Line = JumpLine;
  // When a phase or band scans: phase A is 1, phase B 2, band t of phase C is 2 + t.
  using Stage = int64_t;

  // floor((y - B) / S) + offset, as the 32-bit loop bound the scan keeps.
  int32_t LoopBound(int64_t y, double offset) const {
    return RoundToInt32(std::floor((static_cast<double>(y) - bottom_) / length_) + offset);
  }

  // A line that rises or falls no more than one band length meets no condition.
  bool MayJump(int64_t ya, int64_t yb) const {
    // The rise as an unsigned number: two 64-bit values can lie further apart than int64 holds.
    const uint64_t rise = ya <= yb ? static_cast<uint64_t>(yb) - static_cast<uint64_t>(ya)
                                   : static_cast<uint64_t>(ya) - static_cast<uint64_t>(yb);
    return rise > static_cast<uint64_t>(length_);
  }

  void AddLine(int64_t xa, int64_t ya, int64_t xb, int64_t yb, bool xTooLarge) {
    if (MayJump(ya, yb)) KeepLine({xa, ya, xb, yb, xTooLarge});
  }

  // A line that may jump a band, kept for the phases that follow.
  void KeepLine(const Line& line) {
    lines_.push_back(line);
    if (inPhaseC_) QueueBands(lines_.size() - 1, band_ + 1);
  }

  // The lines of the shifted tail, from the unpaired entry to the closing point, in order; a
  // too-large y ends them.
  void AddTailLines() {
    const std::vector<SweepPoint>& tail = input_.tail;
    for (size_t j = 0; j + 1 < tail.size(); ++j) {
      const SweepPoint& a = tail[j];
      const SweepPoint& b = tail[j + 1];
      if (a.yTooLarge || b.yTooLarge) {
        sentinel_ = lines_.size();
        sentinelStage_ = stage_;
        return;
      }
      if (!MayJump(a.y, b.y)) continue;
      const bool xTooLarge = a.xTooLarge || b.xTooLarge;
      // A too-large x only makes the line's pieces fail; its value is never read.
      KeepLine({xTooLarge ? 0 : a.x, a.y, xTooLarge ? 0 : b.x, b.y, xTooLarge});
    }
  }

  // The sweep gathered the table's lines; the run takes them over.
  void CollectTableLines() {
    if (input_.outOfMemory) throw OutOfMemoryError("boundary pieces");
    lines_ = std::move(input_.lines);
    if (input_.stopped) {
      sentinel_ = lines_.size();
      sentinelStage_ = 0;
    }
  }

  bool SentinelScannedIn(Stage stage) const { return sentinel_ != kNone && sentinelStage_ < stage; }

  void PhaseA() {
    stage_ = 1;
    const int32_t low = BoundaryY(bottom_, 1, length_);
    const int32_t high = BoundaryY(bottom_, 2, length_);
    const bool sentinel = SentinelScannedIn(stage_);
    const size_t end = sentinel ? sentinel_ : lines_.size();
    for (size_t pos = 0; pos < end; ++pos) {
      const Line line = lines_[pos];
      if (line.ya <= low && line.yb > high) AppendRun(line, 1, LoopBound(line.yb, -1), 1);
    }
    if (sentinel) throw CoordinateOverflow();
  }

  void PhaseB() {
    stage_ = 2;
    const int32_t top = BoundaryY(bottom_, count_, length_);
    const int32_t lastLow = BoundaryY(bottom_, count_ - 1, length_);
    const bool sentinel = SentinelScannedIn(stage_);
    const size_t end = sentinel ? sentinel_ : lines_.size();
    for (size_t pos = 0; pos < end; ++pos) {
      const Line line = lines_[pos];
      if (line.ya > top && line.yb < lastLow) {
        AppendRun(line, count_ - 1, LoopBound(line.yb, 1), -1);
      }
    }
    if (sentinel) throw CoordinateOverflow();
  }

  BandLimits Limits(int32_t band) const {
    const int32_t lo = BoundaryY(bottom_, band, length_);
    const int32_t hi = BoundaryY(bottom_, int64_t{band} + 1, length_);
    return {lo, hi, CheckedInt32(int64_t{lo} - length_), CheckedInt32(int64_t{hi} + length_)};
  }

  bool LimitsFit(int32_t band) const {
    try {
      Limits(band);
      return true;
    } catch (const RunTimeError&) {
      return false;
    }
  }

  // Queues line pos for the bands t >= from (up to N - 1) whose range [lo, hi] holds its start.
  // A start outside 32 bits lies in no band whose boundaries fit 32 bits, and the scan fails
  // at the first band whose boundaries do not.
  void QueueBands(size_t pos, int64_t from) {
    const int64_t ya = lines_[pos].ya;
    if (ya < kInt32Min || ya > kInt32Max) return;
    const int64_t t = FloorDiv(ya - bottom_, length_);
    const bool onBoundary = (ya - bottom_) % length_ == 0;
    for (int64_t band = onBoundary ? t - 1 : t; band <= t; ++band) {
      if (band >= from && band >= 1 && band <= int64_t{count_} - 1) queue_.push({band, pos});
    }
  }

  void PhaseC() {
    inPhaseC_ = true;
    for (size_t pos = 0; pos < lines_.size(); ++pos) QueueBands(pos, 1);
    // Bands from firstFailing on have boundary values outside 32 bits; the scan fails there.
    int32_t lowFail = 1, highFail = count_;  // the answer lies in [lowFail, highFail]
    while (lowFail < highFail) {
      const int32_t mid = lowFail + (highFail - lowFail) / 2;
      if (LimitsFit(mid)) {
        lowFail = mid + 1;
      } else {
        highFail = mid;
      }
    }
    const int64_t firstFailing = lowFail;
    const int64_t lastBand = int64_t{count_} - 1;
    for (;;) {
      int64_t next = queue_.empty() ? lastBand + 1 : queue_.top().first;
      if (sentinel_ != kNone) next = std::min(next, std::max<int64_t>(1, sentinelStage_ - 1));
      next = std::min(next, firstFailing);
      if (next > lastBand) return;
      band_ = next;
      stage_ = 2 + band_;
      const BandLimits limits = Limits(static_cast<int32_t>(band_));
      const bool sentinel = SentinelScannedIn(stage_);
      while (!queue_.empty() && queue_.top().first == band_) {
        const size_t pos = queue_.top().second;
        if (sentinel && pos >= sentinel_) break;
        queue_.pop();
        const Line line = lines_[pos];
        if (line.yb < limits.belowLo) {
          AppendRun(line, static_cast<int32_t>(band_ - 1), LoopBound(line.yb, 1), -1);
        }
        if (line.yb > limits.aboveHi) {
          AppendRun(line, static_cast<int32_t>(band_ + 1), LoopBound(line.yb, -1), 1);
        }
      }
      if (sentinel) throw CoordinateOverflow();
    }
  }

  // Appends pieces m = from, from + step, ..., to. Pieces are appended one by one, in order;
  // the first that fails (a boundary value, the line's x, its point index or the memory for
  // it) ends AddPoints. Without shifted pairs, only pieces that touch a middle segment are
  // stored, the rest only counted.
  void AppendRun(const Line& line, int32_t from, int32_t to, int step) {
    const int64_t count = (int64_t{to} - from) * step + 1;
    if (count <= 0) return;
    auto mAt = [&](int64_t k) { return int64_t{from} + k * step; };

    // The first piece of the run that fails, or count. Piece m needs boundaries m and m + 1.
    int64_t failing = count;
    const int64_t lastPiece = lastBoundary_ - 1;
    if (from < firstBoundary_ || from > lastPiece || line.xTooLarge) {
      failing = 0;
    } else {
      failing = std::min(failing, step > 0 ? lastPiece - from + 1 : from - firstBoundary_ + 1);
    }
    failing = FirstCrossingFailure(line, from, step, failing);
    // Piece number n takes the point indexes last + 4n + 1 .. last + 4n + 4.
    const int64_t indexesLeft = FloorDiv(kInt32Max - last_ - 4, 4) + 1 - appended_;
    failing = std::min(failing, std::max<int64_t>(0, indexesLeft));

    // The pieces stored: all of them with shifted pairs, else those with m in [0, N - 1].
    int64_t kFirst = 0;
    int64_t kLast = failing - 1;
    if (!out_.shifted) {
      kFirst = std::max<int64_t>(0, step > 0 ? -int64_t{from} : int64_t{from} - (count_ - 1));
      kLast = std::min(kLast, step > 0 ? int64_t{count_} - 1 - from : int64_t{from});
    }
    // Unshifted, a line keeps at most N pieces, so what is held grows with the drawing; shifted
    // pairs keep every piece a line asks for, up to the index range, so those are held to a limit.
    const int64_t room = out_.shifted
                             ? static_cast<int64_t>(kMostHeldShiftedPieces - out_.pieces.size())
                             : std::numeric_limits<int64_t>::max();
    if (kLast - kFirst + 1 > room) {
      failing = kFirst + room;
      kLast = failing - 1;
    }
    for (int64_t k = kFirst; k <= kLast; ++k) Store(line, static_cast<int32_t>(mAt(k)));
    appended_ += failing;
    if (failing == count) return;

    // Fail the way the failing piece does: its boundaries, its crossings, its index, memory.
    const int64_t m = mAt(failing);
    BoundaryY(bottom_, m, length_);
    BoundaryY(bottom_, m + 1, length_);
    if (line.xTooLarge) throw CoordinateOverflow();
    CrossingsOf(line, m);
    CheckedInt32(int64_t{last_} + 4 * appended_ + 4);
    throw OutOfMemoryError("more boundary pieces than the splitter holds");
  }

  // The crossings of piece m with its two boundaries; OverflowError when one does not fit.
  std::pair<int32_t, int32_t> CrossingsOf(const Line& line, int64_t m) const {
    return {CrossingX(line.xa, line.ya, line.xb, line.yb, BoundaryY(bottom_, m, length_)),
            CrossingX(line.xa, line.ya, line.xb, line.yb, BoundaryY(bottom_, m + 1, length_))};
  }

  // The first of the first `count` pieces of a run (all with boundaries that fit) whose
  // crossings do not fit 32 bits, or count. A crossing lies between the line's two x, so only
  // a line with an x beyond 32 bits can have one that fails. Every step of the crossing's
  // arithmetic is monotone in the boundary, so the pieces that fit are one stretch of the run:
  // when the first one fits, those that fail all follow that stretch. Only the last search of a
  // job finds one, which ends AddPoints, so the failures caught here are few.
  int64_t FirstCrossingFailure(const Line& line, int32_t from, int step, int64_t count) const {
    const auto inInt32 = [](int64_t x) { return x >= kInt32Min && x <= kInt32Max; };
    if (count == 0 || (inInt32(line.xa) && inInt32(line.xb))) return count;
    const auto fits = [&](int64_t k) {
      try {
        CrossingsOf(line, int64_t{from} + k * step);
        return true;
      } catch (const RunTimeError&) {
        return false;
      }
    };
    if (!fits(0)) return 0;
    if (fits(count - 1)) return count;
    int64_t fitting = 0, failing = count - 1;
    while (failing - fitting > 1) {
      const int64_t mid = fitting + (failing - fitting) / 2;
      (fits(mid) ? fitting : failing) = mid;
    }
    return failing;
  }

  void Store(const Line& line, int32_t m) {
    const int32_t yLo = BoundaryY(bottom_, m, length_);
    const int32_t yHi = BoundaryY(bottom_, int64_t{m} + 1, length_);
    const Piece piece{CrossingX(line.xa, line.ya, line.xb, line.yb, yLo), yLo,
                      CrossingX(line.xa, line.ya, line.xb, line.yb, yHi), yHi};
    if (!out_.shifted) {
      listener_(piece, m);
      return;
    }
    out_.pieces.push_back(piece);
    JoinShiftedPairs();
  }

  // With an odd count the pairs run across the appended points: the unpaired last entry u
  // pairs with the first piece (covering u .. closing point, guard, first point), and each
  // piece's last point pairs with the next piece's first point, over the two guards. Those
  // lines are scanned by the phases that follow.
  void JoinShiftedPairs() {
    if (sentinel_ != kNone) return;  // no scan gets past it
    const size_t n = out_.pieces.size() - 1;
    const Piece& piece = out_.pieces[n];
    if (n == 0) {
      AddTailLines();
      if (sentinel_ != kNone) return;
      const SweepPoint& closing = input_.tail.back();
      AddLine(closing.x, closing.y, piece.xLo, piece.yLo, false);
    } else {
      const Piece& before = out_.pieces[n - 1];
      AddLine(before.xHi, before.yHi, piece.xLo, piece.yLo, false);
    }
  }

  JumpLines& input_;
  const PieceListener& listener_;
  AddedPoints& out_;
  const int32_t bottom_, length_, count_, last_;
  int64_t firstBoundary_ = 0, lastBoundary_ = 0;

  std::vector<Line> lines_;
  size_t sentinel_ = kNone;  // lines before it come before the line with a too-large y
  Stage sentinelStage_ = 0;  // when that line joined the scan
  Stage stage_ = 0;
  int64_t appended_ = 0;  // pieces appended, kept or not
  bool inPhaseC_ = false;
  int64_t band_ = 0;
  std::priority_queue<std::pair<int64_t, size_t>, std::vector<std::pair<int64_t, size_t>>,
                      std::greater<>>
      queue_;
};

}  // namespace

AddedPoints AddPoints(JumpLines& lines, const SplitterState& plan, const PieceListener& listener) {
  AddedPoints added;
  try {
    AddPointsRun run(lines, plan, listener, added);
    run.Run();
  } catch (const RunTimeError& error) {
    added.failure = error;
  } catch (const std::bad_alloc&) {
    added.failure = OutOfMemoryError("boundary pieces");
  }
  return added;
}

}  // namespace kerfline

// The segment writers: the first and last segments against one boundary line, the middle ones
// against two, each visiting only the parts of the drawing that have a point in its band.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Numbers.h"
#include "segment/SegmentPlan.h"

namespace kerfline {

// Where one segment body goes.
class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
};

// The moves of a segment body, gathered in a buffer and handed on in large pieces.
class MoveWriter {
 public:
  explicit MoveWriter(SegmentSink& sink);
  void PenUp(int64_t x, int64_t y) { Move('U', x, y); }
  void PenDown(int64_t x, int64_t y) { Move('D', x, y); }
  // The CR LF CR LF that follows every move the middle writer makes at a crossing point.
  void LineBreaks();
  // Hands the buffer to the sink (emptied first, so a failed write is never repeated).
  void Flush();

 private:
  static constexpr size_t kSize = size_t{1} << 16;
  static constexpr size_t kLongestMove = 2 + kMaxDecimalChars + 1 + kMaxDecimalChars + 1 + 4;

  void Move(char pen, int64_t x, int64_t y) {
    if (used_ > kSize - kLongestMove) Flush();
    char* out = buffer_.get() + used_;
    *out++ = 'P';
    *out++ = pen;
    out = WriteDecimal(out, x);
    *out++ = ',';
    out = WriteDecimal(out, y);
    *out++ = ';';
    used_ = static_cast<size_t>(out - buffer_.get());
  }

  SegmentSink& sink_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
};

// A run of at most kUnitPoints points (a .. b) of the stroke pair (s, e); for a pair with
// s > e, which draws no line, a = s and b = e.
struct StrokeUnit {
  int32_t s, e, a, b;
};

// For every band, the units that have a point inside it, in pair order. A point on a boundary
// is inside both bands; the first band has no lower limit, the last no upper one. The first
// unit with a y too large to hold is visited in every band, since every writer fails there.
class BandIndex {
 public:
  static constexpr int32_t kUnitPoints = 64;
  static constexpr uint32_t kNoUnit = UINT32_MAX;

  // Points is TablePoints or ExtendedPoints; only bands firstBand .. lastBand are kept.
  template <class Points>
  void Build(const Points& points, std::span<const std::pair<int32_t, int32_t>> pairs,
             const SplitterState& plan, int32_t firstBand, int32_t lastBand);

  // The units of a band: every unit before tooLarge() with a point inside it.
  std::span<const uint64_t> Band(int32_t band) const;
  const StrokeUnit& Unit(uint64_t key) const { return units_[static_cast<uint32_t>(key)]; }
  uint32_t TooLarge() const { return tooLarge_; }
  const StrokeUnit& TooLargeUnit() const { return units_[tooLarge_]; }

 private:
  std::vector<StrokeUnit> units_;
  std::vector<uint64_t> keys_;  // band << 32 | unit, sorted
  uint32_t tooLarge_ = kNoUnit;
};

// No lower line for the first strip, no upper line for the last.
inline constexpr int64_t kNoLowerLine = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kNoUpperLine = std::numeric_limits<int64_t>::max();

// The moves of band `band` between y = low and y = high, both included, with the pen lifted and
// lowered where the strokes cross a line. The middle strips follow each move at a crossing
// point with CR LF CR LF; the first and the last write every move with nothing after it.
template <class Points>
void WriteBand(const Points& points, const BandIndex& index, int32_t band, int64_t low,
               int64_t high, bool breakAtCrossings, MoveWriter& out);

}  // namespace kerfline

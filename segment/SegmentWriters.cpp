// The writers' clipping rules, and the per-band index that lets each visit only its own part.
#include "segment/SegmentWriters.h"

#include <algorithm>
#include <limits>

#include "segment/AddPoints.h"
#include "segment/PointTable.h"

namespace kerfline {

MoveWriter::MoveWriter(SegmentSink& sink) : sink_(sink), buffer_(new char[kSize]) {}

void MoveWriter::LineBreaks() {
  if (used_ > kSize - kLongestMove) Flush();
  const char breaks[] = {'\r', '\n', '\r', '\n'};
  std::copy(breaks, breaks + 4, buffer_.get() + used_);
  used_ += 4;
}

void MoveWriter::Flush() {
  const size_t used = used_;
  used_ = 0;
  if (used > 0) sink_.Write(std::string_view(buffer_.get(), used));
}

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The bands a y value lies in, and the open range sameFrom < y < sameTo of values that lie in
// that band alone (empty for a y on a boundary between two bands).
struct BandsOfY {
  int64_t low, high;
  int64_t sameFrom, sameTo;
};

class BandMap {
 public:
  explicit BandMap(const SplitterState& plan)
      : bottom_(plan.MarkBottom), length_(plan.SegmentLength), count_(plan.SegmentCount) {}

  BandsOfY Of(int64_t y) const {
    // Every boundary a writer can use fits 32 bits, so a y beyond 32 bits lies in the same
    // writers' bands as one just beyond; held there, the sums below cannot overflow.
    y = std::clamp<int64_t>(y, kInt32Min - 1, kInt32Max + 1);
    const int64_t above = y - bottom_;
    int64_t below = above / length_;
    if (above % length_ != 0 && above < 0) --below;
    const int64_t band = below + 1;  // B + (band - 1) S <= y < B + band S
    const bool onBoundary = above == below * length_;
    BandsOfY bands{};
    bands.low = std::clamp<int64_t>(onBoundary ? band - 1 : band, 1, count_);
    bands.high = std::clamp<int64_t>(band, 1, count_);
    if (onBoundary && bands.low != bands.high) {
      bands.sameFrom = bands.sameTo = y;  // nothing is strictly between
    } else {
      constexpr int64_t kFar = std::numeric_limits<int64_t>::max();
      bands.sameFrom = bands.low == 1 ? -kFar : bottom_ + (bands.low - 1) * length_;
      bands.sameTo = bands.low == count_ ? kFar : bottom_ + bands.low * length_;
    }
    return bands;
  }

 private:
  int64_t bottom_, length_, count_;
};

}  // namespace

template <class Points>
void BandIndex::Build(const Points& points, std::span<const std::pair<int32_t, int32_t>> pairs,
                      const SplitterState& plan, int32_t firstBand, int32_t lastBand) {
  units_.clear();
  keys_.clear();
  tooLarge_ = kNoUnit;
  const BandMap map(plan);
  std::vector<int64_t> bands;
  auto addUnit = [&](StrokeUnit unit, int64_t from, int64_t to) {
    const uint32_t id = static_cast<uint32_t>(units_.size());
    units_.push_back(unit);
    bands.clear();
    int64_t sameFrom = 0, sameTo = 0;  // an empty range: the first point always looks up
    for (int64_t o = from; o <= to; ++o) {
      const int32_t i = static_cast<int32_t>(o);
      if (points.YTooLarge(i)) {
        if (tooLarge_ == kNoUnit) tooLarge_ = id;
        continue;
      }
      const int64_t y = points.Y(i);
      if (y > sameFrom && y < sameTo) continue;
      const BandsOfY of = map.Of(y);
      sameFrom = of.sameFrom;
      sameTo = of.sameTo;
      for (int64_t band = of.low; band <= of.high; ++band) bands.push_back(band);
    }
    std::sort(bands.begin(), bands.end());
    bands.erase(std::unique(bands.begin(), bands.end()), bands.end());
    for (int64_t band : bands) {
      if (band >= firstBand && band <= lastBand) {
        keys_.push_back(static_cast<uint64_t>(band) << 32 | id);
      }
    }
  };
  for (const auto& [s, e] : pairs) {
    if (s > e) {
      addUnit({s, e, s, e}, s, s);
      continue;
    }
    for (int64_t a = s; a <= e; a += kUnitPoints) {
      const int64_t b = std::min<int64_t>(e, a + kUnitPoints - 1);
      addUnit({s, e, static_cast<int32_t>(a), static_cast<int32_t>(b)}, a, b);
    }
  }
  std::sort(keys_.begin(), keys_.end());
}

template void BandIndex::Build<TablePoints>(const TablePoints&,
                                            std::span<const std::pair<int32_t, int32_t>>,
                                            const SplitterState&, int32_t, int32_t);
template void BandIndex::Build<ExtendedPoints>(const ExtendedPoints&,
                                               std::span<const std::pair<int32_t, int32_t>>,
                                               const SplitterState&, int32_t, int32_t);

std::span<const uint64_t> BandIndex::Band(int32_t band) const {
  const uint64_t first = static_cast<uint64_t>(band) << 32;
  const auto begin = std::lower_bound(keys_.begin(), keys_.end(), first);
  const uint64_t limit = first + (tooLarge_ == kNoUnit ? uint64_t{1} << 32 : tooLarge_);
  return {begin, std::lower_bound(begin, keys_.end(), limit)};
}

namespace {

template <class Visit>
void ForEachUnit(const BandIndex& index, int32_t band, Visit&& visit) {
  for (uint64_t key : index.Band(band)) visit(index.Unit(key));
  // Every writer meets the first too-large y, whatever band it writes.
  if (index.TooLarge() != BandIndex::kNoUnit) visit(index.TooLargeUnit());
}

}  // namespace

template <class Points>
void WriteBand(const Points& points, const BandIndex& index, int32_t band, int64_t low,
               int64_t high, bool breakAtCrossings, MoveWriter& out) {
  auto inside = [&](int64_t y) { return low <= y && y <= high; };
  auto breaks = [&] {
    if (breakAtCrossings) out.LineBreaks();
  };
  // Only called for a line a stroke really crosses, so never for a missing limit.
  auto crossing = [&](int32_t first, int64_t yFirst, int32_t second, int64_t ySecond,
                      int64_t limit, bool entering) {
    const int32_t line = static_cast<int32_t>(limit);
    const int32_t x = CrossingX(points.X(first), yFirst, points.X(second), ySecond, line);
    if (entering) {
      out.PenUp(x, line);
      breaks();
      out.PenDown(x, line);
    } else {
      out.PenDown(x, line);
      breaks();
      out.PenUp(x, line);
    }
    breaks();
  };
  ForEachUnit(index, band, [&](const StrokeUnit& unit) {
    if (unit.a == unit.s) {
      const int64_t y = points.Y(unit.s);
      if (inside(y)) out.PenUp(points.X(unit.s), y);
    }
    for (int64_t o64 = unit.a; o64 <= unit.b; ++o64) {
      const int32_t o = static_cast<int32_t>(o64);
      const int64_t y = points.Y(o);
      if (!inside(y)) continue;
      if (o64 - 1 >= unit.s) {
        const int64_t yBefore = points.Y(o - 1);
        if (yBefore < low) crossing(o - 1, yBefore, o, y, low, true);
        if (yBefore > high) crossing(o - 1, yBefore, o, y, high, true);
      }
      out.PenDown(points.X(o), y);
      if (o64 + 1 <= unit.e) {
        const int64_t yAfter = points.Y(o + 1);
        if (yAfter < low) crossing(o, y, o + 1, yAfter, low, false);
        if (yAfter > high) crossing(o, y, o + 1, yAfter, high, false);
      }
    }
  });
}

template void WriteBand<TablePoints>(const TablePoints&, const BandIndex&, int32_t, int64_t,
                                     int64_t, bool, MoveWriter&);
template void WriteBand<ExtendedPoints>(const ExtendedPoints&, const BandIndex&, int32_t, int64_t,
                                        int64_t, bool, MoveWriter&);

}  // namespace kerfline

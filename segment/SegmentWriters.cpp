// The writers' clipping rules, one point at a time, for every strip the point lies in.
#include "segment/SegmentWriters.h"

#include <algorithm>
#include <new>

namespace kerfline {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The most one point can write in one strip: a lift, an entry (two moves), the point, an exit
// (two moves), with the line breaks of a middle strip.
constexpr size_t kLongestMove = 2 + kMaxDecimalChars + 1 + kMaxDecimalChars + 1;
constexpr size_t kLongestPoint = 6 * kLongestMove + 4 * 4;

// All buffers together stay near this, each between the two bounds: few large writes for a
// few strips, and memory that does not grow with the drawing for many.
constexpr size_t kBuffersTotal = size_t{2} << 20;
constexpr size_t kSmallestBuffer = size_t{1} << 10;
constexpr size_t kLargestBuffer = size_t{64} << 10;

int64_t XOf(const SweepPoint& point) {
  if (point.xTooLarge) throw CoordinateOverflow();
  return point.x;
}

}  // namespace

StripWriters::StripWriters(const SplitterState& plan)
    : bottom_(plan.MarkBottom),
      length_(plan.SegmentLength),
      count_(plan.SegmentCount),
      strips_(static_cast<size_t>(plan.SegmentCount)),
      bufferSize_(std::clamp(kBuffersTotal / static_cast<size_t>(plan.SegmentCount),
                             kSmallestBuffer, kLargestBuffer)) {
  static_assert(kSmallestBuffer > kLongestPoint);
  for (int32_t k = 1; k <= count_; ++k) {
    Strip& strip = At(k);
    strip.stopped = true;  // until it has an output
    strip.breaks = k > 1 && k < count_;
    try {
      if (k > 1) strip.low = BoundaryY(plan.MarkBottom, int64_t{k} - 1, plan.SegmentLength);
      if (k < count_) strip.high = BoundaryY(plan.MarkBottom, k, plan.SegmentLength);
    } catch (const RunTimeError& failure) {
      strip.failure = failure;
    }
  }
}

void StripWriters::Attach(int32_t k, std::unique_ptr<SegmentSink> sink) {
  Strip& strip = At(k);
  strip.sink = std::move(sink);
  strip.stopped = strip.failure.has_value();
}

void StripWriters::Fail(Strip& strip, const RunTimeError& failure) {
  strip.stopped = true;
  if (!strip.failure) strip.failure = failure;
  for (RunTimeError& heard : heard_) strip.failedWrites.push_back(std::move(heard));
  heard_.clear();
}

void StripWriters::WriteFailed(const RunTimeError& failure) {
  // Heard on the way to the failure's own handler: running out of memory here must not take
  // its place.
  try {
    heard_.push_back(failure);
  } catch (const std::bad_alloc&) {
  }
}

void StripWriters::Close(int32_t k) {
  Strip& strip = At(k);
  if (strip.sink) strip.sink->Close();
}

void StripWriters::FailAll(int32_t firstStrip, int32_t lastStrip, const RunTimeError& failure) {
  for (int32_t k = firstStrip; k <= lastStrip; ++k) {
    if (!At(k).stopped) Fail(At(k), failure);
  }
}

void StripWriters::Locate(int64_t y) {
  // Every boundary a writer can use fits 32 bits, so a y beyond 32 bits lies in the same
  // strips as one just beyond; held there, the sums below cannot overflow.
  y = std::clamp<int64_t>(y, kInt32Min - 1, kInt32Max + 1);
  const int64_t above = y - bottom_;
  int64_t below = above / length_;
  if (above % length_ != 0 && above < 0) --below;
  const int64_t band = below + 1;  // B + (band - 1) S <= y < B + band S
  const bool onBoundary = above == below * length_;
  lowStrip_ = std::clamp<int64_t>(onBoundary ? band - 1 : band, 1, count_);
  highStrip_ = std::clamp<int64_t>(band, 1, count_);
  if (onBoundary && lowStrip_ != highStrip_) {
    sameFrom_ = sameTo_ = y;  // nothing is strictly between
  } else {
    constexpr int64_t kFar = std::numeric_limits<int64_t>::max();
    sameFrom_ = lowStrip_ == 1 ? -kFar : bottom_ + (lowStrip_ - 1) * length_;
    sameTo_ = lowStrip_ == count_ ? kFar : bottom_ + lowStrip_ * length_;
  }
}

void StripWriters::Point(const PointRole& role, const SweepPoint* before, const SweepPoint& cur,
                         const SweepPoint* after, int32_t firstStrip, int32_t lastStrip) {
  if (cur.yTooLarge) {
    FailAll(firstStrip, lastStrip, CoordinateOverflow());
    return;
  }
  if (!(cur.y > sameFrom_ && cur.y < sameTo_)) Locate(cur.y);
  const int64_t from = std::max<int64_t>(lowStrip_, firstStrip);
  const int64_t to = std::min<int64_t>(highStrip_, lastStrip);
  for (int64_t k = from; k <= to; ++k) {
    Strip& strip = strips_[static_cast<size_t>(k - 1)];
    if (strip.stopped) continue;
    try {
      WriteIn(strip, role, before, cur, after);
    } catch (const RunTimeError& failure) {
      Fail(strip, failure);
    } catch (const std::bad_alloc&) {
      Fail(strip, OutOfMemoryError("segment body"));
    }
  }
}

char* StripWriters::Move(char* out, char pen, int64_t x, int64_t y) {
  *out++ = 'P';
  *out++ = pen;
  out = WriteDecimal(out, x);
  *out++ = ',';
  out = WriteDecimal(out, y);
  *out++ = ';';
  return out;
}

char* StripWriters::Breaks(char* out, const Strip& strip) {
  if (strip.breaks) {
    const char breaks[] = {'\r', '\n', '\r', '\n'};
    out = std::copy(breaks, breaks + 4, out);
  }
  return out;
}

// The writer's steps for one point, in their order: a failure stops them where it strikes, and
// what was written before stays.
void StripWriters::WriteIn(Strip& strip, const PointRole& role, const SweepPoint* before,
                           const SweepPoint& cur, const SweepPoint* after) {
  if (!strip.buffer) strip.buffer.reset(new char[bufferSize_]);
  if (strip.used + kLongestPoint > bufferSize_) Flush(strip);
  if (role.first) {
    strip.used = Move(strip.buffer.get() + strip.used, 'U', XOf(cur), cur.y) - strip.buffer.get();
  }
  if (before) {
    if (before->y < strip.low) Crossing(strip, *before, cur, strip.low, true);
    if (before->y > strip.high) Crossing(strip, *before, cur, strip.high, true);
  }
  strip.used = Move(strip.buffer.get() + strip.used, 'D', XOf(cur), cur.y) - strip.buffer.get();
  // A y too large after this point fails every writer at that point, with nothing between.
  if (after && !after->yTooLarge) {
    if (after->y < strip.low) Crossing(strip, cur, *after, strip.low, false);
    if (after->y > strip.high) Crossing(strip, cur, *after, strip.high, false);
  }
}

void StripWriters::Crossing(Strip& strip, const SweepPoint& a, const SweepPoint& b, int64_t limit,
                            bool entering) {
  const int32_t line = static_cast<int32_t>(limit);
  const int32_t x = CrossingX(XOf(a), a.y, XOf(b), b.y, line);
  char* out = strip.buffer.get() + strip.used;
  out = Move(out, entering ? 'U' : 'D', x, line);
  out = Breaks(out, strip);
  out = Move(out, entering ? 'D' : 'U', x, line);
  out = Breaks(out, strip);
  strip.used = static_cast<size_t>(out - strip.buffer.get());
}

void StripWriters::Flush(Strip& strip) {
  const size_t used = strip.used;
  strip.used = 0;  // a failed write is never repeated
  if (used > 0) strip.sink->Write(std::string_view(strip.buffer.get(), used));
}

void StripWriters::FlushAll() {
  // A writer that failed keeps what it wrote before the failure.
  for (Strip& strip : strips_) {
    if (!strip.sink) continue;
    try {
      Flush(strip);
    } catch (const RunTimeError& failure) {
      Fail(strip, failure);
    }
  }
}

}  // namespace kerfline

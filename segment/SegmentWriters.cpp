// The writers' clipping rules, one point at a time, for every strip the point lies in.
#include "segment/SegmentWriters.h"

#include <algorithm>
#include <new>

namespace kerfline {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// All buffers together stay near this, each between the two bounds: few large writes for a
// few strips, and memory that does not grow with the drawing for many.
constexpr size_t kBuffersTotal = size_t{2} << 20;
constexpr size_t kSmallestBuffer = size_t{4} << 10;
constexpr size_t kLargestBuffer = size_t{64} << 10;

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

void StripWriters::ThrowCoordinateOverflow() { throw CoordinateOverflow(); }

void StripWriters::FailOutOfMemory(Strip& strip) { Fail(strip, OutOfMemoryError("segment body")); }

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

char* StripWriters::Breaks(char* out, const Strip& strip) {
  if (strip.breaks) {
    const char breaks[] = {'\r', '\n', '\r', '\n'};
    out = std::copy(breaks, breaks + 4, out);
  }
  return out;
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

// The segment writers: every strip's clipping rule applied to one point of a stroke at a time,
// so that a single pass over the drawing writes all strips together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "segment/AddPoints.h"
#include "segment/SegmentPlan.h"
#include "segment/SegmentSink.h"

namespace kerfline {

// No lower line for the first strip, no upper line for the last.
inline constexpr int64_t kNoLowerLine = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kNoUpperLine = std::numeric_limits<int64_t>::max();

// What a writer needs to know of a point of a stroke pair (s, e): whether it is s, and whether
// the points before and after it belong to the pair.
struct PointRole {
  bool first, before, after;
};

// The writers of all strips of a job, each with its own buffer, its limits and its failure.
class StripWriters final : public WriteFailureListener {
 public:
  // One writer per strip k = 1 .. count of the plan; the first has no lower line and the last
  // no upper one, the middle ones follow each move at a crossing with CR LF CR LF. A strip
  // whose limit lies outside 32 bits fails at once, as its writer does before its first move.
  explicit StripWriters(const SplitterState& plan);

  // The strip's output; strips without one (after one that could not be created) write nothing.
  void Attach(int32_t strip, std::unique_ptr<SegmentSink> sink);

  // The moves of point cur in every strip from firstStrip to lastStrip that holds it; before and
  // after are the pair's neighbours (nullptr outside the pair). A y too large to hold fails
  // every such strip: each writer reads it.
  void Point(const PointRole& role, const SweepPoint* before, const SweepPoint& cur,
             const SweepPoint* after, int32_t firstStrip, int32_t lastStrip);

  // Hands each strip's last bytes to its output, a failed strip's too; a failure is that strip's
  // writer's.
  void FlushAll();
  // A failure of the strips firstStrip .. lastStrip not failed yet.
  void FailAll(int32_t firstStrip, int32_t lastStrip, const RunTimeError& failure);
  // Closes the strip's output; throws when that fails.
  void Close(int32_t strip);

  // While listening: the write failures of the strips, kept with the strip whose writer failed.
  void WriteFailed(const RunTimeError& failure) override;
  std::vector<RunTimeError> TakeHeard() { return std::move(heard_); }

  struct Strip {
    std::unique_ptr<SegmentSink> sink;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    int64_t low = kNoLowerLine, high = kNoUpperLine;
    bool breaks = false;
    bool stopped = false;  // failed, or without an output
    std::optional<RunTimeError> failure;
    std::vector<RunTimeError> failedWrites;  // what the write-failure listener heard
  };
  Strip& At(int32_t strip) { return strips_[static_cast<size_t>(strip - 1)]; }
  int32_t Count() const { return count_; }
  // Bytes of each strip's buffer.
  size_t BufferSize() const { return bufferSize_; }

 private:
  // The most one point can write in one strip: a lift, an entry (two moves), the point, an
  // exit (two moves), with the line breaks of a middle strip.
  static constexpr size_t kLongestMove = 2 + kMaxDecimalChars + 1 + kMaxDecimalChars + 1;
  static constexpr size_t kLongestPoint = 6 * kLongestMove + 4 * 4;

  static int64_t XOf(const SweepPoint& point);
  [[noreturn]] static void ThrowCoordinateOverflow();
  void Fail(Strip& strip, const RunTimeError& failure);
  void FailOutOfMemory(Strip& strip);
  void WriteIn(Strip& strip, const PointRole& role, const SweepPoint* before, const SweepPoint& cur,
               const SweepPoint* after);
  void Flush(Strip& strip);
  void Crossing(Strip& strip, const SweepPoint& a, const SweepPoint& b, int64_t limit,
                bool entering);
  char* Move(char* out, char pen, int64_t x, int64_t y);
  char* Breaks(char* out, const Strip& strip);

  // The strips y lies in: low .. high (two on a shared boundary), and the open range
  // sameFrom < y < sameTo of values in that one strip alone.
  void Locate(int64_t y);

  const int64_t bottom_, length_;
  const int32_t count_;
  std::vector<Strip> strips_;
  size_t bufferSize_;
  std::vector<RunTimeError> heard_;
  // The last Locate.
  int64_t lowStrip_ = 0, highStrip_ = 0, sameFrom_ = 0, sameTo_ = 0;
};

// The writers' hot path, inline: a point inside one strip, far from its lines.

inline int64_t StripWriters::XOf(const SweepPoint& point) {
  if (point.xTooLarge) ThrowCoordinateOverflow();
  return point.x;
}

inline void StripWriters::Point(const PointRole& role, const SweepPoint* before,
                                const SweepPoint& cur, const SweepPoint* after, int32_t firstStrip,
                                int32_t lastStrip) {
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
      FailOutOfMemory(strip);
    }
  }
}

inline char* StripWriters::Move(char* out, char pen, int64_t x, int64_t y) {
  *out++ = 'P';
  *out++ = pen;
  out = WriteDecimal(out, x);
  *out++ = ',';
  out = WriteDecimal(out, y);
  *out++ = ';';
  return out;
}

// The writer's steps for one point, in their order: a failure stops them where it strikes, and
// what was written before stays.
inline void StripWriters::WriteIn(Strip& strip, const PointRole& role, const SweepPoint* before,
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

}  // namespace kerfline

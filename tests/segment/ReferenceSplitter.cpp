// The literal splitter: a command buffer, text-like columns, every line scanned in every phase.
#include "tests/segment/ReferenceSplitter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <new>

#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "segment/AddPoints.h"
#include "segment/PltReader.h"
#include "segment/SegmentPlan.h"
#include "segment/Splitter.h"

namespace kerfline::testing {

namespace {

// A coordinate: a whole number of 64 bits, or nullopt for one with more digits, too large.
using Value = std::optional<int64_t>;
// It has no base class, so Trap, which catches only RunTimeError, lets it through. ReferenceSplit
// catches it and returns nullopt for the whole job.
struct TooManyPieces {};

// Row 0 is a filler whose pen is neither 'U' nor 'D'. Points therefore count from 1, and a job
// that begins with PD has no pen-up row to open its first stroke.
struct Table {
  std::vector<Value> x{0}, y{0};
  std::vector<char> pen{' '};
};

// The sign is parsed together with the digits, so -9223372036854775808 fits although its digits
// alone would not. No digits at all reads as 0.
Value DigitsValue(const std::string& digits, bool minus) {
  const std::string text = (minus ? "-" : "") + (digits.empty() ? "0" : digits);
  int64_t value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

// The x and y columns have counters of their own, so an odd count of numbers shifts them against
// each other for the commands that follow. PD1,1,7; adds one x but two y, the second being 0,
// because the 7 is never completed.
Table Read(std::string_view text) {
  Table t;
  int64_t xCount = 0, yCount = 0;
  auto put = [](std::vector<Value>& column, int64_t index, Value value) {
    if (static_cast<int64_t>(column.size()) <= index) column.resize(index + 1, 0);
    column[index] = value;
  };
  auto putPen = [&](int64_t index, char pen) {
    if (static_cast<int64_t>(t.pen.size()) <= index) t.pen.resize(index + 1, ' ');
    t.pen[index] = pen;
  };
  std::string command;
  for (char ch : text) {
    // Line ends are dropped before buffering, so a command may run across lines. Text after the
    // last ';' never reaches the table.
    if (ch == '\r' || ch == '\n') continue;
    command += ch;
    if (ch != ';') continue;
    const std::string c = command;
    command.clear();
    // The size includes the ';', so a bare PU; or PD; adds no point.
    if (c.size() <= 3) continue;
    char pen;
    if (c.compare(0, 2, "PD") == 0) {
      pen = 'D';
    } else if (c.compare(0, 2, "PU") == 0 || c.compare(0, 2, "PA") == 0) {
      pen = 'U';
    } else {
      continue;
    }
    std::string digits[2];
    bool minus = false;
    int reading = 0;
    auto complete = [&](int which) {
      const Value value = DigitsValue(digits[which], minus);
      digits[which].clear();
      minus = false;
      if (which == 0) {
        ++xCount;
        put(t.x, xCount, value);
        putPen(xCount, pen);
      } else {
        ++yCount;
        put(t.y, yCount, value);
        putPen(yCount, pen);
      }
    };
    for (size_t m = 2; m < c.size(); ++m) {
      const char ch2 = c[m];
      // Characters other than digits, '-', space and comma are passed over, so 3000.000000 reads
      // as 3000000000.
      if (ch2 >= '0' && ch2 <= '9') {
        digits[reading] += ch2;
      } else if (ch2 == '-') {
        minus = true;
      }
      if (ch2 == ' ' || ch2 == ',') {
        complete(reading);
        reading ^= 1;
      }
      // The closing ';' completes a y whichever column was being read: PD5; adds no x and a y of
      // 0.
      if (m == c.size() - 1) complete(1);
    }
  }
  // The closing pen-up row ends a stroke still open at the end of the text. Its place follows the
  // x count, so a short y column is padded with zeros and surplus y entries are cut or
  // overwritten.
  const int64_t last = xCount + 1;
  t.x.resize(last + 1, 0);
  t.y.resize(last + 1, 0);
  t.pen.resize(last + 1, ' ');
  t.x[last] = t.y[last] = 0;
  t.pen[last] = 'U';
  return t;
}

// From index 1 on, the entries pair up as first and last row of a stroke. Rows U(0,0), D(300,3000)
// and the closing U give {0, 1, 2}, the stroke starting at its pen-up row. A text that starts
// pen-down yields an end without a start, which puts the later pairs out of step.
std::vector<int64_t> Strokes(const Table& t) {
  std::vector<int64_t> bounds{0};
  for (size_t a = 1; a < t.pen.size(); ++a) {
    if (t.pen[a] == 'D' && t.pen[a - 1] == 'U') {
      // A value too large is no number the table holds, so it equals nothing, itself included.
      const bool same = t.x[a] && t.y[a] && t.x[a - 1] == t.x[a] && t.y[a - 1] == t.y[a];
      bounds.push_back(same ? a : a - 1);
    }
    if (t.pen[a] == 'U' && t.pen[a - 1] == 'D') bounds.push_back(a - 1);
  }
  return bounds;
}

// One segment's working tables and writers.
struct Segment {
  std::vector<Value> segX, segY;
  std::vector<int64_t> bounds;
  int32_t bottom, length, count, k;
  std::string body;
  int64_t pieces = 0;

  // A coordinate that is too large fails only when a writer reads it, so whatever stands in body
  // by then is kept.
  int64_t X(int64_t i) const {
    if (!segX.at(i)) throw CoordinateOverflow();
    return *segX[i];
  }
  int64_t Y(int64_t i) const {
    if (!segY.at(i)) throw CoordinateOverflow();
    return *segY[i];
  }
  void Move(const char* pen, int64_t x, int64_t y) {
    body += pen;
    body += std::to_string(x);
    body += ',';
    body += std::to_string(y);
    body += ';';
  }

  // Writes what lies on one side of limit. With limit 1000, the line from (0,0) to (300,3000)
  // gives the first segment PU0,0;PD0,0;PD100,1000;PU100,1000;. Lines with both ends outside need
  // no care, as they cannot cross a single boundary and come back.
  template <class Inside>
  void OneSide(int32_t limit, Inside inside) {
    const int64_t count = static_cast<int64_t>(bounds.size()) - 1;
    for (int64_t i = 2; i <= count; i += 2) {
      const int64_t s = bounds[i - 1], e = bounds[i];
      if (inside(Y(s))) Move("PU", X(s), Y(s));
      for (int64_t j = s; j <= e; ++j) {
        if (!inside(Y(j))) continue;
        if (j - 1 >= s && !inside(Y(j - 1))) {
          const int32_t xc = CrossingX(X(j - 1), Y(j - 1), X(j), Y(j), limit);
          Move("PU", xc, limit);
          Move("PD", xc, limit);
        }
        Move("PD", X(j), Y(j));
        if (j + 1 <= e && !inside(Y(j + 1))) {
          const int32_t xc = CrossingX(X(j), Y(j), X(j + 1), Y(j + 1), limit);
          Move("PD", xc, limit);
          Move("PU", xc, limit);
        }
      }
    }
  }

  // Cuts the part of line j to j + 1 between boundaries m and m + 1 into a stroke of its own. The
  // crossings and both limits are settled before the first push_back, so a failure there leaves no
  // half piece in the tables.
  void AppendPiece(int64_t j, int64_t m) {
    const int32_t yLo = BoundaryY(bottom, m, length);
    const int32_t yHi = BoundaryY(bottom, m + 1, length);
    const int32_t xLo = CrossingX(X(j), Y(j), X(j + 1), Y(j + 1), yLo);
    const int32_t xHi = CrossingX(X(j), Y(j), X(j + 1), Y(j + 1), yHi);
    const int64_t last = static_cast<int64_t>(segX.size()) - 1 - 4 * pieces;  // T
    CheckedInt32(last + 4 * pieces + 4);
    if (pieces >= kReferencePieceLimit) throw TooManyPieces{};
    for (int r = 0; r < 4; ++r) {
      segX.push_back(r < 2 ? xLo : xHi);
      segY.push_back(r < 2 ? yLo : yHi);
    }
    // With last = 3, the first piece takes rows 4 to 7, its lower end twice and then its upper end
    // twice, and the stroke runs from row 5 to row 6.
    bounds.push_back(last + 4 * pieces + 2);
    bounds.push_back(last + 4 * pieces + 3);
    ++pieces;
  }

  // The caller fixes count before the pass, so strokes that visit appends are not scanned until a
  // later call. The copies s and e stay valid while bounds grows.
  template <class Visit>
  void Lines(int64_t count, Visit visit) {
    for (int64_t i = 2; i <= count; i += 2) {
      const int64_t s = bounds[i - 1], e = bounds[i];
      for (int64_t j = s; j + 1 <= e; ++j) visit(j);
    }
  }

  // Rounding down matters below the bottom. With bottom 0 and length 1000, y = 3500 and offset -1
  // give 2, the last band passed in full going up; y = -600 and offset 1 give 0.
  int32_t Bound(int64_t y, double offset) const {
    return RoundToInt32(std::floor((static_cast<double>(y) - bottom) / length) + offset);
  }

  // Adds pieces for bands that a line jumps over, in three passes: lines from at or below the
  // first boundary, lines from above the mark, then lines starting in each band between. The order
  // of appending is the order in the output. A start on a boundary can match twice: with four
  // segments of 1000, the line from y = 1000 to 3500 gets pieces 1 and 2 from the first pass and
  // piece 2 again from the third.
  void AddPoints() {
    const int32_t n = count;
    {
      const int32_t low = BoundaryY(bottom, 1, length), high = BoundaryY(bottom, 2, length);
      Lines(static_cast<int64_t>(bounds.size()) - 1, [&](int64_t j) {
        const int64_t ya = Y(j), yb = Y(j + 1);
        if (ya <= low && yb > high) {
          const int32_t q = Bound(yb, -1);
          for (int64_t m = 1; m <= q; ++m) AppendPiece(j, m);
        }
      });
    }
    {
      const int32_t top = BoundaryY(bottom, n, length), lastLow = BoundaryY(bottom, n - 1, length);
      Lines(static_cast<int64_t>(bounds.size()) - 1, [&](int64_t j) {
        const int64_t ya = Y(j), yb = Y(j + 1);
        if (ya > top && yb < lastLow) {
          const int32_t r = Bound(yb, 1);
          for (int64_t m = n - 1; m >= r; --m) AppendPiece(j, m);
        }
      });
    }
    for (int32_t t = 1; t <= n - 1; ++t) {
      const int32_t lo = BoundaryY(bottom, t, length);
      const int32_t hi = BoundaryY(bottom, int64_t{t} + 1, length);
      const int32_t belowLo = CheckedInt32(int64_t{lo} - length);
      const int32_t aboveHi = CheckedInt32(int64_t{hi} + length);
      Lines(static_cast<int64_t>(bounds.size()) - 1, [&](int64_t j) {
        const int64_t ya = Y(j), yb = Y(j + 1);
        if (ya < lo || ya > hi) return;
        if (yb < belowLo) {
          const int32_t r = Bound(yb, 1);
          for (int64_t m = int64_t{t} - 1; m >= r; --m) AppendPiece(j, m);
        }
        if (yb > aboveHi) {
          const int32_t q = Bound(yb, -1);
          for (int64_t m = int64_t{t} + 1; m <= q; ++m) AppendPiece(j, m);
        }
      });
    }
  }

  // A line with both ends outside the band writes nothing here even if it crosses the whole band,
  // so AddPoints has to run first and supply its piece.
  void Between(int32_t low, int32_t high) {
    auto inside = [&](int64_t y) { return low <= y && y <= high; };
    auto cross = [&](int64_t a, int64_t b, int32_t line, const char* first, const char* second) {
      const int32_t xc = CrossingX(X(a), Y(a), X(b), Y(b), line);
      Move(first, xc, line);
      body += "\r\n\r\n";
      Move(second, xc, line);
      body += "\r\n\r\n";
    };
    const int64_t count = static_cast<int64_t>(bounds.size()) - 1;
    for (int64_t i = 2; i <= count; i += 2) {
      const int64_t s = bounds[i - 1], e = bounds[i];
      if (inside(Y(s))) Move("PU", X(s), Y(s));
      for (int64_t o = s; o <= e; ++o) {
        if (!inside(Y(o))) continue;
        // A neighbour exactly on low or high is itself inside, so the strict comparisons give it
        // no crossing.
        if (o - 1 >= s && Y(o - 1) < low) cross(o - 1, o, low, "PU", "PD");
        if (o - 1 >= s && Y(o - 1) > high) cross(o - 1, o, high, "PU", "PD");
        Move("PD", X(o), Y(o));
        if (o + 1 <= e && Y(o + 1) < low) cross(o, o + 1, low, "PD", "PU");
        if (o + 1 <= e && Y(o + 1) > high) cross(o, o + 1, high, "PD", "PU");
      }
    }
  }
};

// It shares the result's message list with Trap, so plan messages and writer failures stand in the
// order they arose.
class RecordingSink : public MessageSink {
 public:
  explicit RecordingSink(std::vector<std::string>& messages) : messages_(messages) {}
  void ShowMessage(std::string_view text, MessageIcon) override { messages_.emplace_back(text); }

 private:
  std::vector<std::string>& messages_;
};

// Turns a failure of one step into a message and lets the job go on; the text the step had already
// written stays in the segment.
template <class Step>
void Trap(std::vector<std::string>& messages, const char* procedure, Step step) {
  try {
    step();
  } catch (const RunTimeError& failure) {
    std::string text = "Error ";
    text += std::to_string(failure.Number());
    text += " (";
    text += failure.Description();
    text += ") in procedure ";
    text += procedure;
    text += " of Form frmMain";
    messages.push_back(text);
  }
}

}  // namespace

std::optional<SplitResult> ReferenceSplit(std::string_view plt, int32_t segmentCount,
                                          int32_t markTop, int32_t markBottom) {
  SplitResult result;
  result.segments.resize(segmentCount > 0 ? segmentCount : 0);
  RecordingSink sink(result.messages);
  const Table table = Read(plt);
  SplitterState state;
  state.SegmentCount = segmentCount;
  state.MarkTop = markTop;
  state.MarkBottom = markBottom;
  try {
    // The plan is made anew for each segment, so an invalid one shows its message once per segment
    // and leaves the entries at nullopt.
    for (int32_t k = 1; k <= segmentCount; ++k) {
      state.CurrentSegment = k;
      PlanSegments(state, sink);
      if (state.PlannedSegments == 0) continue;
      // The columns are copied for each segment, so pieces added for one middle segment never
      // reach another.
      Segment segment{
          table.x, table.y, Strokes(table), state.MarkBottom, state.SegmentLength, segmentCount, k,
          {},      0};
      if ((segment.bounds.size() - 1) % 2 == 1) {
        result.messages.emplace_back(kOddStrokeBoundsMessage);
      }
      if (k == 1) {
        Trap(result.messages, "PrintFirstPart", [&] {
          // The limit is worked out inside the trapped step, so a boundary beyond 32 bits is
          // reported under the writer's name and does not stop the job.
          const int32_t limit = BoundaryY(segment.bottom, 1, segment.length);
          segment.OneSide(limit, [&](int64_t y) { return y <= limit; });
        });
      } else if (k == segmentCount) {
        Trap(result.messages, "PrintSecondPart", [&] {
          const int32_t limit = BoundaryY(segment.bottom, int64_t{k} - 1, segment.length);
          segment.OneSide(limit, [&](int64_t y) { return y >= limit; });
        });
      } else {
        // Trapped apart from the writer, so that Between still runs with the pieces added before a
        // failure.
        Trap(result.messages, "AddPoints", [&] { segment.AddPoints(); });
        Trap(result.messages, "Command1_Click", [&] {
          segment.Between(BoundaryY(segment.bottom, int64_t{k} - 1, segment.length),
                          BoundaryY(segment.bottom, k, segment.length));
        });
      }
      result.segments[k - 1] = segment.body;
    }
  } catch (const TooManyPieces&) {
    return std::nullopt;
  } catch (const RunTimeError&) {
    result.stopped = true;
  }
  return result;
}

namespace {

// The constructor stores an empty string at once, so a segment that is created but gets no text
// counts as written and empty, not as nullopt.
class MemorySink : public SegmentSink {
 public:
  explicit MemorySink(std::optional<std::string>& body) : body_(body) { body_ = std::string(); }
  void Write(std::string_view bytes) override { body_->append(bytes); }
  void Close() override {}

 private:
  std::optional<std::string>& body_;
};

class MemoryOutputs : public SegmentOutputs {
 public:
  explicit MemoryOutputs(SplitResult& result) : result_(result) {}
  std::unique_ptr<SegmentSink> Create(int32_t segment) override {
    // The sink refers into result_.segments, which therefore must not be resized while a sink
    // lives; FastSplit sizes it beforehand.
    return std::make_unique<MemorySink>(result_.segments.at(segment - 1));
  }

 private:
  SplitResult& result_;
};

}  // namespace

SplitResult FastSplit(std::string_view plt, int32_t segmentCount, int32_t markTop,
                      int32_t markBottom) {
  SplitResult result;
  result.segments.resize(segmentCount > 0 ? segmentCount : 0);
  RecordingSink sink(result.messages);
  MemoryOutputs outputs(result);
  Splitter splitter(outputs, sink);
  try {
    splitter.ReadPltText(plt);
    splitter.State().SegmentCount = segmentCount;
    splitter.State().MarkTop = markTop;
    splitter.State().MarkBottom = markBottom;
    splitter.PrintSegments();
  } catch (const RunTimeError&) {
    result.stopped = true;
  }
  return result;
}

bool ReadsTheSameInPieces(std::string_view plt, const std::vector<size_t>& pieceSizes) {
  PltReader reader;
  size_t at = 0;
  for (size_t i = 0; at < plt.size(); ++i) {
    // A size of 0 counts as 1, so every round moves forward: {3, 0} cuts eight bytes into 3, 1, 3
    // and 1. Unless plt is empty, pieceSizes needs an entry, since the index is taken modulo its
    // size.
    const size_t wanted = std::max<size_t>(1, pieceSizes[i % pieceSizes.size()]);
    const size_t size = std::min(wanted, plt.size() - at);
    reader.Feed(plt.substr(at, size));
    at += size;
  }
  const PointTable pieces = reader.Finish();
  const PointTable whole = ReadPltText(plt);
  return pieces.PltX == whole.PltX && pieces.PltY == whole.PltY && pieces.PltPen == whole.PltPen;
}

std::string Describe(const SplitResult& result) {
  std::string text = result.stopped ? "stopped\n" : "";
  for (size_t k = 0; k < result.segments.size(); ++k) {
    text += 'f';
    text += std::to_string(k + 1);
    text += ": ";
    if (result.segments[k]) {
      text += '"';
      text += *result.segments[k];
      text += '"';
    } else {
      // Keeps a segment that was not written apart from an empty one, which shows as a pair of
      // quotes.
      text += "(none)";
    }
    text += '\n';
  }
  for (const std::string& message : result.messages) {
    text += "message: ";
    text += message;
    text += '\n';
  }
  return text;
}

}  // namespace kerfline::testing

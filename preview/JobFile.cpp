// Reading a job file once through the splitter's reader, keeping its first and last bytes.
#include "preview/JobFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Numbers.h"

namespace kerfline {

namespace {

// Enough for every line the toolbar writes, many times over.
constexpr size_t kEdgeBytes = 4096;

}  // namespace

// The first point sets all four sides. Taking min and max against the default box instead would
// stretch the result towards whatever that box holds.
void Extent::Add(int64_t x, int64_t y) {
  if (empty_) {
    box_ = {x, y, x, y};
    empty_ = false;
    return;
  }
  box_.left = std::min(box_.left, x);
  box_.right = std::max(box_.right, x);
  box_.bottom = std::min(box_.bottom, y);
  box_.top = std::max(box_.top, y);
}

// Two opposite corners are enough, since the other two share their coordinates.
void Extent::Add(const PlotBox& box) {
  Add(box.left, box.bottom);
  Add(box.right, box.top);
}

void Extent::Add(const Extent& other) {
  // An empty extent's box describes no point, so it must not be merged.
  if (!other.empty_) Add(other.box_);
}

std::optional<std::pair<int64_t, int64_t>> TablePoint(const PointTable& table, int32_t i) {
  const std::optional<int64_t> x = table.PltX.Get(static_cast<size_t>(i));
  const std::optional<int64_t> y = table.PltY.Get(static_cast<size_t>(i));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

JobMeasures MeasureJob(const PointTable& table) {
  JobMeasures measures;
  const int32_t n = table.LastIndex() - 1;
  std::optional<std::pair<int64_t, int64_t>> before;
  for (int32_t i = 1; i <= n; ++i) {
    ++measures.points;
    const Pen pen = table.PltPen[i];
    ++(pen == Pen::kDown ? measures.penDownPoints : measures.penUpPoints);
    const size_t at = static_cast<size_t>(i);
    // x and y are counted separately, so one point can raise the count by two.
    measures.tooLarge += table.PltX.TooLarge(at) + table.PltY.TooLarge(at);
    const auto point = TablePoint(table, i);
    // An unmeasurable point also becomes the next start. The move after it is then left out,
    // rather than measured from the last good point across the gap.
    const auto from = std::exchange(before, point);
    if (!point) continue;
    const auto [x, y] = *point;
    measures.allPoints.Add(x, y);
    if (pen != Pen::kDown || i < 2 || !from) continue;
    measures.penDown.Add(from->first, from->second);
    measures.penDown.Add(x, y);
    // Each coordinate becomes a double first, because the difference of two 64-bit values can
    // overflow.
    const double dx = double(x) - double(from->first);
    const double dy = double(y) - double(from->second);
    measures.penDownLength += std::hypot(dx, dy);
  }
  return measures;
}

JobFile ReadJobFile(const std::string& path) {
  JobFile job;
  job.path = path;
  FileReader file(path);
  PltReader reader;
  reader.SetTally(&job.tally);
  std::string head, tail;
  std::vector<char> buffer(size_t{1} << 18);
  while (const size_t got = file.Read(buffer.data(), buffer.size())) {
    const std::string_view bytes(buffer.data(), got);
    reader.Feed(bytes);
    if (head.size() < kEdgeBytes) head.append(bytes.substr(0, kEdgeBytes - head.size()));
    // Only the chunk's last 4096 bytes can matter. After a short read of 100 bytes the tail grows
    // to 4196, and the next line drops its oldest 100.
    tail.append(bytes.substr(got > kEdgeBytes ? got - kEdgeBytes : 0));
    if (tail.size() > kEdgeBytes) tail.erase(0, tail.size() - kEdgeBytes);
    job.size += got;
  }
  job.table = reader.Finish();
  // The last argument is the file offset where tail starts: 5904 for 10,000 bytes. For a file of
  // at most 4096 bytes head and tail are both the whole file and the offset is 0.
  job.lines = FindJobLines(head, tail, job.size - tail.size());
  return job;
}

JobFile ReadJobText(std::string path, std::string_view text) {
  JobFile job;
  job.path = std::move(path);
  job.size = text.size();
  PltReader reader;
  reader.SetTally(&job.tally);
  reader.Feed(text);
  job.table = reader.Finish();
  job.lines = FindJobLines(text, text, 0);
  return job;
}

namespace {

// The sign is passed apart from the magnitude, because a distance under 1 mm has a whole part of 0
// that could not carry it.
std::string SignedMillimetreText(bool negative, uint64_t magnitude) {
  std::string text;
  if (negative) text.push_back('-');
  AppendDecimal(text, static_cast<int64_t>(magnitude / 40));
  text.push_back('.');
  // A unit is 25 thousandths, so 1234 units give 30 whole and 34 * 25 = 850, "30.850". The digits
  // are written singly to keep leading zeros: 1 unit is "0.025".
  const int thousandths = static_cast<int>(magnitude % 40) * 25;
  text.push_back(static_cast<char>('0' + thousandths / 100));
  text.push_back(static_cast<char>('0' + thousandths / 10 % 10));
  text.push_back(static_cast<char>('0' + thousandths % 10));
  return text;
}

}  // namespace

std::string MillimetreText(int64_t units) {
  const uint64_t bits = static_cast<uint64_t>(units);
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
  // counterpart does not fit int64_t.
  return SignedMillimetreText(units < 0, units < 0 ? 0 - bits : bits);
}

std::string MillimetreSpanText(int64_t from, int64_t to) {
  return SignedMillimetreText(false, static_cast<uint64_t>(to) - static_cast<uint64_t>(from));
}

}  // namespace kerfline

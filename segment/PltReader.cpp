// The HPGL reader: one pass over the bytes, coordinates kept as whole numbers.
#include "segment/PltReader.h"

#include <limits>
#include <string>

#include "platform/Files.h"

namespace kerfline {

namespace {

// The closing point needs one more index.
constexpr int32_t kMostPoints = std::numeric_limits<int32_t>::max() - 1;

void Append(CoordinateColumn& column, ReadValue value) {
  if (value.tooLarge) {
    column.AppendTooLarge();
  } else {
    column.Append(value.value);
  }
}

}  // namespace

PltReader::PltReader() = default;

void PltReader::Feed(std::string_view bytes) { scanner_.Feed(bytes); }

void PltReader::TableStore::First(ReadValue value, Pen pen) {
  if (xCount >= kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  ++xCount;
  Append(table.PltX, value);
  SetPen(xCount, pen);
}

void PltReader::TableStore::Second(ReadValue value, Pen pen) {
  if (yCount >= kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  ++yCount;
  Append(table.PltY, value);
  SetPen(yCount, pen);
}

void PltReader::TableStore::SetPen(int32_t index, Pen pen) {
  std::vector<Pen>& pens = table.PltPen;
  const size_t i = static_cast<size_t>(index);
  if (i == pens.size()) {
    pens.push_back(pen);
  } else {
    pens[i] = pen;  // a file whose coordinate columns are out of step
  }
}

void PltReader::TableStore::EndCommand(const char* head, int headChars, bool used) {
  if (tally) ++(used ? tally->used : tally->dropped)[std::string(head, size_t(headChars))];
  xCountBefore = xCount;
  yCountBefore = yCount;
}

PointTable PltReader::Finish() {
  TableStore& s = store_;
  if (s.tally) s.tally->unfinishedCommand = scanner_.InCommand();
  // A last command without its ";" is never used: undo what it stored. The pens it set all lie
  // at or after the closing point, which sets its own and cuts the rest.
  s.table.PltX.Resize(static_cast<size_t>(s.xCountBefore) + 1);
  s.table.PltY.Resize(static_cast<size_t>(s.yCountBefore) + 1);
  s.xCount = s.xCountBefore;
  s.yCount = s.yCountBefore;
  scanner_.EndCommand();
  if (s.tally) {
    s.tally->firstCoordinates = s.xCount;
    s.tally->secondCoordinates = s.yCount;
  }

  // The closing point ends all three columns. Every command ends with a second coordinate, so
  // PltY is never shorter than PltX; the resize only cuts.
  const size_t last = static_cast<size_t>(s.xCount) + 1;
  s.table.PltX.Append(0);
  s.table.PltY.Resize(last);
  s.table.PltY.Append(0);
  s.table.PltPen.resize(last + 1, Pen::kUp);
  s.table.PltPen[last] = Pen::kUp;
  PointTable table = std::move(s.table);
  s.table = PointTable();
  s.xCount = s.yCount = s.xCountBefore = s.yCountBefore = 0;
  return table;
}

PointTable ReadPltFile(const std::string& path) {
  FileReader file(path);
  PltReader reader;
  std::vector<char> buffer(size_t{1} << 18);
  while (const size_t got = file.Read(buffer.data(), buffer.size())) {
    reader.Feed(std::string_view(buffer.data(), got));
  }
  return reader.Finish();
}

PointTable ReadPltText(std::string_view text) {
  PltReader reader;
  reader.Feed(text);
  return reader.Finish();
}

StrokeBounds FindStrokes(const PointTable& table) {
  StrokeBounds bounds{0};
  const Pen* pen = table.PltPen.data();
  const int32_t last = table.LastIndex();
  for (int32_t a = 1; a <= last; ++a) {
    if (pen[a] == pen[a - 1]) continue;
    if (pen[a] == Pen::kDown && pen[a - 1] == Pen::kUp) {
      const size_t i = static_cast<size_t>(a);
      const bool same = table.PltX.Same(i - 1, i) && table.PltY.Same(i - 1, i);
      bounds.push_back(same ? a : a - 1);
    } else if (pen[a] == Pen::kUp && pen[a - 1] == Pen::kDown) {
      bounds.push_back(a - 1);
    }
  }
  return bounds;
}

}  // namespace kerfline

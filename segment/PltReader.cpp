// The HPGL reader: one pass over the bytes, coordinates kept as whole numbers.
#include "segment/PltReader.h"

#include <array>

#include "platform/Files.h"

namespace kerfline {

namespace {

// The largest magnitude a coordinate can have, that of -2^63; any more digits make it too large.
constexpr uint64_t kLargestMagnitude = uint64_t{1} << 63;
// The closing point needs one more index.
constexpr int32_t kMostPoints = std::numeric_limits<int32_t>::max() - 1;

enum CharClass : uint8_t { kOther, kDigit, kMinus, kSeparator, kEnd, kDropped };

constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  classes['-'] = kMinus;
  classes[' '] = kSeparator;
  classes[','] = kSeparator;
  classes[';'] = kEnd;
  classes['\r'] = kDropped;
  classes['\n'] = kDropped;
  return classes;
}();

// One more digit. A magnitude beyond the largest stays beyond it whatever digits follow, and
// never wraps around.
inline uint64_t WithDigit(uint64_t magnitude, unsigned char digit) {
  return magnitude <= kLargestMagnitude / 10 ? magnitude * 10 + (digit - '0')
                                             : kLargestMagnitude + 1;
}

}  // namespace

PltReader::PltReader() = default;

void PltReader::Feed(std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  while (p != end) {
    const unsigned char ch = *p++;
    const uint8_t type = kClasses[ch];
    if (mode_ == Mode::kCoordinates) {
      if (type == kDigit) {
        // The common case: run through the digits of one number at once.
        uint64_t value = WithDigit(digits_[reading_], ch);
        while (p != end && kClasses[*p] == kDigit) value = WithDigit(value, *p++);
        digits_[reading_] = value;
        anyCoordinateChar_ = true;
        continue;
      }
      switch (type) {
        case kMinus:
          minus_ = true;
          anyCoordinateChar_ = true;
          break;
        case kSeparator:
          if (reading_ == 0) {
            StoreFirst();
          } else {
            StoreSecond();
          }
          reading_ ^= 1;
          anyCoordinateChar_ = true;
          break;
        case kEnd:
          // "PD;" is a command of 3 characters and is dropped whole. A pending first coordinate
          // is lost; the second one's digits are none then, so it is 0.
          if (anyCoordinateChar_) StoreSecond();
          if (tally_) CountCommand(anyCoordinateChar_);
          EndCommand();
          break;
        case kDropped:
          break;
        default:
          anyCoordinateChar_ = true;
          break;
      }
      continue;
    }
    if (type == kDropped) continue;
    if (type == kEnd) {
      if (tally_) CountCommand(false);
      EndCommand();
      continue;
    }
    if (mode_ == Mode::kSkip) continue;
    head_[headChars_++] = static_cast<char>(ch);
    if (headChars_ < 2) continue;
    if (head_[0] == 'P' && head_[1] == 'D') {
      pen_ = Pen::kDown;
      mode_ = Mode::kCoordinates;
    } else if (head_[0] == 'P' && (head_[1] == 'U' || head_[1] == 'A')) {
      pen_ = Pen::kUp;
      mode_ = Mode::kCoordinates;
    } else {
      mode_ = Mode::kSkip;
    }
  }
}

void PltReader::TakeValue(int which, CoordinateColumn& column) {
  const uint64_t magnitude = digits_[which];
  digits_[which] = 0;
  const bool minus = minus_;
  minus_ = false;
  if (magnitude > (minus ? kLargestMagnitude : kLargestMagnitude - 1)) {
    column.AppendTooLarge();
  } else {
    // Negated as an unsigned number, so that -2^63 converts like any other.
    column.Append(static_cast<int64_t>(minus ? 0 - magnitude : magnitude));
  }
}

void PltReader::StoreFirst() {
  if (xCount_ >= kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  ++xCount_;
  TakeValue(0, table_.PltX);
  SetPen(xCount_);
}

void PltReader::StoreSecond() {
  if (yCount_ >= kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  ++yCount_;
  TakeValue(1, table_.PltY);
  SetPen(yCount_);
}

void PltReader::SetPen(int32_t index) {
  std::vector<Pen>& pens = table_.PltPen;
  const size_t i = static_cast<size_t>(index);
  if (i == pens.size()) {
    pens.push_back(pen_);
  } else {
    pens[i] = pen_;  // a file whose coordinate columns are out of step
  }
}

void PltReader::EndCommand() {
  mode_ = Mode::kHead;
  headChars_ = 0;
  reading_ = 0;
  minus_ = false;
  digits_[0] = digits_[1] = 0;
  anyCoordinateChar_ = false;
  xCountBefore_ = xCount_;
  yCountBefore_ = yCount_;
}

void PltReader::CountCommand(bool used) {
  const std::string head(head_, static_cast<size_t>(headChars_));
  ++(used ? tally_->used : tally_->dropped)[head];
}

PointTable PltReader::Finish() {
  if (tally_) tally_->unfinishedCommand = mode_ != Mode::kHead || headChars_ > 0;
  // A last command without its ";" is never used: undo what it stored. The pens it set all lie
  // at or after the closing point, which sets its own and cuts the rest.
  table_.PltX.Resize(static_cast<size_t>(xCountBefore_) + 1);
  table_.PltY.Resize(static_cast<size_t>(yCountBefore_) + 1);
  xCount_ = xCountBefore_;
  yCount_ = yCountBefore_;
  EndCommand();
  if (tally_) {
    tally_->firstCoordinates = xCount_;
    tally_->secondCoordinates = yCount_;
  }

  // The closing point ends all three columns. Every command ends with a second coordinate, so
  // PltY is never shorter than PltX; the resize only cuts.
  const size_t last = static_cast<size_t>(xCount_) + 1;
  table_.PltX.Append(0);
  table_.PltY.Resize(last);
  table_.PltY.Append(0);
  table_.PltPen.resize(last + 1, Pen::kUp);
  table_.PltPen[last] = Pen::kUp;
  PointTable table = std::move(table_);
  table_ = PointTable();
  xCount_ = yCount_ = 0;
  EndCommand();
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

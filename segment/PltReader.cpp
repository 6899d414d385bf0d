// The HPGL reader: one pass over the bytes, coordinates kept as whole numbers.
#include "segment/PltReader.h"

#include <array>

#include "platform/Files.h"

namespace kerfline {

namespace {

constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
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
        uint64_t value = digits_[reading_] * 10 + (ch - '0');
        while (p != end && kClasses[*p] == kDigit) {
          if (value <= kLargest) value = value * 10 + (*p - '0');
          ++p;
        }
        digits_[reading_] = value <= kLargest ? value : kLargest + 1;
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
            StoreFirst(TakeValue(0));
          } else {
            StoreSecond(TakeValue(1));
          }
          reading_ ^= 1;
          anyCoordinateChar_ = true;
          break;
        case kEnd:
          // "PD;" is a command of 3 characters and is dropped whole.
          if (anyCoordinateChar_) StoreSecond(reading_ == 1 ? TakeValue(1) : 0);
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

int32_t PltReader::TakeValue(int which) {
  const uint64_t digits = digits_[which];
  digits_[which] = 0;
  const bool minus = minus_;
  minus_ = false;
  if (digits > kLargest) return kTooLarge;
  const int32_t value = static_cast<int32_t>(digits);
  return minus ? -value : value;
}

void PltReader::StoreFirst(int32_t value) {
  if (xCount_ >= kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  ++xCount_;
  table_.PltX.push_back(value);
  SetPen(xCount_);
}

void PltReader::StoreSecond(int32_t value) {
  if (yCount_ >= kMostPoints) throw OverflowError("more points than 32-bit indexes can count");
  ++yCount_;
  table_.PltY.push_back(value);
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
  table_.PltX.resize(static_cast<size_t>(xCountBefore_) + 1);
  table_.PltY.resize(static_cast<size_t>(yCountBefore_) + 1);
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
  table_.PltX.push_back(0);
  table_.PltY.resize(last + 1, 0);
  table_.PltY[last] = 0;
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
  const int32_t* x = table.PltX.data();
  const int32_t* y = table.PltY.data();
  const int32_t last = table.LastIndex();
  for (int32_t a = 1; a <= last; ++a) {
    if (pen[a] == pen[a - 1]) continue;
    if (pen[a] == Pen::kDown && pen[a - 1] == Pen::kUp) {
      // A mark too large to hold never equals anything, itself included.
      const bool same = x[a - 1] == x[a] && y[a - 1] == y[a] && x[a] != kTooLarge &&
                        y[a] != kTooLarge;
      bounds.push_back(same ? a : a - 1);
    } else if (pen[a] == Pen::kUp && pen[a - 1] == Pen::kDown) {
      bounds.push_back(a - 1);
    }
  }
  return bounds;
}

}  // namespace kerfline

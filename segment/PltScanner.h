// The HPGL byte rules shared by the table reader and the streaming splitter: which characters
// make a coordinate, and when one is complete.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "segment/PointTable.h"

namespace kerfline {

// A coordinate as read: a whole number of 64 bits, or too large (more digits than that).
struct ReadValue {
  int64_t value;
  bool tooLarge;
};

namespace scanner_detail {

// The largest magnitude a coordinate can have, that of -2^63; any more digits make it too large.
inline constexpr uint64_t kLargestMagnitude = uint64_t{1} << 63;

enum CharClass : uint8_t { kOther, kDigit, kMinus, kSeparator, kEnd, kDropped };

inline constexpr std::array<uint8_t, 256> kClasses = [] {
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

}  // namespace scanner_detail

// Reads the absolute pen moves of HPGL text handed over in pieces of any size: commands end at
// ";", CR and LF are dropped anywhere, commands of 3 characters or fewer and commands other than
// "PU", "PA" and "PD" are dropped; in a coordinate list every digit counts, a "-" anywhere
// negates, a space or comma ends a coordinate, and ";" ends a second coordinate (a pending first
// one is lost). Store hears First(value, pen) and Second(value, pen) for each completed
// coordinate and EndCommand(head, headChars, used) at each ";".
template <class Store>
class PltScanner {
 public:
  explicit PltScanner(Store& store) : store_(store) {}

  void Feed(std::string_view bytes) {
    using namespace scanner_detail;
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
              store_.First(TakeValue(0), pen_);
            } else {
              store_.Second(TakeValue(1), pen_);
            }
            reading_ ^= 1;
            anyCoordinateChar_ = true;
            break;
          case kEnd:
            // "PD;" is a command of 3 characters and is dropped whole. A pending first
            // coordinate is lost; the second one's digits are none then, so it is 0.
            if (anyCoordinateChar_) store_.Second(TakeValue(1), pen_);
            store_.EndCommand(head_, headChars_, anyCoordinateChar_);
            EndCommand();
            break;
          case kDropped: break;
          default: anyCoordinateChar_ = true; break;
        }
        continue;
      }
      if (type == kDropped) continue;
      if (type == kEnd) {
        store_.EndCommand(head_, headChars_, false);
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

  // Whether a command is under way: characters after the last ";".
  bool InCommand() const { return mode_ != Mode::kHead || headChars_ > 0; }

  // Forgets a command under way.
  void EndCommand() {
    mode_ = Mode::kHead;
    headChars_ = 0;
    reading_ = 0;
    minus_ = false;
    digits_[0] = digits_[1] = 0;
    anyCoordinateChar_ = false;
  }

 private:
  enum class Mode : uint8_t { kHead, kSkip, kCoordinates };

  // The value of digits_[which] and minus_; clears both.
  ReadValue TakeValue(int which) {
    using scanner_detail::kLargestMagnitude;
    const uint64_t magnitude = digits_[which];
    digits_[which] = 0;
    const bool minus = minus_;
    minus_ = false;
    if (magnitude > (minus ? kLargestMagnitude : kLargestMagnitude - 1)) return {0, true};
    // Negated as an unsigned number, so that -2^63 converts like any other.
    return {static_cast<int64_t>(minus ? 0 - magnitude : magnitude), false};
  }

  Store& store_;
  Mode mode_ = Mode::kHead;
  int headChars_ = 0;
  char head_[2] = {};
  Pen pen_ = Pen::kUp;
  int reading_ = 0;  // 0: a first coordinate, 1: a second one
  bool minus_ = false;
  bool anyCoordinateChar_ = false;  // a character between the two letters and the ";"
  uint64_t digits_[2] = {0, 0};     // magnitudes; beyond 2^63 only "too large" counts
};

}  // namespace kerfline

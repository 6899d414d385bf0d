// The point table the HPGL reader fills for the preview and the reports, and how a coordinate is
// held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

#include "platform/Errors.h"

namespace kerfline {

enum class Pen : uint8_t { kNone, kUp, kDown };

// Using a coordinate with more digits than 64 bits hold.
inline RunTimeError CoordinateOverflow() {
  return OverflowError("coordinate out of the 64-bit range");
}

// One coordinate column of the point table: every whole number of 64 bits exactly, and a mark
// for one with more digits ("too large"), which only fails when it is used.
//
// Drawings in plotter units almost always fit 32 bits, so a column is a plain 32-bit vector, as
// small and as quick to scan as one; a value outside -2147483647 .. 2147483647, or too large,
// leaves the mark kWide in it and is held in a side list, which only a read that meets the mark
// looks into. A value has one form only (in the 32-bit vector whenever it fits there), so
// entries that differ there hold different values, and equal columns hold equal values.
class CoordinateColumn {
 public:
  CoordinateColumn() = default;
  CoordinateColumn(std::initializer_list<int64_t> values) {
    for (int64_t value : values) Append(value);
  }

  void Append(int64_t value) {
    if (value > kWide && value <= std::numeric_limits<int32_t>::max()) {
      narrow_.push_back(static_cast<int32_t>(value));
    } else {
      AppendWide(value);
    }
  }
  void AppendTooLarge() { AppendWide(std::nullopt); }
  // Cuts the column to size entries, or extends it with zeros.
  void Resize(size_t size);

  size_t Size() const { return narrow_.size(); }

  // The value at i, or nullopt when it is too large.
  std::optional<int64_t> Get(size_t i) const {
    const int32_t narrow = narrow_[i];
    if (narrow != kWide) return narrow;
    return WideAt(i).value;
  }
  // The value at i; a value too large is an overflow.
  int64_t At(size_t i) const {
    const int32_t narrow = narrow_[i];
    return narrow != kWide ? narrow : Used(i);
  }
  bool TooLarge(size_t i) const { return narrow_[i] == kWide && !WideAt(i).value; }
  // Whether i and j hold the same value. No digit of a value too large is kept, so it equals
  // nothing, itself included.
  bool Same(size_t i, size_t j) const {
    const int32_t a = narrow_[i];
    if (a != narrow_[j]) return false;
    if (a != kWide) return true;
    const std::optional<int64_t> value = WideAt(i).value;
    return value && value == WideAt(j).value;
  }

  bool operator==(const CoordinateColumn&) const = default;

 private:
  static constexpr int32_t kWide = std::numeric_limits<int32_t>::min();

  struct Wide {
    int32_t index;
    std::optional<int64_t> value;  // nullopt: too large
    bool operator==(const Wide&) const = default;
  };

  void AppendWide(std::optional<int64_t> value);
  const Wide& WideAt(size_t i) const;
  int64_t Used(size_t i) const;

  std::vector<int32_t> narrow_;
  std::vector<Wide> wide_;  // by ascending index
};

// PltX, PltY and PltPen in parallel: index 0 is the dummy point (0, 0, no pen), 1 .. n the
// points in file order, n + 1 the closing point (0, 0, up).
struct PointTable {
  CoordinateColumn PltX{0};
  CoordinateColumn PltY{0};
  std::vector<Pen> PltPen{Pen::kNone};

  int32_t LastIndex() const { return static_cast<int32_t>(PltX.Size()) - 1; }
};

// StrokeBounds: index 0 holds 0; from index 1 the first and last point index of each stroke,
// in pairs. StrokeBoundCount is size() - 1.
using StrokeBounds = std::vector<int32_t>;

}  // namespace kerfline

// The splitter's point table and stroke table, and the rule for coordinates too large to hold.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Errors.h"

namespace kerfline {

enum class Pen : uint8_t { kNone, kUp, kDown };

// Coordinates are held as 32-bit whole numbers from -2147483647 to 2147483647. A coordinate
// the reader cannot hold is kept as this mark, and using it is an overflow, reported by the
// procedure that uses it.
inline constexpr int32_t kTooLarge = std::numeric_limits<int32_t>::min();

inline RunTimeError CoordinateOverflow() {
  return OverflowError("coordinate out of the 32-bit range");
}

// PltX, PltY and PltPen in parallel: index 0 is the dummy point (0, 0, no pen), 1 .. n the
// points in file order, n + 1 the closing point (0, 0, up).
struct PointTable {
  std::vector<int32_t> PltX{0};
  std::vector<int32_t> PltY{0};
  std::vector<Pen> PltPen{Pen::kNone};

  int32_t LastIndex() const { return static_cast<int32_t>(PltX.size()) - 1; }
};

// StrokeBounds: index 0 holds 0; from index 1 the first and last point index of each stroke,
// in pairs. StrokeBoundCount is size() - 1.
using StrokeBounds = std::vector<int32_t>;

// Reads of the point table as the writers make them: a coordinate too large to hold throws.
struct TablePoints {
  const int32_t* x;
  const int32_t* y;

  explicit TablePoints(const PointTable& table) : x(table.PltX.data()), y(table.PltY.data()) {}
  int32_t X(int32_t i) const { return Checked(x[i]); }
  int32_t Y(int32_t i) const { return Checked(y[i]); }
  bool YTooLarge(int32_t i) const { return y[i] == kTooLarge; }

  static int32_t Checked(int32_t value) {
    if (value == kTooLarge) throw CoordinateOverflow();
    return value;
  }
};

}  // namespace kerfline

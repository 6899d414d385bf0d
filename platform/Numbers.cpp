// Rounding and range checks shared by every conversion the program makes.
#include "platform/Numbers.h"

#include <cmath>
#include <limits>

#include "platform/Errors.h"

namespace kerfline {

namespace {

template <class Int>
Int CheckedWhole(double whole, const char* what) {
  // Compare in double: the bounds of 16 and 32-bit integers are exact there; for 64 bits the
  // upper bound 2^63 is exact too and excluded.
  if (!(whole >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        whole < -static_cast<double>(std::numeric_limits<Int>::min()))) {
    throw OverflowError(std::string(what) + " out of range");
  }
  return static_cast<Int>(whole);
}

}  // namespace

double RoundHalfEven(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  return std::nearbyint(value);
}

int64_t FloorToInt64(double value) {
  return CheckedWhole<int64_t>(std::floor(value), "64-bit value");
}
int32_t FloorToInt32(double value) {
  return CheckedWhole<int32_t>(std::floor(value), "32-bit value");
}
int64_t RoundToInt64(double value) {
  return CheckedWhole<int64_t>(RoundHalfEven(value), "64-bit value");
}
int32_t RoundToInt32(double value) {
  return CheckedWhole<int32_t>(RoundHalfEven(value), "32-bit value");
}
int16_t RoundToInt16(double value) {
  return CheckedWhole<int16_t>(RoundHalfEven(value), "16-bit value");
}

int32_t CheckedInt32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw OverflowError("32-bit value out of range");
  }
  return static_cast<int32_t>(value);
}

}  // namespace kerfline

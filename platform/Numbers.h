// Unit conversion, rounding, range checks and the decimal text of whole numbers, in one place.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace kerfline {

// One millimetre is exactly 40 plotter units (1016 per inch).
inline constexpr double kUnitsPerMm = 40.0;
inline double MmToUnits(double mm) { return mm * kUnitsPerMm; }

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Whole numbers of a given width; each throws the overflow RunTimeError when value (already
// whole, or rounded as named) does not fit.
int64_t FloorToInt64(double value);
int32_t FloorToInt32(double value);
int64_t RoundToInt64(double value);  // half to even
int32_t RoundToInt32(double value);  // half to even
int16_t RoundToInt16(double value);  // half to even
int32_t CheckedInt32(int64_t value);

// Largest number of characters DecimalText can produce for a 64-bit value.
inline constexpr int kMaxDecimalChars = 20;

// Plain decimal: a leading "-" only when negative, no spaces, no leading zeros.
inline char* WriteDecimal(char* out, int64_t value) {
  // Most values are coordinates that fit 32 bits, whose digits come quicker.
  if (value >= INT32_MIN && value <= INT32_MAX) {
    return std::to_chars(out, out + kMaxDecimalChars, static_cast<int32_t>(value)).ptr;
  }
  return std::to_chars(out, out + kMaxDecimalChars, value).ptr;
}
inline void AppendDecimal(std::string& text, int64_t value) {
  char digits[kMaxDecimalChars];
  text.append(digits, WriteDecimal(digits, value));
}
inline std::string DecimalText(int64_t value) {
  std::string text;
  AppendDecimal(text, value);
  return text;
}

// A number that need not be whole, in plain decimals as short as reads back to the same double:
// "0.25", "1016", "100000" (never "1e+05", which a settings file or an edit box should not
// show). Only a value too long for plain decimals is written with an exponent.
inline std::string FractionText(double value) {
  char digits[64];
  auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  if (written.ec != std::errc()) written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

}  // namespace kerfline

// The value checks of the kerfline tool, as CLI11 validators that fail with a plain sentence.
#include "tools/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kerfline::tools {

namespace {

// "--name" or "-x"; "-5" and "-" are values.
bool LooksLikeOption(const std::string& text) {
  if (text.size() < 2 || text[0] != '-') return false;
  return text[1] == '-' || std::isalpha(static_cast<unsigned char>(text[1])) != 0;
}

// The whole text as one number, as std::from_chars reads it: no sign but "-", no blanks.
template <class Number>
bool ParseAll(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

CLI::Validator OptionPath() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.empty()) return "takes a path, not an empty text";
        if (LooksLikeOption(text)) {
          return "takes a path, not the option " + text + " (./" + text +
                 " names a file of that name)";
        }
        return {};
      },
      "PATH");
}

CLI::Validator PositionalPath() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return text.empty() ? "takes a path, not an empty text" : std::string();
      },
      "PATH");
}

CLI::Validator WholeNumber(int64_t min, int64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        int64_t value = 0;
        if (!ParseAll(text, value) || value < min || value > max) {
          return "takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                 ", not " + text;
        }
        // CLI11 reads the text again, with a leading 0 for octal: hand it the plain digits.
        text = std::to_string(value);
        return {};
      },
      "N");
}

CLI::Validator FiniteNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (!ParseAll(text, value) || !std::isfinite(value)) return "takes a number, not " + text;
        // CLI11 reads the text again through long double, which can round a decimal twice;
        // hexadecimal text is exact in both, so it reads the double read here.
        char digits[64];
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, std::abs(value), std::chars_format::hex);
        if (error != std::errc()) return "takes a number, not " + text;
        text = std::string(std::signbit(value) ? "-0x" : "0x") + std::string(digits, end);
        return {};
      },
      "NUMBER");
}

}  // namespace kerfline::tools

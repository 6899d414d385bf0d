// The strip file names, built and read back in one place.
#include "jobs/Names.h"

#include "platform/Numbers.h"

namespace kerfline {

namespace {

// Builds strip file names and parses them back with the same prefix and suffix, so a number from 1
// to 999999999 survives the round trip. A name that StripFileName could not have produced, letter
// case aside, yields 0.
constexpr std::string_view kStripPrefix = "f";
constexpr std::string_view kStripSuffix = ".plt";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string StripFileName(int32_t strip) {
  std::string name(kStripPrefix);
  AppendDecimal(name, strip);
  name.append(kStripSuffix);
  return name;
}

int32_t StripNumber(std::string_view name) {
  const size_t affixes = kStripPrefix.size() + kStripSuffix.size();
  // Requires at least one character between the affixes, which keeps the substr calls in range and
  // digits.front() valid.
  if (name.size() <= affixes || !SameLetters(name.substr(0, kStripPrefix.size()), kStripPrefix) ||
      !SameLetters(name.substr(name.size() - kStripSuffix.size()), kStripSuffix)) {
    return 0;
  }
  const std::string_view digits = name.substr(kStripPrefix.size(), name.size() - affixes);
  // Nine digits at most keep the sum below within int32_t; "f12.plt" runs 1, then 1 * 10 + 2 = 12.
  if (digits.size() > 9 || digits.front() == '0') return 0;
  int32_t strip = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    strip = strip * 10 + (c - '0');
  }
  return strip;
}

}  // namespace kerfline

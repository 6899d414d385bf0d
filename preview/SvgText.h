// What both pictures write the same way: colours, escaped text and attributes of whole numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Numbers.h"

namespace kerfline {

// One colour per strip, repeating after the last; picked to tell neighbours apart.
inline constexpr std::array<std::string_view, 8> kStripColours = {
    "#1f77b4", "#e6550d", "#2ca02c", "#9467bd", "#d62728", "#17becf", "#8c564b", "#e377c2"};
inline constexpr std::string_view kJobColour = "#1a1a1a";
// What the sender sends, when it is not the drawing itself: the knife holder's path.
inline constexpr std::string_view kSentColour = "#ff00ff";

// The colour of strip k (from 1).
inline std::string_view StripColour(int32_t k) {
  return kStripColours[static_cast<size_t>(k - 1) % kStripColours.size()];
}

inline void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
}

// ` name="value"`, the value escaped.
inline void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value);
  out += '"';
}

inline void AppendAttribute(std::string& out, std::string_view name, int64_t value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendDecimal(out, value);
  out += '"';
}

// The last part of a path, after its last "/" or "\".
inline std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace kerfline

// What both pictures write the same way: colours, escaped text, attributes of whole numbers, the document's start.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "jobs/JobLines.h"
#include "preview/JobFile.h"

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

// Line widths and text that follow the drawing's size, so that a picture of any size reads
// alike; the margin holds the strips' names beside the drawing.
struct PictureScale {
  explicit PictureScale(const PlotBox& drawn)
      : unit(std::max<int64_t>(
            2, std::max(drawn.right - drawn.left, drawn.top - drawn.bottom) / 1000)),
        fontSize(unit * 8),
        margin(fontSize * 5) {}
  int64_t unit, fontSize, margin;
};

// An SVG document written front to back, y flipped so that plotter y grows upwards.
class SvgDocument {
 public:
  std::string out;

  // The id asked for, or with "-2", "-3" ... when an earlier group took it.
  std::string UniqueId(std::string id) {
    const std::string base = id;
    for (int64_t n = 2; !ids_.insert(id).second; ++n) id = base + "-" + DecimalText(n);
    return id;
  }

  void Number(int64_t value) { AppendDecimal(out, value); }
  void Attribute(std::string_view name, int64_t value) { AppendAttribute(out, name, value); }
  void Attribute(std::string_view name, std::string_view value) {
    AppendAttribute(out, name, value);
  }
  void Text(std::string_view cls, int64_t x, int64_t y, std::string_view text) {
    out += "<text";
    Attribute("class", cls);
    Attribute("x", x);
    Attribute("y", -y);
    out += '>';
    AppendEscaped(out, text);
    out += "</text>\n";
  }

  // The XML declaration and the svg element over view, sized in millimetres of the sheet
  // (40 plotter units make one), its tag left open for what follows it.
  void Open(const PlotBox& view) {
    const int64_t width = view.right - view.left, height = view.top - view.bottom;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    Attribute("width", MillimetreText(width) + "mm");
    Attribute("height", MillimetreText(height) + "mm");
    out += " viewBox=\"";
    Number(view.left);
    out += ' ';
    Number(-view.top);
    out += ' ';
    Number(width);
    out += ' ';
    Number(height);
    out += '"';
  }

  // The sheet: the whole view in white, under everything drawn after it.
  void Sheet(const PlotBox& view) {
    out += "<rect class=\"sheet\" fill=\"#ffffff\"";
    Attribute("x", view.left);
    Attribute("y", -view.top);
    Attribute("width", view.right - view.left);
    Attribute("height", view.top - view.bottom);
    out += "/>\n";
  }

 private:
  std::set<std::string> ids_;
};

}  // namespace kerfline

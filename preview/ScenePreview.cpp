// The picture of what is sent: each part's cut strokes, moves and mark box, the holder path over them, the seams.
#include "preview/ScenePreview.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/Names.h"
#include "platform/Numbers.h"
#include "preview/JobFile.h"
#include "preview/SvgText.h"

namespace kerfline {

namespace {

using sender::Point;

// As in the file preview: the scene's extent stops at 10^18, and so do the points drawn.
constexpr double kFarthestDrawn = 1e18;

// A coordinate on the picture's grid of whole plotter units.
int64_t Drawn(double coordinate) {
  return RoundToInt64(std::clamp(coordinate, -kFarthestDrawn, kFarthestDrawn));
}

class SceneSvg : public SvgDocument {
 public:
  // Polylines, each point on the grid, y flipped; a single point is drawn as a dot.
  void Polylines(std::string_view cls, std::string_view file,
                 const std::vector<std::vector<Point>>& lines) {
    std::string d;
    for (const std::vector<Point>& line : lines) {
      for (size_t i = 0; i < line.size(); ++i) {
        d += i > 0 ? " L" : d.empty() ? "M" : " M";
        AppendPoint(d, line[i]);
      }
      if (line.size() == 1) {
        d += " L";
        AppendPoint(d, line[0]);
      }
      if (d.size() >= kMostPathChars) Path(cls, file, d);
    }
    Path(cls, file, d);
  }

  void Moves(const std::vector<sender::SceneMove>& moves) {
    std::string d;
    for (const sender::SceneMove& move : moves) {
      d += d.empty() ? "M" : " M";
      AppendPoint(d, move.from);
      d += " L";
      AppendPoint(d, move.to);
      if (d.size() >= kMostPathChars) Path("moves", {}, d);
    }
    Path("moves", {}, d);
  }

 private:
  // XML readers refuse attributes above 10 MB, so a long drawing takes several paths.
  static constexpr size_t kMostPathChars = size_t{1} << 20;

  static void AppendPoint(std::string& d, Point p) {
    AppendDecimal(d, Drawn(p.x));
    d += ' ';
    AppendDecimal(d, -Drawn(p.y));
  }

  void Path(std::string_view cls, std::string_view file, std::string& d) {
    if (d.empty()) return;
    out += "<path";
    Attribute("class", cls);
    if (!file.empty()) Attribute("data-file", file);
    out += " d=\"";
    out += d;
    out += "\"/>\n";
    d.clear();
  }
};

}  // namespace

ScenePicture DrawScene(const sender::PreviewScene& scene, const ScenePictureOptions& options) {
  ScenePicture picture;
  const PlotBox& drawn = scene.extent;
  // Sizes follow the drawing as in the file preview; the right margin holds the seams' places,
  // or the top one for the seams of a turned job.
  const PictureScale scale(drawn);
  const int64_t unit = scale.unit, fontSize = scale.fontSize, margin = scale.margin;
  const bool across = !scene.seams.empty() && !scene.rotated;
  const int64_t rightMargin = across ? fontSize * 6 : margin;
  picture.view = {drawn.left - margin, drawn.bottom - margin, drawn.right + rightMargin,
                  drawn.top + margin};
  const PlotBox& view = picture.view;

  SceneSvg svg;
  std::string& out = svg.out;
  svg.Open(view);
  out += ">\n<title>Kerfline preview as sent:";
  for (const sender::ScenePart& part : scene.parts) {
    out += ' ';
    AppendEscaped(out, BaseName(part.path));
  }
  out += "</title>\n<style>\n";
  const auto n = [](int64_t value) { return DecimalText(value); };
  const std::string round = "stroke-linejoin:round;stroke-linecap:round;stroke-width:";
  out += ".cut{fill:none;" + round + n(unit * 3 / 2) + "}\n";
  out += ".holder{fill:none;" + round + n(unit / 2) + "}\n";
  out += ".moves{fill:none;stroke-opacity:0.7;stroke-width:" + n(unit / 2) +
         ";stroke-dasharray:" + n(unit * 3) + "," + n(unit * 2) + "}\n";
  out += ".mark-box{fill:none;stroke-width:" + n(unit) + ";stroke-dasharray:" + n(unit * 6) + "}\n";
  out += ".boundary{stroke:#000000;stroke-width:" + n(unit) + ";stroke-dasharray:" + n(unit * 10) +
         "}\n";
  out += "text{stroke:none;font-family:sans-serif;font-size:" + n(fontSize) + "}\n";
  out += "</style>\n";
  svg.Sheet(view);

  const int64_t labelX = drawn.left - margin + unit * 2;
  int32_t jobNumber = 0;
  bool anyHolder = false;
  for (const sender::ScenePart& part : scene.parts) {
    const std::string_view name = BaseName(part.path);
    anyHolder = anyHolder || !part.holder.empty();
    out += "<g";
    std::string id = part.strip > 0 ? "f" : "job";
    AppendDecimal(id, part.strip > 0 ? part.strip : ++jobNumber);
    svg.Attribute("id", svg.UniqueId(std::move(id)));
    svg.Attribute("class", "sent");
    if (part.strip > 0) svg.Attribute("data-segment", part.strip);
    const std::string_view colour = part.strip > 0 ? StripColour(part.strip) : kJobColour;
    svg.Attribute("data-file", name);
    svg.Attribute("stroke", colour);
    svg.Attribute("fill", colour);
    out += "><title>";
    AppendEscaped(out, part.path);
    out += "</title>\n";
    svg.Polylines("cut", {}, part.strokes);
    if (options.moves) svg.Moves(part.moves);
    if (part.markBox) {
      // Named as its TB line W,L,X,Y: width, height, right edge, bottom edge.
      const PlotBox& box = *part.markBox;
      const int64_t w = box.right - box.left, l = box.top - box.bottom;
      out += "<rect class=\"mark-box\"";
      svg.Attribute("data-tb", n(w) + "," + n(l) + "," + n(box.right) + "," + n(box.bottom));
      svg.Attribute("x", box.left);
      svg.Attribute("y", -box.top);
      svg.Attribute("width", w);
      svg.Attribute("height", l);
      out += "/>\n";
    }
    // The name at the left, halfway up the strip's mark box when it has one.
    const int64_t y = part.strip == 0 ? drawn.top + margin / 2
                      : part.markBox  ? (part.markBox->bottom + part.markBox->top) / 2
                                      : drawn.bottom;
    svg.Text("label", labelX, y, name);
    out += "</g>\n";
  }

  if (anyHolder) {
    out += "<g id=\"holder-path\"";
    svg.Attribute("data-knife-offset", Drawn(scene.knifeOffset));
    svg.Attribute("stroke", kSentColour);
    svg.Attribute("fill", kSentColour);
    out += ">\n";
    for (const sender::ScenePart& part : scene.parts) {
      svg.Polylines("holder", BaseName(part.path), part.holder);
    }
    out += "</g>\n";
  }

  out += "<g id=\"boundaries\">\n";
  for (const sender::SceneSeam& seam : scene.seams) {
    const bool vertical = seam.from.x == seam.to.x;
    const int64_t at = vertical ? Drawn(seam.from.x) : Drawn(seam.from.y);
    out += "<line class=\"boundary\"";
    svg.Attribute(vertical ? "data-x" : "data-y", at);
    svg.Attribute("data-between", StripFileName(seam.below) + " " + StripFileName(seam.below + 1));
    // Across the whole picture, margins included, as in the file preview.
    svg.Attribute("x1", vertical ? at : view.left);
    svg.Attribute("y1", vertical ? -view.bottom : -at);
    svg.Attribute("x2", vertical ? at : view.right);
    svg.Attribute("y2", vertical ? -view.top : -at);
    out += "/>\n";
    if (vertical) {
      svg.Text("label", at + unit * 2, drawn.top + unit * 3, "x " + n(at));
    } else {
      svg.Text("label", drawn.right + unit * 2, at + unit * 3, "y " + n(at));
    }
  }
  out += "</g>\n</svg>\n";
  picture.svg = std::move(out);
  return picture;
}

}  // namespace kerfline

// The preview picture: one group per file, strip boundaries, mark boxes and the splitter's cuts.
#include "preview/SvgPreview.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "jobs/Names.h"
#include "jobs/WorkFolderJob.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "preview/SvgText.h"

namespace kerfline {

namespace {

// At most this many missing strips are named one by one.
constexpr int32_t kMostMissingStrips = 100;

constexpr std::string_view kWholeJobColour = "#9e9e9e";

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because std::equal reads as many characters of b as a has.
  // The lambda takes unsigned char since std::tolower is undefined for negative values.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The picture's box, margins, sizes and flipped y are sums of coordinates. The toolbar's lines
// hold numbers below 10^18; table points further out are drawn at that distance, so that no
// sum leaves 64 bits (and no viewer could place them more finely anyway).
constexpr int64_t kFarthestDrawn = 1'000'000'000'000'000'000;

int64_t Drawn(int64_t coordinate) {
  return std::clamp(coordinate, -kFarthestDrawn, kFarthestDrawn);
}

// Point i of the table where the picture places it; nothing when it cannot be placed.
std::optional<std::pair<int64_t, int64_t>> DrawnPoint(const PointTable& table, int32_t i) {
  const auto point = TablePoint(table, i);
  if (!point) return std::nullopt;
  return std::pair{Drawn(point->first), Drawn(point->second)};
}

// Clamping the two corners of the finished box gives the same result as clamping every point. An
// empty extent stays empty, so its default box never reaches the picture.
Extent DrawnExtent(const Extent& extent) {
  Extent drawn;
  if (!extent.Empty()) {
    const PlotBox& box = extent.Box();
    drawn.Add(Drawn(box.left), Drawn(box.bottom));
    drawn.Add(Drawn(box.right), Drawn(box.top));
  }
  return drawn;
}

// The first and last point of every pen-down run, each point once.
std::vector<std::pair<int64_t, int64_t>> StrokeEnds(const PointTable& table) {
  std::vector<std::pair<int64_t, int64_t>> points;
  const auto add = [&](int32_t i) {
    if (const auto point = DrawnPoint(table, i)) points.push_back(*point);
  };
  const int32_t n = table.LastIndex() - 1;
  // The move into point i starts at point i - 1, so 2 is the first index with a move. With pens
  // up, down, down, up at points 1 to 4, i = 2 adds point 1 as the start and i = 3 adds point 3 as
  // the end.
  for (int32_t i = 2; i <= n; ++i) {
    if (table.PltPen[i] != Pen::kDown) continue;
    if (table.PltPen[i - 1] != Pen::kDown) add(i - 1);
    // At i = n this reads the closing point's pen, which the table still holds.
    if (table.PltPen[i + 1] != Pen::kDown) add(i);
  }
  // FindCutPoints intersects these lists with std::set_intersection, which needs both sorted.
  // Without the removal of repeats, a point where several strokes meet could be reported as
  // several cuts.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// The result points into jobs, so that vector must outlive it and must not grow meanwhile. The
// stable sort keeps files with the same strip number in the order given.
std::vector<const PreviewJob*> StripsInOrder(const std::vector<PreviewJob>& jobs) {
  std::vector<const PreviewJob*> strips;
  for (const PreviewJob& job : jobs) {
    if (job.file.role == PreviewRole::kSegment) strips.push_back(&job);
  }
  std::stable_sort(strips.begin(), strips.end(), [](const PreviewJob* a, const PreviewJob* b) {
    return a->file.segment < b->file.segment;
  });
  return strips;
}

// The file preview's SVG: the document's own parts and the job files' rectangles and moves.
class SvgText : public SvgDocument {
 public:
  void Rect(std::string_view cls, const PlotBox& box, std::string_view dataName,
            const JobLine& line) {
    out += "<rect";
    Attribute("class", cls);
    // Drops the two letters in front and the closing character, so "TB400,300,500,100;" leaves
    // "400,300,500,100". The text must have at least three characters.
    Attribute(dataName, std::string_view(line.text).substr(2, line.text.size() - 3));
    Attribute("x", box.left);
    // SVG's y grows downwards and a rectangle is placed by its upper left corner, so the box's
    // top, negated, is its y.
    Attribute("y", -box.top);
    Attribute("width", box.right - box.left);
    Attribute("height", box.top - box.bottom);
    out += "><title>";
    AppendEscaped(out, line.text);
    out += "</title></rect>\n";
  }
  // Pen-down moves as polylines, or pen-up moves as single lines.
  void Moves(std::string_view cls, const PointTable& table, Pen pen) {
    const int32_t n = table.LastIndex() - 1;
    std::string d;
    // True while the path's last point is the start of the next move, so that a single " L" can
    // continue it.
    bool open = false;
    auto point = DrawnPoint(table, 1);  // the closing point in a file without points
    for (int32_t i = 2; i <= n; ++i) {
      // Each point is looked up once and then serves as the start of the next move. A point that
      // cannot be placed therefore removes both the move into it and the move out of it.
      const auto from = std::exchange(point, DrawnPoint(table, i));
      const bool drawn = table.PltPen[i] == pen && point && from;
      // A pen-up move that goes nowhere is left out. A pen-down one is kept, since the round line
      // caps of the cut style show it as a dot.
      if (!drawn || (pen == Pen::kUp && *point == *from)) {
        open = false;
        continue;
      }
      // A pen-up move always gets its own "M", while a pen-down run gets one only at its start.
      // Points (0,0), (10,0) and (10,5) with the pen down become "M0 0 L10 0 L10 -5".
      if (!open || pen == Pen::kUp) {
        d += d.empty() ? "M" : " M";
        AppendDecimal(d, from->first);
        d += ' ';
        AppendDecimal(d, -from->second);
        open = true;
      }
      d += " L";
      AppendDecimal(d, point->first);
      d += ' ';
      AppendDecimal(d, -point->second);
      if (d.size() >= kMostPathChars) {
        Path(cls, d);
        open = false;  // the next piece starts again where this one ends
      }
    }
    Path(cls, d);
  }

 private:
  // XML readers refuse attributes above 10 MB, so a long drawing takes several paths.
  static constexpr size_t kMostPathChars = size_t{1} << 20;

  // Leaves d empty, so the caller can go on filling the same string and its next "M" gets no space
  // in front. Nothing is written for an empty path.
  void Path(std::string_view cls, std::string& d) {
    if (d.empty()) return;
    out += "<path";
    Attribute("class", cls);
    out += " d=\"";
    out += d;
    out += "\"/>\n";
    d.clear();
  }
};

}  // namespace

PreviewFile PreviewFileFor(const std::string& path) {
  const std::string_view name = BaseName(path);
  // The multi-segment job's name is tested before the strip number. A name that matches neither is
  // treated as a single job.
  if (SameLetters(name, kMultiJobFileName)) return {path, PreviewRole::kWholeJob, 0};
  if (const int32_t k = StripNumber(name); k > 0) return {path, PreviewRole::kSegment, k};
  return {path, PreviewRole::kJob, 0};
}

PreviewInputs CollectPreviewFiles(Platform& platform, const std::vector<std::string>& paths,
                                  JobChoice choice) {
  PreviewInputs inputs;
  for (const std::string& path : paths) {
    const WorkFolderJob found = FindWorkFolderJob(platform, path, choice);
    if (found.kind == WorkFolderJob::Kind::kSingle) {
      inputs.files.push_back({found.jobPath, PreviewRole::kJob, 0});
      continue;
    }
    if (found.kind == WorkFolderJob::Kind::kMultiSegment) {
      inputs.files.push_back({found.jobPath, PreviewRole::kWholeJob, 0});
      // Strips missing before the first one there were sent already, or lost; either way the
      // picture says which it lacks, up to a limit.
      int32_t noted = 0;
      // FirstMissingFrom gives 0 once no strip is missing, which ends the loop; the test against
      // stripCount keeps the search from starting past the last strip. With strips 1 and 3 of 4
      // missing, k runs 1, 3, 0. The 101st missing strip adds the closing note and stops the loop.
      for (int32_t k = found.FirstMissingFrom(1); k != 0;
           k = k < found.stripCount ? found.FirstMissingFrom(k + 1) : 0) {
        if (++noted > kMostMissingStrips) {
          inputs.notes.push_back("more strip files are missing; not listed");
          break;
        }
        inputs.notes.push_back(JoinPath(path, StripFileName(k)) + " is missing");
      }
      for (const StripFile& strip : found.strips) {
        inputs.files.push_back({strip.path, PreviewRole::kSegment, strip.number});
      }
      if (found.leftoverStrip) {
        // The leftover file is the one numbered just after the last strip. It is only mentioned
        // here and never added to the files.
        inputs.notes.push_back(JoinPath(path, StripFileName(found.stripCount + 1)) +
                               " is left from an earlier job with more strips; not drawn");
      }
      continue;
    }
    // A path counts as a file only when no folder of that name exists, and its role then comes
    // from its name alone. A folder without a job falls through to the exception, so a single
    // unusable path ends the whole call.
    if (!found.folderExists && platform.FileExists(path)) {
      inputs.files.push_back(PreviewFileFor(path));
      continue;
    }
    throw FileNotFoundError(path +
                            " (neither a job file nor a work folder holding MS.plt or "
                            "Bladesend1.tmp)");
  }
  return inputs;
}

std::vector<CutPoint> FindCutPoints(const std::vector<PreviewJob>& jobs) {
  const std::vector<const PreviewJob*> strips = StripsInOrder(jobs);
  std::vector<CutPoint> cuts;
  std::vector<std::pair<int64_t, int64_t>> below, above, common;
  for (size_t i = 0; i + 1 < strips.size(); ++i) {
    const int32_t k = strips[i]->file.segment;
    // Strips 2 and 4 share no boundary when 3 is absent, so only consecutive numbers are compared.
    if (strips[i + 1]->file.segment != k + 1) continue;
    // After a consecutive pair, above already holds this strip's ends and can be moved down. At
    // the start or after a gap it does not, and they are worked out anew. With strips 1, 2, 4, 5
    // the pair 1-2 computes both lists, 2-4 is skipped, and 4-5 computes strip 4 afresh.
    if (i == 0 || strips[i - 1]->file.segment != k - 1) {
      below = StrokeEnds(strips[i]->job.table);
    } else {
      below = std::move(above);
    }
    above = StrokeEnds(strips[i + 1]->job.table);
    // std::back_inserter appends, so the points of the previous pair must go first.
    common.clear();
    // A cut is recognised only where both strips have a stroke end at exactly the same
    // coordinates; there is no tolerance.
    std::set_intersection(below.begin(), below.end(), above.begin(), above.end(),
                          std::back_inserter(common));
    for (const auto& [x, y] : common) cuts.push_back({x, y, k});
  }
  return cuts;
}

Preview DrawPreview(const std::vector<PreviewJob>& jobs, const PreviewOptions& options) {
  Preview preview;
  preview.cutPoints = FindCutPoints(jobs);
  const std::vector<const PreviewJob*> strips = StripsInOrder(jobs);
  preview.strips = static_cast<int32_t>(strips.size());

  // Boundaries: the bottom of the upper strip's mark box, or the top of the lower one's, or
  // else the height at which the splitter cut.
  std::map<int32_t, int64_t> cutHeights;
  // emplace keeps the first entry for a strip. The cut points of a pair are sorted by x and then
  // y, so the height is that of the leftmost one. Where they differ in height, as with (100,500)
  // and (300,520), 500 is used.
  for (const CutPoint& cut : preview.cutPoints) cutHeights.emplace(cut.below, cut.y);
  for (size_t i = 0; i + 1 < strips.size(); ++i) {
    const int32_t k = strips[i]->file.segment;
    // A pair with a gap between its numbers gets no boundary. The same holds for a pair that has
    // neither a mark box nor a common cut point.
    if (strips[i + 1]->file.segment != k + 1) continue;
    if (const JobLine* upper = strips[i + 1]->job.lines.Last("TB")) {
      preview.boundaries.push_back({MarkBoxOf(*upper).bottom, k});
    } else if (const JobLine* lower = strips[i]->job.lines.Last("TB")) {
      preview.boundaries.push_back({MarkBoxOf(*lower).top, k});
    } else if (const auto cut = cutHeights.find(k); cut != cutHeights.end()) {
      preview.boundaries.push_back({cut->second, k});
    }
  }

  Extent extent;
  for (const PreviewJob& job : jobs) {
    // Goes through DrawnExtent so that the sums below, margins included, stay within 64 bits.
    extent.Add(DrawnExtent(MeasureJob(job.job.table).allPoints));
    for (const auto* lines : {&job.job.lines.atStart, &job.job.lines.atEnd}) {
      for (const JobLine& line : *lines) {
        if (line.Kind() == "TB") extent.Add(MarkBoxOf(line));
        if (line.Kind() == "DB") extent.Add(HeaderBoxOf(line));
      }
    }
  }
  // Without points or boxes the origin stands in, so that the scale and the view have a box to
  // work from.
  if (extent.Empty()) extent.Add(0, 0);
  for (const StripBoundary& boundary : preview.boundaries) {
    // Reuses the box's own left edge, so a boundary can extend the picture up or down but not
    // sideways. The extent must not be empty here, which the line above ensures.
    extent.Add(extent.Box().left, boundary.y);
  }
  const PlotBox drawn = extent.Box();
  // The right margin holds the boundaries' heights.
  const PictureScale scale(drawn);
  const int64_t unit = scale.unit, fontSize = scale.fontSize, margin = scale.margin;
  int64_t rightMargin = margin;
  for (const StripBoundary& boundary : preview.boundaries) {
    const auto cut = cutHeights.find(boundary.below);
    // The same test decides further down whether the label also names the cut height. The two must
    // agree, or the longer label would not get the wider margin of 12 font sizes instead of 6.
    const bool differs = cut != cutHeights.end() && cut->second != boundary.y;
    rightMargin = std::max(rightMargin, fontSize * (differs ? 12 : 6));
  }
  preview.view = {drawn.left - margin, drawn.bottom - margin, drawn.right + rightMargin,
                  drawn.top + margin};
  const PlotBox& view = preview.view;

  SvgText svg;
  // A reference to the document's own text, so what is appended here and what the svg methods
  // write land in one string. The order of the statements is the order of the elements.
  std::string& out = svg.out;
  svg.Open(view);
  out += ">\n<title>Kerfline preview:";
  for (const PreviewJob& job : jobs) {
    out += ' ';
    AppendEscaped(out, BaseName(job.file.path));
  }
  out += "</title>\n<style>\n";
  const auto n = [](int64_t value) { return DecimalText(value); };
  out +=
      ".cut{fill:none;stroke-linejoin:round;stroke-linecap:round;stroke-width:" + n(unit * 3 / 2) +
      "}\n";
  // Two classes outrank the single .cut rule above, so this width wins for the whole job and shows
  // it as a wide, pale band beneath the strips.
  out += ".whole-job .cut{stroke-opacity:0.4;stroke-width:" + n(unit * 4) + "}\n";
  // The picture of what is sent (ScenePreview.h) once drew its path into this one, thin; the
  // rule stays so that file previews keep their bytes.
  out += ".sent .cut{stroke-width:" + n(unit / 2) + "}\n";
  out += ".moves{fill:none;stroke-opacity:0.7;stroke-width:" + n(unit / 2) +
         ";stroke-dasharray:" + n(unit * 3) + "," + n(unit * 2) + "}\n";
  out += ".mark-box{fill:none;stroke-width:" + n(unit) + ";stroke-dasharray:" + n(unit * 6) + "}\n";
  out +=
      ".header-box{fill:none;stroke-width:" + n(unit) + ";stroke-dasharray:" + n(unit * 2) + "}\n";
  out += ".boundary{stroke:#000000;stroke-width:" + n(unit) + ";stroke-dasharray:" + n(unit * 10) +
         "}\n";
  out += ".cut-point{fill:#ffeb3b;stroke:#000000;stroke-width:" + n(unit) + "}\n";
  // The groups set a stroke colour that text would inherit as an outline. Turning it off leaves
  // the letters with the fill alone.
  out += "text{stroke:none;font-family:sans-serif;font-size:" + n(fontSize) + "}\n";
  out += "</style>\n";
  svg.Sheet(view);

  const int64_t labelX = drawn.left - margin + unit * 2;
  int32_t jobNumber = 0;
  const auto drawJob = [&](const PreviewJob& job) {
    const PreviewFile& file = job.file;
    const std::string_view name = BaseName(file.path);
    std::string_view colour = kJobColour;
    // The tag stays open while the branches below add their attributes; the text that starts the
    // title closes it.
    out += "<g";
    if (file.role == PreviewRole::kWholeJob) {
      colour = kWholeJobColour;
      // UniqueId is needed because the same file, or two with the same strip number, can be passed
      // in one call.
      svg.Attribute("id", svg.UniqueId("whole-job"));
      svg.Attribute("class", "whole-job");
    } else if (file.role == PreviewRole::kSegment) {
      colour = StripColour(file.segment);
      svg.Attribute("id", svg.UniqueId("f" + DecimalText(file.segment)));
      svg.Attribute("class", "segment");
      svg.Attribute("data-segment", file.segment);
    } else {
      svg.Attribute("id", svg.UniqueId("job" + DecimalText(++jobNumber)));
      svg.Attribute("class", "job");
    }
    svg.Attribute("data-file", name);
    // Colour is set once on the group and inherited. The path and box styles turn the fill off, so
    // the fill colour shows only in the labels.
    svg.Attribute("stroke", colour);
    svg.Attribute("fill", colour);
    out += "><title>";
    AppendEscaped(out, file.path);
    out += "</title>\n";
    svg.Moves("cut", job.job.table, Pen::kDown);
    // The whole job's pen-up moves stay out even when moves are asked for.
    if (options.moves && file.role != PreviewRole::kWholeJob) {
      svg.Moves("moves", job.job.table, Pen::kUp);
    }
    // Boxes named by their lines, inside their lower left corner; a strip's name says enough.
    if (const JobLine* header = job.job.lines.Last("DB")) {
      const PlotBox box = HeaderBoxOf(*header);
      svg.Rect("header-box", box, "data-db", *header);
      svg.Text("box-label", box.left + unit * 2, box.bottom + unit * 2, header->text);
    }
    const JobLine* markBox = job.job.lines.Last("TB");
    if (markBox) {
      const PlotBox box = MarkBoxOf(*markBox);
      svg.Rect("mark-box", box, "data-tb", *markBox);
      if (file.role != PreviewRole::kSegment) {
        svg.Text("box-label", box.left + unit * 2, box.bottom + unit * 2, markBox->text);
      }
    }
    if (file.role == PreviewRole::kSegment) {
      // The strip's name at the left, halfway up its mark box when it has one.
      const PlotBox box = markBox ? MarkBoxOf(*markBox) : PlotBox{};
      // A mark box from 1000 to 3000 puts the name at 2000. Strips without one take the drawing's
      // bottom edge, so several of them would have their names in the same place.
      const int64_t y = markBox ? (box.bottom + box.top) / 2 : drawn.bottom;
      svg.Text("label", labelX, y, name);
    } else if (file.role == PreviewRole::kJob) {
      svg.Text("label", labelX, drawn.top + margin / 2, name);
    }
    out += "</g>\n";
  };
  // SVG paints later elements over earlier ones. Whole jobs therefore come first, then single
  // jobs, then the strips by number, with boundaries and cut points on top.
  for (const PreviewJob& job : jobs) {
    if (job.file.role == PreviewRole::kWholeJob) drawJob(job);
  }
  for (const PreviewJob& job : jobs) {
    if (job.file.role == PreviewRole::kJob) drawJob(job);
  }
  for (const PreviewJob* strip : strips) drawJob(*strip);

  out += "<g id=\"boundaries\">\n";
  for (const StripBoundary& boundary : preview.boundaries) {
    out += "<line class=\"boundary\"";
    svg.Attribute("data-y", boundary.y);
    svg.Attribute("data-between",
                  StripFileName(boundary.below) + " " + StripFileName(boundary.below + 1));
    // The line runs from edge to edge of the view, margins included, so it reaches beneath its
    // label on the right.
    svg.Attribute("x1", view.left);
    svg.Attribute("y1", -boundary.y);
    svg.Attribute("x2", view.right);
    svg.Attribute("y2", -boundary.y);
    out += "/>\n";
    std::string label = "y " + DecimalText(boundary.y);
    // The cut height is added only when it differs from the boundary, for example "y 500, cut at
    // 480".
    if (const auto cut = cutHeights.find(boundary.below);
        cut != cutHeights.end() && cut->second != boundary.y) {
      label += ", cut at " + DecimalText(cut->second);
    }
    svg.Text("label", drawn.right + unit * 2, boundary.y + unit * 3, label);
  }
  out += "</g>\n<g id=\"cut-points\">\n";
  for (const CutPoint& cut : preview.cutPoints) {
    out += "<circle class=\"cut-point\"";
    svg.Attribute("cx", cut.x);
    svg.Attribute("cy", -cut.y);
    svg.Attribute("r", unit * 4);
    out += "/>\n";
  }
  out += "</g>\n</svg>\n";
  // Moving empties the document's text, so nothing may be appended through svg or out after this.
  preview.svg = std::move(out);
  return preview;
}

Preview WritePreview(Platform& platform, const std::vector<std::string>& paths,
                     const std::string& svgPath, const PreviewOptions& options,
                     std::vector<std::string>& notes) {
  PreviewInputs inputs = CollectPreviewFiles(platform, paths, options.folderJob);
  // The notes are added to what the caller already has, and before any file is read, so they are
  // there even if reading then fails.
  notes.insert(notes.end(), inputs.notes.begin(), inputs.notes.end());
  std::vector<PreviewJob> jobs;
  jobs.reserve(inputs.files.size());
  for (PreviewFile& file : inputs.files) {
    // The file is read before its entry is moved into the list, because the path would no longer
    // be reliable after the move.
    JobFile job = ReadJobFile(file.path);
    jobs.push_back({std::move(file), std::move(job)});
  }
  Preview preview = DrawPreview(jobs, options);
  // Written last: if a file cannot be found or read, the exception leaves before any picture is
  // created.
  WriteNewFile(svgPath, preview.svg);
  return preview;
}

}  // namespace kerfline

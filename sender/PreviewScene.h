// The planned job as a drawing model: what the blade cuts, where the pen travels, the knife holder's path and the strips' seams, for any renderer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/JobLines.h"
#include "sender/SendPlan.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

// Every coordinate below is in plotter units of the job files (1016 per inch), y up, after the
// transforms 1 to 8 of SendPlan.h; step 9 (the cutter's units) only rescales and is left out.

// A pen-up move: the pen lifted, carried in a straight line from `from` to `to`.
struct SceneMove {
  Point from, to;
};

// One file as the sender sends it.
struct ScenePart {
  int32_t strip = 0;  // k of the strip file f<k>.plt; 0 for a job file that is no strip
  std::string path;   // the file the part is read from
  // Pen-down strokes: each the course the blade tip cuts, through its points in order. Every
  // transform applied (copies, cut order, weeding, passes, overcut...) but the knife offset:
  // this is the drawing as it will be cut.
  std::vector<std::vector<Point>> strokes;
  // Pen-up moves in the order the cutter makes them: only the last of several pen-up moves in
  // a row is made, and the advance's feed past the job ends the last part. The first part's
  // first move, from wherever the cutter stands, is unknown and left out; later parts start
  // where the one before left the pen.
  std::vector<SceneMove> moves;
  // The box of the part's TB line (the last one). The line goes to the cutter unchanged, so
  // the box stays where the line puts it, rotate or not.
  std::optional<PlotBox> markBox;
  // The holder path, with a knife offset only (else empty): the pen-down path of the knife
  // holder, which the blade tip trails by the offset; the points PlanJob sends, stroke by stroke.
  std::vector<std::vector<Point>> holder;
};

// Where two neighbouring strips meet: the line between strip k and strip k + 1, drawn across
// the scene's extent. Found as the file preview finds it (the upper strip's mark box bottom,
// else the lower strip's mark box top, else the height of the first point where a stroke of
// one strip ends and one of the other begins), then turned with the drawing when rotated.
struct SceneSeam {
  int32_t below = 0;  // k
  Point from, to;     // a horizontal line, or a vertical one when the job is rotated
};

struct PreviewScene {
  std::vector<ScenePart> parts;  // in the order they are sent
  std::vector<SceneSeam> seams;  // between parts whose strip numbers follow each other
  // The smallest box of whole units around every stroke, move, holder point, mark box and
  // seam; all zero when there is nothing to draw.
  PlotBox extent;
  double knifeOffset = 0;  // the blade tip's distance behind the holder; 0 without compensation
  bool rotated = false;    // the drawing is turned a quarter: the seams run up the sheet
};

// Plans the job twice through PlanJob: without the knife offset (and so without turn knife)
// for what is cut, with the alignment cut that the knife offset brings put in by
// AddAlignmentCuts, and as asked for the holder path.
PreviewScene BuildPreviewScene(const Job& job, const SendOptions& options);

}  // namespace kerfline::sender

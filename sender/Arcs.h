// Arcs and circles of a drawing as chords, for the transforms that need their geometry, and what passes their reach.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sender/SendPlan.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

// Whether a transform changes points, so that an arc passed through as it stands would no longer
// fit the drawing: rotate, copies, cut order, weeding (which must see every stroke), passes,
// overcut, knife offset, units other than the files' own, and the advance when the job's length
// along the sheet must be measured from the drawing.
bool TransformsNeedGeometry(const Job& job, const SendOptions& options);

// The most chords one arc is cut into: a full circle of 4096 chords stays within 0.002 mm up to a
// radius of about 7 m, far beyond a cutter's reach, and a job of many huge circles stays small.
inline constexpr int kMostChordsPerArc = 4096;

// The drawing with each arc as chords: an arc cut with the pen down joins the stroke it goes on
// from and the stroke that goes on from it, so that the knife offset and the overcut see one
// path; a circle is a closed stroke of its own. No chord lies farther than chordToleranceMm from
// its arc (the chord tolerance).
std::vector<Element> FlattenArcs(const std::vector<Element>& drawing, double chordToleranceMm);

// FlattenArcs one element at a time, so that a large drawing is never copied whole: each element
// goes to `out` once no later one can join it.
class ArcFlattener {
 public:
  ArcFlattener(double chordToleranceMm, std::function<void(Element)> out);
  void Add(const Element& element);
  void Finish();  // the last element out

 private:
  void Push(Element element);

  double tolerance_;
  std::function<void(Element)> out_;
  Element last_;
  bool hasLast_ = false;
  bool afterArc_ = false;  // last_ is a stroke that ends on an arc cut with the pen down
};

// One line for each kind of command that passes through while a transform is on that cannot
// apply to it (labels, rectangles, the cutter's own scale), naming the file and the commands.
std::vector<std::string> PassThroughWarnings(const Job& job, const SendOptions& options);

}  // namespace kerfline::sender

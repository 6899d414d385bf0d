// kerfline preview --sent: the sender's preview scene drawn as SVG, true to scale, y up.
#pragma once

#include <string>

#include "jobs/JobLines.h"
#include "sender/PreviewScene.h"

namespace kerfline {

struct ScenePictureOptions {
  bool moves = false;  // pen-up moves as thin dashed lines
};

struct ScenePicture {
  std::string svg;
  PlotBox view;  // the picture's box in plotter units, margin included
};

// One group per part (class "sent": what one part sends), in the file preview's colours: the
// strokes as they will be cut, the moves when asked, the mark box and the file's name. Over
// them all the holder path, thin and magenta, when the scene has a knife offset; then the seams.
ScenePicture DrawScene(const sender::PreviewScene& scene, const ScenePictureOptions& options);

}  // namespace kerfline

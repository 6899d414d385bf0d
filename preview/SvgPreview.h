// kerfline preview: job and strip files drawn as SVG, true to scale, y up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/WorkFolderJob.h"
#include "platform/Platform.h"
#include "preview/JobFile.h"

namespace kerfline {

// What a file is to the picture: a job drawn on its own, the whole multi-segment job MS.plt
// drawn faintly behind its strips, or the strip file of segment k. What the sender sends is
// drawn by ScenePreview.h.
enum class PreviewRole { kJob, kWholeJob, kSegment };

struct PreviewFile {
  std::string path;
  PreviewRole role = PreviewRole::kJob;
  int32_t segment = 0;  // k of "f<k>.plt"
};

// The role a file takes by its name: "MS.plt", "f<k>.plt" (letter case aside), anything else.
PreviewFile PreviewFileFor(const std::string& path);

struct PreviewInputs {
  std::vector<PreviewFile> files;
  std::vector<std::string> notes;  // strips missing, or left over from an earlier job
};

// A work folder stands for its MS.plt and strip files f1.plt .. fN.plt (N from its Config.ini,
// "PLT" / "NUM", else as many as follow each other), or else for its Bladesend1.tmp; a file
// stands for itself. Throws RunTimeError for a folder without a job or a missing file.
PreviewInputs CollectPreviewFiles(Platform& platform, const std::vector<std::string>& paths,
                                  JobChoice choice = JobChoice::kWrittenLast);

struct PreviewOptions {
  bool moves = false;                             // pen-up moves as thin dashed lines
  JobChoice folderJob = JobChoice::kWrittenLast;  // which job a work folder stands for
};

struct PreviewJob {
  PreviewFile file;
  JobFile job;
};

// A point where the splitter cut a stroke: it lies on the boundary between strips k and k + 1.
struct CutPoint {
  int64_t x = 0, y = 0;
  int32_t below = 0;  // k
};

struct StripBoundary {
  int64_t y = 0;      // from the strips' mark boxes, or else where the splitter cut
  int32_t below = 0;  // k: the boundary lies between strips k and k + 1
};

struct Preview {
  std::string svg;
  int32_t strips = 0;
  std::vector<StripBoundary> boundaries;
  std::vector<CutPoint> cutPoints;
  PlotBox view;  // the picture's box in plotter units, margin included
};

// Points where a stroke begins or ends in both strips that meet at a boundary. Neighbouring
// strips share only their boundary line, so such a point lies on it: the splitter cut a stroke
// there, or a stroke merely touches the boundary.
std::vector<CutPoint> FindCutPoints(const std::vector<PreviewJob>& jobs);

Preview DrawPreview(const std::vector<PreviewJob>& jobs, const PreviewOptions& options);

// Collects, reads and draws the paths, and writes the SVG to svgPath.
Preview WritePreview(Platform& platform, const std::vector<std::string>& paths,
                     const std::string& svgPath, const PreviewOptions& options,
                     std::vector<std::string>& notes);

}  // namespace kerfline

// The single-mark contour job: CutContour exports the selection, OutMarkData writes the mark lines.
#include "jobs/ContourCommand.h"
#include "jobs/HpglExport.h"
#include "jobs/MarkData.h"
#include "jobs/SharedSteps.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "shell/Settings.h"

namespace kerfline {

// Prepares a contour job with a single set of marks. CutContour sets the layers, records the
// selection's size and exports the job file; OutMarkData puts the mark lines over the start of the
// file at path and records the mark line's size instead. Both write ADVANCE/LENGTH and WIDTH, so
// OutMarkData has to run second for its values to last.
void CutContour(Program& program, Toolbar& toolbar) {
  HostApplication& host = program.Host();
  SkipOnError([&] { IncludeCurrentShapeLayer(host); });

  // Every shape whose name begins with "MarkLine" belongs to the marks and stays out.
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      SkipOnError([&] {
        const bool isMark = shape->shapeName().starts_with(kMarkLineName);
        shape->shapeLayer()->setIncluded(!isMark);
      });
    }
  });

  // Runs after the loop above because a selected traced contour has to override the layers
  // switched on there.
  KeepTracedContoursOnly(host);
  RecordSelectionSize(program);
  ExportIfSenderInstalled(program, toolbar);
}

void OutMarkData(Program& program, const std::string& path) {
  // With kRaise an unreadable mark line ends the method here, before the settings or the file are
  // touched.
  const MarkLineBounds mark = ReadMarkLineBounds(program.Host(), StepFailure::kRaise);
  const int64_t width = FloorToInt64(MmToUnits(mark.rightX - mark.leftX));
  const int64_t length = FloorToInt64(MmToUnits(mark.topY - mark.bottomY));
  const int64_t x = FloorToInt64(MmToUnits(mark.right));
  const int64_t y = FloorToInt64(MmToUnits(mark.bottom));

  program.settings.WriteIniString("ADVANCE", "LENGTH", DecimalText(length));
  program.settings.WriteIniString("ADVANCE", "WIDTH", DecimalText(width));

  const int32_t multiMark = program.settings.ReadIniInt("MARK", "MULTIMARK", 0);
  const int32_t markCount = program.settings.ReadIniInt("MARK", "NUM", 0);
  // MULTIMARK 1 with NUM 4 ends the text in "SB4;", while MULTIMARK 0 gives "SB0;" whatever NUM
  // holds.
  OverwriteAtStart(path, MarkParameterLines(width, length, x, y, multiMark != 0 ? markCount : 0));
}

}  // namespace kerfline

// The single-mark contour job: CutContour exports the selection, OutMarkData writes the mark lines.
#include "contour/ContourCommand.h"
#include "contour/MarkData.h"
#include "cutjob/HpglExport.h"
#include "cutjob/JobFiles.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "shell/Settings.h"

namespace kerfline {

// Prepares and exports the contour, and separately computes the mark parameters for a job file.
// CutContour settles which layers are included before it measures and exports, and passes over
// failing host steps; OutMarkData lets errors reach its caller. Both write ADVANCE/LENGTH and
// WIDTH, so the one that runs last leaves its size there.
void CutContour(Program& program, Toolbar& toolbar) {
  HostApplication& host = program.Host();
  SkipOnError([&] { IncludeCurrentShapeLayer(host); });

  // Every shape whose name begins with "MarkLine" belongs to the marks and stays out.
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      SkipOnError([&] {
        const bool isMark = shape->shapeName().starts_with(kMarkLineName);
        // The switch belongs to the layer, so among shapes sharing one the last visited decides.
        shape->shapeLayer()->setIncluded(!isMark);
      });
    }
  });

  // With a traced contour selected, only the traced contours' layers stay on.
  bool traceLineSelected = false;
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      SkipOnError([&] {
        if (shape->shapeName() == kTraceLineName) traceLineSelected = true;
      });
    }
  });
  // This second pass overrides the first one's switches, and needs the complete answer of the
  // search above before it starts. Without a traced contour the first pass stands.
  if (traceLineSelected) {
    SkipOnError([&] {
      for (const auto& shape : host.selectedShapes()->enumerate()) {
        SkipOnError([&] {
          shape->shapeLayer()->setIncluded(shape->shapeName() == kTraceLineName);
        });
      }
    });
  }

  SkipOnError([&] { resetDocumentFrame(host); });
  // Each bound is read on its own, so one that fails stays 0 without stopping the others.
  double bottomY = 0, topY = 0, rightX = 0, leftX = 0;
  SkipOnError([&] { bottomY = SelectionBound(*host.selectedShapes(), "BottomY"); });
  SkipOnError([&] { topY = SelectionBound(*host.selectedShapes(), "TopY"); });
  SkipOnError([&] { rightX = SelectionBound(*host.selectedShapes(), "RightX"); });
  SkipOnError([&] { leftX = SelectionBound(*host.selectedShapes(), "LeftX"); });
  SkipOnError([&] {
    WriteIniString(program, "ADVANCE", "LENGTH", DecimalText(FloorToInt64(MmToUnits(topY - bottomY))));
  });
  SkipOnError([&] {
    WriteIniString(program, "ADVANCE", "WIDTH", DecimalText(FloorToInt64(MmToUnits(rightX - leftX))));
  });

  // The size has already been recorded by now, even if the sender turns out to be absent and
  // nothing is exported.
  if (!program.platform.FileExists(ProgramFile(program, kSenderName))) {
    toolbar.ShowMessage(LoadMessage(program, kLackPluginCode), MessageIcon::kWarning);
    return;
  }
  SkipOnError([&] { ExportHpgl(program, WorkFile(program, kJobFileName)); });
}

void OutMarkData(Program& program, const std::string& path) {
  HostApplication& host = program.Host();
  // The frame is reset before positions are read. An error in any of the reads below leaves before
  // the settings or the file are written.
  resetDocumentFrame(host);
  const double rightX = FindMarkLine(host)->getNumber("RightX");
  const double leftX = FindMarkLine(host)->getNumber("LeftX");
  const double topY = FindMarkLine(host)->getNumber("TopY");
  const double bottomY = FindMarkLine(host)->getNumber("BottomY");
  const double right = FindMarkLine(host)->getNumber("RightX");
  const double bottom = FindMarkLine(host)->getNumber("BottomY");
  // The difference is floored, not each edge: edges at 10.01 and 0.99 mm are 400.4 and 39.6 units,
  // giving 360, where flooring first would give 361.
  const int64_t width = FloorToInt64(MmToUnits(rightX - leftX));
  const int64_t length = FloorToInt64(MmToUnits(topY - bottomY));
  const int64_t x = FloorToInt64(MmToUnits(right));
  const int64_t y = FloorToInt64(MmToUnits(bottom));

  WriteIniString(program, "ADVANCE", "LENGTH", DecimalText(length));
  WriteIniString(program, "ADVANCE", "WIDTH", DecimalText(width));

  const int32_t multiMark = ReadIniInt(program, "MARK", "MULTIMARK", 0);
  const int32_t markCount = ReadIniInt(program, "MARK", "NUM", 0);
  // The count matters only when MULTIMARK is set: NUM = 4 with MULTIMARK = 0 is passed as 0.
  OverwriteAtStart(path, MarkParameterLines(width, length, x, y, multiMark != 0 ? markCount : 0));
}

}  // namespace kerfline

// The preparation steps that the cut and the contour cuts share.
#include "jobs/SharedSteps.h"

#include "jobs/HpglExport.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "shell/Settings.h"

namespace kerfline {

// Switches layers in or out of the export, records the selection's size and runs the export.
// CutContour takes the steps in the order below, because the export depends on the layer states
// set before it. RestoreLayers sets a fixed state, not the one the layers had earlier. It and
// IncludeCurrentShapeLayer let errors through, so a caller that must go on wraps them in
// SkipOnError.
void RestoreLayers(HostApplication& host) {
  for (const auto& layer : host.currentPage()->layers()->enumerate()) {
    layer->setIncluded(layer->layerName() != kTraceLayerName);
  }
}

void IncludeCurrentShapeLayer(HostApplication& host) {
  const std::string layerName = host.currentShape()->shapeLayer()->layerName();
  host.currentPage()->layers()->item(layerName)->setIncluded(true);
}

void KeepTracedContoursOnly(HostApplication& host) {
  bool traceLineSelected = false;
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      SkipOnError([&] {
        if (shape->shapeName() == kTraceLineName) traceLineSelected = true;
      });
    }
  });
  // The first pass only looks, so without a traced contour the layers keep the state that earlier
  // steps gave them.
  if (!traceLineSelected) return;
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      // The switch acts on the whole layer: where selected shapes share one, the last enumerated
      // decides.
      SkipOnError([&] { shape->shapeLayer()->setIncluded(shape->shapeName() == kTraceLineName); });
    }
  });
}

void RecordSelectionSize(Program& program) {
  HostApplication& host = program.Host();
  SkipOnError([&] { resetDocumentFrame(host); });
  double bottomY = 0, topY = 0, rightX = 0, leftX = 0;
  SkipOnError([&] { bottomY = SelectionBound(*host.selectedShapes(), "BottomY"); });
  SkipOnError([&] { topY = SelectionBound(*host.selectedShapes(), "TopY"); });
  SkipOnError([&] { rightX = SelectionBound(*host.selectedShapes(), "RightX"); });
  SkipOnError([&] { leftX = SelectionBound(*host.selectedShapes(), "LeftX"); });
  SkipOnError([&] {
    // Floored, so 400.8 units are recorded as 400, where WriteJobHeader would round to 401.
    const int64_t length = FloorToInt64(MmToUnits(topY - bottomY));
    program.settings.WriteIniString("ADVANCE", "LENGTH", DecimalText(length));
  });
  SkipOnError([&] {
    const int64_t width = FloorToInt64(MmToUnits(rightX - leftX));
    program.settings.WriteIniString("ADVANCE", "WIDTH", DecimalText(width));
  });
}

void ExportIfSenderInstalled(Program& program, MessageSink& messages) {
  // This check and its message run outside SkipOnError, so their errors reach the caller.
  if (!program.platform.FileExists(ProgramFile(program, kSenderName))) {
    messages.ShowMessage(program.settings.LoadMessage(kLackPluginCode), MessageIcon::kWarning);
    return;
  }
  SkipOnError([&] { ExportHpgl(program, WorkFile(program, kJobFileName)); });
}

}  // namespace kerfline

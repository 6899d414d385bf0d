// The Click of Contourout and OutTracedata: checks, routing by the number of TMarks, the sender start.
#include "jobs/ContourCommand.h"

#include "jobs/HpglExport.h"
#include "jobs/MarkData.h"
#include "jobs/SharedSteps.h"
#include "platform/Numbers.h"
#include "shell/Command.h"
#include "shell/Settings.h"

namespace kerfline {

void OutTracedata(Program& program, Toolbar& toolbar) {
  HostApplication& host = program.Host();
  toolbar.BeforeSend();
  // Cleared first so that an error while counting leaves 0, not the count of an earlier command.
  program.routing.tMarkCount = 0;
  program.routing.tMarkCount = CountTMarks(host);

  if (program.routing.tMarkCount == 0) {
    const std::string jobFile = WorkFile(program, kJobFileName);
    // The export has to come first, because OutMarkData writes over the start of the file it
    // leaves.
    CutContour(program, toolbar);
    OutMarkData(program, jobFile);
    // CutContour fails in silence, so the file itself is tested before the sender is started.
    if (program.platform.FileExists(jobFile)) {
      program.platform.StartProcess(ProgramFile(program, kSenderName));
    }
  }
  if (program.routing.tMarkCount > 0) {
    // The marks divide the job into one more segment than there are marks: 2 marks write "3" to
    // both settings.
    program.routing.segmentCount = program.routing.tMarkCount + 1;
    const std::string segments = DecimalText(program.routing.segmentCount);
    program.settings.WriteIniString("PLT", "NUM", segments);
    program.settings.WriteIniString("PLT", "Delete", segments);
    // The segment files must exist before OutMSMarkData appends the mark lines to them.
    CutMSContour(program, toolbar);
    OutMSMarkData(program);
    WriteJobHeader(program, WorkFile(program, kMultiJobFileName));
    program.platform.StartProcess(ProgramFile(program, kMultiSenderName));
  }
  toolbar.AfterSend();
}

void ContouroutClick(Program& program, Toolbar& toolbar) {
  RunCommand(toolbar, [&](bool& documentReached) {
    HostApplication& host = program.Host();
    bool markLayerFound = false;
    for (const auto& layer : host.currentPage()->layers()->enumerate()) {
      // Both tests are made for every layer.
      const bool isMarkLayer = layer->layerName() == kMarkLayerName;
      // An error from a single layer, even one that is not the mark layer, ends the command.
      const bool hasShapes = layer->layerShapes()->shapeCount() > 0;
      if (isMarkLayer && hasShapes) {
        // Switched off before the job runs, so the marks' layer is not included during the export.
        layer->setIncluded(false);
        markLayerFound = true;
      }
    }

    if (markLayerFound) {
      const int32_t count = host.selectedShapes()->shapeCount();
      // Set only after the count was read; if that throws, the flag stays as RunCommand passed it.
      documentReached = true;
      if (count <= 0) {
        toolbar.ShowMessage(kContourNothingSelectedMessage, MessageIcon::kWarning);
      } else {
        OutTracedata(program, toolbar);
      }
    } else {
      documentReached = true;
      toolbar.ShowMessage(program.settings.LoadMessage(kNoMarksCode), MessageIcon::kWarning);
    }
    // Reached from all three outcomes above, but not when one of them throws.
    RestoreLayers(host);
  });
}

}  // namespace kerfline

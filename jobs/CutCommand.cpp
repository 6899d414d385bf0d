// RunCutCommand and PrepareCut: layers switched, the selection exported with its header, the sender started.
#include "jobs/CutCommand.h"

#include "jobs/HpglExport.h"
#include "jobs/SharedSteps.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "shell/Command.h"
#include "shell/Settings.h"

namespace kerfline {

void PrepareCut(Program& program, Toolbar& toolbar) {
  HostApplication& host = program.Host();
  std::string currentLayerName;
  // Kept apart from the next step: without a current shape this one fails and the name stays
  // empty, so the next looks for a layer with an empty name.
  SkipOnError([&] { currentLayerName = host.currentShape()->shapeLayer()->layerName(); });
  SkipOnError([&] { host.currentPage()->layers()->item(currentLayerName)->setIncluded(true); });

  // The registration mark line stays out of the cut: its layer goes off and the loop ends.
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      bool markLineFound = false;
      SkipOnError([&] {
        if (shape->shapeName() == kMarkLineName) {
          // Set before the layer is switched, so the loop still ends if switching it off fails.
          markLineFound = true;
          shape->shapeLayer()->setIncluded(false);
        } else {
          shape->shapeLayer()->setIncluded(true);
        }
      });
      // Shapes after the mark line are not visited. With shapes A, mark line, B in the selection,
      // A's layer is switched on, the mark line's off, and B's flag is left alone.
      if (markLineFound) break;
    }
  });

  RecordSelectionSize(program);

  ExportIfSenderInstalled(program, toolbar);
}

void RunCutCommand(Program& program, Toolbar& toolbar) {
  RunCommand(toolbar, [&](bool& countRead) {
    HostApplication& host = program.Host();
    const int32_t count = host.selectedShapes()->shapeCount();
    countRead = true;
    if (count <= 0) {
      toolbar.ShowMessage(kCutNothingSelectedMessage, MessageIcon::kWarning);
    } else {
      toolbar.BeforeSend();
      PrepareCut(program, toolbar);
      const std::string jobFile = WorkFile(program, kJobFileName);
      // Runs after PrepareCut, which makes the export the header belongs to.
      WriteJobHeader(program, jobFile);
      if (program.platform.FileExists(jobFile)) {
        program.platform.StartProcess(ProgramFile(program, kSenderName));
      }
      toolbar.AfterSend();
    }
    // Runs with or without a selection, but is passed over when a step above throws.
    RestoreLayers(host);
  });
}

}  // namespace kerfline

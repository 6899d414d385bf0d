// The multi-segment contour job: CutMSContour exports and splits MS.plt, OutMSMarkData completes each strip.
#include "jobs/ContourCommand.h"
#include "jobs/HpglExport.h"
#include "jobs/MarkData.h"
#include "jobs/SharedSteps.h"
#include "jobs/StripFiles.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "shell/Settings.h"

namespace kerfline {

namespace {

std::string SegmentFile(const Program& program, int32_t segment) {
  return WorkFile(program, StripFileName(segment));
}

}  // namespace

void CutMSContour(Program& program, MessageSink& messages) {
  HostApplication& host = program.Host();
  SkipOnError([&] { IncludeCurrentShapeLayer(host); });

  // The mark line goes off; other shapes on the mark layer leave it as it is.
  SkipOnError([&] {
    for (const auto& shape : host.selectedShapes()->enumerate()) {
      SkipOnError([&] {
        if (shape->shapeName() == kMarkLineName) {
          shape->shapeLayer()->setIncluded(false);
        } else {
          const auto layer = shape->shapeLayer();
          if (layer->layerName() != kMarkLayerName) layer->setIncluded(true);
        }
      });
    }
  });

  KeepTracedContoursOnly(host);

  RecordSelectionSize(program);

  // A failed export does not stop the job: the splitter reads whatever MS.plt holds.
  SkipOnError([&] { ExportHpgl(program, WorkFile(program, kMultiJobFileName)); });
  SkipOnError([&] {
    DivideSegments(
        program.workFolder, program.routing.segmentCount,
        [&host] {
          MarkLineMm markLine;
          markLine.topY = FindMarkLine(host)->getNumber("TopY");
          markLine.bottomY = FindMarkLine(host)->getNumber("BottomY");
          return markLine;
        },
        messages);
  });
}

void OutMSMarkData(Program& program) {
  HostApplication& host = program.Host();
  // A mark line that cannot be read leaves its bounds 0: every strip then gets TB0,0,0,0;.
  const MarkLineBounds mark = ReadMarkLineBounds(host, StepFailure::kSkip);
  const double widthUnits = MmToUnits(mark.rightX - mark.leftX);
  const double heightUnits = MmToUnits(mark.topY - mark.bottomY);
  const double rightUnits = MmToUnits(mark.right);
  const double bottomUnits = MmToUnits(mark.bottom);

  int32_t tMarks = 0;
  SkipOnError([&] { tMarks = CountTMarks(host); });

  // The strip height divides before it floors; every strip shares the mark line's width and
  // right edge.
  int64_t stripLength = 0;
  SkipOnError([&] { stripLength = FloorToInt64(heightUnits / (int64_t{tMarks} + 1)); });
  const auto appendMarkLines = [&](int32_t segment, int64_t stripIndex) {
    SkipOnError([&] {
      const int64_t y = FloorToInt64(bottomUnits) + stripLength * stripIndex;
      AppendToFile(SegmentFile(program, segment),
                   MarkParameterLines(FloorToInt64(widthUnits), stripLength,
                                      FloorToInt64(rightUnits), y, 0));
    });
  };
  appendMarkLines(1, 0);
  for (int32_t segment = 2; segment <= program.routing.tMarkCount; ++segment) {
    appendMarkLines(segment, segment - 1);
  }
  appendMarkLines(program.routing.tMarkCount + 1, tMarks);
}

}  // namespace kerfline

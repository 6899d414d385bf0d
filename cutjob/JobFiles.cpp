// The layer switches that the cut and the contour cut share.
#include "cutjob/JobFiles.h"

namespace kerfline {

void RestoreLayers(HostApplication& host) {
  for (const auto& layer : host.currentPage()->layers()->enumerate()) {
    layer->setIncluded(layer->layerName() != kTraceLayerName);
  }
}

void IncludeCurrentShapeLayer(HostApplication& host) {
  const std::string layerName = host.currentShape()->shapeLayer()->layerName();
  host.currentPage()->layers()->item(layerName)->setIncluded(true);
}

}  // namespace kerfline

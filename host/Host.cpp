// Host errors and the operations every job builds on the host interface.
#include "host/Host.h"

namespace kerfline {

namespace {
// The number Automation reports for a failed call of a host object (E_FAIL).
constexpr int32_t kAutomationError = -2147467259;
}  // namespace

HostError::HostError(std::string operation, std::string detail)
    : RunTimeError(kAutomationError, "Automation error: host operation " + operation + " failed" +
                                         (detail.empty() ? std::string() : ": " + detail)),
      operation_(std::move(operation)) {}

void resetDocumentFrame(HostApplication& host) {
  auto document = host.currentDocument();
  document->frameValueA(0);
  document->frameValueB(0);
  document->frameModeA(3);
  document->frameModeB(3);
}

double SelectionBound(HostShapeRange& selection, std::string_view bound) {
  return selection.getObject("Shapes")->getObject("All")->getNumber(bound);
}

}  // namespace kerfline

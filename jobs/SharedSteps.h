// The steps the cut and the contour cuts share, and the paths of their files.
#pragma once

#include <string>
#include <string_view>

#include "jobs/Names.h"
#include "shell/Program.h"
#include "shell/Toolbar.h"

namespace kerfline {

// Message code of a sender program that is not installed.
inline constexpr std::string_view kLackPluginCode = "21";

inline std::string WorkFile(const Program& program, std::string_view name) {
  return JoinPath(program.workFolder, name);
}
inline std::string ProgramFile(Program& program, std::string_view name) {
  return JoinPath(program.platform.ProgramFolder(), name);
}

// The last step of every job command: each layer of the current page is switched on, except
// those named "TraceLayer", which are switched off.
void RestoreLayers(HostApplication& host);

// Switches on the layer of the host's current shape, looked up by name on the current page.
void IncludeCurrentShapeLayer(HostApplication& host);

// The preparations' steps below skip every failing step in silence.

// When a traced contour ("TraceLine") is selected, switches each selected shape's layer on for
// a traced contour and off otherwise, so that only the traced contours are exported.
void KeepTracedContoursOnly(HostApplication& host);

// Resets the document frame, reads the selection's BottomY, TopY, RightX and LeftX (a bound that
// cannot be read stays 0) and writes ADVANCE/LENGTH and WIDTH, floored to plotter units.
void RecordSelectionSize(Program& program);

// Exports the selection into the work folder's job file when Bladesend is installed; when it
// is not, shows message 21 and skips the export.
void ExportIfSenderInstalled(Program& program, MessageSink& messages);

}  // namespace kerfline

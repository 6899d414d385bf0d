// The names of the files and programs a job hands over, and the host names the jobs look for.
#pragma once

#include <string>
#include <string_view>

#include "shell/Program.h"
#include "shell/Toolbar.h"

namespace kerfline {

// Files in the work folder.
inline constexpr std::string_view kJobFileName = "Bladesend1.tmp";
inline constexpr std::string_view kMultiJobFileName = "MS.plt";
// Programs in the program folder.
inline constexpr std::string_view kSenderName = "Bladesend.exe";
inline constexpr std::string_view kMultiSenderName = "Kerfline-Multi.exe";

// Names in the host document, compared exactly, letter case included.
inline constexpr std::string_view kMarkLayerName = "MarkLayer";
inline constexpr std::string_view kMarkLineName = "MarkLine";
inline constexpr std::string_view kTMarkName = "TMark";
inline constexpr std::string_view kTraceLayerName = "TraceLayer";
inline constexpr std::string_view kTraceLineName = "TraceLine";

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

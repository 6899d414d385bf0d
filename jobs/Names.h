// Every name a job hands over or looks for: work-folder files, senders, host files and host objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/Names.h"  // the work folder and Config.ini, which the shell owns

namespace kerfline {

// Files in the work folder.
inline constexpr std::string_view kJobFileName = "Bladesend1.tmp";
inline constexpr std::string_view kMultiJobFileName = "MS.plt";

// Programs in the program folder.
inline constexpr std::string_view kSenderName = "Bladesend.exe";
inline constexpr std::string_view kMultiSenderName = "Kerfline-Multi.exe";

// The host's export filter settings: FiltMan.ini in this folder under its user data folder.
inline constexpr std::string_view kHostSettingsFolder = "CorelDRAW12";
inline constexpr std::string_view kHostProfileFolder = "_default";
inline constexpr std::string_view kFilterSettingsName = "FiltMan.ini";

// Names in the host document, compared exactly, letter case included.
inline constexpr std::string_view kMarkLayerName = "MarkLayer";
inline constexpr std::string_view kMarkLineName = "MarkLine";
inline constexpr std::string_view kTMarkName = "TMark";
inline constexpr std::string_view kTraceLayerName = "TraceLayer";
inline constexpr std::string_view kTraceLineName = "TraceLine";

// The strip files of a multi-segment job: "f" + k + ".plt" for strip k, counted from 1.
std::string StripFileName(int32_t strip);
// The k of a strip file's name (no folder), or 0 for any other name. The letters match in
// either case, as Windows matches file names; k has no leading zero and at most 9 digits.
int32_t StripNumber(std::string_view name);

}  // namespace kerfline

// The picture a stand-in sender leaves beside its log: what it was handed, drawn as SVG.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace kerfline {

// For "Bladesend.exe" the job file Bladesend1.tmp, for "Kerfline-Multi.exe" the multi-segment
// job (MS.plt and its strips), drawn into "<program>-preview.svg" in the work folder
// ("Bladesend-preview.svg"). Returns the picture's path; nothing for any other program, or when
// the files are missing or cannot be drawn (a stand-in carries on without its picture).
std::optional<std::string> WriteSenderPreview(Platform& platform, const std::string& workFolder,
                                              std::string_view programName) noexcept;

}  // namespace kerfline

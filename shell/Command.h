// The one handler a job command runs under: at most one message, and always back to ready.
#pragma once

#include <functional>
#include <string_view>

#include "shell/Toolbar.h"

namespace kerfline {

inline constexpr std::string_view kNoDocumentMessage =
    "Unable to detect the effective current document,please close the redundant document or "
    "restart the computer.";

// Runs body; body sets documentReached once the host has answered. A failure ends the body at
// once, shows kNoDocumentMessage when the host was never reached, and returns to ready.
void RunCommand(Toolbar& toolbar, const std::function<void(bool& documentReached)>& body);

}  // namespace kerfline

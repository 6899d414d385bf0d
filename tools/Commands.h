// The kerfline tool's commands; each takes the arguments after its name and returns the exit code.
#pragma once

#include <span>
#include <string_view>

namespace kerfline::tools {

using Args = std::span<const std::string_view>;

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunSplit(Args args);
int RunCut(Args args);
int RunContour(Args args);
int RunPreview(Args args);
int RunInspect(Args args);

}  // namespace kerfline::tools

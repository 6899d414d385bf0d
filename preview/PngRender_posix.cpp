// rsvg-convert started with posix_spawnp: its arguments are never seen by a shell.
#include "preview/PngRender.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "platform/Numbers.h"

// Turns an SVG into a PNG by running rsvg-convert as a child process. RenderPng derives a
// resolution from the drawing's size, builds the arguments, starts the child and waits for it; a
// normal return means it exited with status 0. PngPathFor only works out a name and touches no
// file. The declaration here gives posix_spawnp this process's environment to pass on.
extern char** environ;

namespace kerfline {

namespace {

constexpr double kLongSidePixels = 2000;
// These limits take over below about 85 mm and above about 2117 mm, where the picture no longer
// gets 2000 pixels.
constexpr double kLeastDpi = 24, kMostDpi = 600;

// A path the converter cannot take for an option.
std::string PlainPath(const std::string& path) {
  return path.starts_with('-') ? "./" + path : path;
}

}  // namespace

std::string PngPathFor(const std::string& svgPath) {
  const size_t dot = svgPath.size() >= 4 ? svgPath.size() - 4 : std::string::npos;
  if (dot != std::string::npos) {
    std::string ending = svgPath.substr(dot);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The comparison ignores case: "A.SVG" gives "A.png", but "a.svgz" gives "a.svgz.png".
    if (ending == ".svg") return svgPath.substr(0, dot) + ".png";
  }
  return svgPath + ".png";
}

void RenderPng(const std::string& svgPath, const std::string& pngPath, double longSideMm) {
  // The minimum of 1 mm avoids dividing by zero. A side of 1000 mm is 39.37 inches, which gives
  // 50.8 and so 51 dpi.
  const double inches = std::max(longSideMm, 1.0) / 25.4;
  const double dpi = std::clamp(kLongSidePixels / inches, kLeastDpi, kMostDpi);
  const std::string dpiText = DecimalText(static_cast<int64_t>(RoundHalfEven(dpi)));
  // --unlimited: a drawing of a million points makes an SVG past the XML reader's usual limits.
  std::vector<std::string> args = {
      "rsvg-convert",       "--format=png",        "--unlimited",     "--dpi-x=" + dpiText,
      "--dpi-y=" + dpiText, "--output=" + pngPath, PlainPath(svgPath)};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until the child is started.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  const int started = posix_spawnp(&child, "rsvg-convert", nullptr, nullptr, argv.data(), environ);
  if (started == ENOENT) {
    throw FileNotFoundError(
        "rsvg-convert (install the Debian package librsvg2-bin to make PNG "
        "files)");
  }
  if (started != 0) {
    throw FileAccessError(std::string("posix_spawnp rsvg-convert: ") + std::strerror(started),
                          pngPath);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // A signal can interrupt the wait; the child is still running then, so the wait is repeated.
    if (errno != EINTR) throw FileAccessError("waitpid rsvg-convert", pngPath);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string how = WIFEXITED(status) ? "exit status " + DecimalText(WEXITSTATUS(status))
                                              : "signal " + DecimalText(WTERMSIG(status));
    throw FileAccessError("rsvg-convert ended with " + how + " making", pngPath);
  }
}

}  // namespace kerfline

// A PNG of a preview picture, drawn by rsvg-convert (Debian's librsvg2-bin); POSIX builds only.
#pragma once

#include <string>

namespace kerfline {

// Starts rsvg-convert directly (no shell), waits for it and checks its exit status. The
// resolution puts about 2000 pixels along the picture's longer side. Throws FileNotFoundError
// when rsvg-convert is not installed, FileAccessError when it fails.
void RenderPng(const std::string& svgPath, const std::string& pngPath, double longSideMm);

// The PNG's path beside the SVG: its ".svg" replaced by ".png", or ".png" added.
std::string PngPathFor(const std::string& svgPath);

}  // namespace kerfline

// Writes screenshots as PNG files: 8-bit RGB, stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kerfline::test {

// rgb: height rows of width pixels, 3 bytes each, top row first. False when the file fails.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace kerfline::test

// png_write.h: reading back framebuffer pixels and writing them as PNG, for
// --shot and --capture frames and for tests that look at rendered output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelmar {

// The w x h pixels at the origin of the current read framebuffer as RGBA8,
// rows top first (flipped from GL's bottom-up order).
std::vector<uint8_t> readPixels(int width, int height);

// Writes RGBA8 pixels, rows top first, as an 8-bit RGBA PNG. False with
// `error` set when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace pelmar

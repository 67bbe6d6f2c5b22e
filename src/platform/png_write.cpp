// png_write.cpp: framebuffer read-back and PNG output through libpng's
// simplified write interface (no setjmp error handling needed).
#include "platform/png_write.h"

#include <png.h>

#include <cstring>

#include "base/gl.h"

namespace pelmar {

// Reads into a tightly packed buffer and copies the rows in reverse order, because GL returns the
// bottom row first; with height 3, output row 0 is GL row 2. A non-positive size gives an empty
// vector.
std::vector<uint8_t> readPixels(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(row * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topFirst(bottomUp.size());
  for (int y = 0; y < height; ++y) std::memcpy(&topFirst[row * y], &bottomUp[row * (height - 1 - y)], row);
  return topFirst;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  // The buffer must hold exactly width*height*4 bytes; for example, 2x3 pixels need 24.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = path + ": " + std::to_string(rgba.size()) + " bytes do not make " + std::to_string(width) + "x" +
            std::to_string(height) + " RGBA pixels";
    return false;
  }
  png_image image;
  // libpng's simplified API needs the struct zeroed and its version set before use. The row stride
  // of 0 below means rows of width*4 bytes.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    error = path + ": cannot write PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace pelmar

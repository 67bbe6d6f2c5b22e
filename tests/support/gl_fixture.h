// gl_fixture.h: the fixture of every GL test. One headless EGL context per
// test process, created on first use and kept; each test starts on a 64x64
// pbuffer with the entry points loaded, and is skipped when no EGL context can
// be had.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace pelmar {

class GLTestBase : public ::testing::Test {
 public:
  static constexpr int kDefaultSize = 64;

 protected:
  void SetUp() override;

  // Switches framebuffer 0 to a pbuffer of this size (viewport included).
  void useSize(int width, int height);
  int width() const;
  int height() const;

  // The whole of framebuffer 0 (or the bound read framebuffer at that size)
  // as RGBA8, rows top first.
  std::vector<uint8_t> readPixelsRGBA() const;
  // The RGBA8 pixel at (x, y), y counted from the top.
  static const uint8_t* pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
  // Fails the test for any pending GL error (and clears them all).
  static void expectNoGLError();

  // The shared context; null when it could not be created.
  static HeadlessWindow* window();
};

}  // namespace pelmar

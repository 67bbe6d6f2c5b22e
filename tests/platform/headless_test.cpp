// Tests of the headless EGL context (buffer layout, compatibility profile,
// resizing, read-back orientation) and of PNG output.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/gl.h"
#include "platform/png_write.h"
#include "support/gl_fixture.h"

namespace pelmar {
namespace {

// Builds on the shared GL fixture, whose pbuffer is 64x64 unless a test resizes it.
class HeadlessGLTest : public GLTestBase {
 protected:
  // A tolerance of 1 absorbs rounding from float colours to 8-bit channels: 0.5 * 255 = 127.5 may
  // be stored as 127 or 128.
  static void expectPixel(const uint8_t* p, int r, int g, int b, int a, const char* where) {
    EXPECT_NEAR(p[0], r, 1) << where;
    EXPECT_NEAR(p[1], g, 1) << where;
    EXPECT_NEAR(p[2], b, 1) << where;
    EXPECT_NEAR(p[3], a, 1) << where;
  }
};

TEST_F(HeadlessGLTest, ClearColourReadsBackFromThePbuffer) {
  glClearColor(0.25f, 0.5f, 0.75f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  window()->swapBuffers();  // harmless on a pbuffer: the frame stays readable
  const auto rgba = readPixelsRGBA();
  ASSERT_EQ(rgba.size(), 64u * 64 * 4);
  for (int y = 0; y < 64; y += 9)
    for (int x = 0; x < 64; x += 9) expectPixel(pixelAt(rgba, 64, x, y), 64, 128, 191, 128, "clear");
  expectNoGLError();
}

TEST_F(HeadlessGLTest, BuffersAreRGBA8Depth24Stencil8WithFourSamplesInACompatibilityContext) {
  GLint bits[6] = {};
  const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
  // Each query fills one entry of bits, in the order of names.
  for (int i = 0; i < 6; ++i) glGetIntegerv(names[i], &bits[i]);
  EXPECT_EQ(std::vector<GLint>(bits, bits + 6), (std::vector<GLint>{8, 8, 8, 8, 24, 8}));
  GLint samples = 0, profile = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, window()->samples());
  EXPECT_EQ(samples, 4);  // Mesa's llvmpipe grants 4 for the first request
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  // The profile mask is a bit set, so the compatibility bit is tested alone.
  EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << profile;

  // Fixed-function immediate mode draws: a quad over the middle of the frame.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_QUADS);
  // The comma operator runs the four vertex calls left to right, one per corner,
  // counter-clockwise.
  glVertex2f(-0.5f, -0.5f), glVertex2f(0.5f, -0.5f), glVertex2f(0.5f, 0.5f), glVertex2f(-0.5f, 0.5f);
  glEnd();
  const auto rgba = readPixelsRGBA();
  // With default identity matrices, the quad from -0.5 to 0.5 covers pixels 16 to 47 of the 64, so
  // (32, 32) is inside it and (4, 4) is not.
  expectPixel(pixelAt(rgba, 64, 32, 32), 255, 0, 0, 255, "inside the quad");
  expectPixel(pixelAt(rgba, 64, 4, 4), 0, 0, 0, 255, "outside the quad");
  expectNoGLError();
}

TEST_F(HeadlessGLTest, ResizedPbufferReadsBackTopRowFirst) {
  // After the resize, both the reported size and the viewport must follow the new 40x24 pbuffer.
  useSize(40, 24);
  ASSERT_EQ(width(), 40);
  ASSERT_EQ(height(), 24);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 40, 24}));

  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 23, 40, 1);  // GL's top row
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(39, 0, 1, 1);  // GL's bottom-right pixel
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  // The read-back starts at GL's top row: GL row 23 arrives as row 0, and GL's pixel (39, 0)
  // arrives as (39, 23).
  const auto rgba = readPixelsRGBA();
  ASSERT_EQ(rgba.size(), 40u * 24 * 4);
  expectPixel(pixelAt(rgba, 40, 0, 0), 255, 0, 0, 255, "first row");
  expectPixel(pixelAt(rgba, 40, 39, 0), 255, 0, 0, 255, "first row, last column");
  expectPixel(pixelAt(rgba, 40, 20, 1), 0, 0, 255, 255, "second row");
  expectPixel(pixelAt(rgba, 40, 39, 23), 0, 255, 0, 255, "last row, last column");
  expectPixel(pixelAt(rgba, 40, 38, 23), 0, 0, 255, 255, "last row");
  expectNoGLError();
}

TEST(PngWrite, WrittenImageReadsBackIdenticalAndBadInputIsReported) {
  const int w = 5, h = 3;
  std::vector<uint8_t> rgba(w * h * 4);
  // i * 37 + 11, truncated to a byte, gives every channel, alpha included, differing values, so a
  // dropped or swapped channel changes the read-back.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37 + 11);
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/pelmar_png_XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  const std::string path = (dir / "frame.png").string();
  std::string error;
  ASSERT_TRUE(writePng(path, w, h, rgba, error)) << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng's simplified API requires a zeroed png_image with its version set before reading.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, png_uint_32(w));
  EXPECT_EQ(image.height, png_uint_32(h));
  // Asking for RGBA makes the read-back use the written layout whatever format the file stores.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng derive it from the width and format.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(back, rgba);

  // The missing parent directories make the write fail, and the error must name the path.
  const std::string unwritable = (dir / "no" / "such" / "dir.png").string();
  EXPECT_FALSE(writePng(unwritable, w, h, rgba, error));
  EXPECT_NE(error.find(unwritable), std::string::npos) << error;
  error.clear();
  // A 6x3 image needs 6 * 3 * 4 = 72 bytes but gets 60, so the write is refused with the size in
  // the message.
  EXPECT_FALSE(writePng(path, w + 1, h, rgba, error));  // too few bytes for the size
  EXPECT_NE(error.find("6x3"), std::string::npos) << error;
  // Runs only if no ASSERT above returned early.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pelmar

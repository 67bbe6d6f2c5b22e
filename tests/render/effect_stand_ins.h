// Stand-in inputs of the effect tests: a render operator whose colour (and
// optionally depth) texture holds pixels the test chooses.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "render_test_support.h"

namespace pelmar::testing {

class StandInImage : public RenderOperator {
 public:
  // Colour from `color(x, y)` (y from the bottom, as GL stores rows); depth
  // from `depth(x, y)` when given. `filter` is the texture's min and mag filter.
  StandInImage(int w, int h, std::function<RGBA(int, int)> color, std::function<float(int, int)> depth = nullptr,
               GLint filter = GL_NEAREST)
      : w_(w), h_(h), color_fn_(color) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const RGBA c = color(x, y);
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
      }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (depth) {
      std::vector<float> d(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d[size_t(y) * w + x] = depth(x, y);
      glGenTextures(1, &depth_);
      glBindTexture(GL_TEXTURE_2D, depth_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
      glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  }
  ~StandInImage() override {
    glDeleteTextures(1, &color_);
    if (depth_) glDeleteTextures(1, &depth_);
  }
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }
  GLuint colorTexture() override { return color_; }
  GLuint depthTexture() override { return depth_; }
  RenderSize outputSize() override { return {w_, h_}; }
  // The colour the image was made with at column x, row 0.
  RGBA at(int x) const { return color_fn_(x, 0); }

 private:
  int w_, h_;
  std::function<RGBA(int, int)> color_fn_;
  GLuint color_ = 0, depth_ = 0;
};

// Window depth of eye distance z for near n and far f, as the effects
// linearise it (w = f / (f - n); z = -n w / (depth - w)).
inline float depthOfDistance(float z, float n, float f) {
  const float w = f / (f - n);
  return w * (1 - n / z);
}

}  // namespace pelmar::testing

// Helpers of the render and scene GL tests: a fixture that starts every test
// from a clean output state, parameter setters, a bitmap and a mesh whose
// contents the test chooses, probes that record what a scene walk does, and
// pixel readers for framebuffers and textures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "bitmap/bitmap_operator.h"
#include "graph/demo_context.h"
#include "graph/params.h"
#include "mesh/mesh_operator.h"
#include "platform/png_write.h"
#include "render/render_operator.h"
#include "render/render_sources.h"
#include "gpu/render_texture.h"
#include "scene/scene_operator.h"
#include "support/gl_fixture.h"

namespace pelmar::testing {

// ---- parameters -------------------------------------------------------------

inline void setInt(Operator& op, int i, int32_t v) { op.paramAs<IntOperator>(i)->setValue(v); }
inline void setFloat(Operator& op, int i, float v) { op.paramAs<FloatOperator>(i)->setValue(v); }
inline void setVec2(Operator& op, int i, float x, float y) { op.paramAs<Vector2FloatOperator>(i)->set(x, y); }
inline void setVec3(Operator& op, int i, float x, float y, float z) {
  op.paramAs<Vector3FloatOperator>(i)->set(Vec3{x, y, z});
}
inline void setColor(Operator& op, int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  op.paramAs<ColorOperator>(i)->setColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
}
// The same through a class's typed keys (e.g. RenderTarget::kWidth).
inline void setInt(Operator& op, ParamKey<ParamKind::Int> k, int32_t v) { op.param(k)->setValue(v); }
inline void setFloat(Operator& op, ParamKey<ParamKind::Float> k, float v) { op.param(k)->setValue(v); }
inline void setVec2(Operator& op, ParamKey<ParamKind::Vector2Float> k, float x, float y) { op.param(k)->set(x, y); }
inline void setVec3(Operator& op, ParamKey<ParamKind::Vector3Float> k, float x, float y, float z) {
  op.param(k)->set(Vec3{x, y, z});
}
inline void setColor(Operator& op, ParamKey<ParamKind::Color> k, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  op.param(k)->setColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
}

// ---- sources ----------------------------------------------------------------

// A bitmap of a fixed size whose pixels the test writes (RGBA bytes, row 0 on top).
class TestBitmap : public BitmapOperator {
 public:
  TestBitmap(int32_t w, int32_t h) : BitmapOperator(w, h) {}
  TypeId typeId() const override { return 0; }
  void adaptSize() override {}
  void update() override { markClean(); }
  void setPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    buffer_.at(x, y) = packRGBA(r, g, b, a);
  }
  void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { buffer_.fill(packRGBA(r, g, b, a)); }
};

// A mesh the test builds vertex by vertex.
class TestMesh : public MeshOperator {
 public:
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }

  // An axis-aligned quad at depth z, counter-clockwise seen from +z (or
  // clockwise when `backFacing`), with one colour and uv0 = uv1 = its corners.
  void addQuad(float x0, float y0, float x1, float y1, float z, const uint8_t rgba[4], bool backFacing = false) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
      const int i = backFacing ? 3 - k : k;
      mesh_.vertices.emplace_back(Vec3{xs[i], ys[i], z}, Vec3{0, 0, 1}, rgba, us[i], vs[i], us[i], vs[i]);
    }
    mesh_.quadCount += 1;
  }
  // Sets one uv pair on every vertex.
  void setUv(int set, float u, float v) {
    for (MeshVertex& vx : mesh_.vertices) {
      float* uv = set == 0 ? vx.uv0 : vx.uv1;
      uv[0] = u;
      uv[1] = v;
    }
  }
};

// A scene leaf that records each render and lets the test look at GL state.
class ProbeScene : public SceneOperator {
 public:
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }
  void drawPass(SceneRenderContext& context) override {
    passes.push_back(context.pass);
    if (onRender) onRender(context);
  }
  int count(int32_t pass) const {
    int n = 0;
    for (int32_t p : passes) n += p == pass;
    return n;
  }
  std::vector<int32_t> passes;
  std::function<void(SceneRenderContext&)> onRender;
};

// A render operator that only counts how often it is drawn.
class CountingRender : public RenderOperator {
 public:
  TypeId typeId() const override { return 0; }
  void onDraw() override { ++draws; }
  int draws = 0;
};

// Fails the test for every pending GL error; called after each draw, since
// the player itself never asks.
inline void checkGLErrors() {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    ADD_FAILURE() << "GL error 0x" << std::hex << e << " (" << gluErrorString(e) << ")";
}

// Runs the three passes of a SceneToRender over `root` into the bound output.
// The temporary SceneToRender is unhooked from the root's dependents again.
inline void drawScene(SceneOperator& root) {
  SceneToRender draw;
  draw.addInput(&root);
  draw.draw();
  checkGLErrors();
  std::erase(root.dependents, &draw);
}

// ---- pixels -----------------------------------------------------------------

struct RGBA {
  int r, g, b, a;
};

inline ::testing::AssertionResult near(RGBA got, RGBA want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                       << "), want (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a
                                       << ") within " << tolerance;
}

// The pixels of a w x h image, rows bottom first as GL stores them.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // (x, y) with y counted from the bottom, as in GL.
  RGBA at(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// The colour buffer of the framebuffer bound for reading.
inline Image readFramebuffer(int w, int h) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  return img;
}

// The depth value at (x, y) of the framebuffer bound for reading.
inline float readDepth(int x, int y) {
  float d = -1;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
  return d;
}

// Level 0 of a 2D (or 1D) texture; restores the binding of the active unit.
inline Image readTexture(GLuint texture, GLenum target = GL_TEXTURE_2D) {
  GLint previous = 0;
  glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_1D, &previous);
  glBindTexture(target, texture);
  GLint w = 0, h = 1;
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &w);
  if (target == GL_TEXTURE_2D) glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &h);
  Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindTexture(target, GLuint(previous));
  return img;
}

inline GLint boundFramebuffer() {
  GLint fb = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
  return fb;
}

// ---- fixture ----------------------------------------------------------------

// Every render test starts with a fresh demo context whose screen is the
// 64 x 64 pbuffer, no active target, framebuffer 0 bound and default
// matrices; it ends by checking that no GL error was raised.
class RenderGLTest : public GLTestBase {
 protected:
  void SetUp() override {
    GLTestBase::SetUp();
    if (IsSkipped()) return;
    DemoContext::reset();
    DemoContext::instance().setScreenSize(width(), height());
    ActiveTarget::instance().setActive(nullptr);
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, width(), height());
    for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
    }
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    expectNoGLError();
  }
  void TearDown() override {
    if (window() == nullptr) return;
    ActiveTarget::instance().setActive(nullptr);
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    expectNoGLError();
  }
  // The whole window (framebuffer 0).
  Image readWindow() {
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return readFramebuffer(width(), height());
  }
};

}  // namespace pelmar::testing

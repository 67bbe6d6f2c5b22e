// Render textures, the pool, the active output, multisample resolve and the
// effect pass (through RenderTransform).
#include "plain_operators.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "render_test_support.h"

namespace pelmar::testing {
namespace {

using RenderTextureGLTest = RenderGLTest;

TEST_F(RenderTextureGLTest, PoolLendsDistinctTexturesAndReusesAGivenBackOne) {
  RenderTexturePool& pool = RenderTexturePool::instance();
  const RenderSize size{37, 29};  // a size no other test uses
  RenderTexture* a = pool.acquire(size, false);
  RenderTexture* b = pool.acquire(size, false);
  ASSERT_NE(a, b);
  EXPECT_EQ(a->useCount, 1);
  const size_t before = pool.size();

  RenderTexture* given = b;
  RenderTexturePool::giveBack(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(given->useCount, 0);
  // The depth setting is compared too: a request with depth does not get the
  // free depth-less texture, one without depth does.
  RenderTexture* withDepth = pool.acquire(size, true);
  EXPECT_NE(withDepth, given);
  EXPECT_TRUE(withDepth->hasDepth);
  EXPECT_NE(withDepth->depthTexture, 0u);
  EXPECT_EQ(pool.size(), before + 1);
  RenderTexture* c = pool.acquire(size, false);
  EXPECT_EQ(c, given);
  EXPECT_EQ(c->useCount, 1);
  EXPECT_EQ(pool.size(), before + 1);
  RenderTexturePool::giveBack(withDepth);

  // The refresh rule: same size and depth keep the texture, another size or
  // depth setting trades it.
  RenderTexture* held = a;
  refreshTexture(held, size, false);
  EXPECT_EQ(held, a);
  refreshTexture(held, size, true);
  EXPECT_NE(held, a);
  EXPECT_TRUE(held->hasDepth);
  RenderTexturePool::giveBack(held);
  held = pool.acquire(size, false);
  EXPECT_EQ(held, a);
  refreshTexture(held, RenderSize{29, 37}, false);
  EXPECT_NE(held, a);
  EXPECT_EQ(held->width, 29);
  EXPECT_EQ(a->useCount, 0);
  RenderTexturePool::giveBack(held);
  RenderTexturePool::giveBack(c);
}

TEST_F(RenderTextureGLTest, SetSamplesWithUnchangedValuesKeepsTheGLObjects) {
  RenderTexture* t = RenderTexturePool::instance().acquire(RenderSize{23, 17}, true);
  t->setSamples(t->samples, t->linearFilter);
  const GLuint fb = t->framebuffer, color = t->colorTexture, depth = t->depthTexture;
  t->setSamples(t->samples, t->linearFilter);
  EXPECT_EQ(t->framebuffer, fb);
  EXPECT_EQ(t->colorTexture, color);
  EXPECT_EQ(t->depthTexture, depth);
  EXPECT_TRUE(gl().glIsFramebufferEXT(fb));
  RenderTexturePool::giveBack(t);
  EXPECT_EQ(ActiveTarget::instance().activeOutputSize(), RenderSize{});
}

// A texture-mode target cleared to red: with samples the colour texture holds
// the colour only once the target is finished (resolved); without, at once.
TEST_F(RenderTextureGLTest, MultisampledTargetHasItsColourOnlyAfterResolve) {
  for (int32_t samples : {0, 4}) {
    SCOPED_TRACE(samples);
    Plain<RenderTarget> target;
    setInt(target, RenderTarget::kWidth, 16);
    setInt(target, RenderTarget::kHeight, 8);
    setInt(target, RenderTarget::kSamples, samples);
    setColor(target, RenderTarget::kClearColor, 255, 0, 0);
    setInt(target, RenderTarget::kClearFlags, 3);
    target.draw();
    checkGLErrors();
    RenderTexture* t = target.renderTexture();
    ASSERT_NE(t, nullptr);
    const bool ms = samples > 0 && multisampleSupport() == MultisampleSupport::Supported;
    EXPECT_EQ(t->multisampled(), ms);
    EXPECT_EQ(boundFramebuffer(), GLint(ms ? t->msFramebuffer : t->framebuffer));

    if (ms) {
      // Clear the resolved texture to blue behind the target's back: it must
      // stay blue while drawing goes to the multisampled buffers.
      gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      target.bind();
      EXPECT_TRUE(near(readTexture(t->colorTexture).at(3, 3), {0, 0, 255, 255}, 0));
    } else {
      EXPECT_TRUE(near(readTexture(t->colorTexture).at(3, 3), {255, 0, 0, 255}, 0));
    }
    // Finishing resolves; the resolve rebinds the output that is still active
    // at that moment, the target itself, so the caller binds the new one.
    ActiveTarget::instance().setActive(nullptr);
    ActiveTarget::instance().bindActiveOutput();
    const Image img = readTexture(target.colorTexture());
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 8);
    EXPECT_TRUE(near(img.at(3, 3), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(img.at(15, 7), {255, 0, 0, 255}, 0));
    EXPECT_EQ(boundFramebuffer(), 0);
    expectNoGLError();
  }
}

// The standard effect pass, through RenderTransform: the input sampled at
// the texture coordinate plus the translation, clamped at the edge.
TEST_F(RenderTextureGLTest, RenderTransformShiftsItsInputAndKeepsTheOutputBound) {
  TestBitmap bitmap(4, 1);
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int x = 0; x < 4; ++x) bitmap.setPixel(x, 0, colours[x][0], colours[x][1], colours[x][2]);
  Plain<BitmapToRender> upload;
  setInt(upload, BitmapToRender::kMipmaps, 0);
  setInt(upload, BitmapToRender::kMagFilter, GL_NEAREST);
  upload.addInput(&bitmap);

  RenderTransform shift;
  setVec2(shift, RenderTransform::kTranslation, 0.25f, 0);
  shift.addInput(&upload);

  // The effect runs inside an active screen target and must leave it bound.
  Plain<RenderTarget> screen;
  setInt(screen, RenderTarget::kMode, 0);
  screen.draw();
  checkGLErrors();
  GLint viewport[4];
  shift.update();
  checkGLErrors();
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(boundFramebuffer(), 0);
  EXPECT_EQ(viewport[2], width());

  ASSERT_NE(shift.renderTexture(), nullptr);
  EXPECT_EQ(shift.outputSize(), (RenderSize{4, 1}));
  const Image img = readTexture(shift.colorTexture());
  ASSERT_EQ(img.width, 4);
  for (int x = 0; x < 4; ++x) {
    const int from = x + 1 < 4 ? x + 1 : 3;  // clamped at the right edge
    SCOPED_TRACE(x);
    EXPECT_TRUE(near(img.at(x, 0), {colours[from][0], colours[from][1], colours[from][2], 255}, 2));
  }
}

TEST_F(RenderTextureGLTest, DepthTextureOfAnEffectChainIsTheTargetsDepthTexture) {
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kWidth, 8);
  setInt(target, RenderTarget::kHeight, 8);
  target.draw();
  checkGLErrors();
  ActiveTarget::instance().setActive(nullptr);
  ASSERT_NE(target.depthTexture(), 0u);

  RenderTransform first, second;
  first.addInput(&target);
  second.addInput(&first);
  second.update();
  checkGLErrors();
  EXPECT_EQ(second.depthTexture(), target.depthTexture());
  EXPECT_EQ(second.outputSize(), (RenderSize{8, 8}));
  // The effect's own texture has no depth.
  EXPECT_EQ(second.renderTexture()->depthTexture, 0u);
}

// A graph let go while its context is current takes its uploads with it, so
// loading show after show does not pile textures up in the driver.
TEST_F(RenderTextureGLTest, BitmapToRenderDeletesItsTextureWhenItGoes) {
  TestBitmap bitmap(4, 4);
  GLuint texture = 0;
  {
    Plain<BitmapToRender> upload;
    setInt(upload, BitmapToRender::kMipmaps, 0);
    upload.addInput(&bitmap);
    upload.update();
    texture = upload.colorTexture();
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  }
  checkGLErrors();
  EXPECT_EQ(glIsTexture(texture), GL_FALSE);
}

}  // namespace
}  // namespace pelmar::testing

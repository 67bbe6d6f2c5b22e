// Render targets (clearing, sizes, texture trading) and merges.
#include "plain_operators.h"
#include "render/effects_depth.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "render_test_support.h"
#include "scene/camera.h"
#include "scene/mesh_to_scene.h"
#include "scene/scene_state.h"

namespace pelmar::testing {
namespace {

using RenderTargetGLTest = RenderGLTest;

// A screen target clears colour by bit 0 and depth by bit 1 of its flags.
TEST_F(RenderTargetGLTest, ScreenTargetClearsColourAndDepthByItsFlags) {
  struct Case {
    int32_t flags;
    bool colour, depth;
  };
  for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.flags);
    // Window filled with green at depth 0.5.
    glClearColor(0, 1, 0, 1);
    glClearDepth(0.5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);

    Plain<RenderTarget> target;
    setInt(target, RenderTarget::kMode, 0);
    setInt(target, RenderTarget::kClearFlags, c.flags);
    setColor(target, RenderTarget::kClearColor, 255, 0, 128, 255);
    target.draw();
    checkGLErrors();
    EXPECT_EQ(ActiveTarget::instance().current(), &target);
    EXPECT_EQ(ActiveTarget::instance().activeOutputSize(), (RenderSize{width(), height()}));
    EXPECT_EQ(boundFramebuffer(), 0);

    const Image img = readWindow();
    const RGBA want = c.colour ? RGBA{255, 0, 128, 255} : RGBA{0, 255, 0, 255};
    EXPECT_TRUE(near(img.at(0, 0), want, 1));
    EXPECT_TRUE(near(img.at(63, 63), want, 1));
    EXPECT_NEAR(readDepth(32, 32), c.depth ? 1.0f : 0.5f, 1e-3f);
    ActiveTarget::instance().setActive(nullptr);
  }
}

TEST_F(RenderTargetGLTest, TextureTargetTradesItsTextureWhenItsSizeChanges) {
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kWidth, 24);
  setInt(target, RenderTarget::kHeight, 12);
  target.draw();
  checkGLErrors();
  RenderTexture* first = target.renderTexture();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 24);
  EXPECT_TRUE(first->hasDepth);
  EXPECT_EQ(target.targetSize(), (RenderSize{24, 12}));

  setInt(target, RenderTarget::kWidth, 12);
  target.draw();
  checkGLErrors();
  EXPECT_EQ(first->useCount, 0);
  ASSERT_NE(target.renderTexture(), nullptr);
  EXPECT_EQ(target.renderTexture()->width, 12);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 12);
  EXPECT_EQ(viewport[3], 12);
}

// Sizes come from the file: too large is cut to the context's limit. A
// target whose size is not positive has no texture but still becomes the
// output, so what is drawn next (a camera's clear, a layer) lands nowhere
// instead of in the previous output.
TEST_F(RenderTargetGLTest, TargetSizesAreLimitedAndNonPositiveSizesDrawNowhere) {
  Plain<RenderTarget> huge;
  setInt(huge, RenderTarget::kMode, 1);
  setInt(huge, RenderTarget::kWidth, 1 << 30);
  setInt(huge, RenderTarget::kHeight, 4);
  huge.update();
  EXPECT_EQ(huge.outputSize(), (RenderSize{maxRenderTextureSide(), 4}));

  for (auto [w, h] : {std::pair{0, 16}, std::pair{16, -3}}) {
    SCOPED_TRACE(w);
    Plain<RenderTarget> screen;
    setInt(screen, RenderTarget::kMode, 0);
    setInt(screen, RenderTarget::kClearFlags, 1);
    setColor(screen, RenderTarget::kClearColor, 0, 255, 0);
    screen.draw();

    Plain<RenderTarget> empty;
    setInt(empty, RenderTarget::kMode, 1);
    setInt(empty, RenderTarget::kWidth, w);
    setInt(empty, RenderTarget::kHeight, h);
    empty.draw();
    checkGLErrors();
    EXPECT_EQ(empty.renderTexture(), nullptr);
    EXPECT_EQ(ActiveTarget::instance().current(), static_cast<OutputTarget*>(&empty));
    EXPECT_EQ(empty.colorTexture(), 0u);
    EXPECT_EQ(ActiveTarget::instance().activeOutputSize(), RenderSize{});

    // A clear and a layer while it is the output leave the window green.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TestBitmap white(2, 2);
    white.fill(255, 255, 255);
    Plain<BitmapToRender> upload;
    upload.addInput(&white);
    Plain<Layer2D> layer;
    setInt(layer, Layer2D::kFitWidth, 1);
    layer.addInput(&upload);
    layer.draw();
    checkGLErrors();
    EXPECT_TRUE(near(readWindow().at(5, 5), {0, 255, 0, 255}, 0));
    ActiveTarget::instance().setActive(nullptr);
  }
}

// A texture-mode target never gets a texture without depth, even when a
// depth-less one of its size is free in the pool.
TEST_F(RenderTargetGLTest, TargetAfterADepthlessTextureWasGivenBackHasDepth) {
  RenderTexture* depthless = RenderTexturePool::instance().acquire({19, 13}, false);
  RenderTexturePool::giveBack(depthless);
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kMode, 1);
  setInt(target, RenderTarget::kWidth, 19);
  setInt(target, RenderTarget::kHeight, 13);
  target.draw();
  checkGLErrors();
  ASSERT_NE(target.renderTexture(), nullptr);
  EXPECT_TRUE(target.renderTexture()->hasDepth);
  EXPECT_NE(target.depthTexture(), 0u);
  ActiveTarget::instance().setActive(nullptr);
}

// A merge into a texture target, inside an active screen target: afterwards
// the screen target is active and bound again, and the merge's texture holds
// the composition; it is drawn again only when the merge is dirty.
TEST_F(RenderTargetGLTest, MergeComposesIntoItsTargetAndRestoresThePreviousOutput) {
  Plain<RenderTarget> screen;
  setInt(screen, RenderTarget::kMode, 0);
  setColor(screen, RenderTarget::kClearColor, 0, 255, 0);
  screen.draw();
  checkGLErrors();

  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kWidth, 32);
  setInt(target, RenderTarget::kHeight, 32);
  setColor(target, RenderTarget::kClearColor, 0, 0, 255);
  TestBitmap white(2, 2);
  white.fill(255, 255, 255);
  Plain<BitmapToRender> upload;
  upload.addInput(&white);
  Plain<Layer2D> layer;  // the right half of the target
  setVec2(layer, Layer2D::kScale, 0.5f, 1);
  setVec2(layer, Layer2D::kPosition, 0.25f, 0);
  layer.addInput(&upload);
  CountingRender counter;

  RenderMerge merge;
  merge.addInput(&target);
  merge.addInput(&layer);
  merge.addInput(&counter);
  merge.draw();
  checkGLErrors();

  EXPECT_EQ(ActiveTarget::instance().current(), &screen);
  EXPECT_EQ(boundFramebuffer(), 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], width());
  EXPECT_FALSE(merge.isDirty());
  EXPECT_EQ(counter.draws, 1);
  // The window is untouched by the merge.
  EXPECT_TRUE(near(readWindow().at(10, 10), {0, 255, 0, 255}, 1));
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

  const GLuint texture = merge.colorTexture();
  EXPECT_EQ(texture, target.renderTexture()->colorTexture);
  EXPECT_EQ(counter.draws, 1) << "a clean merge is not drawn again";
  const Image img = readTexture(texture);
  EXPECT_TRUE(near(img.at(4, 16), {0, 0, 255, 255}, 1));
  EXPECT_TRUE(near(img.at(27, 16), {255, 255, 255, 255}, 1));

  merge.invalidate();
  merge.colorTexture();
  EXPECT_EQ(counter.draws, 2);
  EXPECT_EQ(ActiveTarget::instance().current(), &screen);
}

// A scene drawn by a merge lands in the merge's target, depth included, and
// has no depth texture of its own: an effect that reads depth through the
// merge must see the target's. A quad 2 units from the camera covers the left
// half; the right half keeps the cleared depth (the far plane).
TEST_F(RenderTargetGLTest, DepthEffectBehindAMergeOfASceneSeesTheScenesDepth) {
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kMode, 1);
  setInt(target, RenderTarget::kWidth, 32);
  setInt(target, RenderTarget::kHeight, 32);
  setInt(target, RenderTarget::kSamples, 0);
  setInt(target, RenderTarget::kClearFlags, 3);
  setColor(target, RenderTarget::kClearColor, 0, 0, 0);

  TestMesh mesh;
  const uint8_t white[4] = {255, 255, 255, 255};
  mesh.addQuad(-2, -2, 0, 2, 1, white);
  MeshToScene leaf;
  setInt(leaf, MeshToScene::kBillboard, 0);
  leaf.addInput(&mesh);
  Plain<ZBuffer> zbuffer;  // depth test and writes on
  setInt(zbuffer, ZBuffer::kDepthMode, 0);
  setInt(zbuffer, ZBuffer::kDepthFunc, GL_LEQUAL);
  zbuffer.addInput(&leaf);
  Plain<Camera> camera;
  setVec3(camera, Camera::kPosition, 0, 0, 3);
  setVec3(camera, Camera::kTarget, 0, 0, 0);
  setFloat(camera, Camera::kRoll, 0);
  setFloat(camera, Camera::kFieldOfView, 60);
  setVec2(camera, Camera::kZoom, 1, 1);
  setVec2(camera, Camera::kShift, 0, 0);
  setFloat(camera, Camera::kAspect, 1);
  setInt(camera, Camera::kClearFlags, 0);
  setFloat(camera, Camera::kNear, 1);
  setFloat(camera, Camera::kFar, 10);
  setVec3(camera, Camera::kPositionOffset, 0, 0, 0);
  setVec3(camera, Camera::kTargetOffset, 0, 0, 0);
  camera.addInput(&zbuffer);
  SceneToRender scene;
  scene.addInput(&camera);

  RenderMerge merge;
  merge.addInput(&target);
  merge.addInput(&scene);
  RenderDepthToColor depth;
  setFloat(depth, RenderDepthToColor::kNearClip, 1);
  setFloat(depth, RenderDepthToColor::kFarClip, 10);
  setFloat(depth, RenderDepthToColor::kBegin, 1);
  setFloat(depth, RenderDepthToColor::kEnd, 9);
  depth.addInput(&merge);

  merge.draw();
  depth.update();
  checkGLErrors();
  EXPECT_EQ(merge.depthTexture(), target.depthTexture());
  const Image img = readTexture(depth.colorTexture());
  // Distance 2 of 1..9 is 1/8 grey; the far plane is beyond the end: white.
  EXPECT_TRUE(near(img.at(8, 16), {32, 32, 32, 255}, 3));
  EXPECT_TRUE(near(img.at(24, 16), {255, 255, 255, 255}, 1));
}

TEST_F(RenderTargetGLTest, MergeWithoutATargetFirstOrWithOneInputDrawsNothing) {
  CountingRender a, b;
  RenderMerge noTarget;
  noTarget.addInput(&a);
  noTarget.addInput(&b);
  noTarget.draw();
  checkGLErrors();
  EXPECT_EQ(b.draws, 0);
  EXPECT_EQ(noTarget.colorTexture(), 0u);

  Plain<RenderTarget> target;
  RenderMerge alone;
  alone.addInput(&target);
  alone.draw();
  checkGLErrors();
  EXPECT_EQ(ActiveTarget::instance().current(), nullptr);
  EXPECT_EQ(alone.colorTexture(), 0u);
  EXPECT_EQ(alone.depthTexture(), 0u);
}

}  // namespace
}  // namespace pelmar::testing

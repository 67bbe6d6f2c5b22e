// The memory account on the GL side: what the account says the bundled show
// holds is what its operators and the texture pool hold, and it is back to
// nothing when the graph and the pool are gone; a size swept frame after frame
// leaves a bounded pool; a target refused its texture draws nowhere (never
// into the window) and raises no GL error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/gl_entry.h"
#include "base/memory_account.h"
#include "support/gl_fixture.h"
#include "gpu/program.h"
#include "gpu/render_texture.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "plain_operators.h"
#include "render/show_frame.h"
#include "show/compiler.h"
#include "show/show_binary.h"

namespace pelmar::testing {
namespace {

class MemoryAccountGLTest : public GLTestBase {
 protected:
  void SetUp() override {
    GLTestBase::SetUp();
    // Pooled textures of earlier tests go first, so the pool holds only what
    // this test makes.
    gpu::releaseContextObjects();
    memory::setBudget(0);
  }
  void TearDown() override {
    memory::setBudget(0);
    gpu::releaseContextObjects();
  }
};

// Bytes an operator and its embedded parameters hold, by their own state.
uint64_t heldWithParams(const Operator* op, int depth = 0) {
  uint64_t bytes = op->heldBytes();
  if (depth < 2)
    for (int i = 0; i < op->paramCount(); ++i)
      if (op->param(i)) bytes += heldWithParams(op->param(i), depth + 1);
  return bytes;
}

// Bytes the pool's textures hold, by their sizes and layouts.
uint64_t poolHeld() {
  const RenderTexturePool& pool = RenderTexturePool::instance();
  uint64_t bytes = 0;
  for (size_t i = 0; i < pool.size(); ++i) {
    const RenderTexture* t = pool.at(i);
    if (t->charged() && t->made())
      bytes += renderTextureBytes({t->width, t->height}, t->hasDepth, t->multisampled() ? t->samples : 0);
  }
  return bytes;
}

TEST_F(MemoryAccountGLTest, TheAccountEqualsWhatTheBundledShowHoldsAndIsEmptyAfterIt) {
  useSize(320, 180);
  DemoContext::reset();
  DemoContext::instance().setScreenSize(320, 180);
  std::vector<uint8_t> stream;
  {
    show::CompileResult compiled = show::compileFile(std::string(PELMAR_SOURCE_DIR) + "/demo/show.json");
    ASSERT_TRUE(compiled.show);
    stream = show::encodeShow(*compiled.show);
  }
  const uint64_t before = memory::used();

  GraphLoader loader;
  ASSERT_TRUE(loader.openData(stream) && loader.loadMain()) << loader.error();
  std::unique_ptr<Graph> graph = loader.takeGraph();
  std::vector<TimelineClip*> clips;
  for (float t : {0.0f, 0.5f, 12.0f, 40.0f, 41.0f}) drawShowFrame(t, clips);
  expectNoGLError();

  uint64_t operators = 0;
  for (const auto& op : graph->owned) operators += heldWithParams(op.get());
  const uint64_t pool = poolHeld();
  EXPECT_GT(operators, 0u);
  EXPECT_GT(pool, 0u);
  EXPECT_EQ(memory::used() - before, operators + pool)
      << "operators " << operators << ", pool " << pool << ", account " << memory::used() - before;

  graph.reset();
  gpu::releaseContextObjects();
  EXPECT_EQ(memory::used(), before);
}

TEST_F(MemoryAccountGLTest, ASizeSweptFrameAfterFrameLeavesABoundedPool) {
  RenderTexturePool& pool = RenderTexturePool::instance();
  Plain<RenderTarget> target;
  size_t mostTextures = 0;
  uint64_t mostBytes = 0;
  for (int frame = 0; frame < 300; ++frame) {
    setInt(target, RenderTarget::kWidth, 64 + frame);
    setInt(target, RenderTarget::kHeight, 64);
    target.draw();
    target.finish();
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    pool.endFrame();
    mostTextures = std::max(mostTextures, pool.size());
    mostBytes = std::max(mostBytes, pool.chargedBytes());
  }
  // The target's own, the one it gave back in this frame, at most kMaxIdle
  // idle ones, and the discard target (not charged).
  EXPECT_LE(mostTextures, RenderTexturePool::kMaxIdle + 3);
  EXPECT_LE(mostBytes, (RenderTexturePool::kMaxIdle + 2) * renderTextureBytes({364, 64}, true, 0));
  EXPECT_EQ(pool.chargedBytes(), poolHeld());
  expectNoGLError();
}

TEST_F(MemoryAccountGLTest, ATargetRefusedItsTextureDrawsNowhereAndRaisesNoGLError) {
  // The window shows green; the refused target clears to red.
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  memory::setBudget(memory::used() + 1024 * 1024);
  const uint64_t refusals = memory::refusals();

  Plain<RenderTarget> target;  // 512 x 512 with depth: 2 MB
  setColor(target, RenderTarget::kClearColor, 255, 0, 0, 255);
  Plain<RenderTransform> effect;
  effect.addInput(&target);
  target.draw();
  target.finish();
  effect.update();
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, width(), height());

  EXPECT_GT(memory::refusals(), refusals);
  EXPECT_EQ(target.colorTexture(), 0u);
  EXPECT_EQ(target.depthTexture(), 0u);
  const std::vector<uint8_t> screen = readPixelsRGBA();
  const uint8_t* p = pixelAt(screen, width(), width() / 2, height() / 2);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  expectNoGLError();
}

}  // namespace
}  // namespace pelmar::testing

// The effect pass as the effects will use it: several sources with a depth
// texture among them, wrap and filter wanted for the pass and put back after
// it, the previous output bound again; textures borrowed for one update and
// a ping-pong pair.
#include "plain_operators.h"
#include "gpu/fullscreen_pass.h"
#include "render/render_target.h"
#include "render_test_support.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

using EffectPassGLTest = RenderGLTest;

// Red = the colour source's red, green = the depth source's depth.
constexpr gpu::UniformSpec kTwoSourceUniforms[] = {{"colorTexture", 0}, {"depthTexture", 1}};
const gpu::ProgramSource kTwoSources = {"TwoSourceCheck", nullptr, R"(#version 110
#include "effect_common.glsl"
uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
void main() {
  float d = decodeDepth(texture2D(depthTexture, gl_TexCoord[0].xy));
  gl_FragColor = vec4(texture2D(colorTexture, gl_TexCoord[0].xy).r, d, 0.0, 1.0);
}
)", kTwoSourceUniforms};

TEST_F(EffectPassGLTest, PassReadsColourAndDepthSourcesAndPutsTheirParametersBack) {
  // A texture target cleared to red with depth 0.5 gives both sources.
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kMode, 1);
  setInt(target, RenderTarget::kWidth, 16);
  setInt(target, RenderTarget::kHeight, 16);
  setInt(target, RenderTarget::kClearFlags, 3);
  setColor(target, RenderTarget::kClearColor, 255, 0, 0);
  glClearDepth(0.5);
  target.draw();
  glClearDepth(1);
  ActiveTarget::instance().setActive(nullptr);
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, width(), height());
  const GLuint color = target.colorTexture(), depth = target.depthTexture();
  ASSERT_NE(color, 0u);
  ASSERT_NE(depth, 0u);
  // The colour source repeats; the pass wants clamp-to-edge and nearest.
  glBindTexture(GL_TEXTURE_2D, color);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLStateRecord before = captureGLState();
  const GLStateRecord colorParams = captureTextureParams(color, "color");
  const GLStateRecord depthParams = captureTextureParams(depth, "depth");

  FullScreenPass pass;
  pass.program = &gpu::sharedProgram(kTwoSources);
  ASSERT_TRUE(pass.program->ok());
  pass.sources[0] = {color, 0, GL_NEAREST};
  pass.sources[1] = {depth, GL_CLAMP_TO_EDGE, kKeep};
  pass.unitCount = 2;
  RenderTexture* output = nullptr;
  gpu::runFullScreenPass(output, {16, 16}, pass);
  checkGLErrors();

  ASSERT_NE(output, nullptr);
  EXPECT_FALSE(output->hasDepth);
  const Image img = readTexture(output->colorTexture);
  EXPECT_TRUE(near(img.at(8, 8), {255, 128, 0, 255}, 1));
  const std::vector<std::string> changed = captureGLState().differences(before);
  EXPECT_TRUE(changed.empty()) << changed.front();
  EXPECT_TRUE(captureTextureParams(color, "color").differences(colorParams).empty());
  EXPECT_TRUE(captureTextureParams(depth, "depth").differences(depthParams).empty());
  RenderTexturePool::giveBack(output);
}

TEST_F(EffectPassGLTest, BorrowedTexturesGoBackAndAPingPongPairSwaps) {
  RenderTexture* borrowed = nullptr;
  {
    BorrowedTexture scratch({21, 11});
    borrowed = scratch.get();
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->useCount, 1);
    BorrowedTexture none({0, 11});
    EXPECT_EQ(none.get(), nullptr);
  }
  EXPECT_EQ(borrowed->useCount, 0);

  PingPongPair pair;
  pair.refresh({21, 11});
  RenderTexture* first = pair.newest();
  RenderTexture* second = pair.next();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  pair.swap();
  EXPECT_EQ(pair.newest(), second);
  EXPECT_EQ(pair.next(), first);
  pair.refresh({21, 11});  // same size: kept
  EXPECT_EQ(pair.newest(), second);
  pair.release();
  EXPECT_EQ(first->useCount, 0);
  EXPECT_EQ(second->useCount, 0);
}

}  // namespace
}  // namespace pelmar::testing

// The full-screen pass as the effects use it: several sources with a depth
// texture among them, wrap and filter wanted for the pass and put back after
// it, the previous output bound again; textures borrowed for one update and
// a ping-pong pair. Work that changes no pixel is left out, and only that:
// the clear stays wherever the quad may leave pixels unwritten, and a
// remembered pass is drawn again whenever anything it reads has changed.
#include <functional>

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
)",
                                        kTwoSourceUniforms};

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

// One colour from the uniform `tint`; the source is read so that the pass
// has one, and changes nothing.
constexpr gpu::UniformSpec kTintUniforms[] = {{"source", 0}, {"tint", -1}};
const gpu::ProgramSource kTint = {"TintCheck", nullptr, R"(#version 110
uniform sampler2D source;
uniform vec4 tint;
void main() { gl_FragColor = tint + 0.0 * texture2D(source, gl_TexCoord[0].xy); }
)",
                                  kTintUniforms};
const gpu::ProgramSource kDiscarding = {"DiscardCheck", nullptr, R"(#version 110
uniform sampler2D source;
uniform vec4 tint;
void main() {
  if (tint.a < 2.0) discard;
  gl_FragColor = tint + 0.0 * texture2D(source, gl_TexCoord[0].xy);
}
)",
                                        kTintUniforms};

FullScreenPass tintPass(const gpu::ProgramSource& source, const Vec4& tint) {
  FullScreenPass pass = gpu::standardPass(&gpu::sharedProgram(source));
  pass.setup = [&tint](const gpu::GpuProgram& p) { setUniform(p.uniform(1), tint); };
  return pass;
}

TEST_F(EffectPassGLTest, TheClearStaysWhereverTheQuadMayLeavePixelsUnwritten) {
  struct Case {
    const char* state;
    std::function<void(FullScreenPass&)> set;
    bool quadCovers;
  };
  const Case cases[] = {
      {"nothing that drops fragments", [](FullScreenPass&) {}, true},
      {"front faces culled (with back faces, the quad stays)",
       [](FullScreenPass&) {
         glEnable(GL_CULL_FACE);
         glCullFace(GL_FRONT);
       },
       false},
      {"alpha test",
       [](FullScreenPass&) {
         glEnable(GL_ALPHA_TEST);
         glAlphaFunc(GL_GREATER, 0.5f);
       },
       false},
      {"a clip plane",
       [](FullScreenPass&) {
         const GLdouble plane[4] = {0, 0, 0, -1};
         glClipPlane(GL_CLIP_PLANE0, plane);
         glEnable(GL_CLIP_PLANE0);
       },
       false},
      {"lines instead of faces", [](FullScreenPass&) { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, false},
      {"a logic operation",
       [](FullScreenPass&) {
         glEnable(GL_COLOR_LOGIC_OP);
         glLogicOp(GL_NOOP);
       },
       false},
      {"blending the pass keeps",
       [](FullScreenPass& pass) {
         pass.disableBlend = false;
         glEnable(GL_BLEND);
         glBlendFunc(GL_ZERO, GL_ONE);
       },
       false},
      {"a program that discards", [](FullScreenPass& pass) { pass.program = &gpu::sharedProgram(kDiscarding); }, false},
      {"a stipple",
       [](FullScreenPass&) {
         GLubyte none[128] = {};
         glPolygonStipple(none);
         glEnable(GL_POLYGON_STIPPLE);
       },
       false},
  };
  const Vec4 stale{0, 1, 0, 1}, blue{0, 0, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    RenderTexture* output = nullptr;
    gpu::runFullScreenPass(output, {16, 16}, tintPass(kTint, stale));
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(near(readTexture(output->colorTexture).at(8, 8), {0, 255, 0, 255}, 1));

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);  // as the frame has it: back faces culled
    glClearColor(1, 0, 0, 1);
    FullScreenPass pass = tintPass(kTint, blue);
    c.set(pass);
    gpu::runFullScreenPass(output, {16, 16}, pass);
    glPopAttrib();
    checkGLErrors();
    // Where the quad wrote nothing, the clear colour; never the stale green.
    const RGBA want = c.quadCovers ? RGBA{0, 0, 255, 0} : RGBA{255, 0, 0, 255};
    const Image img = readTexture(output->colorTexture);
    EXPECT_TRUE(near(img.at(8, 8), want, 1));
    RenderTexturePool::giveBack(output);
  }
}

TEST_F(EffectPassGLTest, ARememberedPassIsDrawnAgainWheneverWhatItReadsChanged) {
  GLuint sources[2];
  glGenTextures(2, sources);
  for (GLuint t : sources) {
    const uint8_t texel[4] = {10, 20, 30, 255};
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  glBindTexture(GL_TEXTURE_2D, 0);

  Vec4 tint{1, 0, 0, 1};
  RenderSize size{8, 8};
  FullScreenPass pass = tintPass(kTint, tint);
  pass.sources[0] = {sources[0], 0, 0, 1};
  struct Step {
    const char* change;
    std::function<void()> apply;
    bool drawn;
  };
  const Step steps[] = {
      {"the first pass", [] {}, true},
      {"nothing", [] {}, false},
      {"a uniform",
       [&] {
         tint = {0, 1, 0, 1};
       },
       true},
      {"nothing", [] {}, false},
      {"the source's pixels", [&] { pass.sources[0].revision = 2; }, true},
      {"another source texture", [&] { pass.sources[0].texture = sources[1]; }, true},
      {"the source's wrap", [&] { pass.sources[0].wrap = GL_REPEAT; }, true},
      {"a source of unknown pixels", [&] { pass.sources[0].revision = 0; }, true},
      {"nothing (still unknown)", [] {}, true},
      {"known pixels again", [&] { pass.sources[0].revision = 3; }, true},
      {"nothing", [] {}, false},
      {"the output's size",
       [&] {
         size = {4, 4};
       },
       true},
      {"a scissor (the pass may not write everything)", [] { glEnable(GL_SCISSOR_TEST); }, true},
      {"the scissor gone", [] { glDisable(GL_SCISSOR_TEST); }, true},
      {"nothing", [] {}, false},
      {"a channel masked", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); }, true},
      {"the mask gone", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, true},
      {"a state hook (fixed-function state is not compared)", [&] { pass.state = [] {}; }, true},
      {"nothing (still with the hook)", [] {}, true},
  };
  gpu::PassMemo memo;
  RenderTexture* output = nullptr;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    EXPECT_EQ(gpu::runFullScreenPass(output, size, pass, &memo), step.drawn);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Drawn or not, the texture holds what the pass draws now.
    ASSERT_NE(output, nullptr);
    const Image img = readTexture(output->colorTexture);
    EXPECT_EQ(img.width, size.width);
    EXPECT_TRUE(near(img.at(1, 1), {int(tint.x * 255), int(tint.y * 255), int(tint.z * 255), 255}, 1));
  }
  RenderTexturePool::giveBack(output);
  glDeleteTextures(2, sources);
  checkGLErrors();
}

// A render target drawn again gives its readers new pixels: an effect over
// it draws again (it is not taken for a repeat of its last pass), and the
// rescale builds its input's mip chain again.
TEST_F(EffectPassGLTest, EffectsOverARenderTargetFollowItsNewPixels) {
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kMode, 1);
  setInt(target, RenderTarget::kWidth, 16);
  setInt(target, RenderTarget::kHeight, 16);
  setInt(target, RenderTarget::kClearFlags, 1);
  target.update();
  Plain<ChannelMixer> mixer;
  mixer.addInput(&target);
  Plain<fxResize> resize;
  resize.addInput(&target);
  setInt(resize, fxResize::kWidth, 4);
  setInt(resize, fxResize::kHeight, 4);
  const RGBA colours[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
  for (const RGBA& c : colours) {
    SCOPED_TRACE(c.g);
    // Drawn as a shadow map is, through a scope: begun (cleared) and
    // finished without an update of its own.
    setColor(target, RenderTarget::kClearColor, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
    { gpu::TargetScope scope(target); }
    for (int repeat = 0; repeat < 2; ++repeat) {
      // The second time as a frame's second pull does: dirty, same pixels.
      mixer.invalidate();
      mixer.update();
      resize.update();
      EXPECT_TRUE(near(readTexture(mixer.colorTexture()).at(5, 5), c, 1));
      EXPECT_TRUE(near(readTexture(resize.colorTexture()).at(2, 2), c, 1));
    }
  }
  checkGLErrors();
}

}  // namespace
}  // namespace pelmar::testing

// Blur effects and the rescale.
//
// [glow blur] [directional blur] [radial blurs] [resize]
#include "render/effects_blur.h"

#include <algorithm>
#include <cmath>

#include "base/gl_entry.h"
#include "base/math.h"
#include "gpu/gl_state.h"
#include "gpu/output.h"
#include "graph/params.h"
#include "shaders/all_shaders.h"

namespace pelmar {

namespace {

// Two passes through a borrowed texture: `first` from the input into it,
// `second` from it into `output`.
void runTwoPasses(RenderTexture*& output, RenderSize size, EffectPass& first, EffectPass& second) {
  if (!size.positive()) return;
  gpu::FramebufferScope saved;  // making a texture binds its framebuffer
  BorrowedTexture between(size);
  if (!between.get()) return;
  runEffectPassInto(*between.get(), first);
  second.sources[0].texture = between.get()->colorTexture;
  runEffectPass(output, size, second);
}

}  // namespace

// ---------------------------------------------------------------------------
// [glow blur]

namespace {
enum { kGInput, kGGlow, kGStep, kGOffset };
const gpu::ProgramSource kGlowH = {
    "fxPS2Blur", nullptr, render_fx_ps2_blur_h_frag,
    {"inputTexture", "glowFactor", "stepH", "offset"}, {}};
const gpu::ProgramSource kGlowV = {
    "fxPS2Blur", nullptr, render_fx_ps2_blur_v_frag,
    {"inputTexture", "glowFactor", "stepV", "offset"}, {}};
}  // namespace

void fxPS2Blur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;

  const float step = safeStep(param(kStepDivisor)->getValue());
  auto setup = [this, step](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kGInput), 0);
    setUniform(p.uniform(kGGlow), param(kGlowFactor));
    gl().glUniform1f(p.uniform(kGStep), step);
    setUniform(p.uniform(kGOffset), param(kOffset));
  };
  EffectPass first, second;
  first.program = &gpu::sharedProgram(kGlowH);
  first.sources[0] = {in[0]->colorTexture(), 0, 0};
  first.setup = setup;
  second.program = &gpu::sharedProgram(kGlowV);
  second.setup = setup;
  runTwoPasses(texture_, in[0]->outputSize(), first, second);
}

// ---------------------------------------------------------------------------
// [directional blur]

namespace {
enum { kDInput, kDDirection, kDScale, kDOffset };
const gpu::ProgramSource kDirectionalA = {
    "RenderDirectionalBlur", nullptr, render_render_directional_blur_a_frag,
    {"inputTexture", "directionA", "scale", "offset"}, {}};
const gpu::ProgramSource kDirectionalB = {
    "RenderDirectionalBlur", nullptr, render_render_directional_blur_b_frag,
    {"inputTexture", "directionB", "scale", "offset"}, {}};
}  // namespace

void RenderDirectionalBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;

  float direction[2];
  param(kDirection)->get(direction);
  const float angle = param(kAngle)->getValue();
  // The two axes, turned counter-clockwise by the angle about z. The turn is
  // rotateAroundAxis, which leaves a vector shorter than EPSILON as it is: a
  // tap step below 0.001 blurs along the unturned axis.
  const Vec3 zAxis{0, 0, 1};
  const Vec3 a = rotateAroundAxis(Vec3{direction[0], 0, 0}, zAxis, angle);
  const Vec3 b = rotateAroundAxis(Vec3{0, direction[1], 0}, zAxis, angle);
  const float d1[2] = {a.x, a.y};
  const float d2[2] = {b.x, b.y};

  auto setupWith = [this](const float* d) {
    return [this, dx = d[0], dy = d[1]](const gpu::GpuProgram& p) {
      setUniform(p.uniform(kDInput), 0);
      gl().glUniform2f(p.uniform(kDDirection), dx, dy);
      setUniform(p.uniform(kDScale), param(kScale));
      setUniform(p.uniform(kDOffset), param(kOffset));
    };
  };
  EffectPass first, second;
  first.program = &gpu::sharedProgram(kDirectionalA);
  first.sources[0] = {in[0]->colorTexture(), GL_CLAMP_TO_EDGE, 0};
  first.setup = setupWith(d1);
  second.program = &gpu::sharedProgram(kDirectionalB);
  second.sources[0].wrap = GL_CLAMP_TO_EDGE;
  second.setup = setupWith(d2);
  runTwoPasses(texture_, in[0]->outputSize(), first, second);
}

// ---------------------------------------------------------------------------
// [radial blurs]

namespace {
enum { kRInput, kRGlow, kROffset, kRStep, kRCenter, kRScale, kRBias, kRReference };
const gpu::ProgramSource kRadial = {
    "RenderRadialBlur", nullptr, render_render_radial_blur_frag,
    {"inputTexture", "glowFactor", "offset", "stepV", "center", "scale", "bias"}, {}};
const gpu::ProgramSource kHalfRadial = {
    "RenderHalfRadialBlur", nullptr, render_render_half_radial_blur_frag,
    {"inputTexture", "glowFactor", "offset", "stepV", "center", "scale", "bias", "referenceDir"},
    {}};

// The one pass of both radial blurs; the input is read with GL_CLAMP, so taps
// beyond the edge blend towards the border colour.
struct RadialParams {
  FloatOperator* glow;
  FloatOperator* offset;
  IntOperator* stepDivisor;
  Vector2FloatOperator* center;
  FloatOperator* scale;
  FloatOperator* bias;
  Vector2FloatOperator* reference;  // null for the full blur
};

void runRadialPass(RenderTexture*& output, RenderOperator& input, const gpu::ProgramSource& source,
                   const RadialParams& r) {
  EffectPass pass;
  pass.program = &gpu::sharedProgram(source);
  pass.sources[0] = {input.colorTexture(), GL_CLAMP, 0};
  pass.setup = [r](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kRInput), 0);
    setUniform(p.uniform(kRGlow), r.glow);
    setUniform(p.uniform(kROffset), r.offset);
    gl().glUniform1f(p.uniform(kRStep), safeStep(r.stepDivisor->getValue()));
    setUniform(p.uniform(kRCenter), r.center);
    setUniform(p.uniform(kRScale), r.scale);
    setUniform(p.uniform(kRBias), r.bias);
    if (r.reference) setUniform(p.uniform(kRReference), r.reference);
  };
  runEffectPass(output, input.outputSize(), pass);
}

}  // namespace

void RenderRadialBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  runRadialPass(texture_, *in[0], kRadial,
                {param(kGlowFactor), param(kOffset),
                 param(kStepDivisor), param(kCenter),
                 param(kScale), param(kBias), nullptr});
}

void RenderHalfRadialBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  runRadialPass(texture_, *in[0], kHalfRadial,
                {param(kGlowFactor), param(kOffset),
                 param(kStepDivisor), param(kCenter),
                 param(kScale), param(kBias),
                 param(kReferenceDir)});
}

// ---------------------------------------------------------------------------
// [resize]

RenderSize fxResizeSize(int32_t width, int32_t height, int32_t contextLimit) {
  return {std::clamp(width, 0, contextLimit), std::clamp(height, 0, contextLimit)};
}

void fxResize::update() {
  markClean();
  // The size comes from the file: bounded by what GL can make.
  size_ = fxResizeSize(param(kWidth)->getValue(), param(kHeight)->getValue(),
                       maxRenderTextureSide());
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  apply();
}

void fxResize::apply() {
  RenderOperator* in[1];
  if (!renderInputs(1, in) || !size_.positive()) return;
  const GLuint source = in[0]->colorTexture();

  gpu::FramebufferScope saved;
  refreshTexture(texture_, size_, false, this);
  gpu::TextureOutputScope target(*texture_);
  gpu::AttribScope attributes(kEffectAttribBits | GL_VIEWPORT_BIT);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  gpu::MatrixScope projection(GL_PROJECTION, true);
  gluOrtho2D(-1, 1, -1, 1);
  gpu::MatrixScope textureMatrix(GL_TEXTURE, true);
  gpu::MatrixScope modelview(GL_MODELVIEW, true);

  glEnable(GL_TEXTURE_2D);
  GLint previousBinding = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousBinding);
  glBindTexture(GL_TEXTURE_2D, source);
  // The chain is charged as a third of the input's texture; refused, the
  // input is drawn without it.
  const RenderSize from = in[0]->outputSize();
  const uint64_t chain = from.positive() ? uint64_t(from.width) * uint64_t(from.height) * 4 / 3 : 0;
  if (source != 0 && mipmaps_.set(chain, "mipmaps", this)) {
    gl().glGenerateMipmap(GL_TEXTURE_2D);
    // Minification averages through the mipmaps; the input keeps its own
    // filter afterwards.
    GLint minFilter = GL_LINEAR;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    drawTexturedQuad();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(previousBinding));
}

}  // namespace pelmar

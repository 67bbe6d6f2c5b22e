// Blur effects and the rescale.
//
// [glow blur] [directional blur] [radial blurs] [resize]
#include "render/effects_blur.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/gl_entry.h"
#include "base/math.h"
#include "gpu/gl_state.h"
#include "gpu/output.h"
#include "graph/params.h"
#include "shaders/all_shaders.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [glow blur]

// The horizontal and the vertical pass; the step uniform is named after its
// axis, at the same index in both lists.
namespace glow_h {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(glowFactor) U(stepH) U(offset)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"fxPS2Blur", nullptr, render_fx_ps2_blur_h_frag, kUniforms};
}  // namespace glow_h
namespace glow_v {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(glowFactor) U(stepV) U(offset)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
static_assert(int(glowFactor) == glow_h::glowFactor && int(stepV) == glow_h::stepH && int(offset) == glow_h::offset);
const gpu::RegisteredProgram kProgram{"fxPS2Blur", nullptr, render_fx_ps2_blur_v_frag, kUniforms};
}  // namespace glow_v

void fxPS2Blur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;

  const float step = safeStep(param(kStepDivisor)->getValue());
  auto setup = [this, step](const gpu::GpuProgram& p) {
    setUniform(p.uniform(glow_h::glowFactor), param(kGlowFactor));
    setUniform(p.uniform(glow_h::stepH), step);
    setUniform(p.uniform(glow_h::offset), param(kOffset));
  };
  FullScreenPass first = gpu::standardPass(&gpu::sharedProgram(glow_h::kProgram));
  first.sources[0] = colorSource(*in[0], 0, 0);
  first.setup = setup;
  FullScreenPass second = gpu::standardPass(&gpu::sharedProgram(glow_v::kProgram));
  second.setup = setup;
  drawTwoPasses(in[0]->outputSize(), first, std::move(second));
}

// ---------------------------------------------------------------------------
// [directional blur]

// The two passes, each with the direction named after it, at the same index.
namespace directional_a {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(directionA) U(scale) U(offset)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderDirectionalBlur", nullptr, render_render_directional_blur_a_frag,
                                      kUniforms};
}  // namespace directional_a
namespace directional_b {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(directionB) U(scale) U(offset)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
static_assert(int(directionB) == directional_a::directionA && int(scale) == directional_a::scale &&
              int(offset) == directional_a::offset);
const gpu::RegisteredProgram kProgram{"RenderDirectionalBlur", nullptr, render_render_directional_blur_b_frag,
                                      kUniforms};
}  // namespace directional_b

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
      setUniform(p.uniform(directional_a::directionA), gpu::Vec2f{dx, dy});
      setUniform(p.uniform(directional_a::scale), param(kScale));
      setUniform(p.uniform(directional_a::offset), param(kOffset));
    };
  };
  FullScreenPass first = gpu::standardPass(&gpu::sharedProgram(directional_a::kProgram));
  first.sources[0] = colorSource(*in[0], GL_CLAMP_TO_EDGE, 0);
  first.setup = setupWith(d1);
  FullScreenPass second = gpu::standardPass(&gpu::sharedProgram(directional_b::kProgram));
  second.sources[0].wrap = GL_CLAMP_TO_EDGE;
  second.setup = setupWith(d2);
  drawTwoPasses(in[0]->outputSize(), first, std::move(second));
}

// ---------------------------------------------------------------------------
// [radial blurs]

// Both blurs read the same uniforms. The half blur's shader declares the
// reference direction and does not read it: it is not set.
namespace radial {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(glowFactor) U(offset) U(stepV) U(center) U(scale) U(bias)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderRadialBlur", nullptr, render_render_radial_blur_frag, kUniforms};
const gpu::RegisteredProgram kHalfProgram{"RenderHalfRadialBlur", nullptr, render_render_half_radial_blur_frag,
                                          kUniforms};
}  // namespace radial

namespace {

// The one pass of both radial blurs; the input is read with GL_CLAMP, so taps
// beyond the edge blend towards the border colour.
struct RadialParams {
  FloatOperator* glow;
  FloatOperator* offset;
  IntOperator* stepDivisor;
  Vector2FloatOperator* center;
  FloatOperator* scale;
  FloatOperator* bias;
};

FullScreenPass radialPass(RenderOperator& input, const gpu::ProgramSource& source, const RadialParams& r) {
  FullScreenPass pass = gpu::standardPass(&gpu::sharedProgram(source));
  pass.sources[0] = colorSource(input, GL_CLAMP, 0);
  pass.setup = [r](const gpu::GpuProgram& p) {
    setUniform(p.uniform(radial::glowFactor), r.glow);
    setUniform(p.uniform(radial::offset), r.offset);
    setUniform(p.uniform(radial::stepV), safeStep(r.stepDivisor->getValue()));
    setUniform(p.uniform(radial::center), r.center);
    setUniform(p.uniform(radial::scale), r.scale);
    setUniform(p.uniform(radial::bias), r.bias);
  };
  return pass;
}

}  // namespace

void RenderRadialBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  drawPass(in[0]->outputSize(), radialPass(*in[0], radial::kProgram,
                                           {param(kGlowFactor), param(kOffset), param(kStepDivisor), param(kCenter),
                                            param(kScale), param(kBias)}));
}

void RenderHalfRadialBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  drawPass(in[0]->outputSize(), radialPass(*in[0], radial::kHalfProgram,
                                           {param(kGlowFactor), param(kOffset), param(kStepDivisor), param(kCenter),
                                            param(kScale), param(kBias)}));
}

// ---------------------------------------------------------------------------
// [resize]

RenderSize fxResizeSize(int32_t width, int32_t height, int32_t contextLimit) {
  return {std::clamp(width, 0, contextLimit), std::clamp(height, 0, contextLimit)};
}

void fxResize::update() {
  markClean();
  // The size comes from the file: bounded by what GL can make.
  size_ = fxResizeSize(param(kWidth)->getValue(), param(kHeight)->getValue(), maxRenderTextureSide());
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  apply();
}

void fxResize::apply() {
  RenderOperator* in[1];
  if (!renderInputs(1, in) || !size_.positive()) return;
  // The input drawn through its mip chain (minification averages through
  // it), with the pass's attribute groups and the viewport saved, blending
  // and the current colour as found, and no program.
  FullScreenPass pass = gpu::standardPass(nullptr);
  pass.attribBits |= GL_VIEWPORT_BIT;
  pass.disableBlend = false;
  const GLuint source = in[0]->colorTexture();
  const uint64_t revision = in[0]->contentRevision();
  pass.sources[0] = {source, kKeep, kKeep, revision};
  // The chain is charged as a third of the input's texture; refused, the
  // pass only clears.
  const RenderSize from = in[0]->outputSize();
  const uint64_t chain = from.positive() ? uint64_t(from.width) * uint64_t(from.height) * 4 / 3 : 0;
  pass.drawQuad = source != 0 && mipmaps_.set(chain, "mipmaps", this);
  pass.state = [this, source, revision] {
    // The chain is built again only when the input may have new pixels.
    if (revision == 0 || source != chainSource_ || revision != chainRevision_) gl().glGenerateMipmap(GL_TEXTURE_2D);
    chainSource_ = source;
    chainRevision_ = revision;
    // The input keeps its own filter afterwards (the attribute bracket puts
    // back unit 0's binding, not the parameters of the texture bound).
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  };
  gpu::FramebufferScope saved;  // making a texture binds its framebuffer
  refreshTexture(texture_, size_, false, this);
  gpu::runFullScreenPassInto(*texture_, pass);
  if (pass.drawQuad) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  }
  content_ = gpu::nextContentRevision();
}

}  // namespace pelmar

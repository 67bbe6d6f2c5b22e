// Colour and displacement effects.
//
// [channel mixer] [contrast] [displace 2d] [displace by height]
#include "render/effects_color.h"

#include <algorithm>

#include "base/gl_entry.h"
#include "graph/params.h"
#include "shaders/all_shaders.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [channel mixer]

namespace channel_mixer {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(mulR) U(mulG) U(mulB) U(mulA) U(add)
// Expands the list into the uniform identifiers used below, such as channel_mixer::mulR, and into
// the kUniforms table handed to kProgram; each effect in this file repeats the pattern.
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"ChannelMixer", nullptr, render_channel_mixer_frag, kUniforms};
}  // namespace channel_mixer

// beginUpdate() gates the whole update: on false it returns before touching the inputs, so the
// texture keeps its last content, whereas fxContrast and fxDisplace2D mark themselves clean and
// leave skipping to the pass memo.
void ChannelMixer::update() {
  if (!beginUpdate()) return;
  RenderOperator* in[1];
  // The inputs are brought up to date before apply() reads their textures and revisions.
  if (!updateInputs(1, in)) return;
  apply();
}

void ChannelMixer::apply() {
  RenderOperator* in[1];
  // Only the wiring is checked here; apply() updates no input, so called on its own it draws from
  // whatever the inputs last produced.
  if (!renderInputs(1, in)) return;
  FullScreenPass pass = gpu::standardPass(&gpu::sharedProgram(channel_mixer::kProgram));
  pass.sources[0] = colorSource(*in[0], kKeep, kKeep);
  // The uniforms are read from the parameters when the pass is set up; since the memo compares
  // uniforms, a parameter change alone is enough to make drawPass draw again.
  pass.setup = [this](const gpu::GpuProgram& p) {
    setUniform(p.uniform(channel_mixer::mulR), param(kMulR));
    setUniform(p.uniform(channel_mixer::mulG), param(kMulG));
    setUniform(p.uniform(channel_mixer::mulB), param(kMulB));
    setUniform(p.uniform(channel_mixer::mulA), param(kMulA));
    setUniform(p.uniform(channel_mixer::add), param(kAdd));
  };
  drawPass(in[0]->outputSize(), pass);
}

// ---------------------------------------------------------------------------
// [contrast]

namespace contrast {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) U(factor) U(offset)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"fxContrast", nullptr, render_fx_contrast_frag, kUniforms};
}  // namespace contrast

void fxContrast::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  apply();
}

void fxContrast::apply() {
  RenderOperator* in[1];
  if (!renderInputs(1, in)) return;
  FullScreenPass pass = gpu::standardPass(&gpu::sharedProgram(contrast::kProgram));
  pass.sources[0] = colorSource(*in[0], kKeep, kKeep);
  pass.setup = [this](const gpu::GpuProgram& p) {
    setUniform(p.uniform(contrast::factor), param(kFactor));
    setUniform(p.uniform(contrast::offset), param(kOffset));
  };
  drawPass(in[0]->outputSize(), pass);
}

// ---------------------------------------------------------------------------
// [displace 2d]

namespace displace_2d {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture1, 0) S(inputTexture2, 1) U(params1)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"fxDisplace2D", nullptr, render_fx_displace2d_frag, kUniforms};
}  // namespace displace_2d

void fxDisplace2D::update() {
  markClean();
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

// Falls back to outputSize() when the inputs are not wired; otherwise each axis takes the larger
// input, so 640 x 360 and 512 x 512 give 640 x 512.
RenderSize fxDisplace2D::textureSize() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return outputSize();
  const RenderSize a = in[0]->outputSize(), b = in[1]->outputSize();
  return {std::max(a.width, b.width), std::max(a.height, b.height)};
}

void fxDisplace2D::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  // A nonzero clampEdges clamps both images at their edges; 0 makes them repeat, so a shift past
  // one side reads from the opposite side.
  const GLint wrap = param(kClampEdges)->getValue() != 0 ? GL_CLAMP : GL_REPEAT;
  FullScreenPass pass = gpu::standardPass(&gpu::sharedProgram(displace_2d::kProgram));
  pass.unitCount = 2;
  pass.sources[0] = colorSource(*in[0], wrap, kKeep);
  pass.sources[1] = colorSource(*in[1], wrap, kKeep);
  pass.setup = [this](const gpu::GpuProgram& p) {
    float distance[2], angle[2];
    param(kDistance)->get(distance);
    param(kAngle)->get(angle);
    // Both distances are divided by 100 and packed with their angles as (distance0, angle0,
    // distance1, angle1): distance {50, 20} becomes 0.5 and 0.2.
    setUniform(p.uniform(displace_2d::params1), Vec4{distance[0] / 100, angle[0], distance[1] / 100, angle[1]});
  };
  // Drawn at textureSize(), not input 0's size, so the larger image on each axis sets the texture.
  drawPass(textureSize(), pass);
}

// ---------------------------------------------------------------------------
// [displace by height]

namespace displace_height {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) S(displaceTexture, 1) U(strength) U(radius) U(displaceTextureSize)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderDisplace2DHeight", nullptr, render_render_displace2d_height_frag,
                                      kUniforms};
}  // namespace displace_height

void RenderDisplace2DHeight::update() {
  // Same gating as ChannelMixer: nothing is drawn when beginUpdate() refuses.
  if (!beginUpdate()) return;
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

void RenderDisplace2DHeight::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  // The map's size is captured by value so the setup callback does not have to query input 1
  // again.
  const RenderSize mapSize = in[1]->outputSize();
  FullScreenPass pass = gpu::standardPass(&gpu::sharedProgram(displace_height::kProgram));
  pass.unitCount = 2;
  pass.sources[0] = colorSource(*in[0], 0, 0);
  // The height map is clamped at its edges and filtered linearly, so slopes sampled near the
  // border repeat edge texels instead of wrapping.
  pass.sources[1] = colorSource(*in[1], GL_CLAMP, GL_LINEAR);
  pass.setup = [this, mapSize](const gpu::GpuProgram& p) {
    setUniform(p.uniform(displace_height::strength), param(kStrength));
    setUniform(p.uniform(displace_height::radius), param(kRadius));
    // A map of size 0 would divide by zero in the shader.
    setUniform(p.uniform(displace_height::displaceTextureSize),
               gpu::Vec2f{float(std::max(mapSize.width, 1)), float(std::max(mapSize.height, 1))});
  };
  // The result has the image's size, not the height map's; the two may differ.
  drawPass(in[0]->outputSize(), pass);
}

}  // namespace pelmar

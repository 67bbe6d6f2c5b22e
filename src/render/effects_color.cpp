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

namespace {
enum { kUInput, kUMulR, kUMulG, kUMulB, kUMulA, kUAdd };
const gpu::ProgramSource kChannelMixerProgram = {
    "ChannelMixer", nullptr, render_channel_mixer_frag,
    {"inputTexture", "mulR", "mulG", "mulB", "mulA", "add"}, {}};
}  // namespace

void ChannelMixer::update() {
  if (!beginUpdate()) return;
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  apply();
}

void ChannelMixer::apply() {
  RenderOperator* in[1];
  if (!renderInputs(1, in)) return;
  EffectPass pass;
  pass.program = &gpu::sharedProgram(kChannelMixerProgram);
  pass.sources[0] = {in[0]->colorTexture(), kKeep, kKeep};
  pass.setup = [this](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kUInput), 0);
    setUniform(p.uniform(kUMulR), param(kMulR));
    setUniform(p.uniform(kUMulG), param(kMulG));
    setUniform(p.uniform(kUMulB), param(kMulB));
    setUniform(p.uniform(kUMulA), param(kMulA));
    setUniform(p.uniform(kUAdd), param(kAdd));
  };
  runEffectPass(texture_, in[0]->outputSize(), pass);
}

// ---------------------------------------------------------------------------
// [contrast]

namespace {
enum { kCInput, kCFactor, kCOffset };
const gpu::ProgramSource kContrastProgram = {
    "fxContrast", nullptr, render_fx_contrast_frag, {"inputTexture", "factor", "offset"}, {}};
}  // namespace

void fxContrast::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  apply();
}

void fxContrast::apply() {
  RenderOperator* in[1];
  if (!renderInputs(1, in)) return;
  EffectPass pass;
  pass.program = &gpu::sharedProgram(kContrastProgram);
  pass.sources[0] = {in[0]->colorTexture(), kKeep, kKeep};
  pass.setup = [this](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kCInput), 0);
    setUniform(p.uniform(kCFactor), param(kFactor));
    setUniform(p.uniform(kCOffset), param(kOffset));
  };
  runEffectPass(texture_, in[0]->outputSize(), pass);
}

// ---------------------------------------------------------------------------
// [displace 2d]

namespace {
enum { kDImage, kDMap, kDParams };
const gpu::ProgramSource kDisplace2DProgram = {
    "fxDisplace2D", nullptr, render_fx_displace2d_frag,
    {"inputTexture1", "inputTexture2", "params1"}, {}};
}  // namespace

void fxDisplace2D::update() {
  markClean();
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

RenderSize fxDisplace2D::textureSize() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return outputSize();
  const RenderSize a = in[0]->outputSize(), b = in[1]->outputSize();
  return {std::max(a.width, b.width), std::max(a.height, b.height)};
}

void fxDisplace2D::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  const GLint wrap = param(kClampEdges)->getValue() != 0 ? GL_CLAMP : GL_REPEAT;
  EffectPass pass;
  pass.program = &gpu::sharedProgram(kDisplace2DProgram);
  pass.unitCount = 2;
  pass.sources[0] = {in[0]->colorTexture(), wrap, kKeep};
  pass.sources[1] = {in[1]->colorTexture(), wrap, kKeep};
  pass.setup = [this](const gpu::GpuProgram& p) {
    float distance[2], angle[2];
    param(kDistance)->get(distance);
    param(kAngle)->get(angle);
    setUniform(p.uniform(kDImage), 0);
    setUniform(p.uniform(kDMap), 1);
    const float params1[4] = {distance[0] / 100, angle[0], distance[1] / 100, angle[1]};
    gl().glUniform4fv(p.uniform(kDParams), 1, params1);
  };
  runEffectPass(texture_, textureSize(), pass);
}

// ---------------------------------------------------------------------------
// [displace by height]

namespace {
enum { kHImage, kHMap, kHStrength, kHRadius, kHMapSize };
const gpu::ProgramSource kDisplaceHeightProgram = {
    "RenderDisplace2DHeight", nullptr, render_render_displace2d_height_frag,
    {"inputTexture", "displaceTexture", "strength", "radius", "displaceTextureSize"}, {}};
}  // namespace

void RenderDisplace2DHeight::update() {
  if (!beginUpdate()) return;
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

void RenderDisplace2DHeight::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  const RenderSize mapSize = in[1]->outputSize();
  EffectPass pass;
  pass.program = &gpu::sharedProgram(kDisplaceHeightProgram);
  pass.unitCount = 2;
  pass.sources[0] = {in[0]->colorTexture(), 0, 0};
  pass.sources[1] = {in[1]->colorTexture(), GL_CLAMP, GL_LINEAR};
  pass.setup = [this, mapSize](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kHImage), 0);
    setUniform(p.uniform(kHMap), 1);
    setUniform(p.uniform(kHStrength), param(kStrength));
    setUniform(p.uniform(kHRadius), param(kRadius));
    // A map of size 0 would divide by zero in the shader.
    gl().glUniform2f(p.uniform(kHMapSize), float(std::max(mapSize.width, 1)),
                     float(std::max(mapSize.height, 1)));
  };
  runEffectPass(texture_, in[0]->outputSize(), pass);
}

}  // namespace pelmar

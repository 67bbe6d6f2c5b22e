// Depth-based effects.
//
// [depth of field] [ambient occlusion] [motion blur] [depth to colour]
#include "render/effects_depth.h"

#include <algorithm>

#include "base/gl_entry.h"
#include "base/math.h"
#include "graph/demo_context.h"
#include "graph/params.h"
#include "shaders/all_shaders.h"

namespace pelmar {

namespace {

// The set-up the depth passes share: every attribute saved, a clear colour,
// no depth test.
EffectPass depthPass(const gpu::ProgramSource& source, float alpha, GLbitfield clearMask) {
  EffectPass pass;
  pass.program = &gpu::sharedProgram(source);
  pass.attribBits = GL_ALL_ATTRIB_BITS;
  pass.setClearColor = true;
  pass.clearColor[3] = alpha;
  pass.clearMask = clearMask;
  pass.disableDepthTest = true;
  return pass;
}

}  // namespace

// ---------------------------------------------------------------------------
// [depth of field]

namespace {
enum { kFSharp, kFDepth, kFBlur, kFParams };
const gpu::ProgramSource kDepthOfFieldProgram = {
    "DepthOfField", nullptr, render_depth_of_field_frag,
    {"inputTexture", "depthTexture", "blurTexture", "params"}, {}};
}  // namespace

void DepthOfField::update() {
  markClean();
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

void DepthOfField::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  EffectPass pass = depthPass(kDepthOfFieldProgram, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  pass.unitCount = 3;
  pass.sources[0] = {in[0]->colorTexture(), kKeep, kKeep};
  pass.sources[1] = {in[0]->depthTexture(), kKeep, kKeep};
  pass.sources[2] = {in[1]->colorTexture(), kKeep, kKeep};
  pass.setup = [this](const gpu::GpuProgram& p) {
    float clip[2];
    param(kClipRange)->get(clip);
    setUniform(p.uniform(kFSharp), 0);
    setUniform(p.uniform(kFDepth), 1);
    setUniform(p.uniform(kFBlur), 2);
    gl().glUniform4f(p.uniform(kFParams), param(kFocusDistance)->getValue(),
                     param(kFocusRange)->getValue(), clip[0],
                     safeClipW(clip[0], clip[1]));
  };
  runEffectPass(texture_, in[0]->outputSize(), pass);
}

// ---------------------------------------------------------------------------
// [ambient occlusion]

namespace {
enum { kSDepth, kSSize, kSOffsets, kSParams, kSPasses, kSKernel, kSInit };
const gpu::ProgramSource kSSAOProgram = {
    "RenderSSAO", nullptr, render_render_ssao_frag,
    {"depthTexture", "textureSize", "offsetTexture", "params", "passes", "kernelScale", "initSum"},
    {}};
}  // namespace

void RenderSSAO::update() {
  markClean();
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

void RenderSSAO::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  const RenderSize size = in[0]->outputSize();
  EffectPass pass = depthPass(kSSAOProgram, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  pass.unitCount = 2;
  pass.sources[0] = {in[0]->depthTexture(), kKeep, kKeep};
  pass.sources[1] = {in[1]->colorTexture(), kKeep, kKeep};
  pass.setup = [this, size](const gpu::GpuProgram& p) {
    float clip[2];
    param(kClipRange)->get(clip);
    setUniform(p.uniform(kSDepth), 0);
    gl().glUniform2f(p.uniform(kSSize), float(size.width), float(size.height));
    setUniform(p.uniform(kSOffsets), 1);
    gl().glUniform4f(p.uniform(kSParams), 0, 0, clip[0], safeClipW(clip[0], clip[1]));
    setUniform(p.uniform(kSPasses),
               std::clamp(param(kPasses)->getValue(), 0, kMaxPasses));
    setUniform(p.uniform(kSKernel), param(kKernelScale));
    setUniform(p.uniform(kSInit), param(kInitSum));
  };
  runEffectPass(texture_, size, pass);
}

// ---------------------------------------------------------------------------
// [motion blur]

namespace {
enum { kMColor, kMDepth, kMStrength, kMMaximal, kMSize, kMInverse, kMPrevious };
const gpu::ProgramSource kMotionBlurProgram = {
    "RenderMotionBlur", nullptr, render_render_motion_blur_frag,
    {"colorTexture", "depthTexture", "strength", "maximalColor", "textureSize",
     "matWorldTProjection", "matPreviousProjectionTWorld"},
    {}};
}  // namespace

void RenderMotionBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  const RenderSize size = in[0]->outputSize();
  EffectPass pass = depthPass(kMotionBlurProgram, 0, GL_COLOR_BUFFER_BIT);
  pass.unitCount = 2;
  pass.sources[0] = {in[0]->colorTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.sources[1] = {in[0]->depthTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.setup = [this, size](const gpu::GpuProgram& p) {
    const DemoContext& context = DemoContext::instance();
    const int32_t id = context.currentCameraId();
    Matrix4 viewProjection, inverse, previous, unused;
    context.cameraMatrices(id, viewProjection, inverse);
    context.previousCameraMatrices(id, previous, unused);
    setUniform(p.uniform(kMColor), 0);
    setUniform(p.uniform(kMDepth), 1);
    setUniform(p.uniform(kMStrength), param(kStrength));
    setUniform(p.uniform(kMMaximal), param(kMaximalColor));
    gl().glUniform2f(p.uniform(kMSize), float(size.width), float(size.height));
    gl().glUniformMatrix4fv(p.uniform(kMInverse), 1, GL_FALSE, inverse.m);
    gl().glUniformMatrix4fv(p.uniform(kMPrevious), 1, GL_FALSE, previous.m);
  };
  runEffectPass(texture_, size, pass);
}

// ---------------------------------------------------------------------------
// [depth to colour]

namespace {
enum { kCDepth, kCNear, kCFar, kCBegin, kCEnd };
const gpu::ProgramSource kDepthToColorProgram = {
    "RenderDepthToColor", nullptr, render_render_depth_to_color_frag,
    {"depthTexture", "nearClip", "farClip", "begin", "end"}, {}};
}  // namespace

void RenderDepthToColor::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  EffectPass pass = depthPass(kDepthToColorProgram, 0, GL_COLOR_BUFFER_BIT);
  pass.sources[0] = {in[0]->depthTexture(), kKeep, kKeep};
  pass.setup = [this](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kCDepth), 0);
    setUniform(p.uniform(kCNear), param(kNearClip));
    setUniform(p.uniform(kCFar), param(kFarClip));
    setUniform(p.uniform(kCBegin), param(kBegin));
    setUniform(p.uniform(kCEnd), param(kEnd));
  };
  runEffectPass(texture_, in[0]->outputSize(), pass);
}

}  // namespace pelmar

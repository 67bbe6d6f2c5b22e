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

// The set-up the depth passes share: opaque, every attribute saved, a clear
// colour, no depth test.
FullScreenPass depthPass(const gpu::ProgramSource& source, float alpha, GLbitfield clearMask) {
  // Every effect in this file builds its pass here; the alpha goes to opaqueNoDepthPass and the
  // given clear mask replaces whatever that pass set.
  FullScreenPass pass = gpu::opaqueNoDepthPass(&gpu::sharedProgram(source), alpha);
  pass.clearMask = clearMask;
  return pass;
}

}  // namespace

// ---------------------------------------------------------------------------
// [depth of field]

namespace depth_of_field {
// clang-format off
#define PELMAR_LIST(S, U) S(inputTexture, 0) S(depthTexture, 1) S(blurTexture, 2) U(params)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"DepthOfField", nullptr, render_depth_of_field_frag, kUniforms};
}  // namespace depth_of_field

// Marks itself clean and always goes on to draw; drawPass's memo skips the draw when program,
// uniforms and source contents are unchanged.
void DepthOfField::update() {
  markClean();
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

void DepthOfField::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  // Alpha 1 with colour and depth both cleared, as in the SSAO pass; motion blur and depth to
  // colour use alpha 0 and clear colour only.
  FullScreenPass pass = depthPass(depth_of_field::kProgram, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  pass.unitCount = 3;
  // Input 0 supplies both the sharp colour and its depth, each with its own revision, so a change
  // in either makes the memo draw again; input 1's blurred image goes to unit 2.
  pass.sources[0] = colorSource(*in[0], kKeep, kKeep);
  pass.sources[1] = depthSource(*in[0], kKeep, kKeep);
  pass.sources[2] = colorSource(*in[1], kKeep, kKeep);
  pass.setup = [this](const gpu::GpuProgram& p) {
    float clip[2];
    param(kClipRange)->get(clip);
    // Packs focus distance, focus range, near clip and w: for clip {1, 101}, w = 101 / 100 = 1.01;
    // for equal clips {5, 5} safeClipW gives 1e6 instead of an infinity.
    setUniform(
        p.uniform(depth_of_field::params),
        Vec4{param(kFocusDistance)->getValue(), param(kFocusRange)->getValue(), clip[0], safeClipW(clip[0], clip[1])});
  };
  drawPass(in[0]->outputSize(), pass);
}

// ---------------------------------------------------------------------------
// [ambient occlusion]

namespace ssao {
// clang-format off
#define PELMAR_LIST(S, U) \
  S(depthTexture, 0) U(textureSize) S(offsetTexture, 1) U(params) U(passes) U(kernelScale) U(initSum)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderSSAO", nullptr, render_render_ssao_frag, kUniforms};
}  // namespace ssao

void RenderSSAO::update() {
  markClean();
  RenderOperator* in[2];
  if (!updateInputs(2, in)) return;
  apply();
}

void RenderSSAO::apply() {
  RenderOperator* in[2];
  if (!renderInputs(2, in)) return;
  // The size is read once and captured by value, so the textureSize uniform and the draw use the
  // same value.
  const RenderSize size = in[0]->outputSize();
  FullScreenPass pass = depthPass(ssao::kProgram, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  pass.unitCount = 2;
  pass.sources[0] = depthSource(*in[0], kKeep, kKeep);
  pass.sources[1] = colorSource(*in[1], kKeep, kKeep);
  pass.setup = [this, size](const gpu::GpuProgram& p) {
    float clip[2];
    param(kClipRange)->get(clip);
    setUniform(p.uniform(ssao::textureSize), gpu::Vec2f{float(size.width), float(size.height)});
    // Only the near clip and w are filled in; the first two components stay 0.
    setUniform(p.uniform(ssao::params), Vec4{0, 0, clip[0], safeClipW(clip[0], clip[1])});
    // Passes are clamped to 0..kMaxPasses: 40 gives 32 and -3 gives 0.
    setUniform(p.uniform(ssao::passes), GLint(std::clamp(param(kPasses)->getValue(), 0, kMaxPasses)));
    setUniform(p.uniform(ssao::kernelScale), param(kKernelScale));
    setUniform(p.uniform(ssao::initSum), param(kInitSum));
  };
  drawPass(size, pass);
}

// ---------------------------------------------------------------------------
// [motion blur]

namespace motion_blur {
// clang-format off
#define PELMAR_LIST(S, U) \
  S(colorTexture, 0)      \
  S(depthTexture, 1) U(strength) U(maximalColor) U(textureSize) U(matWorldTProjection) U(matPreviousProjectionTWorld)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderMotionBlur", nullptr, render_render_motion_blur_frag, kUniforms};
}  // namespace motion_blur

// Has no apply(): update builds and draws the pass itself, from one input that supplies both
// colour and depth.
void RenderMotionBlur::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  const RenderSize size = in[0]->outputSize();
  FullScreenPass pass = depthPass(motion_blur::kProgram, 0, GL_COLOR_BUFFER_BIT);
  pass.unitCount = 2;
  // Both textures clamp to their edges and filter linearly, so taps along a velocity that leave
  // the image repeat the border.
  pass.sources[0] = colorSource(*in[0], GL_CLAMP_TO_EDGE, GL_LINEAR);
  pass.sources[1] = depthSource(*in[0], GL_CLAMP_TO_EDGE, GL_LINEAR);
  pass.setup = [this, size](const gpu::GpuProgram& p) {
    // The camera is looked up inside the setup callback, not when the pass is built.
    const DemoContext& context = DemoContext::instance();
    const int32_t id = context.currentCameraId();
    Matrix4 viewProjection, inverse, previous, unused;
    // Of the two matrices each of these calls fills, only this frame's inverse and the first
    // matrix of the previous frame reach the shader.
    context.cameraMatrices(id, viewProjection, inverse);
    context.previousCameraMatrices(id, previous, unused);
    setUniform(p.uniform(motion_blur::strength), param(kStrength));
    setUniform(p.uniform(motion_blur::maximalColor), param(kMaximalColor));
    setUniform(p.uniform(motion_blur::textureSize), gpu::Vec2f{float(size.width), float(size.height)});
    // The camera's matrices are read here, so a memo compares them too.
    setUniform(p.uniform(motion_blur::matWorldTProjection), inverse);
    setUniform(p.uniform(motion_blur::matPreviousProjectionTWorld), previous);
  };
  // Because the camera matrices are uniforms, a moving camera redraws even when the input image is
  // unchanged.
  drawPass(size, pass);
}

// ---------------------------------------------------------------------------
// [depth to colour]

namespace depth_to_color {
// clang-format off
#define PELMAR_LIST(S, U) S(depthTexture, 0) U(nearClip) U(farClip) U(begin) U(end)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderDepthToColor", nullptr, render_render_depth_to_color_frag, kUniforms};
}  // namespace depth_to_color

// Like motion blur, drawn straight from update with no apply().
void RenderDepthToColor::update() {
  markClean();
  RenderOperator* in[1];
  if (!updateInputs(1, in)) return;
  FullScreenPass pass = depthPass(depth_to_color::kProgram, 0, GL_COLOR_BUFFER_BIT);
  pass.sources[0] = depthSource(*in[0], kKeep, kKeep);
  pass.setup = [this](const gpu::GpuProgram& p) {
    setUniform(p.uniform(depth_to_color::nearClip), param(kNearClip));
    setUniform(p.uniform(depth_to_color::farClip), param(kFarClip));
    setUniform(p.uniform(depth_to_color::begin), param(kBegin));
    setUniform(p.uniform(depth_to_color::end), param(kEnd));
  };
  // The output takes input 0's size.
  drawPass(in[0]->outputSize(), pass);
}

}  // namespace pelmar

// The flood-fill simulation.
//
// [update] [insertion pass] [simulation pass]
#include "render/effects_flood.h"

#include <algorithm>
#include <cmath>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/output.h"
#include "graph/params.h"
#include "platform/clock.h"
#include "shaders/all_shaders.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [update]

void RenderFloodFill::update() {
  markClean();
  RenderOperator* in[3] = {};
  const bool wired =
      inputs.size() == 3 && (in[0] = renderInput(0)) && (in[1] = renderInput(1)) && (in[2] = renderInput(2));
  if (!wired) {
    texture_ = nullptr;
    states_.release();
    return;
  }
  if (param(kSpeed)->getValue() < 0.001f) return;  // paused
  for (RenderOperator* op : in) pullUpdate(op);

  const RenderSize size = in[0]->outputSize();
  if (!size.positive()) return;
  gpu::FramebufferScope saved;  // making a texture binds its framebuffer
  // A state of another size (or none) starts again from a cleared insertion.
  const RenderTexture* newest = states_.newest();
  const bool fresh = !newest || newest->width != size.width || newest->height != size.height;
  states_.refresh(size);
  texture_ = states_.newest();
  if (fresh) insert(*in[1], true);

  const double now = clock().seconds();
  const double elapsedMs = std::floor((now - lastStepSeconds_) * 1000.0);
  // A clock that runs backwards was replaced (shots put their own clock in
  // place of the one that paced the loading): step at once and pace from it.
  if (stepped_ && elapsedMs >= 0 && elapsedMs <= kStepMilliseconds) return;

  // The trigger clears on its rising edge from 0 only.
  const int32_t reset = param(kResetTrigger)->getValue();
  const bool clear = lastResetValue_ == 0 && reset >= 1;
  lastResetValue_ = reset;
  insert(*in[1], clear);
  step(*in[0], *in[1], *in[2]);
  states_.swap();
  lastStepSeconds_ = now;
  stepped_ = true;
  texture_ = states_.newest();
}

// ---------------------------------------------------------------------------
// [insertion pass]

void RenderFloodFill::insert(RenderOperator& insertion, bool clear) {
  FullScreenPass pass = gpu::opaqueNoDepthPass(nullptr, 0);
  pass.clearMask = clear ? GL_COLOR_BUFFER_BIT : 0;
  pass.sources[0] = {insertion.colorTexture(), GL_CLAMP_TO_EDGE, GL_NEAREST};
  pass.state = [this] {
    // rgb = src.rgb + dst.rgb * (1 - src.a); alpha = src.a * insertAlpha + dst.a.
    glEnable(GL_BLEND);
    gl().glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_COLOR, GL_ONE);
    gl().glBlendColor(0, 0, 0, param(kInsertAlpha)->getValue());
    glColor4f(1, 1, 1, 1);
  };
  gpu::runFullScreenPassInto(*states_.newest(), pass);
}

// ---------------------------------------------------------------------------
// [simulation pass]

namespace flood_fill {
// clang-format off
#define PELMAR_LIST(S, U)                                                                                           \
  S(previousStateTexture, 0)                                                                                        \
  S(targetTexture, 1) S(propertyTexture, 2) U(speed) U(strengthFlood) U(strengthConcentration) U(radiusForGradient) \
      U(sampleRadius) U(textureSize) U(persistency) U(expansion) U(targetTextureFactor) U(insertThreshold)          \
          U(targetInsertFactor) U(colorFlow)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderFloodFill", nullptr, render_render_flood_fill_frag, kUniforms};
}  // namespace flood_fill

void RenderFloodFill::step(RenderOperator& target, RenderOperator& insertion, RenderOperator& property) {
  const RenderSize insertionSize = insertion.outputSize();
  FullScreenPass pass = gpu::opaqueNoDepthPass(&gpu::sharedProgram(flood_fill::kProgram), 0);
  pass.unitCount = 3;
  pass.sources[0] = {states_.newest()->colorTexture, GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.sources[1] = {target.colorTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.sources[2] = {property.colorTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.setup = [this, insertionSize](const gpu::GpuProgram& p) {
    setUniform(p.uniform(flood_fill::speed), param(kSpeed));
    setUniform(p.uniform(flood_fill::strengthFlood), param(kStrengthFlood));
    setUniform(p.uniform(flood_fill::strengthConcentration), param(kStrengthConcentration));
    setUniform(p.uniform(flood_fill::radiusForGradient), param(kRadiusForGradient));
    setUniform(p.uniform(flood_fill::sampleRadius), param(kSampleRadius));
    // An insertion image of size 0 would divide by zero in the shader.
    setUniform(p.uniform(flood_fill::textureSize),
               gpu::Vec2f{float(std::max(insertionSize.width, 1)), float(std::max(insertionSize.height, 1))});
    setUniform(p.uniform(flood_fill::persistency), param(kPersistency));
    setUniform(p.uniform(flood_fill::expansion), param(kExpansion));
    setUniform(p.uniform(flood_fill::targetTextureFactor), param(kTargetTextureFactor));
    setUniform(p.uniform(flood_fill::insertThreshold), param(kInsertThreshold));
    setUniform(p.uniform(flood_fill::targetInsertFactor), param(kTargetInsertFactor));
    setUniform(p.uniform(flood_fill::colorFlow), param(kColorFlow));
  };
  gpu::runFullScreenPassInto(*states_.next(), pass);
}

}  // namespace pelmar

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
  RenderTexture& state = *states_.newest();
  const GLuint source = insertion.colorTexture();
  gpu::TextureOutputScope output(state);
  gpu::TextureParamScope sourceParams;
  sourceParams.change(source, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  if (clear) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // rgb = src.rgb + dst.rgb * (1 - src.a); alpha = src.a * insertAlpha + dst.a.
  glEnable(GL_BLEND);
  gl().glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_COLOR, GL_ONE);
  gl().glBlendColor(0, 0, 0, param(kInsertAlpha)->getValue());
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  gpu::ActiveUnitScope unit(0);
  gpu::MatrixScope projection(GL_PROJECTION, true);
  gluOrtho2D(-1, 1, -1, 1);
  gpu::MatrixScope textureMatrix(GL_TEXTURE, true);
  gpu::MatrixScope modelview(GL_MODELVIEW, true);
  glBindTexture(GL_TEXTURE_2D, source);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  drawTexturedQuad();
  glBindTexture(GL_TEXTURE_2D, 0);
}

// ---------------------------------------------------------------------------
// [simulation pass]

namespace {
enum {
  kUPrevious, kUTarget, kUProperty, kUSpeed, kUStrengthFlood, kUStrengthConcentration,
  kURadiusForGradient, kUSampleRadius, kUTextureSize, kUPersistency, kUExpansion,
  kUTargetTextureFactor, kUInsertThreshold, kUTargetInsertFactor, kUColorFlow
};
const gpu::ProgramSource kFloodFillProgram = {
    "RenderFloodFill", nullptr, render_render_flood_fill_frag,
    {"previousStateTexture", "targetTexture", "propertyTexture", "speed", "strengthFlood",
     "strengthConcentration", "radiusForGradient", "sampleRadius", "textureSize", "persistency",
     "expansion", "targetTextureFactor", "insertThreshold", "targetInsertFactor", "colorFlow"},
    {}};
}  // namespace

void RenderFloodFill::step(RenderOperator& target, RenderOperator& insertion,
                           RenderOperator& property) {
  const RenderSize insertionSize = insertion.outputSize();
  EffectPass pass;
  pass.program = &gpu::sharedProgram(kFloodFillProgram);
  pass.attribBits = GL_ALL_ATTRIB_BITS;
  pass.setClearColor = true;
  pass.clearMask = GL_COLOR_BUFFER_BIT;
  pass.disableDepthTest = true;
  pass.unitCount = 3;
  pass.sources[0] = {states_.newest()->colorTexture, GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.sources[1] = {target.colorTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.sources[2] = {property.colorTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  pass.setup = [this, insertionSize](const gpu::GpuProgram& p) {
    setUniform(p.uniform(kUPrevious), 0);
    setUniform(p.uniform(kUTarget), 1);
    setUniform(p.uniform(kUProperty), 2);
    setUniform(p.uniform(kUSpeed), param(kSpeed));
    setUniform(p.uniform(kUStrengthFlood), param(kStrengthFlood));
    setUniform(p.uniform(kUStrengthConcentration),
               param(kStrengthConcentration));
    setUniform(p.uniform(kURadiusForGradient), param(kRadiusForGradient));
    setUniform(p.uniform(kUSampleRadius), param(kSampleRadius));
    // An insertion image of size 0 would divide by zero in the shader.
    gl().glUniform2f(p.uniform(kUTextureSize), float(std::max(insertionSize.width, 1)),
                     float(std::max(insertionSize.height, 1)));
    setUniform(p.uniform(kUPersistency), param(kPersistency));
    setUniform(p.uniform(kUExpansion), param(kExpansion));
    setUniform(p.uniform(kUTargetTextureFactor), param(kTargetTextureFactor));
    setUniform(p.uniform(kUInsertThreshold), param(kInsertThreshold));
    setUniform(p.uniform(kUTargetInsertFactor), param(kTargetInsertFactor));
    setUniform(p.uniform(kUColorFlow), param(kColorFlow));
  };
  runEffectPassInto(*states_.next(), pass);
}

}  // namespace pelmar

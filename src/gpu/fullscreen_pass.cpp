// The full-screen pass, its presets and memo, and the textures passes borrow.
#include "gpu/fullscreen_pass.h"

#include <algorithm>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/output.h"
#include "gpu/quad.h"
#include "gpu/uniforms.h"

namespace pelmar::gpu {

namespace {

bool on(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

GLint maxClipPlanes() {
  static GLint planes = -1;
  if (planes < 0) {
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    planes = std::clamp(planes, 0, 32);
  }
  return planes;
}

// Whether the pass's quad, drawn in the state found (with blending off when
// the pass turns it off), writes every pixel of `output` from the sources
// alone: opaque, over the whole viewport, with nothing that drops a fragment
// or combines it with what is there. Then a clear before it changes nothing.
bool quadCoversTarget(const RenderTexture& output, const FullScreenPass& pass) {
  // A state hook may set anything (blending among it): its clear stays.
  if (!pass.drawQuad || pass.state || !output.made() || output.multisampled()) return false;
  if (pass.program && pass.program->ok() && (pass.program->hasVertexStage() || pass.program->mayDiscard()))
    return false;
  if ((!pass.disableBlend && on(GL_BLEND)) || on(GL_ALPHA_TEST) || on(GL_COLOR_LOGIC_OP) || on(GL_POLYGON_STIPPLE) ||
      on(GL_STENCIL_TEST))
    return false;
  if (output.hasDepth && !pass.disableDepthTest && on(GL_DEPTH_TEST)) return false;
  if (on(GL_CULL_FACE)) {
    // The quad is counter-clockwise on screen.
    GLint cull = 0, front = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    glGetIntegerv(GL_FRONT_FACE, &front);
    if (cull != GL_BACK || front != GL_CCW) return false;
  }
  GLint mode[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  if (mode[0] != GL_FILL || mode[1] != GL_FILL) return false;
  for (GLint i = 0; i < maxClipPlanes(); ++i)
    if (on(GL_CLIP_PLANE0 + GLenum(i))) return false;
  GLint renderMode = 0;
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  return renderMode == GL_RENDER;
}

// With the quad covering the target, whether a draw writes exactly the same
// pixels every time its inputs are the same: every channel written, no
// scissor, texture coordinates from the quad alone.
bool drawIsRepeatable() {
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  if (!mask[0] || !mask[1] || !mask[2] || !mask[3] || on(GL_SCISSOR_TEST)) return false;
  ActiveUnitScope unit(0);
  return !on(GL_TEXTURE_GEN_S) && !on(GL_TEXTURE_GEN_T) && !on(GL_TEXTURE_GEN_R) && !on(GL_TEXTURE_GEN_Q);
}

// Everything a repeatable pass reads, as numbers: false when some of it is
// unknown (a source without a content revision, fixed-function state, a
// program that did not build).
bool passKey(const FullScreenPass& pass, const RenderTexture& output, std::vector<uint32_t>& key) {
  key.clear();
  if (!pass.program || !pass.program->ok() || pass.state || !pass.disableBlend) return false;
  const int units = std::clamp(pass.unitCount, 1, kMaxPassUnits);
  key.push_back(pass.program->id());
  key.push_back(output.colorTexture);
  key.push_back(uint32_t(output.width));
  key.push_back(uint32_t(output.height));
  key.push_back(uint32_t(units));
  for (int u = 0; u < units; ++u) {
    const PassSource& s = pass.sources[u];
    if (s.texture != 0 && s.revision == 0) return false;
    key.push_back(s.texture);
    key.push_back(uint32_t(s.wrap));
    key.push_back(uint32_t(s.filter));
    key.push_back(uint32_t(s.revision));
    key.push_back(uint32_t(s.revision >> 32));
  }
  if (pass.setup) {
    UniformRecording recording(key);
    pass.setup(*pass.program);
  }
  return true;
}

void draw(RenderTexture& output, const FullScreenPass& pass) {
  const GLEntryPoints& g = gl();
  TextureOutputScope target(output);
  const int units = std::clamp(pass.unitCount, 1, kMaxPassUnits);
  // Parameters of the sources, put back after the attributes are popped
  // (GL restores only the textures bound at the push).
  TextureParamScope params[kMaxPassUnits];
  for (int u = 0; u < units; ++u) {
    const PassSource& s = pass.sources[u];
    const GLint wrap = s.wrap == 0 ? (u == 0 ? GL_CLAMP_TO_EDGE : 0) : s.wrap == kKeep ? 0 : s.wrap;
    params[u].change(s.texture, wrap, wrap, s.filter == kKeep ? 0 : s.filter);
  }

  AttribScope attributes(pass.attribBits);
  glDisable(GL_LIGHTING);
  if (pass.disableBlend) glDisable(GL_BLEND);
  if (pass.disableDepthTest) glDisable(GL_DEPTH_TEST);
  GLbitfield clearMask = pass.clearMask;
  // Depth the target does not have, and colour the quad then covers, need
  // no clear.
  if (!output.hasDepth) clearMask &= ~GLbitfield(GL_DEPTH_BUFFER_BIT);
  if ((clearMask & GL_COLOR_BUFFER_BIT) && quadCoversTarget(output, pass))
    clearMask &= ~GLbitfield(GL_COLOR_BUFFER_BIT);
  if (clearMask) {
    if (pass.setClearColor)
      glClearColor(pass.clearColor[0], pass.clearColor[1], pass.clearColor[2], pass.clearColor[3]);
    glClear(clearMask);
  }
  if (!pass.drawQuad) return;

  MatrixScope projection(GL_PROJECTION, true);
  gluOrtho2D(-1, 1, -1, 1);
  MatrixScope textureMatrix(GL_TEXTURE, true);
  MatrixScope modelview(GL_MODELVIEW, true);

  // Further units first, so the pass continues on unit 0.
  for (int u = units - 1; u >= 0; --u) {
    g.glActiveTexture(GL_TEXTURE0 + GLenum(u));
    glBindTexture(GL_TEXTURE_2D, pass.sources[u].texture);
  }
  glEnable(GL_TEXTURE_2D);
  if (pass.state) pass.state();
  {
    ProgramScope program(pass.program ? pass.program->id() : 0);
    if (pass.setup && pass.program && pass.program->ok()) pass.setup(*pass.program);
    g.glActiveTexture(GL_TEXTURE0);
    drawTexturedQuad();
  }
  for (int u = units - 1; u >= 0; --u) {
    g.glActiveTexture(GL_TEXTURE0 + GLenum(u));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

}  // namespace

FullScreenPass standardPass(const GpuProgram* program) {
  FullScreenPass pass;
  pass.program = program;
  return pass;
}

FullScreenPass opaqueNoDepthPass(const GpuProgram* program, float clearAlpha) {
  FullScreenPass pass;
  pass.program = program;
  pass.attribBits = GL_ALL_ATTRIB_BITS;
  pass.setClearColor = true;
  pass.clearColor[3] = clearAlpha;
  pass.clearMask = GL_COLOR_BUFFER_BIT;
  pass.disableDepthTest = true;
  return pass;
}

void runFullScreenPassInto(RenderTexture& output, const FullScreenPass& pass) { draw(output, pass); }

bool runFullScreenPass(RenderTexture*& output, RenderSize size, const FullScreenPass& pass, PassMemo* memo) {
  if (!size.positive()) return false;
  FramebufferScope saved;  // making a texture binds its framebuffer
  refreshTexture(output, size, false);
  if (memo) {
    const bool known = quadCoversTarget(*output, pass) && drawIsRepeatable() && passKey(pass, *output, memo->scratch_);
    if (known && memo->valid_ && memo->output_ == output && memo->scratch_ == memo->key_) return false;
    memo->valid_ = known;
    memo->output_ = output;
    memo->key_.swap(memo->scratch_);
  }
  draw(*output, pass);
  return true;
}

uint64_t nextContentRevision() {
  static uint64_t counter = 0;
  return ++counter;
}

BorrowedTexture::BorrowedTexture(RenderSize size, bool hasDepth) {
  if (size.positive()) texture_ = RenderTexturePool::instance().acquire(size, hasDepth);
}

void PingPongPair::refresh(RenderSize size) {
  refreshTexture(newest_, size, false);
  refreshTexture(next_, size, false);
}

void PingPongPair::release() {
  RenderTexturePool::giveBack(newest_);
  RenderTexturePool::giveBack(next_);
}

}  // namespace pelmar::gpu

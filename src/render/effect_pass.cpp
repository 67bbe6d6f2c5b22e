// The standard effect pass and the textures effects borrow.
#include "render/effect_pass.h"

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/output.h"
#include "gpu/quad.h"

namespace pelmar {

// The source parameters are changed before the attribute push, and their scopes outlive it, so
// each parameter is put back only after the attributes are popped.
void runEffectPassInto(RenderTexture& output, const EffectPass& pass) {
  const GLEntryPoints& g = gl();
  gpu::TextureOutputScope target(output);
  // A count below one becomes 1 and one above kMaxEffectUnits becomes 4, so a count of 7 still
  // binds only units 0 to 3.
  const int units = pass.unitCount < 1                 ? 1
                    : pass.unitCount > kMaxEffectUnits ? kMaxEffectUnits
                                                       : pass.unitCount;
  // Parameters of the sources, put back after the attributes are popped
  // (GL restores only the textures bound at the push).
  gpu::TextureParamScope params[kMaxEffectUnits];
  for (int u = 0; u < units; ++u) {
    const EffectSource& s = pass.sources[u];
    // With wrap 0, unit 0 gets clamp-to-edge and later units pass 0, as kKeep does, leaving the
    // texture's own wrap.
    const GLint wrap = s.wrap == 0 ? (u == 0 ? GL_CLAMP_TO_EDGE : 0) : s.wrap == kKeep ? 0 : s.wrap;
    params[u].change(s.texture, wrap, wrap, s.filter == kKeep ? 0 : s.filter);
  }

  gpu::AttribScope attributes(pass.attribBits);
  if (pass.setClearColor)
    glClearColor(pass.clearColor[0], pass.clearColor[1], pass.clearColor[2], pass.clearColor[3]);
  glClear(pass.clearMask);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  if (pass.disableDepthTest) glDisable(GL_DEPTH_TEST);

  gpu::MatrixScope projection(GL_PROJECTION, true);
  gluOrtho2D(-1, 1, -1, 1);
  gpu::MatrixScope textureMatrix(GL_TEXTURE, true);
  gpu::MatrixScope modelview(GL_MODELVIEW, true);

  // Further units first, so the pass continues on unit 0.
  for (int u = units - 1; u >= 0; --u) {
    // Binding from the highest unit down leaves unit 0 active when the program's setup runs.
    g.glActiveTexture(GL_TEXTURE0 + GLenum(u));
    glBindTexture(GL_TEXTURE_2D, pass.sources[u].texture);
  }
  {
    gpu::ProgramScope program(pass.program ? pass.program->id() : 0);
    if (pass.setup && pass.program && pass.program->ok()) pass.setup(*pass.program);
    // glEnable(GL_TEXTURE_2D) acts on the active unit, so unit 0 is made active again in case
    // setup changed it.
    g.glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    drawTexturedQuad();
  }
  // The program scope has ended here; clearing top down leaves unit 0 active once the pass
  // returns.
  for (int u = units - 1; u >= 0; --u) {
    g.glActiveTexture(GL_TEXTURE0 + GLenum(u));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

void runEffectPass(RenderTexture*& output, RenderSize size, const EffectPass& pass) {
  if (!size.positive()) return;
  gpu::FramebufferScope saved;  // making a texture binds its framebuffer
  refreshTexture(output, size, false);
  runEffectPassInto(*output, pass);
}

BorrowedTexture::BorrowedTexture(RenderSize size, bool hasDepth) {
  // A non-positive size leaves texture_ null, which the destructor hands back as it is.
  if (size.positive()) texture_ = RenderTexturePool::instance().acquire(size, hasDepth);
}

void PingPongPair::refresh(RenderSize size) {
  // Both textures are refreshed to the same size, so swap() always trades textures of matching
  // size.
  refreshTexture(newest_, size, false);
  refreshTexture(next_, size, false);
}

void PingPongPair::release() {
  RenderTexturePool::giveBack(newest_);
  RenderTexturePool::giveBack(next_);
}

}  // namespace pelmar

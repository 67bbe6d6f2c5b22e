// What the post-processing operators share.
//
//   EffectOperator  - a render operator whose output texture goes back to the
//                     pool when it is destroyed; its passes are drawn through
//                     drawPass, which leaves out a pass that would draw what
//                     the texture already holds, or drawTwoPasses
//   colorSource, depthSource - an input's texture as a pass source, with its
//                     content revision
//   renderInputs    - all inputs as render operators, when there are exactly n
//   updateInputs    - the same, with each input brought up to date
//   safeStep        - 1 / divisor, or 0 for a divisor of 0
//   safeClipW       - far / (far - near) for the depth linearisation, finite
#pragma once
#include <cmath>
#include <cstddef>

#include "gpu/fullscreen_pass.h"
#include "gpu/output.h"
#include "render/render_operator.h"
#include "render/render_params.h"

namespace pelmar {

class EffectOperator : public RenderOperator {
 public:
  ~EffectOperator() override { RenderTexturePool::giveBack(texture_); }
  // New whenever drawPass draws; 0 for a class that writes its texture
  // otherwise (its reader then always draws).
  uint64_t contentRevision() override { return content_; }

 protected:
  // Draws `pass` into the output texture at `size`. With `remember`, a pass
  // whose program, uniforms, sources and source contents are those of the
  // last draw into the same texture is not drawn again: only for a class
  // whose pass reads nothing else (no clock, no state of its own).
  void drawPass(RenderSize size, const FullScreenPass& pass, bool remember = true) {
    if (gpu::runFullScreenPass(texture_, size, pass, remember ? &memo_ : nullptr))
      content_ = gpu::nextContentRevision();
  }
  // Two passes at `size`: `first` from the input into a borrowed texture,
  // `second` from that texture into the output. The second is drawn every
  // time (its source is new each time), so it is not remembered.
  void drawTwoPasses(RenderSize size, const FullScreenPass& first, FullScreenPass second) {
    if (!size.positive()) return;
    gpu::FramebufferScope saved;  // making a texture binds its framebuffer
    BorrowedTexture between(size);
    if (!between.get()) return;
    gpu::runFullScreenPassInto(*between.get(), first);
    second.sources[0].texture = between.get()->colorTexture;
    drawPass(size, second, false);
  }
  // Fills out[0..n-1] when the operator has exactly n inputs and each is a
  // render operator; otherwise false (the effect then keeps its last output).
  bool renderInputs(size_t n, RenderOperator** out) const {
    if (inputs.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (!(out[i] = renderInput(i))) return false;
    return true;
  }
  // renderInputs, then every input updated in order: what an effect's update
  // does before it runs its pass.
  bool updateInputs(size_t n, RenderOperator** out) const {
    if (!renderInputs(n, out)) return false;
    for (size_t i = 0; i < n; ++i) pullUpdate(out[i]);
    return true;
  }

  uint64_t content_ = 0;

 private:
  gpu::PassMemo memo_;
};

// The colour (or depth) texture of `input` as a pass source, with the
// revision of that texture; the revision is read after the texture, which
// may draw it.
inline PassSource colorSource(RenderOperator& input, GLint wrap, GLint filter) {
  const GLuint texture = input.colorTexture();
  return {texture, wrap, filter, input.contentRevision()};
}
inline PassSource depthSource(RenderOperator& input, GLint wrap, GLint filter) {
  const GLuint texture = input.depthTexture();
  return {texture, wrap, filter, input.depthRevision()};
}

// The tap step of a blur: a divisor of 0 would make it infinite, so it gives
// no step at all (every tap reads the centre).
inline float safeStep(int32_t divisor) { return divisor == 0 ? 0.0f : 1.0f / float(divisor); }

// w = far / (far - near) of the depth linearisation. Equal clip distances
// would make it infinite; a large finite w keeps the shader's result finite.
inline float safeClipW(float nearClip, float farClip) {
  const float range = farClip - nearClip;
  if (std::fabs(range) < 1e-6f) return 1e6f;
  const float w = farClip / range;
  return std::isfinite(w) ? w : 1e6f;
}

}  // namespace pelmar

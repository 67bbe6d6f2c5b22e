// Where drawing goes.
//
//   OutputTarget        - what can be the output: the window or a render
//                         texture of a render target (the render family's
//                         RenderTarget is one; the scene family sees only this)
//   ActiveTarget        - the current output, as the show asked for it
//   FramebufferScope    - saves the framebuffer binding and viewport, puts
//                         them back at the end of the scope
//   TextureOutputScope  - draws into one render texture for a while
//   TargetScope         - makes a target the output for a while (a shadow map)
//
// Switching the output is a stack: coming back restores the previous binding
// and viewport and neither clears nor finishes the previous output. Clearing
// belongs to what the show asks for (a RenderTarget drawn by a clip).
#pragma once
#include "base/gl.h"
#include "gpu/render_texture.h"

namespace pelmar::gpu {

class OutputTarget {
 public:
  virtual ~OutputTarget() = default;
  // Binds it as the drawing target with a viewport of its size.
  virtual void bind() = 0;
  // Its begin rule without becoming the active output: fits its texture,
  // binds it and clears it by its own clear settings.
  virtual void begin() = 0;
  // The end of its use as an output: resolves its texture; readers recompute.
  virtual void finish() = 0;
  virtual RenderSize targetSize() = 0;
  virtual GLuint depthTexture() = 0;
};

class ActiveTarget {
 public:
  static ActiveTarget& instance();

  // Finishes the current target (while it is still the active one), then
  // makes `target` the current output; null means the window's framebuffer.
  void setActive(OutputTarget* target);
  // Binds the current output again: the active target, or framebuffer 0
  // (viewport unchanged) when there is none.
  void bindActiveOutput();
  // The active target's size, or (0, 0) when there is none.
  RenderSize activeOutputSize() const;
  OutputTarget* current() const { return target_; }
  // A target that goes away stops being the output without being finished.
  void forget(const OutputTarget* target) {
    if (target_ == target) target_ = nullptr;
  }

 private:
  friend class TargetScope;
  OutputTarget* target_ = nullptr;
};

class FramebufferScope {
 public:
  FramebufferScope();
  ~FramebufferScope();
  FramebufferScope(const FramebufferScope&) = delete;
  FramebufferScope& operator=(const FramebufferScope&) = delete;

 private:
  GLint framebuffer_ = 0;
  GLint viewport_[4] = {};
};

class TextureOutputScope {
 public:
  // Binds `texture` (with a viewport of its size). At the end the texture is
  // resolved and the previous framebuffer and viewport are bound again.
  explicit TextureOutputScope(RenderTexture& texture);
  ~TextureOutputScope();
  TextureOutputScope(const TextureOutputScope&) = delete;
  TextureOutputScope& operator=(const TextureOutputScope&) = delete;

 private:
  FramebufferScope saved_;
  RenderTexture& texture_;
};

class TargetScope {
 public:
  // `target` becomes the active output (the previous one is not finished)
  // and begins: bound and cleared by its own settings. At the end `target` is
  // finished, and the previous active output, framebuffer and viewport come
  // back, neither cleared nor drawn again.
  explicit TargetScope(OutputTarget& target);
  ~TargetScope();
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;

 private:
  FramebufferScope saved_;
  OutputTarget& target_;
  OutputTarget* previous_;
};

// The place where drawing lands nowhere: a 1 x 1
// framebuffer with depth that nothing reads. A target that cannot have a
// texture (a size that is not positive) binds it, so what is drawn while it
// is the output does not reach the previous output.
void bindDiscardOutput();
// Called when the pool releases its textures with the context.
void forgetDiscardOutput();

}  // namespace pelmar::gpu

namespace pelmar {
using gpu::ActiveTarget;
using gpu::OutputTarget;
}  // namespace pelmar

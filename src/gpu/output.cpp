// The active output and the output stack.
#include "gpu/output.h"

#include "base/gl_entry.h"

namespace pelmar::gpu {

ActiveTarget& ActiveTarget::instance() {
  static ActiveTarget active;
  return active;
}

void ActiveTarget::setActive(OutputTarget* target) {
  if (target_) target_->finish();
  target_ = target;
}

void ActiveTarget::bindActiveOutput() {
  if (target_)
    target_->bind();
  else
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

RenderSize ActiveTarget::activeOutputSize() const { return target_ ? target_->targetSize() : RenderSize{}; }

FramebufferScope::FramebufferScope() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &framebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
}

FramebufferScope::~FramebufferScope() {
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

TextureOutputScope::TextureOutputScope(RenderTexture& texture) : texture_(texture) { texture_.bind(); }

TextureOutputScope::~TextureOutputScope() { texture_.resolve(); }

TargetScope::TargetScope(OutputTarget& target) : target_(target), previous_(ActiveTarget::instance().target_) {
  ActiveTarget::instance().target_ = &target;
  target.begin();
}

TargetScope::~TargetScope() {
  target_.finish();
  ActiveTarget::instance().target_ = previous_;
}

namespace {
RenderTexture* gDiscard = nullptr;  // held for good, so never lent again
}

void bindDiscardOutput() {
  // The engine's own target, eight bytes: not charged, so it exists even
  // when the show has used up the memory budget.
  if (!gDiscard) gDiscard = RenderTexturePool::instance().acquire({1, 1}, true, nullptr, false);
  gDiscard->bind();
}

void forgetDiscardOutput() { gDiscard = nullptr; }

}  // namespace pelmar::gpu

// Render targets and merges.
//
// [render target] [render merge]
#include "render/render_target.h"

#include "base/gl_entry.h"
#include "gpu/fullscreen_pass.h"
#include "gpu/gl_state.h"
#include "graph/demo_context.h"
#include "graph/params.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [render target]

RenderSize renderTargetSize(int32_t width, int32_t height, int32_t contextLimit) {
  return {width > contextLimit ? contextLimit : width, height > contextLimit ? contextLimit : height};
}

RenderTarget::RenderTarget() {
  initParams(kParams);
  size_ = {512, 512};
}

RenderTarget::~RenderTarget() {
  ActiveTarget::instance().forget(this);
  RenderTexturePool::giveBack(texture_);
}

bool RenderTarget::screenMode() { return param(kMode)->getValue() == 0; }

int32_t RenderTarget::clampedSamples() {
  const int32_t samples = param(kSamples)->getValue();
  const int32_t most = maxRenderSamples();
  return samples < 0 ? 0 : samples > most ? most : samples;
}

void RenderTarget::update() {
  if (!beginUpdate()) return;
  // The file may ask for more than the context can make; larger sides are
  // cut to the limit, sides that are not positive stay so and draw nothing.
  size_ = renderTargetSize(param(kWidth)->getValue(), param(kHeight)->getValue(), maxRenderTextureSide());
  if (texture_) texture_->setSamples(clampedSamples(), param(kLinearFilter)->getValue() != 0);
  content_ = gpu::nextContentRevision();
}

void RenderTarget::onDraw() {
  update();
  ActiveTarget::instance().setActive(this);
  begin();
}

void RenderTarget::begin() {
  content_ = gpu::nextContentRevision();
  if (param(kMode)->getValue() == 1) {
    if (texture_ && (texture_->width != size_.width || texture_->height != size_.height))
      RenderTexturePool::giveBack(texture_);
    if (!texture_ && size_.positive()) {
      texture_ = RenderTexturePool::instance().acquire(size_, true, this);
      texture_->setSamples(clampedSamples(), param(kLinearFilter)->getValue() != 0);
    }
  }
  bind();

  uint8_t c[4];
  param(kClearColor)->getColor(c);
  glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
  const int32_t flags = param(kClearFlags)->getValue();
  glClear(((flags & 1) ? GL_COLOR_BUFFER_BIT : 0) | ((flags & 2) ? GL_DEPTH_BUFFER_BIT : 0));
}

void RenderTarget::finish() {
  content_ = gpu::nextContentRevision();
  invalidate();
  if (!screenMode() && texture_) texture_->resolve();
}

GLuint RenderTarget::colorTexture() {
  if (!texture_) return 0;
  const GLuint name = texture_->colorTexture;
  if (texture_->useCount == 0) texture_ = nullptr;
  return name;
}

GLuint RenderTarget::depthTexture() { return texture_ ? texture_->depthTexture : 0; }

uint64_t RenderTarget::contentRevision() {
  if (!texture_ || screenMode() || ActiveTarget::instance().current() == this) return 0;
  return content_;
}

void RenderTarget::bind() {
  if (screenMode()) {
    const DemoContext& demo = DemoContext::instance();
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, demo.screenWidth(), demo.screenHeight());
  } else if (texture_) {
    texture_->bind();
  } else {
    gpu::bindDiscardOutput();
  }
}

RenderSize RenderTarget::targetSize() {
  if (screenMode()) {
    const DemoContext& demo = DemoContext::instance();
    return {demo.screenWidth(), demo.screenHeight()};
  }
  return texture_ ? RenderSize{texture_->width, texture_->height} : RenderSize{};
}

// ---------------------------------------------------------------------------
// [render merge]

void RenderMerge::update() {
  // Marked clean by its draw, which is what brings its target up to date.
  if (!isDirty()) return;
  for (Operator* in : inputs)
    if (in) pullUpdate(in);
}

void RenderMerge::onDraw() {
  update();
  RenderTarget* target = inputAs<RenderTarget>(this, 0);
  if (inputs.size() < 2 || !target) return;

  ActiveTarget& active = ActiveTarget::instance();
  OutputTarget* previous = active.current();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The target's draw makes it active (finishing the previous output) and
  // begins it: bound and cleared.
  target->draw();
  for (size_t i = 1; i < inputs.size(); ++i) {
    RenderOperator* in = renderInput(i);
    if (!in) continue;
    gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
    in->draw();
  }
  // Finishes (invalidates and resolves) the merge's target, once.
  active.setActive(previous);
  active.bindActiveOutput();
  // The window has no target to set its viewport: the one found is kept.
  if (!previous) glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  markClean();
  content_ = gpu::nextContentRevision();
  targetAtDraw_ = target->contentRevision();
  RenderOperator* second = renderInput(1);
  secondAtDraw_ = second ? second->contentRevision() : 0;
}

uint64_t RenderMerge::contentRevision() {
  RenderTarget* target = inputAs<RenderTarget>(this, 0);
  if (inputs.size() < 2 || !target || isDirty() || targetAtDraw_ == 0) return 0;
  if (target->contentRevision() != targetAtDraw_) return 0;
  // The depth comes from the second input when it has its own.
  RenderOperator* second = renderInput(1);
  if (second && second->depthTexture() != 0 && (secondAtDraw_ == 0 || second->contentRevision() != secondAtDraw_))
    return 0;
  return content_;
}

GLuint RenderMerge::colorTexture() {
  RenderTarget* target = inputAs<RenderTarget>(this, 0);
  if (inputs.size() < 2 || !target) return 0;
  if (isDirty()) draw();
  return target->colorTexture();
}

GLuint RenderMerge::depthTexture() {
  RenderOperator* second = renderInput(1);
  if (inputs.size() < 2 || !second) return 0;
  if (isDirty()) draw();
  if (const GLuint own = second->depthTexture()) return own;
  // A second input without depth of its own (a scene, which draws straight
  // into this merge's target, or a layer) leaves the composition's depth in
  // the target: the depth effects behind the merge read that.
  RenderTarget* target = inputAs<RenderTarget>(this, 0);
  return target ? target->depthTexture() : 0;
}

}  // namespace pelmar

// Render textures, their pool and the GL size limits.
//
// [render texture layouts] [bind and resolve] [pool] [limits]
#include "gpu/render_texture.h"

#include <algorithm>

#include "base/gl_entry.h"
#include "gpu/output.h"

namespace pelmar::gpu {

namespace {
// One sized depth format for the multisampled renderbuffer and the depth
// texture: the resolve blit copies depth only between equal formats, and an
// unsized request may give the two different sizes (24 and 32 bits on Mesa),
// which would make the whole blit, colour included, fail.
constexpr GLenum kDepthFormat = GL_DEPTH_COMPONENT24;

MultisampleSupport gMultisample = MultisampleSupport::Unknown;

void decideMultisampleSupport() {
  if (gMultisample != MultisampleSupport::Unknown) return;
  const bool ok = hasGLExtension("GL_ARB_multisample") && gl().glRenderbufferStorageMultisampleEXT != nullptr &&
                  gl().glBlitFramebufferEXT != nullptr;
  gMultisample = ok ? MultisampleSupport::Supported : MultisampleSupport::Unsupported;
}
}  // namespace

MultisampleSupport multisampleSupport() { return gMultisample; }

// ---------------------------------------------------------------------------
// [render texture layouts]

uint64_t renderTextureBytes(RenderSize size, bool hasDepth, int32_t samples) {
  if (!size.positive()) return 0;
  const uint64_t pixels = uint64_t(size.width) * uint64_t(size.height);
  const uint64_t layers = (hasDepth ? 2 : 1) * (1 + uint64_t(samples > 0 ? samples : 0));
  return pixels * 4 * layers;
}

RenderTexture::RenderTexture(RenderSize size, int32_t uses, bool depth, bool charged, const void* owner_)
    : width(size.width), height(size.height), hasDepth(depth), useCount(uses), owner(owner_), charged_(charged) {
  decideMultisampleSupport();
  create();
}

bool RenderTexture::multisampled() const { return gMultisample == MultisampleSupport::Supported && samples > 0; }

void RenderTexture::create() {
  // The bytes are charged before anything is made; refused, the texture has
  // no GL objects and draws into the discard output.
  if (charged_ && !charge_.set(renderTextureBytes({width, height}, hasDepth, multisampled() ? samples : 0),
                               "render texture", owner))
    return;
  // Making the objects binds them; the texture and renderbuffer bindings are
  // put back, the new framebuffer stays bound.
  GLint texture = 0, renderbuffer = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &renderbuffer);
  if (multisampled())
    createMultisample();
  else
    createSingleSample();
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  gl().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, GLuint(renderbuffer));
}

void RenderTexture::createSingleSample() {
  const GLEntryPoints& g = gl();
  g.glGenFramebuffersEXT(1, &framebuffer);
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);

  glGenTextures(1, &colorTexture);
  glBindTexture(GL_TEXTURE_2D, colorTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
  if (!hasDepth) return;

  attachDepthTexture(GL_NEAREST);
}

void RenderTexture::createMultisample() {
  const GLEntryPoints& g = gl();
  const GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;

  g.glGenRenderbuffersEXT(1, &msColorBuffer);
  g.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, msColorBuffer);
  g.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, GL_RGBA8, width, height);
  if (hasDepth) {
    g.glGenRenderbuffersEXT(1, &msDepthBuffer);
    g.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, msDepthBuffer);
    g.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, kDepthFormat, width, height);
  }
  g.glGenFramebuffersEXT(1, &msFramebuffer);
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msFramebuffer);
  g.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, msColorBuffer);
  if (hasDepth)
    g.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, msDepthBuffer);

  glGenTextures(1, &colorTexture);
  glBindTexture(GL_TEXTURE_2D, colorTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.glGenFramebuffersEXT(1, &framebuffer);
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
  if (!hasDepth) return;

  attachDepthTexture(filter);
}

// Makes the depth texture and attaches it to the bound framebuffer; both
// layouts read depth through a texture of the target's size.
void RenderTexture::attachDepthTexture(GLint filter) {
  glGenTextures(1, &depthTexture);
  glBindTexture(GL_TEXTURE_2D, depthTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, kDepthFormat, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthTexture, 0);
}

void RenderTexture::release() {
  const GLEntryPoints& g = gl();
  g.glDeleteFramebuffersEXT(1, &framebuffer);
  glDeleteTextures(1, &colorTexture);
  glDeleteTextures(1, &depthTexture);
  g.glDeleteRenderbuffersEXT(1, &msDepthBuffer);
  // Names of the other layout are 0 and deleting 0 does nothing, so the
  // multisampled objects go whichever layout is current.
  g.glDeleteFramebuffersEXT(1, &msFramebuffer);
  g.glDeleteRenderbuffersEXT(1, &msColorBuffer);
  framebuffer = colorTexture = depthTexture = msDepthBuffer = msFramebuffer = msColorBuffer = 0;
  charge_.clear();
}

void RenderTexture::setSamples(int32_t newSamples, bool linear) {
  if (newSamples == samples && linear == linearFilter) return;
  samples = newSamples;
  linearFilter = linear;
  release();
  create();
}

// ---------------------------------------------------------------------------
// [bind and resolve]

void RenderTexture::bind() {
  const GLEntryPoints& g = gl();
  if (!g.glIsFramebufferEXT(framebuffer)) {
    release();
    create();
  }
  if (!made()) {
    // Refused by the memory account: whatever is drawn goes nowhere.
    bindDiscardOutput();
    return;
  }
  if (multisampled()) {
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msFramebuffer);
    glViewport(0, 0, width, height);
    glEnable(GL_MULTISAMPLE);
  } else {
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glViewport(0, 0, width, height);
  }
}

void RenderTexture::resolve() {
  const GLEntryPoints& g = gl();
  if (multisampled()) {
    glDisable(GL_MULTISAMPLE);
    if (g.glIsFramebufferEXT(framebuffer) && g.glIsFramebufferEXT(msFramebuffer)) {
      GLint read = 0, draw = 0;
      glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &draw);
      g.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msFramebuffer);
      g.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
      const GLbitfield mask = GL_COLOR_BUFFER_BIT | (hasDepth ? GL_DEPTH_BUFFER_BIT : 0);
      g.glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
      g.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(read));
      g.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GLuint(draw));
    }
  }
}

// ---------------------------------------------------------------------------
// [pool]

RenderTexturePool& RenderTexturePool::instance() {
  static RenderTexturePool pool;
  return pool;
}

RenderTexture* RenderTexturePool::acquire(RenderSize size, bool hasDepth, const void* owner, bool charged) {
  if (!owner) owner = memory::currentOwner();
  for (auto& t : textures_) {
    if (t->useCount == 0 && t->width == size.width && t->height == size.height && t->hasDepth == hasDepth) {
      t->useCount += 1;
      t->lastUsed = frame_;
      t->owner = owner;
      return t.get();
    }
  }
  textures_.push_back(std::make_unique<RenderTexture>(size, 1, hasDepth, charged, owner));
  textures_.back()->lastUsed = frame_;
  return textures_.back().get();
}

void RenderTexturePool::giveBack(RenderTexture*& held) {
  if (!held) return;
  held->useCount -= 1;
  held->lastUsed = instance().frame_;
  held = nullptr;
}

void RenderTexturePool::endFrame() {
  // Free textures not lent in this frame, newest use first: the first
  // kMaxIdle of them stay unless they have been idle for kIdleFrames.
  std::vector<RenderTexture*> idle;
  for (auto& t : textures_)
    if (t->useCount == 0 && t->lastUsed < frame_ && t->charged()) idle.push_back(t.get());
  std::stable_sort(idle.begin(), idle.end(),
                   [](const RenderTexture* a, const RenderTexture* b) { return a->lastUsed > b->lastUsed; });
  std::vector<const RenderTexture*> doomed;
  for (size_t i = 0; i < idle.size(); ++i)
    if (i >= kMaxIdle || frame_ - idle[i]->lastUsed > kIdleFrames) doomed.push_back(idle[i]);
  if (!doomed.empty()) {
    // Deleting a texture's objects may unbind its framebuffer; the output
    // bound now comes back.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    std::erase_if(textures_, [&](const std::unique_ptr<RenderTexture>& t) {
      if (std::find(doomed.begin(), doomed.end(), t.get()) == doomed.end()) return false;
      t->release();
      return true;
    });
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer));
  }
  ++frame_;
}

uint64_t RenderTexturePool::chargedBytes() const {
  uint64_t total = 0;
  for (const auto& t : textures_) total += t->chargedBytes();
  return total;
}

void RenderTexturePool::releaseAll() {
  for (auto& t : textures_) t->release();
  textures_.clear();
}

void refreshTexture(RenderTexture*& held, RenderSize wanted, bool hasDepth, const void* owner) {
  if (held && (held->width != wanted.width || held->height != wanted.height || held->hasDepth != hasDepth))
    RenderTexturePool::giveBack(held);
  if (!held) held = RenderTexturePool::instance().acquire(wanted, hasDepth, owner);
}

// ---------------------------------------------------------------------------
// [limits]

// Queried once the context answers; a query without a current context gives
// 0 and is asked again next time.
int32_t maxRenderTextureSide() {
  static int32_t side = 0;
  if (side <= 0) {
    GLint texture = 0, renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
    side = int32_t(texture < renderbuffer ? texture : renderbuffer);
  }
  return side;
}

int32_t maxRenderSamples() {
  static int32_t samples = -1;
  if (samples <= 0) {
    GLint n = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &n);
    samples = int32_t(n);
  }
  return samples;
}

}  // namespace pelmar::gpu

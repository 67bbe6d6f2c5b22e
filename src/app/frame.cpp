// Show frames, progress frames and the sample hand-over.
#include "app/frame.h"

#include <algorithm>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "base/memory_account.h"
#include "gpu/render_texture.h"
#include "graph/array_base.h"
#include "gpu/gl_state.h"
#include "graph/float_ops.h"
#include "graph/profiler.h"
#include "render/render_operator.h"

namespace pelmar {

void setFrameLoopState() {
  glClearColor(0, 0, 0, 0);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_MULTISAMPLE);
}

void drawShowFrame(float t, std::vector<TimelineClip*>& clips,
                   const std::function<void(const TimelineClip&)>& afterClip) {
  DemoContext& ctx = DemoContext::instance();
  profile::Profiler& profiler = profile::Profiler::instance();
  if (profile::recording()) profiler.beginFrame(t);
  ctx.beginFrame();
  ctx.setTime(t);
  glEnable(GL_NORMALIZE);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  ctx.activeClips(t, clips);
  for (TimelineClip* clip : clips) {
    profile::Slice slice(clip, profile::Kind::Clip);
    gpu::AttribScope lighting(GL_LIGHTING_BIT);
    clip->mapTime(t);
    if (clip->op && clip->op->isRenderable())
      if (auto* r = dynamic_cast<RenderOperator*>(clip->op)) {
        // What the clip's operators allocate without a pull of their own is
        // charged in the root's name. Operators catch refusals where they
        // pull their inputs; one that still reaches here ends this clip's
        // draw only (the scopes put GL state back) and the show goes on.
        memory::OwnerScope owner(r);
        try {
          r->draw();
        } catch (const MemoryRefused&) {
        }
      }
    if (afterClip) afterClip(*clip);
  }
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  // Pooled textures no operator asked for lately go, with their bytes.
  RenderTexturePool::instance().endFrame();
  if (profile::recording()) {
    // The pool's bytes, and each operator's pooled textures, as the frame
    // leaves them.
    const RenderTexturePool& pool = RenderTexturePool::instance();
    std::unordered_map<const void*, uint64_t> byOwner;
    for (size_t i = 0; i < pool.size(); ++i)
      if (const RenderTexture* texture = pool.at(i); texture && texture->owner && texture->useCount > 0)
        byOwner[texture->owner] += texture->chargedBytes();
    profiler.noteTextures(pool.chargedBytes(), byOwner);
    profiler.endFrame();
  }
}

void drawProgressFrame(const Graph& graph, float p, int screenWidth, int screenHeight) {
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, screenWidth, screenHeight);
  glPushAttrib(0xFFFFF);
  glClearColor(0, 0, 0, 0);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  gl().glUseProgram(0);

  auto ortho = [] {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };

  auto* screen = dynamic_cast<RenderOperator*>(graph.loadingScreen);
  if (screen) {
    for (FloatOperator* op : graph.loadingGlobalTimes) op->setValue(p);
    for (FloatOperator* op : graph.loadingLocalTimes) op->setValue(p);
    pullUpdate(screen);
    ortho();
    screen->draw();
  } else {
    ortho();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    float c = p < 0.8f ? 1.0f : 5.0f - p / 0.2f;
    float x = p * 1.6f - 0.8f;
    glColor3f(c, c, c);
    glBegin(GL_QUADS);
    glVertex2f(-0.8f, 0.05f);
    glVertex2f(x, 0.05f);
    glVertex2f(x, -0.05f);
    glVertex2f(-0.8f, -0.05f);
    glEnd();
  }
  gl().glUseProgram(GLuint(program));
  glPopAttrib();
}

// ---------------------------------------------------------------------------
// SampleHandOver

void SampleHandOver::setSource(Operator* source) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = source;
  auto* array = dynamic_cast<ArrayOperator*>(source);
  wanted_ = array ? array->elementCount() : 0;
  resetWaitingLocked();
}

void SampleHandOver::resetWaitingLocked() {
  const int64_t wanted = wanted_ > 0 ? wanted_ : 0;
  capacity_ = wanted > 0 ? int(std::clamp<int64_t>(kMaxWaitingFloats / wanted, 2, kMaxWaitingBlocks)) : 0;
  blocks_.assign(size_t(capacity_) * size_t(wanted), 0.0f);
  positions_.assign(size_t(capacity_), 0);
  first_ = count_ = 0;
}

int SampleHandOver::wanted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wanted_;
}

void SampleHandOver::deposit(const float* interleaved, int frames, uint64_t position) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_ || wanted_ <= 0 || frames < wanted_ || capacity_ <= 0) return;
  if (count_ == capacity_) {  // full: the oldest waiting block goes
    first_ = (first_ + 1) % capacity_;
    --count_;
  }
  const int slot = (first_ + count_) % capacity_;
  float* block = &blocks_[size_t(slot) * size_t(wanted_)];
  for (int i = 0; i < wanted_; ++i)
    block[i] = float(double(interleaved[2 * i + 1]) + double(interleaved[2 * i]));
  positions_[size_t(slot)] = position;
  ++count_;
}

bool SampleHandOver::apply(uint64_t heard) {
  // Only the copy happens under the lock, so a deposit from the audio thread
  // never waits for the invalidation walk, however large the graph is.
  Operator* source;
  int count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The newest block already heard; the ones before it are stale.
    int newest = -1;
    for (int k = count_ - 1; k >= 0; --k)
      if (positions_[size_t((first_ + k) % capacity_)] <= heard) {
        newest = k;
        break;
      }
    if (newest < 0) return false;
    const float* block = &blocks_[size_t((first_ + newest) % capacity_) * size_t(wanted_)];
    applying_.assign(block, block + wanted_);
    first_ = (first_ + newest + 1) % capacity_;
    count_ -= newest + 1;
    source = source_;
    count = wanted_;
  }
  auto* array = dynamic_cast<ArrayOperator*>(source);
  if (!array) return false;
  FloatArray& a = array->floatArray();
  if (a.count != count) {
    // The source changed its size since the block was taken: take the new
    // size for the next blocks and skip these.
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = a.count;
    resetWaitingLocked();
    return false;
  }
  for (int i = 0; i < count; ++i) a.values[i] = applying_[size_t(i)];
  array->invalidate();
  array->markClean();
  return true;
}

}  // namespace pelmar

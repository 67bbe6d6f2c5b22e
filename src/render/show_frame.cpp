// Show frames and progress frames.
#include "render/show_frame.h"

#include <unordered_map>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "base/memory_account.h"
#include "gpu/gl_state.h"
#include "gpu/render_texture.h"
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

void clearToBlack(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

// The state every clip of a frame is drawn in.
void setClipState() {
  glEnable(GL_NORMALIZE);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
}

void drawRoot(RenderOperator& root) {
  gpu::AttribScope lighting(GL_LIGHTING_BIT);
  memory::OwnerScope owner(&root);
  try {
    root.draw();
  } catch (const MemoryRefused&) {}
}

}  // namespace

void drawClipRoot(RenderOperator& root) {
  setClipState();
  drawRoot(root);
}

void drawShowFrame(float t, std::vector<TimelineClip*>& clips,
                   const std::function<void(const TimelineClip&)>& afterClip) {
  DemoContext& ctx = DemoContext::instance();
  profile::Profiler& profiler = profile::Profiler::instance();
  if (profile::recording()) profiler.beginFrame(t);
  ctx.beginFrame();
  ctx.setTime(t);
  setClipState();
  ctx.activeClips(t, clips);
  for (TimelineClip* clip : clips) {
    profile::Slice slice(clip, profile::Kind::Clip);
    clip->mapTime(t);
    if (clip->op && clip->op->isRenderable())
      if (auto* r = dynamic_cast<RenderOperator*>(clip->op)) drawRoot(*r);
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
  // Everything the progress frame changes is put back for the next one, and
  // for the first show frame after it: the clear colour, the enables, the
  // depth function, the polygon mode, the current colour and matrix mode,
  // and the program in use.
  gpu::AttribScope saved(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT |
                         GL_CURRENT_BIT | GL_TRANSFORM_BIT);
  gpu::ProgramScope program(0);
  glClearColor(0, 0, 0, 0);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);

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
}

}  // namespace pelmar

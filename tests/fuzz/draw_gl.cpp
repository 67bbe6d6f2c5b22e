// Fuzz target of the whole player on any decompressed show data: load with
// precalculation (every root updated, GL families included), then draw the
// timeline at two show times into a 32 x 32 headless target, as --shot does.
// Needs an EGL context (Mesa's llvmpipe), so it is slower than the CPU
// targets; without one it only loads.
//
// The corpus (corpus/draw_gl/) starts from every show in the repository.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "render/show_frame.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "common/fuzz_graph.h"
#include "graph/demo_context.h"
#include "platform/window.h"

namespace {

constexpr int kSize = 32;

std::unique_ptr<pelmar::HeadlessWindow>& headlessWindow() {
  static std::unique_ptr<pelmar::HeadlessWindow> w;
  return w;
}

}  // namespace

// The context is made once, before the first input (see
// LLVMFuzzerInitialize in common/fuzz_graph.cpp): Mesa keeps what it sets up
// for the whole process.
void pelmar::fuzz::fuzzTargetSetup() {
  std::string error;
  auto w = pelmar::createHeadlessGL(kSize, kSize, error);
  if (!w) std::fprintf(stderr, "draw_gl: no headless GL context (%s); loading only\n", error.c_str());
  headlessWindow() = std::move(w);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  pelmar::HeadlessWindow* window = headlessWindow().get();
  DemoContext::instance().setScreenSize(kSize, kSize);
  if (!window) {
    // Without a context there is nothing to draw into: loading only.
    fuzz::loadGraph(data, size);
    DemoContext::reset();
    return 0;
  }
  {
    std::unique_ptr<Graph> graph = fuzz::loadGraph(data, size, true);
    if (graph) {
      setFrameLoopState();
      std::vector<TimelineClip*> clips;
      for (float t : fuzz::kShowTimes) {
        glViewport(0, 0, kSize, kSize);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawShowFrame(t, clips);
      }
      glFinish();
    }
  }
  DemoContext::reset();
  return 0;
}

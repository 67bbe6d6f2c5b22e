// What the frame benchmarks take from a built graph to draw the same frame in
// bare GL, and the main thread's CPU clock they report beside wall time.
#pragma once
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "mesh/mesh_operator.h"
#include "platform/window.h"
#include "render/render_operator.h"

namespace pelmar {

// The benchmarks' headless context: `width` x `height` unless
// PELMAR_BENCH_SIZE says otherwise (e.g. 1024x768), entry points loaded and
// the demo context's screen set to it. Null, with `error`, when there is none.
inline std::unique_ptr<HeadlessWindow> benchContext(int& width, int& height, std::string& error) {
  if (const char* size = std::getenv("PELMAR_BENCH_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
  std::unique_ptr<HeadlessWindow> window = createHeadlessGL(width, height, error);
  if (!window) return nullptr;
  DemoContext::instance().setScreenSize(width, height);
  return window;
}

// The mesh of the first operator of class `type`, or null.
inline const MeshData* meshOf(const Graph& g, TypeId type) {
  for (const auto& op : g.owned)
    if (op->typeId() == type)
      if (auto* m = dynamic_cast<MeshOperator*>(op.get())) return &m->mesh();
  return nullptr;
}

// The texture of the BitmapToRender whose input is of class `source`.
inline GLuint uploadOf(const Graph& g, TypeId source) {
  for (const auto& op : g.owned)
    if (op->typeId() == TypeIds::BitmapToRender && !op->inputs.empty() && op->inputs[0]->typeId() == source)
      return static_cast<RenderOperator*>(op.get())->colorTexture();
  return 0;
}

// The share of RGBA pixels in which some colour channel of `a` and `b` lies
// more than 8 apart: how far the graph's frame is from the bare one.
inline double shareOfDifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t differing = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
    differing += worst > 8;
  }
  return double(differing) / double(a.size() / 4);
}

inline double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace pelmar

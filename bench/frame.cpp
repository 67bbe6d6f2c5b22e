// Frame time of the end-to-end render show (tests/e2e/render_show.json) at
// 640 x 360 on the headless context, and beside it the bare GL work of the
// same frame: the same clears, matrices, state, textures and draws issued
// directly, without the graph. The difference is the engine's own overhead
// (traversal, parameter reads, attribute brackets, uniform lookups), printed
// after the run as a share of the graph's frame.
//
// [show setup] [the same frame in bare GL] [paired timing] [agreement check] [main]
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "base/math.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "mesh/mesh_operator.h"
#include "platform/png_write.h"
#include "platform/window.h"
#include "render/render_operator.h"
#include "show/compiler.h"
#include "show/show_binary.h"
#include "graph_probe.h"
#include "render/show_frame.h"

namespace pelmar {
namespace {

constexpr int kWidth = 640, kHeight = 360;

// ---------------------------------------------------------------------------
// [show setup]

struct BenchShow {
  std::unique_ptr<HeadlessWindow> window;
  std::unique_ptr<Graph> graph;
  std::vector<TimelineClip*> clips;
  // What the bare frame draws, taken from the built graph once.
  const MeshData* cube = nullptr;
  const MeshData* torus = nullptr;
  GLuint cubeTexture = 0, badgeTexture = 0;
  std::string error;
};

BenchShow& benchShow() {
  static BenchShow s = [] {
    BenchShow b;
    b.window = createHeadless(kWidth, kHeight, b.error);
    if (!b.window) return b;
    std::vector<std::string> missing;
    if (!loadGLEntryPoints(missing, b.window->procAddress())) {
      b.error = "GL entry points missing";
      b.window.reset();
      return b;
    }
    DemoContext::instance().setScreenSize(kWidth, kHeight);
    const std::string source =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/e2e/render_show.json").string();
    show::CompileResult compiled = show::compileFile(source);
    if (!compiled.show) {
      b.error = "cannot compile " + source + ": " + compiled.errors.front().text();
      return b;
    }
    GraphLoader loader;
    if (!loader.openData(show::encodeShow(*compiled.show)) || !loader.loadMain()) {
      b.error = loader.error();
      return b;
    }
    b.graph = loader.takeGraph();
    setFrameLoopState();
    drawShowFrame(1.0f, b.clips);  // every upload and mesh is built now
    b.cube = meshOf(*b.graph, TypeIds::Cube);
    b.torus = meshOf(*b.graph, TypeIds::Torus);
    b.cubeTexture = uploadOf(*b.graph, TypeIds::Gradient);
    b.badgeTexture = uploadOf(*b.graph, TypeIds::Radial);
    if (!b.cube || !b.torus || !b.cubeTexture || !b.badgeTexture)
      b.error = "the show lacks the cube, the torus or one of its bitmaps";
    return b;
  }();
  return s;
}

// Show times cycle through 8 s so the animated rotation and fade change.
float showTime(int64_t frame) { return 0.5f + float(frame % 480) / 60.0f; }

// ---------------------------------------------------------------------------
// [the same frame in bare GL]

// One run of vertices from `first`, with positions, normals, colours and,
// when textured, uv0.
void drawRun(const MeshVertex* first, int32_t count, GLenum primitive, bool textured) {
  if (count <= 0) return;
  const auto* v = reinterpret_cast<const char*>(first);
  const GLsizei stride = sizeof(MeshVertex);
  glVertexPointer(3, GL_FLOAT, stride, v);
  glNormalPointer(GL_FLOAT, stride, v + 36);
  glColorPointer(4, GL_UNSIGNED_BYTE, stride, v + 48);
  if (textured) glTexCoordPointer(2, GL_FLOAT, stride, v + 52);
  glDrawArrays(primitive, 0, count);
}

void drawMesh(const MeshData& m, bool textured) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  if (textured) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const MeshVertex* v = m.vertices.data();
  drawRun(v + m.triangleStart(), 3 * m.triangleCount, GL_TRIANGLES, textured);
  drawRun(v + m.quadStart(), 4 * m.quadCount, GL_QUADS, textured);
  if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The picture of render_show.json at time t, with its constants written out.
void drawBareFrame(const BenchShow& s, float t) {
  const GLEntryPoints& g = gl();
  // Clip 1: the window target clears colour and depth.
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0x1A / 255.0f, 0x24 / 255.0f, 0x40 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Clip 2: the scene, lit by the white emission alone.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  const float white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_EMISSION, white);
  glEnable(GL_LIGHTING);
  g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
  const float zNear = 0.5f, tangent = std::tan(40 * PI / 180);
  const float hh = zNear * tangent * 0.5f, hw = 1.7777778f * hh;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-hw, hw, -hh, hh, zNear, 50);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 1.6, 5.5, 0.6, 0, 0, 0, 1, 0);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);

  // The turning cube with its gradient texture.
  const float turn = 6.2832f * (t < 8 ? t / 8 : 1.0f);
  const Matrix4 cube = translation({-0.6f, 0, 0}) * rotationFromEuler({0.3f, turn, 0}) * scaling({1.4f, 1.4f, 1.4f});
  glPushMatrix();
  glMultMatrixf(cube.m);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, s.cubeTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  drawMesh(*s.cube, true);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();

  // The torus in its orange material.
  const float black[4] = {0, 0, 0, 1}, orange[4] = {1, 0x8C / 255.0f, 0x1A / 255.0f, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
  glMaterialfv(GL_FRONT, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT, GL_EMISSION, orange);
  const Matrix4 torus = translation({1.9f, 0, 0}) * rotationFromEuler({-0.5f, 0.4f, 0});
  glPushMatrix();
  glMultMatrixf(torus.m);
  drawMesh(*s.torus, false);
  glPopMatrix();
  glPopAttrib();

  // Clip 3: the fading badge, a 108-pixel square at (0.36, 0.33).
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-0.5, 0.5, -0.5, 0.5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float x0 = 266.0f / kWidth + 0.36f, x1 = (1 - 266.0f / kWidth) + 0.36f;
  const float y0 = 126.0f / kHeight + 0.33f, y1 = (1 - 126.0f / kHeight) + 0.33f;
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, s.badgeTexture);
  glEnable(GL_BLEND);
  g.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const float alpha = std::round(255.0f - 191.0f * (t < 8 ? t / 8 : 1.0f)) / 255.0f;
  glColor4f(1, 1, 1, alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0 - 0.5f, y0 - 0.5f);
  glTexCoord2f(1, 0);
  glVertex2f(x1 - 0.5f, y0 - 0.5f);
  glTexCoord2f(1, 1);
  glVertex2f(x1 - 0.5f, y1 - 0.5f);
  glTexCoord2f(0, 1);
  glVertex2f(x0 - 0.5f, y1 - 0.5f);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
}

// ---------------------------------------------------------------------------
// [paired timing]

// Each iteration draws the frame of one show time twice, through the graph
// and in bare GL, each finished with glFinish and timed on the wall clock.
// Alternating the two keeps a changing machine load from favouring either.
void BM_ShowFrameAndBareFrame(benchmark::State& state) {
  BenchShow& s = benchShow();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  double graphSeconds = 0, bareSeconds = 0, graphCpu = 0, bareCpu = 0;
  int64_t frame = 0;
  for (auto _ : state) {
    const float t = showTime(frame++);
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    drawShowFrame(t, s.clips);
    const double cpuGraph = threadCpuSeconds();
    glFinish();
    const auto middle = Clock::now();
    const double cpuMiddle = threadCpuSeconds();
    drawBareFrame(s, t);
    const double cpuBare = threadCpuSeconds();
    glFinish();
    const auto end = Clock::now();
    graphSeconds += std::chrono::duration<double>(middle - start).count();
    bareSeconds += std::chrono::duration<double>(end - middle).count();
    graphCpu += cpuGraph - cpuStart;
    bareCpu += cpuBare - cpuMiddle;
  }
  const double frames = double(frame);
  state.counters["graph_ms"] = 1000 * graphSeconds / frames;
  state.counters["bare_ms"] = 1000 * bareSeconds / frames;
  state.counters["overhead_pct"] = 100 * (graphSeconds - bareSeconds) / graphSeconds;
  // Main-thread time spent issuing the frame (the rasteriser's threads and
  // the wait for them left out): where the engine's own work shows.
  state.counters["graph_issue_ms"] = 1000 * graphCpu / frames;
  state.counters["bare_issue_ms"] = 1000 * bareCpu / frames;
}

BENCHMARK(BM_ShowFrameAndBareFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0)->Repetitions(3);

// ---------------------------------------------------------------------------
// [agreement check]

// Share of pixels that differ by more than 8 in any channel between the
// graph's frame and the bare frame at time t: the bare frame must draw the
// same picture for the comparison to mean anything.
double differingShare(BenchShow& s, float t) {
  drawShowFrame(t, s.clips);
  const std::vector<uint8_t> viaGraph = readPixels(kWidth, kHeight);
  drawBareFrame(s, t);
  const std::vector<uint8_t> bare = readPixels(kWidth, kHeight);
  return shareOfDifferingPixels(bare, viaGraph);
}

// Prints the overhead of the median repetition after the table.
class OverheadReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      graph = r.counters.at("graph_ms");
      bare = r.counters.at("bare_ms");
      graphIssue = r.counters.at("graph_issue_ms");
      bareIssue = r.counters.at("bare_issue_ms");
    }
  }
  double graph = 0, bare = 0, graphIssue = 0, bareIssue = 0;
};

}  // namespace
}  // namespace pelmar

// [main]
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pelmar::BenchShow& s = pelmar::benchShow();
  if (s.error.empty()) {
    for (float t : {1.0f, 5.0f})
      std::printf("bare frame differs from the show frame at %.0f s in %.3f %% of pixels\n", t,
                  100 * pelmar::differingShare(s, t));
  }
  pelmar::OverheadReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.graph > 0 && reporter.bare > 0) {
    std::printf("engine overhead: %.3f ms of %.3f ms per frame = %.1f %% (medians of the repetitions)\n",
                reporter.graph - reporter.bare, reporter.graph,
                100 * (reporter.graph - reporter.bare) / reporter.graph);
    std::printf("main-thread issue time: %.3f ms through the graph, %.3f ms bare: %.3f ms = %.1f %% of the frame\n",
                reporter.graphIssue, reporter.bareIssue, reporter.graphIssue - reporter.bareIssue,
                100 * (reporter.graphIssue - reporter.bareIssue) / reporter.graph);
  }
  benchmark::Shutdown();
  return 0;
}

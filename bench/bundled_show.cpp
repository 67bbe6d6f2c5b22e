// The bundled show (demo/show.json) on the headless context: the time to load
// and precalculate it, and the frame time of each of its scenes. The size is
// 640 x 360 unless PELMAR_BENCH_SIZE says otherwise (e.g. 1024x768). No music
// is fed: the spectrum reads silence, which changes what the bass moves but
// not the work of a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "base/memory_account.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "graph/params.h"
#include "graph/precalc.h"
#include "render/effects_common.h"
#include "graph/profiler.h"
#include "platform/window.h"
#include "show/compiler.h"
#include "show/show_binary.h"
#include "graph_probe.h"
#include "render/show_frame.h"

namespace pelmar {
namespace {

struct Setup {
  int width = 640, height = 360;
  std::unique_ptr<HeadlessWindow> window;
  std::vector<uint8_t> stream;
  std::string error;
};

Setup& setup() {
  static Setup s = [] {
    Setup b;
    b.window = benchContext(b.width, b.height, b.error);
    if (!b.window) return b;
    const std::string source =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "demo/show.json").string();
    show::CompileResult compiled = show::compileFile(source);
    if (!compiled.show) {
      b.error = "cannot compile " + source;
      b.window.reset();
      return b;
    }
    b.stream = show::encodeShow(*compiled.show);
    std::printf("bundled show at %d x %d, %zu bytes of show data\n", b.width, b.height, b.stream.size());
    return b;
  }();
  return s;
}

std::unique_ptr<Graph> load(std::string& error, int precalcThreads = 0) {
  GraphLoader loader;
  loader.setPrecalcThreads(precalcThreads);
  if (!loader.openData(setup().stream) || !loader.loadMain()) {
    error = loader.error();
    return nullptr;
  }
  return loader.takeGraph();
}

// The loaded show, shared by the frame benchmarks. The demo context keeps
// the timeline of the graph it loaded, so the process loads the show once.
std::unique_ptr<Graph>& graph() {
  static std::unique_ptr<Graph> g;
  return g;
}

// Loading is slow and its first run differs: a few timed runs of a few
// iterations each, in milliseconds of wall time, with their minimum.
void loadRuns(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3)
      ->Repetitions(3)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Reading the show, building every operator and precalculating every root,
// with the bitmap and mesh subtrees on every core the process may use (0)
// or all on the main thread (1). Run under `taskset -c 0` for one core.
// Each run replaces the graph the frame benchmarks draw.
void BM_LoadAndPrecalculate(benchmark::State& state) {
  if (!setup().window) {
    state.SkipWithError(setup().error.c_str());
    return;
  }
  for (auto _ : state) {
    std::string error;
    graph().reset();
    graph() = load(error, int(state.range(0)));
    glFinish();
    if (!graph()) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_LoadAndPrecalculate)->Arg(1)->Arg(0)->Apply(loadRuns);

// The CPU part of precalculation alone: the bitmap and mesh subtrees of a
// freshly read show (no GL work) on 1 or 2 worker threads; the rest of
// BM_LoadAndPrecalculate is reading the file and the roots' GL work.
void BM_PrecalculateSubtrees(benchmark::State& state) {
  if (setup().stream.empty()) {
    state.SkipWithError(setup().error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto loader = std::make_unique<GraphLoader>();
    if (!loader->openData(setup().stream) || !loader->loadMain(false)) {
      state.SkipWithError(loader->error().c_str());
      break;
    }
    DemoContext::instance().setTime(0);
    state.ResumeTiming();
    const Graph& g = loader->graph();
    const std::vector<SubtreeGroup> groups = cpuSubtrees(g.roots, g.owned);
    runSubtrees(groups, int(state.range(0)), nullptr);
    state.counters["groups"] = double(groups.size());
    state.PauseTiming();
    loader.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrecalculateSubtrees)->Arg(1)->Arg(2)->Apply(loadRuns);

// Frames of one scene, 1/60 s apart over two seconds, from `start`.
void BM_SceneFrame(benchmark::State& state) {
  std::string error;
  if (setup().window && !graph()) graph() = load(error);
  if (!graph()) {
    state.SkipWithError(setup().window ? error.c_str() : setup().error.c_str());
    return;
  }
  setFrameLoopState();
  std::vector<TimelineClip*> clips;
  const float start = float(state.range(0));
  int64_t frame = 0;
  // The scene's first frame builds its programs and textures: not timed.
  drawShowFrame(start, clips);
  glFinish();
  const uint64_t chargesBefore = memory::charges();
  const double cpuBefore = threadCpuSeconds();
  for (auto _ : state) {
    drawShowFrame(start + float(frame++ % 120) / 60.0f, clips);
    glFinish();
  }
  // What the memory account costs a frame: its charges (each a compare and
  // swap, timed by BM_ChargeAndCredit) beside the main thread's CPU time.
  const double frames = double(std::max<int64_t>(frame, 1));
  state.counters["charges/frame"] = double(memory::charges() - chargesBefore) / frames;
  state.counters["mainCPU_ms/frame"] = (threadCpuSeconds() - cpuBefore) * 1000.0 / frames;
}
// One row per scene: intro, room, tunnel, field, kaleidoscope, credits (the
// second drop repeats the field and the tunnel).
BENCHMARK(BM_SceneFrame)
    ->Arg(4)
    ->Arg(20)
    ->Arg(36)
    ->Arg(52)
    ->Arg(68)
    ->Arg(115)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The profiler's cost: the frames of a scene with the profiler off (0), on
// with CPU times only (1), and on with GL timestamp queries too (2). Off,
// each slice is one flag check; slices/frame says how many a frame opens.
void BM_SceneFrameProfiled(benchmark::State& state) {
  std::string error;
  if (setup().window && !graph()) graph() = load(error);
  if (!graph()) {
    state.SkipWithError(setup().window ? error.c_str() : setup().error.c_str());
    return;
  }
  setFrameLoopState();
  std::vector<TimelineClip*> clips;
  const float start = float(state.range(0));
  const int64_t mode = state.range(1);
  drawShowFrame(start, clips);
  glFinish();
  profile::Profiler& profiler = profile::Profiler::instance();
  if (mode > 0 && !profiler.start(mode == 2 ? setup().window->procAddress() : nullptr, "", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int64_t frame = 0;
  const double cpuBefore = threadCpuSeconds();
  for (auto _ : state) {
    drawShowFrame(start + float(frame++ % 120) / 60.0f, clips);
    glFinish();
  }
  const double frames = double(std::max<int64_t>(frame, 1));
  state.counters["mainCPU_ms/frame"] = (threadCpuSeconds() - cpuBefore) * 1000.0 / frames;
  if (mode > 0) {
    profiler.stop();
    int64_t slices = 0;
    for (const profile::OperatorCost& c : profiler.operators()) slices += c.updateCalls + c.drawCalls;
    state.counters["slices/frame"] = double(slices) / double(std::max<int64_t>(profiler.frames(), 1));
    state.counters["gpu"] = profiler.gpuTimes() ? 1 : 0;
    // GL time (own, per frame) by kind: effects, scenes (scene family and
    // scene passes), and the other render operators, the layers that place
    // and combine pictures.
    if (profiler.gpuTimes()) {
      double effects = 0, scenes = 0, layers = 0;
      for (const profile::OperatorCost& c : profiler.operators()) {
        const auto* op = static_cast<const Operator*>(c.op);
        const ClassInfo* info = op ? classInfo(op->typeId()) : nullptr;
        if (!info) continue;
        if (dynamic_cast<const EffectOperator*>(op))
          effects += c.gpuOwn;
        else if (info->family == Family::Scene)
          scenes += c.gpuOwn;
        else if (info->family == Family::Render)
          layers += c.gpuOwn;
      }
      const double perFrame = 1000.0 / double(std::max<int64_t>(profiler.frames(), 1));
      state.counters["glEffects_ms"] = effects * perFrame;
      state.counters["glScenes_ms"] = scenes * perFrame;
      state.counters["glLayers_ms"] = layers * perFrame;
    }
  }
}
BENCHMARK(BM_SceneFrameProfiled)
    ->ArgsProduct({{4, 20, 36, 52, 68, 115}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// A slice scope with the profiler off: what every update and draw pays.
void BM_SliceWhileOff(benchmark::State& state) {
  int subject = 0;
  for (auto _ : state) {
    profile::Slice slice(&subject, profile::Kind::Update);
    benchmark::DoNotOptimize(subject);
  }
}
BENCHMARK(BM_SliceWhileOff);

// A slice with the profiler on, frames of 200 slices resolved as they end:
// CPU times only (1), and with two GL timestamp queries (2).
void BM_SliceWhileOn(benchmark::State& state) {
  if (!setup().window) {
    state.SkipWithError(setup().error.c_str());
    return;
  }
  profile::Profiler& profiler = profile::Profiler::instance();
  std::string error;
  profiler.start(state.range(0) == 2 ? setup().window->procAddress() : nullptr, "", error);
  FloatOperator subject;  // slices are about operators: their names and bytes are read
  int64_t n = 0;
  profiler.beginFrame(0);
  for (auto _ : state) {
    {
      profile::Slice slice(&subject, profile::Kind::Draw);
      benchmark::DoNotOptimize(&subject);
    }
    if (++n % 200 == 0) {
      profiler.endFrame();
      profiler.beginFrame(0);
    }
  }
  profiler.endFrame();
  profiler.stop();
}
BENCHMARK(BM_SliceWhileOn)->Arg(1)->Arg(2);

// One charge and its credit on the memory account, as every buffer's
// allocation and release makes them.
void BM_ChargeAndCredit(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(memory::tryCharge(4096));
    memory::credit(4096);
  }
}
BENCHMARK(BM_ChargeAndCredit);

}  // namespace
}  // namespace pelmar

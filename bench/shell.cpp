// Player shell costs.
//
//   BM_LoaderFromData       - reading, linking and binding a show of 9,000
//                             operators from decompressed data; bytes_per_second
//                             is the loader's throughput in decompressed bytes
//   BM_LoaderFromCompressed - the same from the zlib file (inflate included)
//   BM_FrameLoopEmptyTimeline - runFrameLoop on the headless context with no
//                             clips: the loop's own cost per frame; counters
//                             give the frames per second and the allocations
//                             per frame after the first ten frames
//   BM_FrameLoopClips       - the same with four tracks of clips that each
//                             clear the window
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/frame.h"
#include "app/frame_loop.h"
#include "graph/catalogue.h"
#include "graph/loader.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "base/gl_entry.h"
#include "../tests/support/show_bytes.h"
#include "support/allocation_counter.h"

namespace {

using namespace pelmar;
using testing::ShowBytes;

// ---- loader -----------------------------------------------------------------

// 3,000 groups of an Add over a constant float and a float animated by four
// keys, 500 cross links, one track of 100 clips. 9,000 operators.
std::vector<uint8_t> bigShow() {
  constexpr int kGroups = 3000;
  ShowBytes s;
  s.i32(0).i32(kGroups);
  for (int g = 0; g < kGroups; ++g) {
    s.i32(TypeIds::Add).i32(2);
    s.i32(TypeIds::FloatOperator).constFloat(float(g)).i32(0);
    s.i32(TypeIds::FloatOperator).u8(1);
    s.curve(0, 1, {{0, 0, 0}, {1, float(g), 1}, {2, 0, 0}, {3, 1, 3}});
    s.i32(0);
  }
  s.i32(500);
  for (int k = 0; k < 500; ++k) s.i32(3 * (k + 1) + 1).i32(3 * k + 2).i32(0);  // group k+1 reads group k's constant
  s.i32(100);
  for (int c = 0; c < 100; ++c) s.i32(3 * c + 1).f32(float(c)).f32(float(c + 1)).f32(0).f32(1);
  s.i32(0).i32(0);
  return s.bytes;
}

// Times loading the main graph with a fresh loader that `open` has given the
// show; tearing the graph down is not loading and is left out of the time.
template <class Open>
void timeLoads(benchmark::State& state, size_t decompressedBytes, Open open) {
  for (auto _ : state) {
    auto loader = std::make_unique<GraphLoader>();
    if (!open(*loader) || !loader->loadMain(false)) {
      state.SkipWithError(loader->error().c_str());
      break;
    }
    state.PauseTiming();
    loader.reset();
    DemoContext::reset();
    state.ResumeTiming();
  }
  DemoContext::reset();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decompressedBytes));
}

void BM_LoaderFromData(benchmark::State& state) {
  const std::vector<uint8_t> data = bigShow();
  timeLoads(state, data.size(), [&](GraphLoader& loader) { return loader.openData(data); });
  state.counters["decompressed_bytes"] = double(data.size());
}
BENCHMARK(BM_LoaderFromData)->Unit(benchmark::kMillisecond);

void BM_LoaderFromCompressed(benchmark::State& state) {
  const std::vector<uint8_t> data = bigShow();
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> file(size);
  compress2(file.data(), &size, data.data(), uLong(data.size()), 9);
  file.resize(size);
  timeLoads(state, data.size(), [&](GraphLoader& loader) { return loader.openCompressed(file.data(), file.size()); });
  state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_LoaderFromCompressed)->Unit(benchmark::kMillisecond);

// ---- frame loop -----------------------------------------------------------------

// Moves one frame's worth each time it is read (once per frame on the counter
// clock) and notes the allocation count at every read.
class FrameClock final : public Clock {
 public:
  explicit FrameClock(double step) : step_(step) { marks.reserve(1 << 16); }
  double seconds() override {
    if (marks.size() < marks.capacity()) marks.push_back(testing::allocationCount());
    return now_ += step_;
  }
  void sleep(double s) override { now_ += s; }
  std::vector<uint64_t> marks;

 private:
  double now_ = 0;
  double step_;
};

HeadlessWindow* benchWindow() {
  static std::unique_ptr<HeadlessWindow> window = [] {
    std::string error;
    return createHeadlessGL(64, 64, error);
  }();
  return window.get();
}

void runLoop(benchmark::State& state, const std::vector<uint8_t>& show) {
  HeadlessWindow* window = benchWindow();
  if (!window) {
    state.SkipWithError("no headless EGL context");
    return;
  }
  DemoContext::reset();
  DemoContext::instance().setScreenSize(64, 64);
  GraphLoader loader;
  if (!loader.openData(show) || !loader.loadMain()) {
    state.SkipWithError(loader.error().c_str());
    return;
  }
  constexpr int kFrames = 10000;
  SampleHandOver handOver;
  int64_t frames = 0;
  uint64_t steadyAllocations = 0, steadyFrames = 0;
  for (auto _ : state) {
    FrameClock clock(0.001);
    setClock(&clock);
    const FrameLoopResult r = runFrameLoop(*window, nullptr, handOver, 0.0, kFrames * 0.001);
    setClock(nullptr);
    frames += r.frames;
    steadyAllocations += clock.marks.back() - clock.marks[10];
    steadyFrames += clock.marks.size() - 11;
  }
  state.SetItemsProcessed(frames);
  state.counters["ns_per_frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_frame"] = double(steadyAllocations) / double(steadyFrames);
  DemoContext::reset();
}

void BM_FrameLoopEmptyTimeline(benchmark::State& state) {
  ShowBytes s;
  s.i32(0).i32(0).i32(0).i32(0).i32(0);
  runLoop(state, s.bytes);
}
BENCHMARK(BM_FrameLoopEmptyTimeline)->Unit(benchmark::kMillisecond);

void BM_FrameLoopClips(benchmark::State& state) {
  // Four screen targets, one per track, each active over the whole run.
  ShowBytes s;
  s.i32(0).i32(4);
  for (int k = 0; k < 4; ++k) {
    s.i32(TypeIds::RenderTarget);
    s.constInt(0).constInt(64).constInt(64).constInt(0).constInt(1).constInt(1);
    s.u8(0).u32(0xff000000u | uint32_t(k * 40));
    s.i32(0);
  }
  s.i32(0);
  for (int k = 0; k < 4; ++k) s.i32(1).i32(k + 1).f32(0).f32(1000).f32(0).f32(1);
  s.i32(0).i32(0);
  runLoop(state, s.bytes);
}
BENCHMARK(BM_FrameLoopClips)->Unit(benchmark::kMillisecond);

}  // namespace

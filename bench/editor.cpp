// The editor on the bundled show, headless at 640 x 360 (PELMAR_BENCH_SIZE for
// another size): the time from a parameter edit (command, compile, the value
// set on the loaded operator) to the frame that shows it drawn and finished,
// and from a structural edit (command, compile, reload from the edited
// document) to the reloaded frame; a plain frame at the same time beside them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>

#include "app/editor_live.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "platform/window.h"
#include "show/editor_model.h"
#include "graph_probe.h"
#include "render/show_frame.h"

namespace pelmar {
namespace {

constexpr double kTime = 40;  // the tunnel: scenes, effects, text

struct Setup {
  int width = 640, height = 360;
  std::unique_ptr<HeadlessWindow> window;
  std::unique_ptr<show::EditorDocument> doc;
  std::unique_ptr<LiveShow> live;
  show::OpRef layer;
  std::string error;
};

Setup& setup() {
  static Setup s = [] {
    Setup b;
    b.window = benchContext(b.width, b.height, b.error);
    if (!b.window) return b;
    setFrameLoopState();
    b.doc = std::make_unique<show::EditorDocument>();
    const std::string source =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "demo/show.json").string();
    if (!b.doc->open(source, b.error)) {
      b.window.reset();
      return b;
    }
    b.live = std::make_unique<LiveShow>();
    if (!b.live->load(b.doc->stream(), b.error)) {
      b.window.reset();
      return b;
    }
    // The first Layer2D of the show: its angle is the edited parameter.
    std::function<bool(const std::vector<std::unique_ptr<show::OpNode>>&, show::OpRef&)> find =
        [&](const std::vector<std::unique_ptr<show::OpNode>>& list, show::OpRef& at) {
          for (size_t i = 0; i < list.size(); ++i) {
            at.push_back(i);
            if (std::string(list[i]->cls->name) == "Layer2D" || find(list[i]->inputs, at)) return true;
            at.pop_back();
          }
          return false;
        };
    find(b.doc->model().main.roots, b.layer);
    return b;
  }();
  return s;
}

void frame(Setup& s) {
  s.live->drawAt(kTime, s.width, s.height);
  glFinish();
}

void BM_Frame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.window) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) frame(s);
}

void BM_ParameterEditToFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.window) return state.SkipWithError(s.error.c_str());
  float angle = 0;
  int rebuilds = 0;
  for (auto _ : state) {
    angle += 1;
    const show::CommandResult r = s.doc->setValue(s.layer, "angle", show::SourceValue::makeFloat(angle));
    std::string error;
    bool rebuilt = false;
    if (!r.ok || !s.live->apply(r.effect, *s.doc, error, &rebuilt)) return state.SkipWithError("edit failed");
    rebuilds += rebuilt;
    frame(s);
  }
  state.counters["rebuilds"] = rebuilds;
}

void BM_StructuralEditToReloadedFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.window) return state.SkipWithError(s.error.c_str());
  bool add = true;
  for (auto _ : state) {
    // A top-level operator added, then taken back: each a reload.
    const show::CommandResult r = add ? s.doc->addOperator({}, 0, "Cube") : s.doc->undo();
    add = !add;
    std::string error;
    bool rebuilt = false;
    if (!r.ok || !s.live->apply(r.effect, *s.doc, error, &rebuilt) || !rebuilt)
      return state.SkipWithError("structural edit failed");
    frame(s);
  }
}

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ParameterEditToFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StructuralEditToReloadedFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace pelmar

// Bitmap operators on 512 x 512 with typical parameters, against a memcpy of
// the same 1 MiB, plus the per-pixel references of Blur and PerlinNoise.
//
// Each operator is timed as an update after an invalidation, the work an
// animated parameter causes. The table at the end gives milliseconds of
// process CPU time (all threads; steady on a shared machine) and of wall
// time, and the CPU-time ratio to the copy.
// Run: build/bench/bench_bitmap [--single-thread] [--benchmark_filter=...]
// --single-thread keeps every operator on one thread (the CPU time of the
// work itself, without the second thread's share of cache and start-up).
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/authoring_defaults.h"
#include "bitmap/blur.h"
#include "bitmap/external.h"
#include "bitmap/filters.h"
#include "bitmap/generators.h"
#include "bitmap/merge.h"
#include "bitmap/noise.h"
#include "bitmap/parallel.h"
#include "bitmap/transforms.h"

namespace pelmar {
namespace {

// Every operator below works on 512 x 512 pixels of 32 bits, so one buffer is 512 * 512 * 4 =
// 1,048,576 bytes, the same 1 MiB the memcpy baseline copies.
constexpr int32_t kSize = 512;

// A colourful source with varying alpha.
class Pattern : public BitmapOperator {
 public:
  // The pixels are computed once here and never again. Each channel argument mixes x and y
  // differently, and the alpha argument always has bit 6 set. For example, at (1, 2) with salt 0
  // the arguments are 3, 5, 9 and 5 | 64 = 69. The salt shifts only the first channel, so the two
  // inputs of benchOperator (salt 0 and 77) differ.
  explicit Pattern(int32_t size = kSize, uint32_t salt = 0) : BitmapOperator(size, size) {
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x)
        buffer_.at(x, y) =
            packRGBA(uint32_t(x ^ y) + salt, uint32_t(x * 3 + y), uint32_t(y * 5 - x), uint32_t(x + 2 * y) | 64);
  }
  TypeId typeId() const override { return 0; }
  // The size stays the one given to the constructor.
  void adaptSize() override {}
  // Marking clean without recomputing means an input costs nothing when a timed operator asks for
  // it.
  void update() override { markClean(); }
};

// The setters below find a parameter by name in the operator type's kParams table. They then take
// it through paramAs as the parameter operator of the expected kind before setting the value.
template <class T>
int at(const char* name) {
  return paramIndex(T::kParams, name);
}
template <class T>
void setI(T& op, const char* n, int32_t v) {
  op.template paramAs<IntOperator>(at<T>(n))->setValue(v);
}
template <class T>
void setF(T& op, const char* n, float v) {
  op.template paramAs<FloatOperator>(at<T>(n))->setValue(v);
}
template <class T>
void setC(T& op, const char* n, uint32_t rgba) {
  op.template paramAs<ColorOperator>(at<T>(n))->setColor(rgba);
}
template <class T>
void setV(T& op, const char* n, int32_t x, int32_t y) {
  op.template paramAs<Vector2IntOperator>(at<T>(n))->set(x, y);
}
template <class T>
void setS(T& op, const char* n, const char* s) {
  op.template paramAs<StringOperator>(at<T>(n))->setText(SimpleString(s));
}

// The timed loop: invalidate + update, the work an animated parameter causes.
void timeUpdates(benchmark::State& state, BitmapOperator& op) {
  // The first update runs before the timing starts, so every timed iteration begins from an
  // operator that has already produced its bitmap once.
  op.update();
  for (auto _ : state) {
    // Invalidating marks the operator as needing work again, so each iteration repeats a full
    // update rather than finding the result already clean.
    op.invalidate();
    op.update();
    // Keeps the compiler from treating the result as unused and dropping the update.
    benchmark::DoNotOptimize(op.getBitmap().pixels);
  }
}

// An operator over up to two 512 x 512 patterns, set up by `setup`.
template <class T>
void benchOperator(benchmark::State& state, const std::function<void(T&)>& setup, int inputs = 0) {
  // The inputs live on the stack for the whole benchmark, and the operator only receives their
  // addresses.
  Pattern a(kSize, 0), b(kSize, 77);
  T op;
  // The defaults go first so that `setup` can override any of them.
  testing::applyAuthoringDefaults(op);  // as an author leaves it; `setup` changes the rest
  // `inputs` counts how many of the two patterns are connected, in order: a first, then b.
  if (inputs >= 1) op.addInput(&a);
  if (inputs >= 2) op.addInput(&b);
  setup(op);
  timeUpdates(state, op);
}

// An operator with a size of its own (512 x 512) over a 256 x 256 pattern.
template <class T>
void benchResized(benchmark::State& state, const std::function<void(T&)>& setup) {
  // The source is half the bench size. The operator's bitmap is resized to 512 x 512 before
  // `setup`, so its update has to scale, pad or tile the source to fill the larger buffer.
  Pattern src(256);
  T op;
  testing::applyAuthoringDefaults(op);
  op.addInput(&src);
  op.getBitmap().resize(kSize, kSize);
  setup(op);
  timeUpdates(state, op);
}

// Every benchmark counts the CPU time of all threads of the process.
template <class F>
benchmark::internal::Benchmark* RegisterBenchmark(const char* name, F&& f) {
  // Unqualified calls in registerAll resolve to this wrapper. Each benchmark runs 5 repetitions
  // and reports only their aggregates, including a "min" statistic, which is the row RatioReporter
  // keeps. Callers can still chain settings such as Iterations on the returned pointer.
  return benchmark::RegisterBenchmark(name, std::forward<F>(f))
      ->MeasureProcessCPUTime()
      ->Repetitions(5)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

// Rows are collected in the order the runs report, so the table follows this registration order.
void registerAll() {
  RegisterBenchmark("memcpy 1 MiB", [](benchmark::State& state) {
    // 512 * 512 uint32_t values make 1 MiB. ClobberMemory forces each copy to count as written
    // memory, so the loop cannot be folded away.
    std::vector<uint32_t> a(size_t(kSize) * kSize, 1), b(a.size());
    for (auto _ : state) {
      std::memcpy(b.data(), a.data(), a.size() * 4);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
  });

  // Generators
  RegisterBenchmark(
      "Canvas", [](benchmark::State& s) { benchOperator<Canvas>(s, [](Canvas& c) { setC(c, "fill", 0xFF336699u); }); });
  RegisterBenchmark("Rect over input", [](benchmark::State& s) {
    benchOperator<Rect>(
        s, [](Rect& r) { setC(r, "color", 0x80FF8040u); }, 1);
  });
  RegisterBenchmark("Radial", [](benchmark::State& s) {
    benchOperator<Radial>(s, [](Radial& r) {
      setI(r, "radius", 200);
      setI(r, "mode", 3);
    });
  });
  RegisterBenchmark("Radial over input", [](benchmark::State& s) {
    benchOperator<Radial>(
        s,
        [](Radial& r) {
          setI(r, "radius", 200);
          setC(r, "innerColor", 0xC0FFFFFFu);
        },
        1);
  });
  RegisterBenchmark("Gradient", [](benchmark::State& s) {
    benchOperator<Gradient>(s, [](Gradient& g) {
      setV(g, "start", 20, 30);
      setV(g, "end", 200, 220);
    });
  });
  RegisterBenchmark("Gradient over input", [](benchmark::State& s) {
    benchOperator<Gradient>(
        s,
        [](Gradient& g) {
          setV(g, "start", 20, 30);
          setC(g, "endColor", 0x80FFFFFFu);
        },
        1);
  });
  RegisterBenchmark("PerlinNoise 8 octaves seamless", [](benchmark::State& s) {
    benchOperator<PerlinNoise>(
        s,
        [](PerlinNoise& p) {
          setI(p, "octaves", 8);
          setI(p, "tiling", 1);
        },
        1);
  });
  // These are the same settings as the reference benchmark below, so the two rows compare the same
  // noise work.
  RegisterBenchmark("PerlinNoise samples (fast)", [](benchmark::State& state) {
    NoiseSettings ns{0.5f, 8, 1, true};
    std::vector<float> out(size_t(kSize) * kSize);
    for (auto _ : state) {
      noiseSamples(ns, kSize, kSize, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  });
  // Iterations(3) fixes each of the 5 repetitions at three iterations, instead of letting the
  // library choose the count.
  RegisterBenchmark("PerlinNoise samples (reference)", [](benchmark::State& state) {
    NoiseSettings ns{0.5f, 8, 1, true};
    std::vector<float> out(size_t(kSize) * kSize);
    for (auto _ : state) {
      noiseSamplesReference(ns, kSize, kSize, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  })->Iterations(3);

  // Filters
  RegisterBenchmark("Blur Gaussian r16 both", [](benchmark::State& s) {
    benchOperator<Blur>(
        s,
        [](Blur& b) {
          setI(b, "type", 2);
          setI(b, "direction", 2);
          setI(b, "radius", 16);
        },
        1);
  });
  // Runs the two reference passes directly: horizontal into temp, then vertical into out. The
  // kernel comes from blurKernel(2, 16), matching the type and radius set on the Blur operator
  // above. The pattern's pixels exist from its constructor, so no update is needed first.
  RegisterBenchmark("Blur Gaussian r16 both (reference)", [](benchmark::State& state) {
    Pattern src;
    PixelBuffer temp(kSize, kSize), out(kSize, kSize);
    const std::vector<float> k = blurKernel(2, 16);
    BlurPassSettings bs;
    // bs.kernel points into k, which outlives the loop.
    bs.kernel = k.data();
    bs.radius = 16;
    bs.wrap = true;
    for (auto _ : state) {
      bs.vertical = false;
      blurPassReference(src.getBitmap(), temp, bs);
      bs.vertical = true;
      blurPassReference(temp, out, bs);
      benchmark::DoNotOptimize(out.pixels);
    }
  })->Iterations(3);
  RegisterBenchmark("Blur box r4 both", [](benchmark::State& s) {
    benchOperator<Blur>(
        s,
        [](Blur& b) {
          setI(b, "type", 0);
          setI(b, "radius", 4);
        },
        1);
  });
  RegisterBenchmark("AdjustLevel2D", [](benchmark::State& s) {
    benchOperator<AdjustLevel2D>(
        s,
        [](AdjustLevel2D& a) {
          setC(a, "gamma", 0x80A06080u);
          setC(a, "inputLow", 0x10101010u);
        },
        1);
  });
  RegisterBenchmark("DetectEdges", [](benchmark::State& s) {
    benchOperator<DetectEdges>(
        s, [](DetectEdges& d) { setI(d, "mode", 2); }, 1);
  });
  RegisterBenchmark("HSB2RGB", [](benchmark::State& s) {
    benchOperator<HSB2RGB>(
        s, [](HSB2RGB&) {}, 1);
  });
  RegisterBenchmark("NormalMap", [](benchmark::State& s) {
    benchOperator<NormalMap>(
        s, [](NormalMap& n) { setF(n, "strength", 2.0f); }, 1);
  });

  // Transforms
  // Displacement maps are smooth in practice: a noise texture.
  auto displace = [](benchmark::State& state, int32_t mode) {
    // The noise map is updated once, before timing. Only Displace is invalidated in the loop, so
    // its map input stays clean and only the displacement work is timed.
    Pattern src;
    PerlinNoise map;
    testing::applyAuthoringDefaults(map);
    map.addInput(&src);
    setI(map, "octaves", 6);
    map.update();
    Displace op;
    testing::applyAuthoringDefaults(op);
    op.addInput(&src);
    op.addInput(&map);
    setV(op, "strength", 40, 40);
    setI(op, "mode", mode);
    timeUpdates(state, op);
  };
  // [=] copies the displace lambda into each registered benchmark.
  RegisterBenchmark("Displace offset map (noise map)", [=](benchmark::State& s) { displace(s, 0); });
  RegisterBenchmark("Displace slope map (noise map)", [=](benchmark::State& s) { displace(s, 1); });
  RegisterBenchmark("PolarCoords", [](benchmark::State& s) {
    benchOperator<PolarCoords>(
        s, [](PolarCoords&) {}, 1);
  });
  RegisterBenchmark("Transform2D rotate+zoom", [](benchmark::State& s) {
    benchOperator<Transform2D>(
        s,
        [](Transform2D& t) {
          setI(t, "angle", 20);
          setV(t, "zoom", 300, 280);
        },
        1);
  });
  RegisterBenchmark("CanvasSize pad", [](benchmark::State& s) { benchResized<CanvasSize>(s, [](CanvasSize&) {}); });
  RegisterBenchmark("CanvasSize tile", [](benchmark::State& s) {
    benchResized<CanvasSize>(s, [](CanvasSize& c) { setI(c, "tile", 1); });
  });
  RegisterBenchmark("ImageSize bilinear 256->512",
                    [](benchmark::State& s) { benchResized<ImageSize>(s, [](ImageSize&) {}); });
  RegisterBenchmark("Merge blend 0 composite 0", [](benchmark::State& s) {
    benchOperator<Merge>(
        s, [](Merge&) {}, 2);
  });
  RegisterBenchmark("Merge multiply composite 2", [](benchmark::State& s) {
    benchOperator<Merge>(
        s,
        [](Merge& m) {
          setI(m, "blend", 1);
          setI(m, "composite", 2);
        },
        2);
  });

  // External images and text
  RegisterBenchmark("ExternalBitmap decode 512 RGBA PNG", [](benchmark::State& state) {
    // The PNG is encoded once, outside the timed loop. The block frees the pattern before timing
    // starts.
    std::vector<uint8_t> png;
    {
      Pattern src;
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      image.width = kSize;
      image.height = kSize;
      image.format = PNG_FORMAT_RGBA;
      png_alloc_size_t size = 0;
      // With a null buffer, libpng only reports the size it needs in `size`. The second call then
      // writes the image, and the final resize trims the vector to the bytes actually written.
      png_image_write_to_memory(&image, nullptr, &size, 0, src.getBitmap().pixels, 0, nullptr);
      png.resize(size);
      png_image_write_to_memory(&image, png.data(), &size, 0, src.getBitmap().pixels, 0, nullptr);
      png.resize(size);
    }
    for (auto _ : state) {
      // Each iteration builds a fresh ExternalBitmap and applies its defaults, so construction and
      // decoding are timed together.
      ExternalBitmap e;
      testing::applyAuthoringDefaults(e);
      Reader reader(png.data(), png.size());
      e.load(reader);
      benchmark::DoNotOptimize(e.getBitmap().pixels);
    }
  });
  RegisterBenchmark("RenderText2 one line", [](benchmark::State& s) {
    benchOperator<RenderText2>(s, [](RenderText2& t) {
      setS(t, "text", "pelmar demo player");
      setI(t, "fontSize", 24);
      setV(t, "position", 10, 100);
    });
  });
}

// Collects real times to print the ratio table after the console report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps only the "min" aggregate of each benchmark. Adjusted times are per iteration in the
  // run's time unit, and toMs converts them to milliseconds. For nanoseconds the multiplier is
  // 1e9, so toMs = 1e-6 and 2,000,000 ns becomes 2 ms. The base reporter still prints everything
  // afterwards.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      // The table keeps the fastest of the repetitions: the machine is shared.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
        const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        std::string name = r.run_name.function_name;
        rows_.push_back({name, r.GetAdjustedCPUTime() * toMs, r.GetAdjustedRealTime() * toMs});
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // The ratio divides each row's CPU milliseconds by the memcpy row's. For example, 3.0 ms against
  // 0.05 ms prints 60.0. If a filter leaves out the memcpy row, copy stays 0 and every ratio
  // prints 0.0.
  void printTable() const {
    double copy = 0;
    for (const Row& r : rows_)
      if (r.name == "memcpy 1 MiB") copy = r.cpuMs;
    std::printf("\n%-44s %10s %10s %10s\n", "operator (512 x 512)", "CPU ms", "wall ms", "x memcpy");
    for (const Row& r : rows_)
      std::printf("%-44s %10.3f %10.3f %10.1f\n", r.name.c_str(), r.cpuMs, r.wallMs, copy > 0 ? r.cpuMs / copy : 0.0);
  }

 private:
  struct Row {
    std::string name;
    double cpuMs, wallMs;
  };
  // Holds one row per reported benchmark, in report order.
  std::vector<Row> rows_;
};

}  // namespace
}  // namespace pelmar

// Initialize takes out the flags it recognises. --single-thread is not one of them, so it stays in
// argv and is found by the loop before any benchmark is registered or run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--single-thread") == 0) pelmar::setBandThreads(1);
  pelmar::registerAll();
  pelmar::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The table is printed only after all runs have been reported.
  reporter.printTable();
  return 0;
}

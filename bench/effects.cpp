// Each post-processing effect at 640 x 360 on the headless context, beside a
// bare full-screen pass that issues the same number of texture reads
// directly (one program, one framebuffer, no graph, no state brackets).
// The ratio effect / bare is printed after the run per effect.
//
// [stand-in input] [bare pass] [effects] [main]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/authoring_defaults.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "graph/demo_context.h"
#include "graph/params.h"
#include "gpu/program.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/effects_blur.h"
#include "render/effects_color.h"
#include "render/effects_depth.h"
#include "render/effects_flood.h"

namespace pelmar {
namespace {

// This size is shared by the source textures, the bare pass's target and its viewport.
constexpr int kWidth = 640, kHeight = 360;

// ---------------------------------------------------------------------------
// [stand-in input]

// A render operator holding a colour and a depth texture of the bench size.
class Source : public RenderOperator {
 public:
  // Fills colour channels with byte patterns of the pixel index and sets alpha to 255. Depth ramps
  // along x from 0.5 toward 0.9: at x = 320 it is 0.5 + 0.4 * 320 / 640 = 0.7.
  Source() {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    std::vector<float> depth(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < depth.size(); ++i) {
      rgba[i * 4] = uint8_t(i * 7), rgba[i * 4 + 1] = uint8_t(i * 13), rgba[i * 4 + 2] = uint8_t(i);
      rgba[i * 4 + 3] = 255;
      depth[i] = 0.5f + 0.4f * float(i % kWidth) / kWidth;
    }
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Setting a non-mipmap minification filter keeps the single-level texture complete, because
    // GL's default minification filter expects mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kWidth, kHeight, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 depth.data());
    // Luminance mode returns the depth value in the colour channels when an effect samples the
    // depth texture.
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  TypeId typeId() const override { return 0; }
  // Both textures are built in the constructor, so updating this input does no work.
  void update() override { markClean(); }
  GLuint colorTexture() override { return color_; }
  GLuint depthTexture() override { return depth_; }
  RenderSize outputSize() override { return {kWidth, kHeight}; }

 private:
  GLuint color_ = 0, depth_ = 0;
};

// ---------------------------------------------------------------------------
// [bare pass]

// A full-screen pass of `reads` texture reads into a framebuffer, `passes`
// times, issued directly.
struct BarePass {
  GLuint program = 0, framebuffer = 0, target = 0;
  explicit BarePass(int reads) {
    // Generates a GLSL 1.10 shader that takes `reads` samples, each offset by i * (0.001, 0.0007),
    // and averages them. With reads = 3 it samples offsets 0, (0.001, 0.0007) and (0.002, 0.0014),
    // then divides by 3.0.
    const std::string fragment =
        "#version 110\nuniform sampler2D t;\nvoid main() {\n  vec4 c = vec4(0.0);\n"
        "  for (int i = 0; i < " +
        std::to_string(reads) +
        "; ++i)\n"
        "    c += texture2D(t, gl_TexCoord[0].st + float(i) * vec2(0.001, 0.0007));\n"
        "  gl_FragColor = c / " +
        std::to_string(reads) + ".0;\n}\n";
    const GLEntryPoints& g = gl();
    const GLuint shader = g.glCreateShader(GL_FRAGMENT_SHADER);
    const char* s = fragment.c_str();
    g.glShaderSource(shader, 1, &s, nullptr);
    g.glCompileShader(shader);
    program = g.glCreateProgram();
    g.glAttachShader(program, shader);
    // No vertex shader is attached, so gl_TexCoord[0] comes from fixed-function vertex processing.
    g.glLinkProgram(program);
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // The target gets storage but no data. Only the framebuffer writes into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.glGenFramebuffersEXT(1, &framebuffer);
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    // Unbinding leaves the default framebuffer current for whatever runs next.
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  }
  // Binds, draws `passes` quads with the source on the current texture unit, then restores program
  // 0 and the default framebuffer. These are the only state changes, against which the effects'
  // own brackets are measured.
  void run(GLuint source, int passes) {
    const GLEntryPoints& g = gl();
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    g.glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, source);
    for (int p = 0; p < passes; ++p) drawTexturedQuad();
    g.glUseProgram(0);
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  }
};

// ---------------------------------------------------------------------------
// [effects]

struct Case {
  const char* name;
  // Both counts size the matching bare pass, so each effect is compared with the same number of
  // reads.
  int reads;   // texture reads per pixel and pass
  int passes;  // full-screen passes per update
  std::function<std::unique_ptr<RenderOperator>(Source&, Source&)> make;
};

// Applies the defaults first, then connects the inputs in list order.
template <class T>
std::unique_ptr<RenderOperator> with(std::initializer_list<RenderOperator*> in) {
  auto op = std::make_unique<T>();
  testing::applyAuthoringDefaults(*op);  // each effect as an author leaves it
  for (RenderOperator* i : in) op->addInput(i);
  return op;
}

// The list is static, so the references that main captures into the registered lambdas stay valid
// for the whole run.
const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"fxPS2Blur", 19, 2, [](Source& a, Source&) { return with<fxPS2Blur>({&a}); }},
      {"RenderDirectionalBlur", 19, 2, [](Source& a, Source&) { return with<RenderDirectionalBlur>({&a}); }},
      {"RenderRadialBlur", 19, 1, [](Source& a, Source&) { return with<RenderRadialBlur>({&a}); }},
      {"RenderHalfRadialBlur", 10, 1, [](Source& a, Source&) { return with<RenderHalfRadialBlur>({&a}); }},
      {"ChannelMixer", 1, 1,
       [](Source& a, Source&) {
         auto op = with<ChannelMixer>({&a});
         op->invalidate();
         return op;
       }},
      {"fxContrast", 1, 1, [](Source& a, Source&) { return with<fxContrast>({&a}); }},
      {"fxDisplace2D", 2, 1,
       [](Source& a, Source& b) {
         return with<fxDisplace2D>({&a, &b});
       }},
      {"RenderDisplace2DHeight", 9, 1,
       [](Source& a, Source& b) {
         return with<RenderDisplace2DHeight>({&a, &b});
       }},
      {"RenderDepthToColor", 1, 1, [](Source& a, Source&) { return with<RenderDepthToColor>({&a}); }},
      {"DepthOfField", 3, 1,
       [](Source& a, Source& b) {
         return with<DepthOfField>({&a, &b});
       }},
      // 4 passes of 8 kernel taps plus one random read each, and the centre.
      {"RenderSSAO", 37, 1,
       [](Source& a, Source& b) {
         return with<RenderSSAO>({&a, &b});
       }},
      {"RenderMotionBlur", 20, 1, [](Source& a, Source&) { return with<RenderMotionBlur>({&a}); }},
  };
  return list;
}

struct Context {
  std::unique_ptr<HeadlessWindow> window;
  std::unique_ptr<Source> a, b;
};

// Built once, on first use. If the context or the GL entry points fail, window stays null and
// every benchmark skips. The sources are created only after the entry points load. Both sources
// hold identical textures, and b serves as the second input.
Context& context() {
  static Context c = [] {
    Context out;
    std::string error;
    out.window = createHeadless(kWidth, kHeight, error);
    if (!out.window) {
      std::fprintf(stderr, "no headless context: %s\n", error.c_str());
      return out;
    }
    std::vector<std::string> missing;
    if (!loadGLEntryPoints(missing, out.window->procAddress())) {
      std::fprintf(stderr, "GL entry points missing\n");
      out.window.reset();
      return out;
    }
    out.a = std::make_unique<Source>();
    out.b = std::make_unique<Source>();
    return out;
  }();
  return c;
}

// Keyed by case name and read by main after all runs. Each run of a benchmark overwrites the
// entry, so the last run's time remains.
std::map<std::string, double>& effectTimes() {
  static std::map<std::string, double> m;
  return m;
}
std::map<std::string, double>& bareTimes() {
  static std::map<std::string, double> m;
  return m;
}

// Wall milliseconds since `start`, divided by the iteration count. Zero iterations gives 0 instead
// of a division by zero.
double msPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return state.iterations() ? ms / double(state.iterations()) : 0.0;
}

void runEffect(benchmark::State& state, const Case& c) {
  Context& ctx = context();
  if (!ctx.window) return state.SkipWithError("no headless context");
  auto op = c.make(*ctx.a, *ctx.b);
  // The first update and its glFinish happen before `start`, so first-use costs on the GPU and in
  // the operator fall outside the measured time.
  op->update();
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    op->invalidate();
    op->update();
    // glFinish makes the CPU wait for the GPU, so the measured time covers the GPU work of each
    // update.
    glFinish();
  }
  effectTimes()[c.name] = msPerIteration(start, state);
}

void runBare(benchmark::State& state, const Case& c) {
  Context& ctx = context();
  if (!ctx.window) return state.SkipWithError("no headless context");
  // A fresh program and framebuffer are built on each call. The warm-up run keeps their first use
  // out of the timing.
  BarePass bare(c.reads);
  bare.run(ctx.a->colorTexture(), c.passes);
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bare.run(ctx.a->colorTexture(), c.passes);
    glFinish();
  }
  bareTimes()[c.name] = msPerIteration(start, state);
}

}  // namespace
}  // namespace pelmar

int main(int argc, char** argv) {
  using namespace pelmar;
  for (const Case& c : cases()) {
    // An effect and a bare benchmark are registered for every case before Initialize, so benchmark
    // filters apply to both.
    benchmark::RegisterBenchmark((std::string("effect/") + c.name).c_str(), [&c](benchmark::State& s) {
      runEffect(s, c);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("bare/") + c.name).c_str(), [&c](benchmark::State& s) {
      runBare(s, c);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-24s %10s %10s %7s\n", "effect", "effect ms", "bare ms", "ratio");
  for (const Case& c : cases()) {
    // operator[] inserts 0 for a case that was filtered out or skipped, and a zero bare time
    // prints a ratio of 0.00.
    const double e = effectTimes()[c.name], b = bareTimes()[c.name];
    std::printf("%-24s %10.3f %10.3f %7.2f\n", c.name, e, b, b > 0 ? e / b : 0.0);
  }
  return 0;
}

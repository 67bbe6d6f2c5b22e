// Frame time of the particle systems at 640 x 360 on the headless context:
// 100,000 dust particles and 20,000 particles on the sphere, each drawn by
// the engine (a SceneToRender over a camera and the operator) and beside it
// as a bare draw of the same quads with the same shader, issued directly from
// one vertex array, and once more one quad at a time with glBegin/glEnd
// (the engine draws from a vertex array; this shows what that buys). The
// twisted lines and the wire deformer are timed through the engine alone.
//
// `--pictures DIR` writes one frame of each scene to DIR/<name>.png first,
// and the bare frames of the dust and the sphere beside them, with how far
// they differ from the engine's.
//
// The scenes are in particle_scenes.h.
//
// [bare draws] [timing] [main]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "base/math.h"
#include "gpu/program.h"
#include "graph/demo_context.h"
#include "graph/params.h"
#include "platform/png_write.h"
#include "platform/window.h"
#include "render/render_operator.h"
#include "scene/particles.h"
#include "shaders/scene_dust_particles_vert.h"
#include "shaders/scene_particle_sphere_vert.h"

#include "particle_scenes.h"

namespace pelmar {
namespace {

using namespace bench;

// ---------------------------------------------------------------------------
// [bare draws]

// The same quads with the same vertex shader, issued directly: projection
// and view loaded by hand, the program's uniforms set once, the atlas bound.
struct BareDraw {
  gpu::GpuProgram program;
  std::vector<QuadVertex> quads;
  std::function<void()> uniforms;
  std::vector<std::pair<int, GLuint>> textures;  // (unit, texture); units 2, 3 are 1D

  void frame(bool immediate) {
    glClearColor(8 / 255.0f, 16 / 255.0f, 32 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The camera's frustum: half height near * tan(field of view) / 2.
    const double ey = 0.1 * std::tan(60 * 3.1416 / 180) * 0.5, ex = ey * kWidth / kHeight;
    glFrustum(-ex, ex, -ey, ey, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0.4, 3, 0, 0, 0, 0, 1, 0);
    // The state the engine draws the particles with: a scene without lights
    // blends, and nothing in these scenes turns the depth test on.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GLEntryPoints& g = gl();
    g.glUseProgram(program.id());
    for (auto [unit, texture] : textures) {
      g.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
      glBindTexture(unit >= 2 ? GL_TEXTURE_1D : GL_TEXTURE_2D, texture);
    }
    g.glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    uniforms();
    const GLint add = program.attribute(0), value = program.attribute(1);
    if (immediate) {
      glBegin(GL_QUADS);
      // One value per particle, then its four corners.
      for (size_t i = 0; i < quads.size(); ++i) {
        const QuadVertex& v = quads[i];
        if (i % 4 == 0) g.glVertexAttrib1f(GLuint(value), v.value);
        g.glVertexAttrib2f(GLuint(add), v.addX, v.addY);
        glVertex3f(v.x, v.y, v.z);
      }
      glEnd();
    } else {
      const char* base = reinterpret_cast<const char*>(quads.data());
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), base);
      g.glVertexAttribPointer(GLuint(add), 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), base + 12);
      g.glVertexAttribPointer(GLuint(value), 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), base + 20);
      g.glEnableVertexAttribArray(GLuint(add));
      g.glEnableVertexAttribArray(GLuint(value));
      glDrawArrays(GL_QUADS, 0, GLsizei(quads.size()));
      g.glDisableVertexAttribArray(GLuint(add));
      g.glDisableVertexAttribArray(GLuint(value));
      glDisableClientState(GL_VERTEX_ARRAY);
    }
    glDisable(GL_TEXTURE_2D);
    g.glUseProgram(0);
  }
};

// ---------------------------------------------------------------------------
// [timing]

struct Context {
  std::unique_ptr<HeadlessWindow> window;
  std::map<std::string, std::unique_ptr<Scene>> scenes;
};

Context& context() {
  static Context c = [] {
    Context out;
    std::string error;
    out.window = createHeadlessGL(kWidth, kHeight, error);
    if (!out.window) {
      std::fprintf(stderr, "no headless context: %s\n", error.c_str());
      return out;
    }
    DemoContext::instance().setScreenSize(kWidth, kHeight);
    out.scenes["dust"] = std::make_unique<Scene>(dustScene);
    out.scenes["sphere"] = std::make_unique<Scene>(sphereScene);
    out.scenes["twisted lines"] = std::make_unique<Scene>(twistedScene);
    out.scenes["wire"] = std::make_unique<Scene>(wireScene);
    return out;
  }();
  return c;
}

std::map<std::string, double>& times() {
  static std::map<std::string, double> m;
  return m;
}

// Keeps the fastest of repeated runs: the machine is shared, so slower runs
// measure the neighbours.
void record(const std::string& name, double ms) {
  auto [it, inserted] = times().try_emplace(name, ms);
  if (!inserted && ms < it->second) it->second = ms;
}

double msPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return state.iterations() ? ms / double(state.iterations()) : 0.0;
}

// `animated`: the operator is invalidated every frame, as an animated
// parameter would (the dust then rebuilds its particles).
void runEngine(benchmark::State& state, const std::string& name, bool animated) {
  Context& ctx = context();
  if (!ctx.window) return state.SkipWithError("no headless context");
  Scene& s = *ctx.scenes[name];
  SceneOperator* op = static_cast<SceneOperator*>(s.camera->inputs[0]);
  // Warm-up: llvmpipe compiles state-dependent variants on first use.
  for (int i = 0; i < 5; ++i) s.draw.draw();
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (animated) op->invalidate();
    s.draw.draw();
    glFinish();
  }
  record(name + (animated ? " (invalidated)" : ""), msPerIteration(start, state));
}

// The bare draw of the engine operator's current quads.
BareDraw bareFor(const std::string& name) {
  Context& ctx = context();
  BareDraw bare;
  std::string error;
  Operator* op = ctx.scenes[name]->camera->inputs[0];
  if (auto* dust = dynamic_cast<SceneDustParticles*>(op)) {
    static constexpr gpu::UniformSpec kUniforms[] = {
        {"gridSize", -1},     {"offset", -1},         {"focusDistance", -1}, {"focusRange", -1},
        {"textureCells", -1}, {"waveOffset", -1},     {"waveFrequency", -1}, {"waveAmplitude", -1},
        {"waveCenter", -1},   {"waveCenterDist", -1}, {"waveThickness", -1}, {"waveIntensity", -1}};
    static constexpr const char* kAttributes[] = {"vertexAdd", "row"};
    static const gpu::ProgramSource source = {"bare dust", scene_dust_particles_vert, nullptr, kUniforms, kAttributes};
    bare.program.build(source, error);
    bare.quads.assign(dust->quads().vertices().begin(), dust->quads().vertices().end());
    bare.textures = {{0, static_cast<RenderOperator*>(dust->inputs[0])->colorTexture()}};
    const gpu::GpuProgram* p = &bare.program;
    bare.uniforms = [p] {
      const GLEntryPoints& g = gl();
      g.glUniform1f(p->uniform(0), 6);
      g.glUniform3f(p->uniform(1), 0, 0, 0);
      g.glUniform1f(p->uniform(2), 3);
      g.glUniform1f(p->uniform(3), 2);
      g.glUniform2i(p->uniform(4), 2, 2);
      g.glUniform3f(p->uniform(5), 0, 0, 0);
      g.glUniform3f(p->uniform(6), 1, 1, 1);
      g.glUniform3f(p->uniform(7), 0.05f, 0.05f, 0.05f);
      g.glUniform3f(p->uniform(8), 0, 0, 0);
      g.glUniform1f(p->uniform(9), 1.2f);
      g.glUniform1f(p->uniform(10), 0.6f);
      g.glUniform1f(p->uniform(11), 0.4f);
    };
  } else if (auto* sphere = dynamic_cast<SceneParticleSphere*>(op)) {
    // The samplers are set by the bare draw itself, as before.
    static constexpr gpu::UniformSpec kUniforms[] = {{"distortionTexture", -1}, {"lifetimeColorTexture", -1},
                                                     {"radiusTexture", -1},     {"distortOffset", -1},
                                                     {"distortScale", -1},      {"distortSaturation", -1}};
    static constexpr const char* kAttributes[] = {"vertexAdd", "lifetime"};
    static const gpu::ProgramSource source = {"bare sphere", scene_particle_sphere_vert, nullptr, kUniforms,
                                              kAttributes};
    bare.program.build(source, error);
    bare.quads.assign(sphere->quads().vertices().begin(), sphere->quads().vertices().end());
    for (int unit = 0; unit < 4; ++unit)
      bare.textures.push_back({unit, static_cast<RenderOperator*>(sphere->inputs[size_t(unit)])->colorTexture()});
    // The distortion repeats, as the operator has it while it draws.
    glBindTexture(GL_TEXTURE_2D, bare.textures[1].second);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    const gpu::GpuProgram* p = &bare.program;
    bare.uniforms = [p] {
      const GLEntryPoints& g = gl();
      g.glUniform1i(p->uniform(0), 1);
      g.glUniform1i(p->uniform(1), 2);
      g.glUniform1i(p->uniform(2), 3);
      g.glUniform2f(p->uniform(3), 0, 0);
      g.glUniform2f(p->uniform(4), 1, 1);
      g.glUniform4f(p->uniform(5), 0.05f, 0.1f, 0.1f, 0);
    };
  }
  if (!error.empty()) std::fprintf(stderr, "bare program: %s\n", error.c_str());
  return bare;
}

void runBare(benchmark::State& state, const std::string& name, bool immediate) {
  Context& ctx = context();
  if (!ctx.window) return state.SkipWithError("no headless context");
  ctx.scenes[name]->draw.draw();  // the operator's quads as of now
  BareDraw bare = bareFor(name);
  for (int i = 0; i < 5; ++i) bare.frame(immediate);
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bare.frame(immediate);
    glFinish();
  }
  record(name + (immediate ? " bare glBegin/glEnd" : " bare arrays"), msPerIteration(start, state));
  bare.program.release();
}

std::vector<uint8_t> readFrame() {
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4), rows(rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const size_t stride = size_t(kWidth) * 4;
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(&rows[size_t(y) * stride], &rgba[size_t(kHeight - 1 - y) * stride], stride);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  return rows;
}

void save(const std::string& dir, std::string name, const std::vector<uint8_t>& rows) {
  for (char& c : name)
    if (c == ' ') c = '_';
  std::string error;
  if (!writePng(dir + "/" + name + ".png", kWidth, kHeight, rows, error)) std::fprintf(stderr, "%s\n", error.c_str());
}

// One frame of every scene into DIR/<name>.png (after a few frames, so the
// sphere's particles have moved), and the bare draws of the dust and the
// sphere into DIR/bare_<name>.png, with how far they differ from the engine's.
void writePictures(const std::string& dir) {
  Context& ctx = context();
  if (!ctx.window) return;
  for (auto& [name, scene] : ctx.scenes) {
    for (int i = 0; i < 60; ++i) scene->draw.draw();
    const std::vector<uint8_t> engine = readFrame();
    save(dir, name, engine);
    if (name != "dust" && name != "sphere") continue;
    BareDraw bare = bareFor(name);
    bare.frame(false);
    const std::vector<uint8_t> direct = readFrame();
    bare.program.release();
    save(dir, "bare " + name, direct);
    int worst = 0;
    size_t differing = 0;
    for (size_t i = 0; i < engine.size(); i += 4) {
      int d = 0;
      for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(engine[i + c]) - int(direct[i + c])));
      worst = std::max(worst, d);
      differing += d > 2;
    }
    std::printf("%s: engine and bare frames differ by at most %d; %zu of %d pixels by more than 2\n", name.c_str(),
                worst, differing, kWidth * kHeight);
  }
}

}  // namespace
}  // namespace pelmar

// ---------------------------------------------------------------------------
// [main]

int main(int argc, char** argv) {
  using namespace pelmar;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--pictures") == 0) {
      writePictures(argv[i + 1]);
      for (int j = i + 2; j < argc; ++j) argv[j - 2] = argv[j];
      argc -= 2;
      break;
    }
  for (const char* name : {"dust", "sphere"}) {
    const std::string n = name;
    benchmark::RegisterBenchmark(("engine/" + n).c_str(), [n](benchmark::State& s) {
      runEngine(s, n, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("bare_arrays/" + n).c_str(), [n](benchmark::State& s) {
      runBare(s, n, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("bare_immediate/" + n).c_str(), [n](benchmark::State& s) {
      runBare(s, n, true);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("engine_invalidated/dust", [](benchmark::State& s) {
    runEngine(s, "dust", true);
  })->Unit(benchmark::kMillisecond);
  for (const char* name : {"twisted lines", "wire"}) {
    const std::string n = name;
    benchmark::RegisterBenchmark(("engine/" + n).c_str(), [n](benchmark::State& s) {
      runEngine(s, n, false);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-8s %12s %12s %7s %16s %7s\n", "scene", "engine ms", "arrays ms", "ratio", "glBegin/End ms", "ratio");
  for (const char* name : {"dust", "sphere"}) {
    const std::string n = name;
    const double e = times()[n], a = times()[n + " bare arrays"], b = times()[n + " bare glBegin/glEnd"];
    std::printf("%-8s %12.3f %12.3f %7.2f %16.3f %7.2f\n", name, e, a, a > 0 ? e / a : 0.0, b, a > 0 ? b / a : 0.0);
  }
  std::printf("dust, invalidated every frame (particles rebuilt): %.3f ms\n", times()["dust (invalidated)"]);
  return 0;
}

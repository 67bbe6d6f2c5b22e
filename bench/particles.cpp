// Frame time of the particle systems at 640 x 360 on the headless context:
// 100,000 dust particles and 20,000 particles on the sphere, each drawn by
// the engine (a SceneToRender over a camera and the operator) and beside it
// as a bare draw of the same quads with the same shader, issued directly from
// one vertex array, and once more one quad at a time with glBegin/glEnd
// (the engine draws from a vertex array; this shows what that buys). The
// twisted lines and the wire deformer are timed through the engine alone.
//
// `--pictures DIR` writes one frame of each scene to DIR/<name>.png first.
//
// [stand-in textures] [scenes] [bare draws] [timing] [main]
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
#include "mesh/mesh_operator.h"
#include "platform/png_write.h"
#include "platform/window.h"
#include "render/render_operator.h"
#include "render/render_sources.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/line_deformers.h"
#include "scene/mesh_to_scene.h"
#include "scene/particles.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"
#include "shaders/scene_dust_particles_vert.h"
#include "shaders/scene_particle_sphere_vert.h"
#include "signal/spline.h"

namespace pelmar {
namespace {

constexpr int kWidth = 640, kHeight = 360;

// ---------------------------------------------------------------------------
// [stand-in textures]

// A render operator holding one texture made from a function of (s, t).
class Texture : public RenderOperator {
 public:
  Texture(int w, int h, GLenum target, const std::function<void(float, float, uint8_t*)>& paint)
      : target_(target) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        paint((x + 0.5f) / float(w), (y + 0.5f) / float(h), &rgba[(size_t(y) * w + x) * 4]);
    glGenTextures(1, &texture_);
    glBindTexture(target, texture_);
    if (target == GL_TEXTURE_1D)
      glTexImage1D(target, 0, GL_RGBA8, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    else
      glTexImage2D(target, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(target, 0);
  }
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }
  GLuint colorTexture() override { return texture_; }
  GLuint depthTexture() override { return 0; }
  RenderSize outputSize() override { return {kWidth, kHeight}; }

 private:
  GLenum target_;
  GLuint texture_ = 0;
};

void put(uint8_t* p, float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(255 * std::fmin(1.0f, std::fmax(0.0f, c[i]))));
}

// ---------------------------------------------------------------------------
// [scenes]

// A camera 3 in front of the origin over one scene, drawn by a SceneToRender.
struct Scene {
  std::vector<std::unique_ptr<Operator>> owned;
  Camera* camera = nullptr;
  SceneToRender draw;
  template <class T, class... A>
  T& make(A&&... a) {
    owned.push_back(std::make_unique<T>(std::forward<A>(a)...));
    return static_cast<T&>(*owned.back());
  }
  explicit Scene(SceneOperator& (*build)(Scene&)) {
    camera = &make<Camera>();
    camera->param<Vector3FloatOperator>(Camera::kPosition)->set(Vec3{0, 0.4f, 3});
    camera->param<Vector3FloatOperator>(Camera::kTarget)->set(Vec3{0, 0, 0});
    camera->param<FloatOperator>(Camera::kFieldOfView)->setValue(60);
    camera->param<FloatOperator>(Camera::kAspect)->setValue(float(kWidth) / kHeight);
    camera->param<Vector2FloatOperator>(Camera::kZoom)->set(1, 1);
    camera->param<FloatOperator>(Camera::kNear)->setValue(0.1f);
    camera->param<FloatOperator>(Camera::kFar)->setValue(100);
    camera->param<IntOperator>(Camera::kClearFlags)->setValue(3);
    camera->param<ColorOperator>(Camera::kClearColor)->setColor(0xff201008u);
    camera->addInput(&build(*this));
    draw.addInput(camera);
  }
};

SceneOperator& dustScene(Scene& s) {
  // A 2 x 2 atlas of soft discs: warm and cool rows, sharp and blurred columns.
  auto& atlas = s.make<Texture>(64, 64, GL_TEXTURE_2D, [](float u, float v, uint8_t* p) {
    const int column = u < 0.5f ? 0 : 1, row = v < 0.5f ? 0 : 1;
    const float du = (u - (column + 0.5f) / 2) * 4, dv = (v - (row + 0.5f) / 2) * 4;
    const float r = std::sqrt(du * du + dv * dv);
    const float edge = column == 0 ? 0.1f : 0.6f;
    const float a = std::fmin(1.0f, std::fmax(0.0f, (1 - r) / edge));
    put(p, row ? 0.6f : 1.0f, 0.8f, row ? 1.0f : 0.6f, a);
  });
  auto& dust = s.make<SceneDustParticles>();
  dust.param<IntOperator>(SceneDustParticles::kCount)->setValue(100000);
  dust.param<IntOperator>(SceneDustParticles::kSeed)->setValue(1);
  dust.param<FloatOperator>(SceneDustParticles::kGridSize)->setValue(6);
  dust.param<Vector2FloatOperator>(SceneDustParticles::kSizeRange)->set(0.01f, 0.03f);
  dust.param<Vector3FloatOperator>(SceneDustParticles::kOffset)->set(Vec3{0, 0, 0});
  dust.param<FloatOperator>(SceneDustParticles::kFocusDistance)->setValue(3);
  dust.param<FloatOperator>(SceneDustParticles::kFocusRange)->setValue(2);
  dust.param<Vector2IntOperator>(SceneDustParticles::kTextureCells)->set(2, 2);
  dust.param<Vector3FloatOperator>(SceneDustParticles::kWaveOffset)->set(Vec3{0, 0, 0});
  dust.param<Vector3FloatOperator>(SceneDustParticles::kWaveFrequency)->set(Vec3{1, 1, 1});
  dust.param<Vector3FloatOperator>(SceneDustParticles::kWaveAmplitude)->set(Vec3{0.05f, 0.05f, 0.05f});
  dust.param<Vector3FloatOperator>(SceneDustParticles::kWaveCenter)->set(Vec3{0, 0, 0});
  dust.param<FloatOperator>(SceneDustParticles::kWaveCenterDist)->setValue(1.2f);
  dust.param<FloatOperator>(SceneDustParticles::kWaveThickness)->setValue(0.6f);
  dust.param<FloatOperator>(SceneDustParticles::kWaveIntensity)->setValue(0.4f);
  dust.addInput(&atlas);
  return dust;
}

SceneOperator& sphereScene(Scene& s) {
  // The sprite's right edge column is what the quads read (u from 1 to 2 on
  // a clamped texture): a vertical soft profile.
  auto& sprite = s.make<Texture>(16, 32, GL_TEXTURE_2D, [](float, float v, uint8_t* p) {
    put(p, 1, 1, 1, std::sin(3.1416f * v));
  });
  auto& distortion = s.make<Texture>(64, 64, GL_TEXTURE_2D, [](float u, float v, uint8_t* p) {
    put(p, 0.5f + 0.5f * std::sin(12 * u), 0.5f + 0.5f * std::cos(9 * v), 0.5f + 0.5f * std::sin(7 * (u + v)), 1);
  });
  auto& colours = s.make<Texture>(16, 1, GL_TEXTURE_1D, [](float u, float, uint8_t* p) {
    put(p, 0.3f + 0.7f * u, 0.2f + 0.6f * u * u, 1.0f - 0.6f * u, 1);  // old blue to young gold
  });
  auto& radii = s.make<Texture>(16, 1, GL_TEXTURE_1D, [](float u, float, uint8_t* p) {
    const float r = std::sin(3.1416f * u);
    put(p, r, r, r, 1);
  });
  auto& sphere = s.make<SceneParticleSphere>();
  sphere.param<IntOperator>(SceneParticleSphere::kCount)->setValue(20000);
  sphere.param<IntOperator>(SceneParticleSphere::kSeed)->setValue(3);
  sphere.param<FloatOperator>(SceneParticleSphere::kRadius)->setValue(1);
  sphere.param<FloatOperator>(SceneParticleSphere::kSpeed)->setValue(1);
  sphere.param<IntOperator>(SceneParticleSphere::kAttractorCount)->setValue(12);
  sphere.param<IntOperator>(SceneParticleSphere::kAttractorSeed)->setValue(5);
  sphere.param<IntOperator>(SceneParticleSphere::kLifetime)->setValue(300);
  sphere.param<Vector2FloatOperator>(SceneParticleSphere::kSizeRange)->set(0.02f, 0.05f);
  sphere.param<Vector4FloatOperator>(SceneParticleSphere::kDistortSaturation)->set(0.05f, 0.1f, 0.1f, 0);
  sphere.param<Vector2FloatOperator>(SceneParticleSphere::kDistortScale)->set(1, 1);
  sphere.param<Vector2FloatOperator>(SceneParticleSphere::kDistortOffset)->set(0, 0);
  for (RenderOperator* in : std::initializer_list<RenderOperator*>{&sprite, &distortion, &colours, &radii})
    sphere.addInput(in);
  return sphere;
}

// A mesh of points or lines the test of each scene fills.
class BenchMesh : public MeshOperator {
 public:
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }
  MeshData& data() { return mesh_; }
};

SceneOperator& twistedScene(Scene& s) {
  // 64 strands of 400 points; x runs along the path, y is the variation.
  auto& mesh = s.make<BenchMesh>();
  const uint8_t white[4] = {255, 255, 255, 255};
  for (int strand = 0; strand < 64; ++strand)
    for (int i = 0; i < 400; ++i)
      mesh.data().vertices.emplace_back(Vec3{-2 + 4 * i / 400.0f, float(strand) / 8 - 4, 0}, Vec3{0, 0, 1},
                                        white, 0, 0);
  mesh.data().pointCount = int32_t(mesh.data().vertices.size());
  auto& leaf = s.make<MeshToScene>();
  leaf.addInput(&mesh);
  auto& lines = s.make<SceneTwistedLines>();
  auto vec4 = [&](int i, float x, float y, float z, float w) { lines.param<Vector4FloatOperator>(i)->set(x, y, z, w); };
  vec4(SceneTwistedLines::kOffsetA, 0, 0, 0, 0);
  vec4(SceneTwistedLines::kScaleA, 1, 0.5f, 0.5f, 0);
  vec4(SceneTwistedLines::kFrequencyA, 1, 2, 2, 0);
  vec4(SceneTwistedLines::kPhaseA, 0, 0, 1.5f, 0);
  vec4(SceneTwistedLines::kOffsetB, 0, 0, 0, 0);
  vec4(SceneTwistedLines::kScaleB, 0, 0.2f, 0.2f, 0);
  vec4(SceneTwistedLines::kFrequencyB, 1, 5, 4, 0);
  vec4(SceneTwistedLines::kPhaseB, 0, 0, 0, 0);
  vec4(SceneTwistedLines::kScatterFrequency, 3, 2, 1, 0);
  lines.param<ColorOperator>(SceneTwistedLines::kLineColor)->setColor(0xffd0a060u);
  lines.param<FloatOperator>(SceneTwistedLines::kScatterStrength)->setValue(0.05f);
  lines.param<FloatOperator>(SceneTwistedLines::kPointSizeScale)->setValue(0.06f);
  lines.param<FloatOperator>(SceneTwistedLines::kPointSizeRangeMin)->setValue(1);
  lines.param<FloatOperator>(SceneTwistedLines::kPointSizeRangeMax)->setValue(20);
  lines.param<FloatOperator>(SceneTwistedLines::kPathShift)->setValue(0);
  lines.param<FloatOperator>(SceneTwistedLines::kPathDelta)->setValue(0.05f);
  lines.param<FloatOperator>(SceneTwistedLines::kVariationOffset)->setValue(0);
  lines.param<FloatOperator>(SceneTwistedLines::kVariationScale)->setValue(0.3f);
  lines.addInput(&leaf);
  return lines;
}

SceneOperator& wireScene(Scene& s) {
  // A tube of 24 sides and 200 rings along y (0..3), laid along a helix.
  auto& mesh = s.make<BenchMesh>();
  const uint8_t white[4] = {255, 255, 255, 255};
  const int sides = 24, rings = 200;
  auto vertex = [&](int ring, int side) {
    const float a = 2 * 3.1416f * side / sides;
    const Vec3 n{std::cos(a), 0, std::sin(a)};
    return MeshVertex(Vec3{0.08f * n.x, 3.0f * float(ring) / rings, 0.08f * n.z}, n, white, float(side) / sides,
                      float(ring) / rings);
  };
  for (int r = 0; r < rings; ++r)
    for (int k = 0; k < sides; ++k)
      for (auto [dr, dk] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}})
        mesh.data().vertices.push_back(vertex(r + dr, k + dk));
  mesh.data().quadCount = rings * sides;
  auto& leaf = s.make<MeshToScene>();
  leaf.addInput(&mesh);
  auto& path = s.make<SplineSpiral>();
  auto& deform = s.make<SceneWireDeform>();
  deform.param<Vector3FloatOperator>(SceneWireDeform::kLengthAxis)->set(Vec3{0, 1, 0});
  deform.param<Vector3FloatOperator>(SceneWireDeform::kUpAxis)->set(Vec3{0, 0, 1});
  deform.param<FloatOperator>(SceneWireDeform::kUStart)->setValue(0);
  deform.param<FloatOperator>(SceneWireDeform::kULength)->setValue(1);
  deform.param<IntOperator>(SceneWireDeform::kResolution)->setValue(256);
  deform.param<Vector2FloatOperator>(SceneWireDeform::kSplineValueRange)->set(0, 3);
  deform.param<FloatOperator>(SceneWireDeform::kTangentDelta)->setValue(0.01f);
  deform.param<FloatOperator>(SceneWireDeform::kScale)->setValue(1);
  deform.param<FloatOperator>(SceneWireDeform::kDeltaScale)->setValue(0.5f);
  deform.param<FloatOperator>(SceneWireDeform::kRotation)->setValue(0);
  deform.param<FloatOperator>(SceneWireDeform::kDeltaRotation)->setValue(90);
  deform.param<FloatOperator>(SceneWireDeform::kDeltaOrigin)->setValue(0);
  deform.param<IntOperator>(SceneWireDeform::kGlossMap)->setValue(0);
  deform.addInput(&leaf);
  deform.addInput(&path);
  // Centre the helix (it rises along y from 0 to 3). A move only: the
  // deformer takes the inverse of the modelview as a rigid one.
  auto& place = s.make<SceneTransform>();
  place.param<Vector3FloatOperator>(SceneTransform::kScale)->set(Vec3{1, 1, 1});
  place.param<Vector3FloatOperator>(SceneTransform::kTranslation)->set(Vec3{0, -1.5f, 0});
  place.addInput(&deform);
  // Lit by a light above and to the side; four stripes around the tube show
  // the twist.
  auto& white2 = s.make<Texture>(8, 2, GL_TEXTURE_2D, [](float u, float, uint8_t* p) {
    const bool stripe = int(u * 8) % 2 == 0;
    put(p, stripe ? 0.9f : 0.3f, stripe ? 0.8f : 0.4f, stripe ? 0.7f : 0.8f, 1);
  });
  auto& texture = s.make<SetTexture>();
  texture.param<IntOperator>(SetTexture::kUnit)->setValue(0);
  texture.param<IntOperator>(SetTexture::kUvSet)->setValue(0);
  texture.param<IntOperator>(SetTexture::kWrapS)->setValue(GL_REPEAT);
  texture.param<IntOperator>(SetTexture::kWrapT)->setValue(GL_REPEAT);
  texture.addInput(&place);
  texture.addInput(&white2);
  auto& light = s.make<PointLight>();
  light.param<ColorOperator>(PointLight::kAmbient)->setColor(0xff202020u);
  light.param<ColorOperator>(PointLight::kDiffuse)->setColor(0xffffffffu);
  light.param<ColorOperator>(PointLight::kSpecular)->setColor(0xffffffffu);
  light.param<Vector3FloatOperator>(PointLight::kIntensity)->set(Vec3{1, 1, 1});
  light.param<Vector3FloatOperator>(PointLight::kAttenuation)->set(Vec3{1, 0, 0});
  light.param<IntOperator>(PointLight::kEnabled)->setValue(1);
  auto& lightPlace = s.make<SceneTransform>();
  lightPlace.param<Vector3FloatOperator>(SceneTransform::kScale)->set(Vec3{1, 1, 1});
  lightPlace.param<Vector3FloatOperator>(SceneTransform::kTranslation)->set(Vec3{-2, 2, 3});
  lightPlace.addInput(&light);
  // Depth-tested, so the tube's near side hides its far side.
  auto& depth = s.make<ZBuffer>();
  depth.param<IntOperator>(ZBuffer::kDepthMode)->setValue(0);
  depth.param<IntOperator>(ZBuffer::kDepthFunc)->setValue(GL_LEQUAL);
  depth.addInput(&texture);
  auto& all = s.make<SceneAdd>();
  all.addInput(&lightPlace);
  all.addInput(&depth);
  return all;
}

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
    out.window = createHeadless(kWidth, kHeight, error);
    std::vector<std::string> missing;
    if (!out.window || !loadGLEntryPoints(missing, out.window->procAddress())) {
      std::fprintf(stderr, "no headless context: %s\n", error.c_str());
      out.window.reset();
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

std::map<std::string, double>& times() { static std::map<std::string, double> m; return m; }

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
    static const gpu::ProgramSource source = {"bare dust", scene_dust_particles_vert, nullptr,
        {"gridSize", "offset", "focusDistance", "focusRange", "textureCells", "waveOffset", "waveFrequency",
         "waveAmplitude", "waveCenter", "waveCenterDist", "waveThickness", "waveIntensity"},
        {"vertexAdd", "row"}};
    bare.program.build(source, error);
    bare.quads = dust->quads().vertices();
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
    static const gpu::ProgramSource source = {"bare sphere", scene_particle_sphere_vert, nullptr,
        {"distortionTexture", "lifetimeColorTexture", "radiusTexture", "distortOffset", "distortScale",
         "distortSaturation"},
        {"vertexAdd", "lifetime"}};
    bare.program.build(source, error);
    bare.quads = sphere->quads().vertices();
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
    std::printf("%s: engine and bare frames differ by at most %d; %zu of %d pixels by more than 2\n",
                name.c_str(), worst, differing, kWidth * kHeight);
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
    benchmark::RegisterBenchmark(("engine/" + n).c_str(), [n](benchmark::State& s) { runEngine(s, n, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("bare_arrays/" + n).c_str(), [n](benchmark::State& s) { runBare(s, n, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("bare_immediate/" + n).c_str(), [n](benchmark::State& s) { runBare(s, n, true); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("engine_invalidated/dust", [](benchmark::State& s) { runEngine(s, "dust", true); })
      ->Unit(benchmark::kMillisecond);
  for (const char* name : {"twisted lines", "wire"}) {
    const std::string n = name;
    benchmark::RegisterBenchmark(("engine/" + n).c_str(), [n](benchmark::State& s) { runEngine(s, n, false); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-8s %12s %12s %7s %16s %7s\n", "scene", "engine ms", "arrays ms", "ratio", "glBegin/End ms",
              "ratio");
  for (const char* name : {"dust", "sphere"}) {
    const std::string n = name;
    const double e = times()[n], a = times()[n + " bare arrays"], b = times()[n + " bare glBegin/glEnd"];
    std::printf("%-8s %12.3f %12.3f %7.2f %16.3f %7.2f\n", name, e, a, a > 0 ? e / a : 0.0, b,
                a > 0 ? b / a : 0.0);
  }
  std::printf("dust, invalidated every frame (particles rebuilt): %.3f ms\n", times()["dust (invalidated)"]);
  return 0;
}

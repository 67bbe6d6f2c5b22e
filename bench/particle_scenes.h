// The scenes bench/particles times and draws: a camera 3 in front of the
// origin over 100,000 dust particles, 20,000 particles on a sphere, bundles of
// twisted lines and a lit, striped tube laid along a helix, with stand-in
// textures made from functions.
//
// [stand-in textures] [scenes]
#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "base/gl.h"
#include "base/math.h"
#include "graph/params.h"
#include "mesh/mesh_operator.h"
#include "render/render_operator.h"
#include "render/render_sources.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/line_deformers.h"
#include "scene/mesh_to_scene.h"
#include "scene/particles.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"
#include "signal/spline.h"

namespace pelmar::bench {

// These sizes give the camera aspect (640 / 360 ≈ 1.78) and the outputSize that every Texture
// reports, whatever its own w and h.
inline constexpr int kWidth = 640, kHeight = 360;

// ---------------------------------------------------------------------------
// [stand-in textures]

// A render operator holding one texture made from a function of (s, t).
class Texture : public RenderOperator {
 public:
  // paint is called once per texel with the texel centre, so at w = 64 texel 0 gets s = 0.5 / 64.
  // It writes four RGBA bytes through the pointer.
  Texture(int w, int h, GLenum target, const std::function<void(float, float, uint8_t*)>& paint) : target_(target) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) paint((x + 0.5f) / float(w), (y + 0.5f) / float(h), &rgba[(size_t(y) * w + x) * 4]);
    // The texture is created in the constructor, so a GL context must be current whenever a
    // Texture is made.
    glGenTextures(1, &texture_);
    glBindTexture(target, texture_);
    if (target == GL_TEXTURE_1D)
      glTexImage1D(target, 0, GL_RGBA8, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    else
      glTexImage2D(target, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Every texture uses linear filtering and clamps at the edge on both axes. The sphere's sprite
    // relies on that clamp, and the wire scene's SetTexture asks for repeat instead.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The binding is reset to 0 so that creating textures leaves no texture bound.
    glBindTexture(target, 0);
  }
  TypeId typeId() const override { return 0; }
  // The image is fixed at construction, so update only marks the operator clean, and depthTexture
  // returns 0 for no depth.
  void update() override { markClean(); }
  GLuint colorTexture() override { return texture_; }
  GLuint depthTexture() override { return 0; }
  RenderSize outputSize() override { return {kWidth, kHeight}; }

 private:
  GLenum target_;
  GLuint texture_ = 0;
};

inline void put(uint8_t* p, float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  // Each channel is clamped to [0, 1], scaled by 255 and rounded, so 0.5 gives 127.5, which lround
  // makes 128.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(255 * std::fmin(1.0f, std::fmax(0.0f, c[i]))));
}

// ---------------------------------------------------------------------------
// [scenes]

// A camera 3 in front of the origin over one scene, drawn by a SceneToRender.
struct Scene {
  // owned keeps every operator alive for the Scene's lifetime. The unique_ptrs keep addresses
  // stable as the vector grows, which the pointers passed to addInput depend on.
  std::vector<std::unique_ptr<Operator>> owned;
  Camera* camera = nullptr;
  SceneToRender draw;
  template <class T, class... A>
  T& make(A&&... a) {
    owned.push_back(std::make_unique<T>(std::forward<A>(a)...));
    // The static_cast is valid because the element was just created as a T.
    return static_cast<T&>(*owned.back());
  }
  // The camera is made before build runs, so it is always owned[0]. The operator build returns
  // becomes the camera's input, and the camera feeds draw.
  explicit Scene(SceneOperator& (*build)(Scene&)) {
    camera = &make<Camera>();
    // The camera sits at (0, 0.4, 3) looking at the origin, slightly above the scene.
    camera->param(Camera::kPosition)->set(Vec3{0, 0.4f, 3});
    camera->param(Camera::kTarget)->set(Vec3{0, 0, 0});
    camera->param(Camera::kFieldOfView)->setValue(60);
    camera->param(Camera::kAspect)->setValue(float(kWidth) / kHeight);
    camera->param(Camera::kZoom)->set(1, 1);
    camera->param(Camera::kNear)->setValue(0.1f);
    camera->param(Camera::kFar)->setValue(100);
    camera->param(Camera::kClearFlags)->setValue(3);
    camera->param(Camera::kClearColor)->setColor(0xff201008u);
    camera->addInput(&build(*this));
    draw.addInput(camera);
  }
};

inline SceneOperator& dustScene(Scene& s) {
  // A 2 x 2 atlas of soft discs: warm and cool rows, sharp and blurred columns.
  auto& atlas = s.make<Texture>(64, 64, GL_TEXTURE_2D, [](float u, float v, uint8_t* p) {
    // Each quadrant of the atlas holds one disc centred at (column + 0.5) / 2, that is 0.25 or
    // 0.75. Scaling the offset by 4 puts the quadrant edge at r = 1.
    const int column = u < 0.5f ? 0 : 1, row = v < 0.5f ? 0 : 1;
    const float du = (u - (column + 0.5f) / 2) * 4, dv = (v - (row + 0.5f) / 2) * 4;
    const float r = std::sqrt(du * du + dv * dv);
    const float edge = column == 0 ? 0.1f : 0.6f;
    // Alpha is (1 − r) / edge clamped to [0, 1]. At r = 0.5 the sharp column (edge 0.1) gives 1,
    // while the blurred column (edge 0.6) gives 0.83.
    const float a = std::fmin(1.0f, std::fmax(0.0f, (1 - r) / edge));
    // Row 0 is warm (1, 0.8, 0.6) and row 1 is cool (0.6, 0.8, 1).
    put(p, row ? 0.6f : 1.0f, 0.8f, row ? 1.0f : 0.6f, a);
  });
  auto& dust = s.make<SceneDustParticles>();
  dust.param(SceneDustParticles::kCount)->setValue(100000);
  dust.param(SceneDustParticles::kSeed)->setValue(1);
  dust.param(SceneDustParticles::kGridSize)->setValue(6);
  dust.param(SceneDustParticles::kSizeRange)->set(0.01f, 0.03f);
  dust.param(SceneDustParticles::kOffset)->set(Vec3{0, 0, 0});
  dust.param(SceneDustParticles::kFocusDistance)->setValue(3);
  dust.param(SceneDustParticles::kFocusRange)->setValue(2);
  // A 2 × 2 cell layout matches the atlas drawn above.
  dust.param(SceneDustParticles::kTextureCells)->set(2, 2);
  dust.param(SceneDustParticles::kWaveOffset)->set(Vec3{0, 0, 0});
  dust.param(SceneDustParticles::kWaveFrequency)->set(Vec3{1, 1, 1});
  dust.param(SceneDustParticles::kWaveAmplitude)->set(Vec3{0.05f, 0.05f, 0.05f});
  dust.param(SceneDustParticles::kWaveCenter)->set(Vec3{0, 0, 0});
  dust.param(SceneDustParticles::kWaveCenterDist)->setValue(1.2f);
  dust.param(SceneDustParticles::kWaveThickness)->setValue(0.6f);
  dust.param(SceneDustParticles::kWaveIntensity)->setValue(0.4f);
  dust.addInput(&atlas);
  return dust;
}

inline SceneOperator& sphereScene(Scene& s) {
  // The sprite's right edge column is what the quads read (u from 1 to 2 on
  // a clamped texture): a vertical soft profile.
  auto& sprite = s.make<Texture>(16, 32, GL_TEXTURE_2D,
                                 [](float, float v, uint8_t* p) { put(p, 1, 1, 1, std::sin(3.1416f * v)); });
  auto& distortion = s.make<Texture>(64, 64, GL_TEXTURE_2D, [](float u, float v, uint8_t* p) {
    put(p, 0.5f + 0.5f * std::sin(12 * u), 0.5f + 0.5f * std::cos(9 * v), 0.5f + 0.5f * std::sin(7 * (u + v)), 1);
  });
  auto& colours = s.make<Texture>(16, 1, GL_TEXTURE_1D, [](float u, float, uint8_t* p) {
    put(p, 0.3f + 0.7f * u, 0.2f + 0.6f * u * u, 1.0f - 0.6f * u, 1);  // old blue to young gold
  });
  // The radii texture is a grey ramp of sin(π·u), so its value is highest at the middle texel and
  // lowest at both ends.
  auto& radii = s.make<Texture>(16, 1, GL_TEXTURE_1D, [](float u, float, uint8_t* p) {
    const float r = std::sin(3.1416f * u);
    put(p, r, r, r, 1);
  });
  auto& sphere = s.make<SceneParticleSphere>();
  sphere.param(SceneParticleSphere::kCount)->setValue(20000);
  sphere.param(SceneParticleSphere::kSeed)->setValue(3);
  sphere.param(SceneParticleSphere::kRadius)->setValue(1);
  sphere.param(SceneParticleSphere::kSpeed)->setValue(1);
  sphere.param(SceneParticleSphere::kAttractorCount)->setValue(12);
  sphere.param(SceneParticleSphere::kAttractorSeed)->setValue(5);
  sphere.param(SceneParticleSphere::kLifetime)->setValue(300);
  sphere.param(SceneParticleSphere::kSizeRange)->set(0.02f, 0.05f);
  sphere.param(SceneParticleSphere::kDistortSaturation)->set(0.05f, 0.1f, 0.1f, 0);
  sphere.param(SceneParticleSphere::kDistortScale)->set(1, 1);
  sphere.param(SceneParticleSphere::kDistortOffset)->set(0, 0);
  // The four textures are added to the sphere in this order: sprite, distortion, colours, radii.
  for (RenderOperator* in : std::initializer_list<RenderOperator*>{&sprite, &distortion, &colours, &radii})
    sphere.addInput(in);
  return sphere;
}

// A mesh of points or lines the test of each scene fills.
class BenchMesh : public MeshOperator {
 public:
  // update only marks the operator clean, because the scene builders fill the mesh directly
  // through data().
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }
  // data() gives write access to mesh_, the mesh held by the MeshOperator base.
  MeshData& data() { return mesh_; }
};

inline SceneOperator& twistedScene(Scene& s) {
  // 64 strands of 400 points; x runs along the path, y is the variation.
  auto& mesh = s.make<BenchMesh>();
  const uint8_t white[4] = {255, 255, 255, 255};
  for (int strand = 0; strand < 64; ++strand)
    for (int i = 0; i < 400; ++i)
      mesh.data().vertices.emplace_back(Vec3{-2 + 4 * i / 400.0f, float(strand) / 8 - 4, 0}, Vec3{0, 0, 1}, white, 0,
                                        0);
  // All 25,600 vertices are counted as points, with no triangles or quads.
  mesh.data().pointCount = int32_t(mesh.data().vertices.size());
  auto& leaf = s.make<MeshToScene>();
  leaf.addInput(&mesh);
  auto& lines = s.make<SceneTwistedLines>();
  // The helper sets one four-float parameter of the lines operator.
  auto vec4 = [&](ParamKey<ParamKind::Vector4Float> k, float x, float y, float z, float w) {
    lines.param(k)->set(x, y, z, w);
  };
  vec4(SceneTwistedLines::kOffsetA, 0, 0, 0, 0);
  vec4(SceneTwistedLines::kScaleA, 1, 0.5f, 0.5f, 0);
  vec4(SceneTwistedLines::kFrequencyA, 1, 2, 2, 0);
  vec4(SceneTwistedLines::kPhaseA, 0, 0, 1.5f, 0);
  vec4(SceneTwistedLines::kOffsetB, 0, 0, 0, 0);
  vec4(SceneTwistedLines::kScaleB, 0, 0.2f, 0.2f, 0);
  vec4(SceneTwistedLines::kFrequencyB, 1, 5, 4, 0);
  vec4(SceneTwistedLines::kPhaseB, 0, 0, 0, 0);
  vec4(SceneTwistedLines::kScatterFrequency, 3, 2, 1, 0);
  lines.param(SceneTwistedLines::kLineColor)->setColor(0xffd0a060u);
  lines.param(SceneTwistedLines::kScatterStrength)->setValue(0.05f);
  lines.param(SceneTwistedLines::kPointSizeScale)->setValue(0.06f);
  lines.param(SceneTwistedLines::kPointSizeRangeMin)->setValue(1);
  lines.param(SceneTwistedLines::kPointSizeRangeMax)->setValue(20);
  lines.param(SceneTwistedLines::kPathShift)->setValue(0);
  lines.param(SceneTwistedLines::kPathDelta)->setValue(0.05f);
  lines.param(SceneTwistedLines::kVariationOffset)->setValue(0);
  lines.param(SceneTwistedLines::kVariationScale)->setValue(0.3f);
  lines.addInput(&leaf);
  return lines;
}

inline SceneOperator& wireScene(Scene& s) {
  // A tube of 24 sides and 200 rings along y (0..3), laid along a helix.
  auto& mesh = s.make<BenchMesh>();
  const uint8_t white[4] = {255, 255, 255, 255};
  const int sides = 24, rings = 200;
  // The vertex for ring r and side k sits at angle 2π·k / 24 on a radius of 0.08, at height 3·r /
  // 200, with texture coordinate (k / 24, r / 200).
  auto vertex = [&](int ring, int side) {
    const float a = 2 * 3.1416f * side / sides;
    const Vec3 n{std::cos(a), 0, std::sin(a)};
    return MeshVertex(Vec3{0.08f * n.x, 3.0f * float(ring) / rings, 0.08f * n.z}, n, white, float(side) / sides,
                      float(ring) / rings);
  };
  // Each quad emits its own four corners, (r, k), (r, k+1), (r+1, k+1), (r+1, k), with nothing
  // shared. k + 1 = 24 lands on the same point as k = 0 but with u = 1, so the seam keeps the full
  // 0 to 1 range. That makes 19,200 vertices.
  for (int r = 0; r < rings; ++r)
    for (int k = 0; k < sides; ++k)
      for (auto [dr, dk] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}})
        mesh.data().vertices.push_back(vertex(r + dr, k + dk));
  // 200 rings × 24 sides gives 4,800 quads.
  mesh.data().quadCount = rings * sides;
  auto& leaf = s.make<MeshToScene>();
  leaf.addInput(&mesh);
  auto& path = s.make<SplineSpiral>();
  auto& deform = s.make<SceneWireDeform>();
  deform.param(SceneWireDeform::kLengthAxis)->set(Vec3{0, 1, 0});
  deform.param(SceneWireDeform::kUpAxis)->set(Vec3{0, 0, 1});
  deform.param(SceneWireDeform::kUStart)->setValue(0);
  deform.param(SceneWireDeform::kULength)->setValue(1);
  deform.param(SceneWireDeform::kResolution)->setValue(256);
  // The spline value range 0..3 matches the tube's length along y.
  deform.param(SceneWireDeform::kSplineValueRange)->set(0, 3);
  deform.param(SceneWireDeform::kTangentDelta)->setValue(0.01f);
  deform.param(SceneWireDeform::kScale)->setValue(1);
  deform.param(SceneWireDeform::kDeltaScale)->setValue(0.5f);
  deform.param(SceneWireDeform::kRotation)->setValue(0);
  deform.param(SceneWireDeform::kDeltaRotation)->setValue(90);
  deform.param(SceneWireDeform::kDeltaOrigin)->setValue(0);
  deform.param(SceneWireDeform::kGlossMap)->setValue(0);
  deform.addInput(&leaf);
  deform.addInput(&path);
  // Centre the helix (it rises along y from 0 to 3). A move only: the
  // deformer takes the inverse of the modelview as a rigid one.
  auto& place = s.make<SceneTransform>();
  place.param(SceneTransform::kScale)->set(Vec3{1, 1, 1});
  place.param(SceneTransform::kTranslation)->set(Vec3{0, -1.5f, 0});
  place.addInput(&deform);
  // Lit by a light above and to the side; four stripes around the tube show
  // the twist.
  auto& white2 = s.make<Texture>(8, 2, GL_TEXTURE_2D, [](float u, float, uint8_t* p) {
    // Texel x is striped when int(u·8) is even. Texel centres put that at every even x, so the 8
    // texels give four stripes around the tube.
    const bool stripe = int(u * 8) % 2 == 0;
    put(p, stripe ? 0.9f : 0.3f, stripe ? 0.8f : 0.4f, stripe ? 0.7f : 0.8f, 1);
  });
  auto& texture = s.make<SetTexture>();
  texture.param(SetTexture::kUnit)->setValue(0);
  texture.param(SetTexture::kUvSet)->setValue(0);
  // The SetTexture asks for repeat wrapping, unlike the clamp the texture was created with.
  texture.param(SetTexture::kWrapS)->setValue(GL_REPEAT);
  texture.param(SetTexture::kWrapT)->setValue(GL_REPEAT);
  texture.addInput(&place);
  texture.addInput(&white2);
  auto& light = s.make<PointLight>();
  light.param(PointLight::kAmbient)->setColor(0xff202020u);
  light.param(PointLight::kDiffuse)->setColor(0xffffffffu);
  light.param(PointLight::kSpecular)->setColor(0xffffffffu);
  light.param(PointLight::kIntensity)->set(Vec3{1, 1, 1});
  light.param(PointLight::kAttenuation)->set(Vec3{1, 0, 0});
  light.param(PointLight::kEnabled)->setValue(1);
  auto& lightPlace = s.make<SceneTransform>();
  lightPlace.param(SceneTransform::kScale)->set(Vec3{1, 1, 1});
  // The light is moved to (−2, 2, 3), above the scene, to the left and toward the camera.
  lightPlace.param(SceneTransform::kTranslation)->set(Vec3{-2, 2, 3});
  lightPlace.addInput(&light);
  // Depth-tested, so the tube's near side hides its far side.
  auto& depth = s.make<ZBuffer>();
  depth.param(ZBuffer::kDepthMode)->setValue(0);
  depth.param(ZBuffer::kDepthFunc)->setValue(GL_LEQUAL);
  depth.addInput(&texture);
  // The placed light and the depth-tested, textured tube are joined under one SceneAdd, which
  // becomes the camera's input.
  auto& all = s.make<SceneAdd>();
  all.addInput(&lightPlace);
  all.addInput(&depth);
  return all;
}

}  // namespace pelmar::bench

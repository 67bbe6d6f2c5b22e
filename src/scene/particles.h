// Particle systems: camera-facing sprites made on the CPU and shaped in a
// vertex shader (the fragment stage is fixed-function: texture unit 0 times
// the vertex colour).
//
//   SceneDustParticles   - dust filling a cube around the camera: wrapped
//                          positions, a spherical shock wave, an atlas row per
//                          particle and an atlas column by distance from the
//                          focus plane (dust_particles.vert)
//   SceneParticleSphere  - particles on a sphere that crawl to attractor
//                          points, sink to the centre and are reborn; one
//                          simulation step per render call, coloured and sized
//                          by age from two lookup tables, distorted by a 2D
//                          texture (particle_sphere.vert)
//   ParticleQuads        - the quads of both: four vertices per particle at
//                          its position, spread by the vertexAdd attribute in
//                          the shader, drawn from one client-side vertex array
//
// Counts from the file are bounded before anything is allocated: more than
// kMaxParticles particles or kMaxAttractors attractors draw nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "base/math.h"
#include "base/memory_account.h"
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

namespace gpu {
class GpuProgram;
}

inline constexpr int32_t kMaxParticles = 1000000;
inline constexpr int32_t kMaxAttractors = 65536;

// One corner of a particle quad: the particle position, the corner's offset
// in eye space and the per-particle value (atlas row or remaining life).
struct QuadVertex {
  float x, y, z;
  float addX, addY;
  float value;
};

class ParticleQuads {
 public:
  void clear() { vertices_.clear(); }
  // Room for the quads of `particles`; false (and no storage) when the memory
  // account refuses it, and then nothing is to be drawn.
  bool reserve(size_t particles);
  // The four corners (-h,-h), (h,-h), (h,h), (-h,h) at `p`, in this order.
  void add(const Vec3& p, float h, float value) {
    vertices_.push_back({p.x, p.y, p.z, -h, -h, value});
    vertices_.push_back({p.x, p.y, p.z, h, -h, value});
    vertices_.push_back({p.x, p.y, p.z, h, h, value});
    vertices_.push_back({p.x, p.y, p.z, -h, h, value});
  }
  const ChargedVector<QuadVertex>& vertices() const { return vertices_; }
  uint64_t heldBytes() const { return vertices_.capacity() * sizeof(QuadVertex); }
  // Draws the quads with the vertex array and the two generic attributes at
  // these locations (-1: not fed); every array enable comes back off.
  void draw(GLint addLocation, GLint valueLocation) const;

 private:
  ChargedVector<QuadVertex> vertices_;
};

class SceneDustParticles : public SceneOperator {
  PELMAR_OPERATOR(SceneDustParticles)
 public:
  static constexpr auto kCount = paramKey<kParams_SceneDustParticles, "count">();
  static constexpr auto kSeed = paramKey<kParams_SceneDustParticles, "seed">();
  static constexpr auto kGridSize = paramKey<kParams_SceneDustParticles, "gridSize">();
  static constexpr auto kSizeRange = paramKey<kParams_SceneDustParticles, "sizeRange">();
  static constexpr auto kOffset = paramKey<kParams_SceneDustParticles, "offset">();
  static constexpr auto kFocusDistance = paramKey<kParams_SceneDustParticles, "focusDistance">();
  static constexpr auto kFocusRange = paramKey<kParams_SceneDustParticles, "focusRange">();
  static constexpr auto kTextureCells = paramKey<kParams_SceneDustParticles, "textureCells">();
  static constexpr auto kWaveOffset = paramKey<kParams_SceneDustParticles, "waveOffset">();
  static constexpr auto kWaveFrequency = paramKey<kParams_SceneDustParticles, "waveFrequency">();
  static constexpr auto kWaveAmplitude = paramKey<kParams_SceneDustParticles, "waveAmplitude">();
  static constexpr auto kWaveCenter = paramKey<kParams_SceneDustParticles, "waveCenter">();
  static constexpr auto kWaveCenterDist = paramKey<kParams_SceneDustParticles, "waveCenterDist">();
  static constexpr auto kWaveThickness = paramKey<kParams_SceneDustParticles, "waveThickness">();
  static constexpr auto kWaveIntensity = paramKey<kParams_SceneDustParticles, "waveIntensity">();

  struct Particle {
    Vec3 position;
    float spriteSize;
    float halfSize;
    int32_t row;  // atlas row
  };

  SceneDustParticles() { initParams(kParams); }
  // Regenerates every particle from the seed chain (with exactly one input).
  void update() override;
  void dropOutput() override;
  uint64_t heldBytes() const override;
  // Shadow and draw passes: one quad per particle with the input's colour
  // texture as the atlas; nothing in the lights pass.
  void drawPass(SceneRenderContext& context) override;

  const ChargedVector<Particle>& particles() const { return particles_; }
  const ParticleQuads& quads() const { return quads_; }

 private:
  ChargedVector<Particle> particles_;
  ParticleQuads quads_;
};

class SceneParticleSphere : public SceneOperator {
  PELMAR_OPERATOR(SceneParticleSphere)
 public:
  static constexpr auto kCount = paramKey<kParams_SceneParticleSphere, "count">();
  static constexpr auto kSeed = paramKey<kParams_SceneParticleSphere, "seed">();
  static constexpr auto kRadius = paramKey<kParams_SceneParticleSphere, "radius">();
  static constexpr auto kSpeed = paramKey<kParams_SceneParticleSphere, "speed">();
  static constexpr auto kAttractorCount = paramKey<kParams_SceneParticleSphere, "attractorCount">();
  static constexpr auto kAttractorSeed = paramKey<kParams_SceneParticleSphere, "attractorSeed">();
  static constexpr auto kLifetime = paramKey<kParams_SceneParticleSphere, "lifetime">();
  static constexpr auto kSizeRange = paramKey<kParams_SceneParticleSphere, "sizeRange">();
  static constexpr auto kDistortSaturation = paramKey<kParams_SceneParticleSphere, "distortSaturation">();
  static constexpr auto kDistortScale = paramKey<kParams_SceneParticleSphere, "distortScale">();
  static constexpr auto kDistortOffset = paramKey<kParams_SceneParticleSphere, "distortOffset">();

  struct Particle {
    Vec3 position;
    float spriteSize;
    float halfSize;  // corner offset, times the radius table's value in the shader
    bool sinking;
    int32_t age;       // render steps lived
    int32_t birthAge;  // age given at (re)birth
  };

  SceneParticleSphere() { initParams(kParams); }
  // With exactly four inputs: grows or shrinks the particle list to the count
  // (new particles come from the seed chain, old ones keep their state) and
  // places the attractor points.
  void update() override;
  void dropOutput() override;
  uint64_t heldBytes() const override;
  // Shadow and draw passes: one simulation step, then one quad per particle.
  // Every call steps, so each shadow pass of a frame steps the sphere too.
  void drawPass(SceneRenderContext& context) override;

  // One simulation step: every particle ages; the old are reborn, the others
  // crawl to their nearest attractor and then sink to the centre.
  void step();

  // Age at (re)birth for a lifetime and a hash draw in (-1, 1]: 0 to 40 % of
  // the lifetime, truncated.
  static int32_t birthAgeFor(int32_t lifetime, float draw);
  // What the shader reads as `lifetime`: 1 at birth, 0 at death. A particle
  // whose lifetime equals its birth age (lifetime 0) counts as just born.
  static float remainingLife(const Particle& p, int32_t lifetime);

  const ChargedVector<Particle>& particles() const { return particles_; }
  const ChargedVector<Vec3>& attractors() const { return attractors_; }
  const ParticleQuads& quads() const { return quads_; }
  // False while a count from the file is above its bound: nothing is drawn.
  bool countsInBounds() const { return countsInBounds_; }

 private:
  void respawn(Particle& p, float radius, int32_t lifetime);

  ChargedVector<Particle> particles_;
  ChargedVector<Vec3> attractors_;
  int32_t particleSeedState_ = 0;
  bool countsInBounds_ = true;
  ParticleQuads quads_;
};

}  // namespace pelmar

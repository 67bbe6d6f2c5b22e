// Particle systems: the dust, the particle sphere and the quads they draw.
//
// [quads] [dust] [sphere: simulation] [sphere: drawing]
#include "scene/particles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/convert.h"
#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/program.h"
#include "gpu/texture_source.h"
#include "gpu/texture_units.h"
#include "gpu/uniforms.h"
#include "graph/params.h"
#include "shaders/scene_dust_particles_vert.h"
#include "shaders/scene_particle_sphere_vert.h"

namespace pelmar {

// The uniform lists stay as written: clang-format cannot settle on a layout
// for a macro list that spans lines.
// clang-format off
namespace dust {
// Per-draw uniforms of the dust vertex shader, each set from the parameter of the same name in
// SceneDustParticles::drawPass.
#define PELMAR_LIST(S, U)                                                                         \
  U(gridSize) U(offset) U(focusDistance) U(focusRange) U(textureCells) U(waveOffset)              \
  U(waveFrequency) U(waveAmplitude) U(waveCenter) U(waveCenterDist) U(waveThickness) U(waveIntensity)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
#define PELMAR_LIST(A) A(vertexAdd) A(row)
PELMAR_ATTRIBUTES(PELMAR_LIST)
#undef PELMAR_LIST
const gpu::RegisteredProgram kProgram{"SceneDustParticles", scene_dust_particles_vert, nullptr,
                                      kUniforms, kAttributes};
}  // namespace dust

namespace particle_sphere {
// The S entries carry 1, 2 and 3, the units on which drawPass binds inputs 1 to 3; unit 0 holds
// input 0's texture for the fixed-function fragment stage.
#define PELMAR_LIST(S, U)                                                                    \
  S(distortionTexture, 1) S(lifetimeColorTexture, 2) S(radiusTexture, 3) U(distortOffset)    \
  U(distortScale) U(distortSaturation)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
#define PELMAR_LIST(A) A(vertexAdd) A(lifetime)
PELMAR_ATTRIBUTES(PELMAR_LIST)
#undef PELMAR_LIST
const gpu::RegisteredProgram kProgram{"SceneParticleSphere", scene_particle_sphere_vert, nullptr,
                                      kUniforms, kAttributes};
}  // namespace particle_sphere
// clang-format on

namespace {

// Reads a three-float parameter by value, so it can go straight into setUniform.
Vec3 vec3Param(const Operator& op, ParamKey<ParamKind::Vector3Float> key) { return op.param(key)->get(); }

// Fills `out` with both components; the caller supplies the two-float array.
void vec2Param(const Operator& op, ParamKey<ParamKind::Vector2Float> key, float out[2]) { op.param(key)->get(out); }

}  // namespace

// ---------------------------------------------------------------------------
// [quads]

bool ParticleQuads::reserve(size_t particles) {
  // Four vertices per particle, one per quad corner, as add pushes them.
  try {
    vertices_.reserve(4 * particles);
    return true;
  } catch (const MemoryRefused&) {
    // Replacing the vector gives up any storage it already held, so a refusal leaves no vertices
    // and heldBytes reports only the empty vector's capacity.
    vertices_ = {};
    return false;
  }
}

void ParticleQuads::draw(GLint addLocation, GLint valueLocation) const {
  // Nothing reserved or added: no GL state is touched at all.
  if (vertices_.empty()) return;
  const GLEntryPoints& g = gl();
  const GLsizei stride = sizeof(QuadVertex);
  const char* base = reinterpret_cast<const char*>(vertices_.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  // All arrays share one interleaved buffer: each pointer starts at its member's offset and steps
  // by the whole vertex, so one QuadVertex feeds position, corner offset and value together.
  glVertexPointer(3, GL_FLOAT, stride, base + offsetof(QuadVertex, x));
  if (addLocation >= 0) {
    g.glVertexAttribPointer(GLuint(addLocation), 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(QuadVertex, addX));
    g.glEnableVertexAttribArray(GLuint(addLocation));
  }
  if (valueLocation >= 0) {
    g.glVertexAttribPointer(GLuint(valueLocation), 1, GL_FLOAT, GL_FALSE, stride, base + offsetof(QuadVertex, value));
    g.glEnableVertexAttribArray(GLuint(valueLocation));
  }
  // GL_QUADS takes the vertices four at a time, matching add's corner order, so the count is the
  // vertex count, not the particle count.
  glDrawArrays(GL_QUADS, 0, GLsizei(vertices_.size()));
  // Turned off in the reverse order of enabling, so no array stays on for the next draw.
  if (valueLocation >= 0) g.glDisableVertexAttribArray(GLuint(valueLocation));
  if (addLocation >= 0) g.glDisableVertexAttribArray(GLuint(addLocation));
  glDisableClientState(GL_VERTEX_ARRAY);
}

// ---------------------------------------------------------------------------
// [dust]

void SceneDustParticles::update() {
  // beginUpdate returning false skips the rebuild and keeps the existing particles and quads.
  if (!beginUpdate()) return;
  if (inputs.size() != 1) return;
  updateIfDirty(inputs[0]);

  // Cleared before the count check, so a count of zero or above kMaxParticles leaves nothing to
  // draw.
  particles_.clear();
  quads_.clear();
  const int32_t count = param(kCount)->getValue();
  if (count <= 0 || count > kMaxParticles) return;
  const float g = param(kGridSize)->getValue();
  float sizeRange[2];
  vec2Param(*this, kSizeRange, sizeRange);
  int32_t cells[2];
  param(kTextureCells)->get(cells);

  particles_.resize(size_t(count));
  // The two lists are dropped together: a refused quad reservation must not leave particles
  // without their quads.
  if (!quads_.reserve(size_t(count))) {
    particles_ = {};
    return;
  }
  // One seed chain, advanced five times per particle (three position draws, size, row). The same
  // seed and count therefore always give the same particles, and a change to one particle's draws
  // shifts every particle after it.
  int32_t s = param(kSeed)->getValue();
  for (Particle& p : particles_) {
    const float h0 = hashNoise(s, 0);
    s = nextSeed(s);
    const float h1 = hashNoise(s, 0);
    s = nextSeed(s);
    const float h2 = hashNoise(s, 0);
    // Each axis is the draw times the grid size, shifted back by half a grid.
    p.position = {g * h0 - g / 2, g * h1 - g / 2, g * h2 - g / 2};
    s = nextSeed(s);
    // Linear blend between the two ends of the size range by the draw.
    p.spriteSize = sizeRange[0] + hashNoise(s, 0) * (sizeRange[1] - sizeRange[0]);
    p.halfSize = p.spriteSize * 0.5f;
    s = nextSeed(s);
    // Example: four cells and a draw of 0.9 give 0.9 * 3 = 2.7, truncated to row 2.
    p.row = truncToInt32(hashNoise(s, 0) * float(int64_t(cells[0]) - 1));  // no overflow at INT32_MIN
    s = nextSeed(s);
    quads_.add(p.position, p.halfSize, float(p.row));
  }
}

void SceneDustParticles::drawPass(SceneRenderContext& context) {
  // In the lights pass this draws nothing, and it passes no scene on.
  if (inputs.size() != 1 || passLightsThrough(nullptr, context)) return;
  pullUpdate(this);
  // A missing or non-texture input binds texture 0 to unit 0.
  auto* atlas = inputAs<TextureSource>(this, 0);
  updateIfDirty(inputs[0]);
  const gpu::GpuProgram& program = gpu::sharedProgram(dust::kProgram);
  if (!program.ok()) return;

  ProgramDrawScope scope(program);
  gpu::UnitTextures units;
  units.bind(0, atlas ? atlas->colorTexture() : 0);
  glEnable(GL_TEXTURE_2D);

  // The grid size is truncated before it is sent: 10.7 reaches the shader as 10.
  gpu::setUniform(program.uniform(dust::gridSize), float(truncToInt32(param(kGridSize)->getValue())));
  gpu::setUniform(program.uniform(dust::offset), vec3Param(*this, kOffset));
  gpu::setUniform(program.uniform(dust::focusDistance), param(kFocusDistance)->getValue());
  gpu::setUniform(program.uniform(dust::focusRange), param(kFocusRange)->getValue());
  int32_t cells[2];
  param(kTextureCells)->get(cells);
  gpu::setUniform(program.uniform(dust::textureCells), gpu::Vec2i{cells[0], cells[1]});
  // Pairs each vector uniform with its parameter, so the four are set by one loop.
  const struct {
    int uniform;
    ParamKey<ParamKind::Vector3Float> key;
  } vectors[] = {{dust::waveOffset, kWaveOffset},
                 {dust::waveFrequency, kWaveFrequency},
                 {dust::waveAmplitude, kWaveAmplitude},
                 {dust::waveCenter, kWaveCenter}};
  for (const auto& [uniform, key] : vectors) gpu::setUniform(program.uniform(uniform), vec3Param(*this, key));
  gpu::setUniform(program.uniform(dust::waveCenterDist), param(kWaveCenterDist)->getValue());
  gpu::setUniform(program.uniform(dust::waveThickness), param(kWaveThickness)->getValue());
  gpu::setUniform(program.uniform(dust::waveIntensity), param(kWaveIntensity)->getValue());

  // Missing attributes come back as -1 and are then not fed.
  quads_.draw(program.attribute(dust::vertexAdd), program.attribute(dust::row));
}

// ---------------------------------------------------------------------------
// [sphere: simulation]

int32_t SceneParticleSphere::birthAgeFor(int32_t lifetime, float draw) {
  // Example: lifetime 100 and a draw of 0.5 give 100 * 1.5 * 0.2 = 30.
  return truncToInt32(float(lifetime) * (draw + 1.0f) * 0.2f);
}

float SceneParticleSphere::remainingLife(const Particle& p, int32_t lifetime) {
  // lifetime - birthAge is 0 only when the lifetime is 0 (or was lowered to
  // the birth age): such a particle lives only its birth, so it shows as born.
  const int64_t span = int64_t(lifetime) - p.birthAge;
  if (span == 0) return 1.0f;
  // Example: lifetime 100, birth age 30, age 65 gives 1 - 35 / 70 = 0.5.
  return 1.0f - float(int64_t(p.age) - p.birthAge) / float(span);
}

void SceneParticleSphere::respawn(Particle& p, float radius, int32_t lifetime) {
  // Each respawn continues the particle chain, so the order of rebirths decides which draws each
  // particle gets.
  int32_t& s = particleSeedState_;
  const float h0 = hashNoise(s, 0);
  s = nextSeed(s);
  const float h1 = hashNoise(s, 0);
  s = nextSeed(s);
  const float h2 = hashNoise(s, 0);
  s = nextSeed(s);
  // A point on the unit sphere from three draws (zero if they all are), then pushed out to the
  // radius.
  p.position = normalizedOrZero({h0, h1, h2});
  p.position *= radius;
  float sizeRange[2];
  vec2Param(*this, kSizeRange, sizeRange);
  p.spriteSize = sizeRange[0] + hashNoise(s, 0) * (sizeRange[1] - sizeRange[0]);
  s = nextSeed(s);
  p.halfSize = p.spriteSize * 0.5f;
  s = nextSeed(s);
  p.sinking = false;
  // Age starts at the birth age, not at 0, so particles spread their rebirths instead of all dying
  // on the same step.
  p.birthAge = p.age = birthAgeFor(lifetime, hashNoise(s, 0));
  s = nextSeed(s);
}

void SceneDustParticles::dropOutput() {
  particles_ = {};
  quads_ = {};
}

uint64_t SceneDustParticles::heldBytes() const { return particles_.capacity() * sizeof(Particle) + quads_.heldBytes(); }

uint64_t SceneParticleSphere::heldBytes() const {
  return particles_.capacity() * sizeof(Particle) + attractors_.capacity() * sizeof(Vec3) + quads_.heldBytes();
}

void SceneParticleSphere::dropOutput() {
  particles_ = {};
  attractors_ = {};
}

void SceneParticleSphere::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 4) return;
  for (Operator* in : inputs) updateIfDirty(in);

  const int32_t count = param(kCount)->getValue();
  const int32_t attractorCount = param(kAttractorCount)->getValue();
  // Bounded before anything is allocated; the particles that exist stay as
  // they are and come back when the count does.
  countsInBounds_ = count <= kMaxParticles && attractorCount <= kMaxAttractors;
  // Only the upper bounds are checked; a negative count gives zero particles below, and a negative
  // attractor count gives none.
  if (!countsInBounds_) return;

  const float radius = param(kRadius)->getValue();
  const int32_t lifetime = param(kLifetime)->getValue();
  const size_t n = size_t(count > 0 ? count : 0);
  // Only a change of count touches the particles. The chain restarts at the seed each time, so the
  // particles added in one growth take the seed's first draws; shrinking cuts the tail.
  if (n != particles_.size()) {
    const size_t old = particles_.size();
    particles_.resize(n);
    particleSeedState_ = param(kSeed)->getValue();
    for (size_t i = old; i < n; ++i) respawn(particles_[i], radius, lifetime);
  }

  // The attractors are rebuilt from their own seed on every update, so they always match the
  // current radius and count.
  attractors_.clear();
  int32_t a = param(kAttractorSeed)->getValue();
  for (int32_t i = 0; i < attractorCount; ++i) {
    const float x = hashNoise(a, 0);
    a = nextSeed(a);
    const float y = hashNoise(a, 0);
    a = nextSeed(a);
    const float z = hashNoise(a, 0);
    a = nextSeed(a);
    Vec3 point = normalizedOrZero({x, y, z});
    point *= radius;
    attractors_.push_back(point);
  }
}

void SceneParticleSphere::step() {
  if (!countsInBounds_) return;
  const float radius = param(kRadius)->getValue();
  // Example: speed 2 and radius 100 give a step of 1 unit.
  const float stepLength = param(kSpeed)->getValue() * radius / 200.0f;
  const int32_t lifetime = param(kLifetime)->getValue();
  const int32_t count = param(kCount)->getValue();
  // Bounded by both the list and the current count parameter, so a count changed since the last
  // update never indexes past the list.
  const size_t n = std::min(particles_.size(), size_t(count > 0 ? count : 0));
  for (size_t i = 0; i < n; ++i) {
    Particle& p = particles_[i];
    // Saturates instead of overflowing.
    if (p.age < INT32_MAX) p.age += 1;
    if (p.age > lifetime) {
      respawn(p, radius, lifetime);
      continue;
    }
    if (attractors_.empty()) continue;
    // The nearest attractor; the first one on ties.
    size_t nearest = 0;
    // An attractor whose squared distance is not below 1e8 is never picked; index 0 is then used.
    float best = 1e8f;
    for (size_t t = 0; t < attractors_.size(); ++t) {
      const float d = lengthSquared(sub(attractors_[t], p.position));
      if (d < best) {
        best = d;
        nearest = t;
      }
    }
    const Vec3 j = sub(attractors_[nearest], p.position);
    // Crawling ends when the squared distance falls to radius / 3000 (radius 30: 0.01), or once
    // sinking has started; sinking lasts until the next rebirth.
    if (lengthSquared(j) > radius / 3000.0f && !p.sinking) {
      // Crawl along the sphere.
      p.position = normalizedOrZero(add(p.position, scale(normalizedOrZero(j), stepLength)));
      p.position *= radius;
    } else {
      const Vec3 k = scale(p.position, -1.0f);
      // The sinking stops moving the particle once its squared distance from the centre is below
      // radius / 1000.
      if (lengthSquared(k) >= radius / 1000.0f) {
        p.sinking = true;
        p.position += scale(normalizedOrZero(k), stepLength);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// [sphere: drawing]

void SceneParticleSphere::drawPass(SceneRenderContext& context) {
  if (inputs.size() != 4 || passLightsThrough(nullptr, context)) return;
  pullUpdate(this);
  // Tested after pullUpdate, since update is what sets the flag.
  if (!countsInBounds_) return;
  updateIfDirty(inputs[0]);
  updateIfDirty(inputs[1]);
  const gpu::GpuProgram& program = gpu::sharedProgram(particle_sphere::kProgram);
  if (!program.ok()) return;
  GLuint textures[4];
  for (size_t i = 0; i < 4; ++i) {
    auto* source = inputAs<TextureSource>(this, i);
    textures[i] = source ? source->colorTexture() : 0;
  }

  ProgramDrawScope scope(program);
  // The distortion repeats; its own wrap comes back after the draw.
  gpu::TextureParamScope distortionWrap;
  distortionWrap.change(textures[1], GL_REPEAT, GL_REPEAT, 0);
  // The two tables are 1D textures (a BitmapToRender of one row, not 2D).
  gpu::UnitTextures units;
  // Inputs 2 and 3 go on 1D targets and inputs 0 and 1 on 2D. Unit 0 is bound last.
  for (int i = 3; i >= 0; --i) units.bind(i, textures[i], i >= 2 ? GL_TEXTURE_1D : GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_2D);

  // Stepped before the quads are built, so this draw shows the positions after the step.
  step();

  float v2[2];
  vec2Param(*this, kDistortOffset, v2);
  gpu::setUniform(program.uniform(particle_sphere::distortOffset), gpu::Vec2f{v2[0], v2[1]});
  vec2Param(*this, kDistortScale, v2);
  gpu::setUniform(program.uniform(particle_sphere::distortScale), gpu::Vec2f{v2[0], v2[1]});
  float v4[4];
  param(kDistortSaturation)->get(v4);
  gpu::setUniform(program.uniform(particle_sphere::distortSaturation), Vec4{v4[0], v4[1], v4[2], v4[3]});

  const int32_t lifetime = param(kLifetime)->getValue();
  // The quads are rebuilt from the particles on every draw; when the reservation is refused,
  // nothing is drawn.
  quads_.clear();
  if (!quads_.reserve(particles_.size())) return;
  for (const Particle& p : particles_) quads_.add(p.position, p.halfSize, remainingLife(p, lifetime));
  quads_.draw(program.attribute(particle_sphere::vertexAdd), program.attribute(particle_sphere::lifetime));
}

}  // namespace pelmar

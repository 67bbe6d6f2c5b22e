// The particle systems: the dust's seed chain and atlas cells, the sphere's
// simulation (growth, birth ages, rebirth, steps per frame), its lookup
// tables read in the vertex stage, and the bounds and degenerate values that
// must not reach the GPU.
#include <cmath>
#include <cstring>
#include <functional>

#include "lit_scene.h"
#include "render/render_sources.h"
#include "scene/lights.h"
#include "scene/particles.h"

namespace pelmar::testing {
namespace {

using ParticlesGLTest = RenderGLTest;

// A bitmap of w x 1 pixels uploaded as a texture (1D for the sphere's tables).
struct Table {
  Table(int32_t w, bool is2D, std::function<void(TestBitmap&)> paint) : bitmap(w, 1) {
    paint(bitmap);
    upload.addInput(&bitmap);
    setInt(upload, BitmapToRender::kMagFilter, GL_NEAREST);
    setInt(upload, BitmapToRender::kMipmaps, 0);
    setInt(upload, BitmapToRender::kIs2D, is2D ? 1 : 0);
  }
  TestBitmap bitmap;
  BitmapToRender upload;
};

void paintWhite(TestBitmap& b) { b.fill(255, 255, 255); }

// Dust in a cube of 4 around the camera, all of one size.
void setDust(SceneDustParticles& dust, int32_t count, int32_t seed) {
  setInt(dust, SceneDustParticles::kCount, count);
  setInt(dust, SceneDustParticles::kSeed, seed);
  setFloat(dust, SceneDustParticles::kGridSize, 4);
  setVec2(dust, SceneDustParticles::kSizeRange, 0.1f, 0.3f);
  dust.param(SceneDustParticles::kTextureCells)->set(4, 2);
  setFloat(dust, SceneDustParticles::kFocusDistance, 0);
  setFloat(dust, SceneDustParticles::kFocusRange, 1);
  setFloat(dust, SceneDustParticles::kWaveThickness, 1);
  setFloat(dust, SceneDustParticles::kWaveIntensity, 0);
}

// A sphere of radius 1 with four tables: white sprite, no distortion, the
// lifetime colour and the radius given.
struct Sphere {
  Sphere(RGBA colour, uint8_t radius)
      : sprite(2, true, paintWhite),
        colourTable(4, false, [colour](TestBitmap& b) { b.fill(colour.r, colour.g, colour.b); }),
        radiusTable(4, false, [radius](TestBitmap& b) { b.fill(radius, radius, radius); }) {
    for (BitmapToRender* in : {&sprite.upload, &sprite.upload, &colourTable.upload, &radiusTable.upload})
      sphere.addInput(in);
    setInt(sphere, SceneParticleSphere::kCount, 200);
    setInt(sphere, SceneParticleSphere::kSeed, 7);
    setFloat(sphere, SceneParticleSphere::kRadius, 1);
    setFloat(sphere, SceneParticleSphere::kSpeed, 1);
    setInt(sphere, SceneParticleSphere::kAttractorCount, 6);
    setInt(sphere, SceneParticleSphere::kAttractorSeed, 3);
    setInt(sphere, SceneParticleSphere::kLifetime, 10000);
    setVec2(sphere, SceneParticleSphere::kSizeRange, 0.3f, 0.3f);
    sphere.param(SceneParticleSphere::kDistortSaturation)->set(0, 0, 0, 0);
    setVec2(sphere, SceneParticleSphere::kDistortScale, 1, 1);
    setVec2(sphere, SceneParticleSphere::kDistortOffset, 0, 0);
  }
  ~Sphere() {
    for (Operator* in : sphere.inputs) std::erase(in->dependents, &sphere);
  }
  Table sprite, colourTable, radiusTable;
  SceneParticleSphere sphere;
};

int litPixels(const Image& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += img.at(x, y).r + img.at(x, y).g + img.at(x, y).b > 30;
  return n;
}

// ---- dust --------------------------------------------------------------------

TEST_F(ParticlesGLTest, DustWithTheSameSeedGivesTheSameParticlesInQuadsOfFourCorners) {
  Table white(2, true, paintWhite);
  SceneDustParticles a, b, c;
  for (auto* d : {&a, &b, &c}) d->addInput(&white.upload);
  setDust(a, 500, 11);
  setDust(b, 500, 11);
  setDust(c, 500, 12);
  for (auto* d : {&a, &b, &c}) d->update();
  ASSERT_EQ(a.particles().size(), 500u);
  ASSERT_EQ(b.particles().size(), 500u);
  EXPECT_EQ(std::memcmp(a.particles().data(), b.particles().data(), 500 * sizeof(a.particles()[0])), 0);
  EXPECT_NE(std::memcmp(a.particles().data(), c.particles().data(), 500 * sizeof(a.particles()[0])), 0);

  // The first particle by hand from the seed chain; rows 0 to 3 (4 atlas rows).
  int32_t s = 11;
  const float h0 = hashNoise(s, 0);
  s = nextSeed(s);
  const float h1 = hashNoise(s, 0);
  s = nextSeed(s);
  const float h2 = hashNoise(s, 0);
  s = nextSeed(s);
  const float size = 0.1f + hashNoise(s, 0) * 0.2f;
  s = nextSeed(s);
  const int32_t row = int32_t(hashNoise(s, 0) * 3);
  const auto& p = a.particles()[0];
  EXPECT_FLOAT_EQ(p.position.x, 4 * h0 - 2);
  EXPECT_FLOAT_EQ(p.position.y, 4 * h1 - 2);
  EXPECT_FLOAT_EQ(p.position.z, 4 * h2 - 2);
  EXPECT_FLOAT_EQ(p.halfSize, size * 0.5f);
  EXPECT_EQ(p.row, row);
  // Corners (-h,-h), (h,-h), (h,h), (-h,h) at the position, with the row.
  const auto& v = a.quads().vertices();
  ASSERT_EQ(v.size(), 2000u);
  const float h = p.halfSize;
  const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, p.position.x);
    EXPECT_EQ(v[k].addX, corners[k][0]);
    EXPECT_EQ(v[k].addY, corners[k][1]);
    EXPECT_EQ(v[k].value, float(row));
  }
  white.upload.dependents.clear();
}

// Atlas of one row and two columns: red in the left cell, green in the
// right, black at the cells' edges (a sprite's edge reads the texel on the
// border). Near the focus plane the dust takes the first column, far from it
// the last. A negative focus range makes every distance negative: the first
// column. A negative column count goes through the same formulas: cell
// floor(-2d) = -1 of width -1/2, u from 0.5 down to 0, the left cell
// mirrored (one clamped to 1 column would show the whole atlas).
TEST_F(ParticlesGLTest, DustTakesItsAtlasColumnByDistanceFromTheFocusPlane) {
  Table atlas(8, true, [](TestBitmap& b) {
    for (int x = 0; x < 8; ++x) b.setPixel(x, 0, x == 1 || x == 2 ? 255 : 0, x == 5 || x == 6 ? 255 : 0, 0);
  });
  struct Case {
    const char* picture;
    float focusRange;
    int32_t columns;
    bool red;
  };
  for (const Case& c :
       {Case{"dust_in_focus", 1000, 2, true}, Case{"dust_out_of_focus", 0.001f, 2, false},
        Case{"dust_negative_focus_range", -0.001f, 2, true}, Case{"dust_negative_columns", 1000, -2, true}}) {
    SCOPED_TRACE(c.picture);
    LitScene scene;
    auto& dust = scene.make<SceneDustParticles>();
    setDust(dust, 400, 5);
    dust.param(SceneDustParticles::kTextureCells)->set(1, c.columns);
    setFloat(dust, SceneDustParticles::kFocusRange, c.focusRange);
    dust.addInput(&atlas.upload);
    scene.world().addInput(&dust);
    drawScene(scene.root());
    const Image img = readWindow();
    savePicture(c.picture, img);
    std::erase(atlas.upload.dependents, &dust);
    int red = 0, green = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const RGBA px = img.at(x, y);
        red += px.r > 60 && px.r > px.g;
        green += px.g > 60 && px.g > px.r;
      }
    EXPECT_GT(c.red ? red : green, 50);
    EXPECT_EQ(c.red ? green : red, 0);
  }
}

// The dust wraps into a cube around the camera whatever the sign of its
// size: an offset of 100 still leaves it in view.
TEST_F(ParticlesGLTest, DustWrapsAroundTheCameraForEitherSignOfTheGridSize) {
  for (float grid : {4.0f, -4.0f}) {
    SCOPED_TRACE(grid);
    Table white(2, true, paintWhite);
    LitScene scene;
    auto& dust = scene.make<SceneDustParticles>();
    setDust(dust, 400, 9);
    setFloat(dust, SceneDustParticles::kGridSize, grid);
    setVec3(dust, SceneDustParticles::kOffset, 100, 0, 0);
    dust.addInput(&white.upload);
    scene.world().addInput(&dust);
    drawScene(scene.root());
    EXPECT_GT(litPixels(readWindow()), 20);
    std::erase(white.upload.dependents, &dust);
  }
}

// Values that would divide by zero in the vertex stage: the dust still draws
// (a NaN position would draw nothing).
TEST_F(ParticlesGLTest, DustWithDegenerateWaveFocusAndAtlasValuesStillDraws) {
  struct Case {
    const char* name;
    std::function<void(SceneDustParticles&)> set;
  };
  const Case cases[] = {
      {"no front thickness",
       [](SceneDustParticles& d) {
         setFloat(d, SceneDustParticles::kWaveThickness, 0);
         setFloat(d, SceneDustParticles::kWaveIntensity, 1);
         setFloat(d, SceneDustParticles::kWaveCenterDist, 2);
       }},
      {"no focus range", [](SceneDustParticles& d) { setFloat(d, SceneDustParticles::kFocusRange, 0); }},
      {"no atlas cells", [](SceneDustParticles& d) { d.param(SceneDustParticles::kTextureCells)->set(0, 0); }},
      {"grid below 1", [](SceneDustParticles& d) { setFloat(d, SceneDustParticles::kGridSize, 0.5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table white(2, true, paintWhite);
    LitScene scene;
    auto& dust = scene.make<SceneDustParticles>();
    setDust(dust, 400, 9);
    c.set(dust);
    dust.addInput(&white.upload);
    scene.world().addInput(&dust);
    drawScene(scene.root());
    EXPECT_GT(litPixels(readWindow()), 20);
    std::erase(white.upload.dependents, &dust);
  }
}

// ---- sphere: simulation ------------------------------------------------------

TEST_F(ParticlesGLTest, RaisingTheSphereCountKeepsTheParticlesAndSpawnsTheNewFromTheSeed) {
  Sphere s({255, 255, 255, 255}, 255);
  setInt(s.sphere, SceneParticleSphere::kCount, 100);
  s.sphere.update();
  // A few steps, so the first hundred have moved off their birth places.
  for (int i = 0; i < 5; ++i) s.sphere.step();
  const auto before = s.sphere.particles();
  setInt(s.sphere, SceneParticleSphere::kCount, 150);
  s.sphere.update();
  const auto& after = s.sphere.particles();
  ASSERT_EQ(after.size(), 150u);
  EXPECT_EQ(std::memcmp(after.data(), before.data(), 100 * sizeof(before[0])), 0);
  // The chain starts at the seed again: new particle 100 + i is born as
  // particle i was.
  Sphere fresh({255, 255, 255, 255}, 255);
  setInt(fresh.sphere, SceneParticleSphere::kCount, 50);
  fresh.sphere.update();
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(after[100 + i].position.x, fresh.sphere.particles()[i].position.x) << i;
    EXPECT_EQ(after[100 + i].age, fresh.sphere.particles()[i].age) << i;
  }
}

// Births and attractors by hand from the two seed chains, compared exactly:
// the order of the draws, the advance without a draw after the size, and
// normalisation as a product with the reciprocal length (a division rounds
// differently in about half of the particles). One step then crawls each
// particle towards its nearest attractor along the sphere.
TEST_F(ParticlesGLTest, SphereParticlesAndAttractorsFollowTheirSeedChainsExactly) {
  const float radius = 1.7f, speed = 3, sizeMin = 0.2f, sizeMax = 0.5f;
  const int32_t lifetime = 90;
  Sphere s({255, 255, 255, 255}, 255);
  setInt(s.sphere, SceneParticleSphere::kCount, 64);
  setFloat(s.sphere, SceneParticleSphere::kRadius, radius);
  setFloat(s.sphere, SceneParticleSphere::kSpeed, speed);
  setInt(s.sphere, SceneParticleSphere::kLifetime, lifetime);
  setVec2(s.sphere, SceneParticleSphere::kSizeRange, sizeMin, sizeMax);
  s.sphere.update();

  std::vector<SceneParticleSphere::Particle> born;
  int32_t seed = 7;
  for (int i = 0; i < 64; ++i) {
    SceneParticleSphere::Particle p{};
    float h[3];
    for (float& v : h) {
      v = hashNoise(seed, 0);
      seed = nextSeed(seed);
    }
    p.position = {h[0], h[1], h[2]};
    normalize(p.position);
    p.position *= radius;
    p.spriteSize = sizeMin + hashNoise(seed, 0) * (sizeMax - sizeMin);
    seed = nextSeed(seed);
    p.halfSize = p.spriteSize * 0.5f;
    seed = nextSeed(seed);
    p.birthAge = p.age = int32_t(float(lifetime) * (hashNoise(seed, 0) + 1) * 0.2f);
    seed = nextSeed(seed);
    born.push_back(p);
  }
  std::vector<Vec3> attractors;
  int32_t a = 3;
  for (int i = 0; i < 6; ++i) {
    float c[3];
    for (float& v : c) {
      v = hashNoise(a, 0);
      a = nextSeed(a);
    }
    Vec3 point{c[0], c[1], c[2]};
    normalize(point);
    point *= radius;
    attractors.push_back(point);
  }

  ASSERT_EQ(s.sphere.attractors().size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.sphere.attractors()[i].x, attractors[i].x) << i;
    EXPECT_EQ(s.sphere.attractors()[i].y, attractors[i].y) << i;
    EXPECT_EQ(s.sphere.attractors()[i].z, attractors[i].z) << i;
  }
  const auto& particles = s.sphere.particles();
  ASSERT_EQ(particles.size(), 64u);
  for (size_t i = 0; i < 64; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(particles[i].position.x, born[i].position.x);
    EXPECT_EQ(particles[i].position.y, born[i].position.y);
    EXPECT_EQ(particles[i].position.z, born[i].position.z);
    EXPECT_EQ(particles[i].spriteSize, born[i].spriteSize);
    EXPECT_EQ(particles[i].halfSize, born[i].halfSize);
    EXPECT_EQ(particles[i].age, born[i].age);
    EXPECT_EQ(particles[i].birthAge, born[i].birthAge);
    EXPECT_FALSE(particles[i].sinking);
  }

  // One step: the born particles are far from every attractor, so each
  // crawls one step length towards the nearest and is put back on the sphere.
  s.sphere.step();
  for (size_t i = 0; i < 64; ++i) {
    SCOPED_TRACE(i);
    const Vec3 at = born[i].position;
    size_t nearest = 0;
    for (size_t t = 1; t < 6; ++t)
      if (lengthSquared(sub(attractors[t], at)) < lengthSquared(sub(attractors[nearest], at))) nearest = t;
    Vec3 toward = sub(attractors[nearest], at);
    ASSERT_GT(lengthSquared(toward), radius / 3000);
    normalize(toward);
    Vec3 next = add(at, scale(toward, speed * radius / 200));
    normalize(next);
    next *= radius;
    EXPECT_EQ(particles[i].position.x, next.x);
    EXPECT_EQ(particles[i].position.y, next.y);
    EXPECT_EQ(particles[i].position.z, next.z);
  }
}

TEST_F(ParticlesGLTest, SphereParticlesAreBornUpToFortyPercentOldAndRebornPastTheirLifetime) {
  struct Case {
    int32_t lifetime;
    float draw;
    int32_t age;
  };
  for (const Case& c :
       {Case{100, 0.5f, 30}, Case{100, 1.0f, 40}, Case{100, -0.999f, 0}, Case{0, 0.7f, 0}, Case{7, 0.5f, 2}})
    EXPECT_EQ(SceneParticleSphere::birthAgeFor(c.lifetime, c.draw), c.age) << c.lifetime << " " << c.draw;

  Sphere s({255, 255, 255, 255}, 255);
  setInt(s.sphere, SceneParticleSphere::kCount, 1);
  setInt(s.sphere, SceneParticleSphere::kLifetime, 100);
  setInt(s.sphere, SceneParticleSphere::kAttractorCount, 0);
  s.sphere.update();
  const auto& p = s.sphere.particles()[0];
  const int32_t born = p.age;
  const Vec3 place = p.position;
  for (int32_t age = born + 1; age <= 100; ++age) {
    s.sphere.step();
    ASSERT_EQ(p.age, age);
  }
  EXPECT_EQ(p.position.x, place.x);  // no attractors: it only ages
  s.sphere.step();                   // its age reaches 101: reborn
  EXPECT_EQ(p.age, p.birthAge);
  EXPECT_LE(p.age, 40);
  EXPECT_NE(p.position.x, place.x);
  EXPECT_NEAR(length(p.position), 1.0f, 1e-5f);
}

TEST_F(ParticlesGLTest, EveryRenderStepsTheSphereSoAShadowPassAddsAStep) {
  for (int castShadow : {0, 1}) {
    SCOPED_TRACE(castShadow);
    LitScene scene;
    auto& spot = scene.addLight<SceneSpotLight>({0, 0, 3}, true);
    setInt(spot, SceneSpotLight::kCastShadow, castShadow);
    setInt(spot, SceneSpotLight::kShadowMapSize, 64);
    Sphere s({255, 255, 255, 255}, 255);
    scene.world().addInput(&s.sphere);
    s.sphere.update();
    const int32_t age = s.sphere.particles()[0].age;
    drawScene(scene.root());
    EXPECT_EQ(s.sphere.particles()[0].age, age + 1 + castShadow);
    drawScene(scene.root());
    EXPECT_EQ(s.sphere.particles()[0].age, age + 2 + 2 * castShadow);
    std::erase(s.sphere.dependents, &scene.world());
  }
}

// Crawling particles stay on the sphere; sinking ones move inward.
TEST_F(ParticlesGLTest, SphereParticlesCrawlToAnAttractorThenSink) {
  Sphere s({255, 255, 255, 255}, 255);
  setFloat(s.sphere, SceneParticleSphere::kSpeed, 20);
  s.sphere.update();
  int sinking = 0;
  for (int i = 0; i < 200; ++i) s.sphere.step();
  for (const auto& p : s.sphere.particles()) {
    const float r = length(p.position);
    if (p.sinking) {
      ++sinking;
      EXPECT_LT(r, 1.0f);
    } else {
      EXPECT_NEAR(r, 1.0f, 1e-4f);
    }
  }
  EXPECT_GT(sinking, 0);
}

// ---- sphere: drawing ---------------------------------------------------------

// The colour table colours the sprites; the radius table sizes them (0: gone).
TEST_F(ParticlesGLTest, SphereSpritesTakeColourAndSizeFromTheirTables) {
  struct Case {
    const char* picture;
    uint8_t radius;
    bool drawn;
  };
  for (const Case& c : {Case{"sphere_blue", 255, true}, Case{"sphere_radius_0", 0, false}}) {
    SCOPED_TRACE(c.picture);
    LitScene scene;
    Sphere s({40, 80, 255, 255}, c.radius);
    scene.world().addInput(&s.sphere);
    drawScene(scene.root());
    const Image img = readWindow();
    savePicture(c.picture, img);
    std::erase(s.sphere.dependents, &scene.world());
    if (!c.drawn) {
      EXPECT_EQ(litPixels(img), 0);
      continue;
    }
    EXPECT_GT(litPixels(img), 100);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const RGBA px = img.at(x, y);
        if (px.r + px.g + px.b > 30) {
          ASSERT_TRUE(nearRGB(px, {40, 80, 255, 255}, 3)) << x << ", " << y;
        }
      }
  }
}

// Lifetime 0: every particle is reborn on every step with birth age 0, so
// (age - birthAge) / (lifetime - birthAge) would be 0 / 0. It shows as born.
TEST_F(ParticlesGLTest, SphereWithLifetimeZeroDrawsItsParticlesAsJustBorn) {
  LitScene scene;
  Sphere s({255, 255, 255, 255}, 255);
  setInt(s.sphere, SceneParticleSphere::kLifetime, 0);
  scene.world().addInput(&s.sphere);
  drawScene(scene.root());
  const Image img = readWindow();
  std::erase(s.sphere.dependents, &scene.world());
  ASSERT_FALSE(s.sphere.quads().vertices().empty());
  for (const QuadVertex& v : s.sphere.quads().vertices()) ASSERT_EQ(v.value, 1.0f);
  EXPECT_GT(litPixels(img), 100);
}

// Counts above the bounds allocate nothing and draw nothing; at the bound
// less one they draw.
TEST_F(ParticlesGLTest, CountsAboveTheirBoundsDrawNothing) {
  struct Case {
    const char* name;
    std::function<void(SceneDustParticles&, SceneParticleSphere&)> set;
    bool drawn;
  };
  const Case cases[] = {
      {"in bounds", [](SceneDustParticles&, SceneParticleSphere&) {}, true},
      {"particles",
       [](SceneDustParticles& d, SceneParticleSphere& s) {
         setInt(d, SceneDustParticles::kCount, kMaxParticles + 1);
         setInt(s, SceneParticleSphere::kCount, kMaxParticles + 1);
       },
       false},
      {"attractors",
       [](SceneDustParticles& d, SceneParticleSphere& s) {
         setInt(d, SceneDustParticles::kCount, 0);
         setInt(s, SceneParticleSphere::kAttractorCount, kMaxAttractors + 1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table white(2, true, paintWhite);
    LitScene scene;
    Sphere s({255, 255, 255, 255}, 255);
    auto& dust = scene.make<SceneDustParticles>();
    setDust(dust, 300, 3);
    dust.addInput(&white.upload);
    c.set(dust, s.sphere);
    scene.world().addInput(&dust);
    scene.world().addInput(&s.sphere);
    drawScene(scene.root());
    const Image img = readWindow();
    std::erase(s.sphere.dependents, &scene.world());
    std::erase(white.upload.dependents, &dust);
    EXPECT_EQ(litPixels(img) > 0, c.drawn);
    if (!c.drawn) {
      EXPECT_TRUE(dust.particles().empty());
      EXPECT_TRUE(s.sphere.particles().empty());
      EXPECT_FALSE(s.sphere.countsInBounds());
    }
  }
}

}  // namespace
}  // namespace pelmar::testing

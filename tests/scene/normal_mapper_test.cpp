// The normal mapper: per-pixel lighting that agrees with GL's own where the
// normal map is flat, and shadows from a spot light's depth map.
#include "../render/plain_operators.h"
#include <algorithm>
#include <cmath>
#include <functional>

#include "lit_scene.h"
#include "render/render_sources.h"
#include "scene/lights.h"
#include "scene/normal_mapper.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

// The plane (or the given geometry) drawn through a normal mapper with a
// white base map of `baseWidth` x 2 pixels and a flat normal map of height
// 0.5; both sampled without filtering.
struct MappedPlane {
  explicit MappedPlane(LitScene& scene, int baseWidth = 2, MeshToScene* geometry = nullptr) : base(baseWidth, 2) {
    base.fill(255, 255, 255);
    normals.fill(128, 128, 255, 128);
    for (BitmapToRender* upload : {&baseUpload, &normalUpload}) {
      setInt(*upload, BitmapToRender::kMagFilter, GL_NEAREST);
      setInt(*upload, BitmapToRender::kMipmaps, 0);
      setInt(*upload, BitmapToRender::kMipmapMinFilter, GL_NEAREST);
      setInt(*upload, BitmapToRender::kIs2D, 1);
    }
    baseUpload.addInput(&base);
    normalUpload.addInput(&normals);
    setFloat(mapper, SceneNormalMapper::kParallax, 0);
    setFloat(mapper, SceneNormalMapper::kVertexColorIntensity, 0);
    mapper.addInput(geometry ? geometry : &scene.addPlane(false));
    mapper.addInput(&baseUpload);
    mapper.addInput(&normalUpload);
    scene.world().addInput(&mapper);
  }
  TestBitmap base;
  TestBitmap normals{2, 2};
  Plain<BitmapToRender> baseUpload;
  Plain<BitmapToRender> normalUpload;
  SceneNormalMapper mapper;
};

using NormalMapperGLTest = RenderGLTest;

// Probes at vertices of the plane, where GL's per-vertex lighting is exact.
TEST_F(NormalMapperGLTest, FlatNormalMapMatchesFixedFunctionLighting) {
  struct Case {
    const char* picture;
    std::function<void(LitScene&)> lights;
  };
  const Case cases[] = {
      {"point_above",
       [](LitScene& s) {
         s.addLight<PointLight>({0, 0, 1});
       }},
      {"point_attenuated",
       [](LitScene& s) {
         auto& light = s.addLight<PointLight>({-0.5f, 0.3f, 0.8f});
         setVec3(light, PointLight::kAttenuation, 0.5f, 0.5f, 0.2f);
         setColor(light, PointLight::kDiffuse, 255, 160, 60);
       }},
      {"two_lights_spot",
       [](LitScene& s) {
         s.addLight<PointLight>({1, 0, 1});
         auto& spot = s.addLight<SceneSpotLight>({-0.6f, 0, 1.2f}, true);
         setFloat(spot, SceneSpotLight::kCutoff, 60);
         setFloat(spot, SceneSpotLight::kExponent, 2);
       }},
  };
  const float probes[] = {-1.125f, -0.5625f, 0, 0.5625f, 1.125f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    Image fixed, mapped;
    {
      LitScene scene;
      c.lights(scene);
      scene.addPlane();
      drawScene(scene.root());
      fixed = readWindow();
    }
    {
      LitScene scene;
      c.lights(scene);
      MappedPlane plane(scene);
      const GLStateRecord before = captureGLState();
      drawScene(scene.root());
      const std::vector<std::string> changed = captureGLState().differences(before);
      EXPECT_TRUE(changed.empty()) << changed.front();
      mapped = readWindow();
    }
    savePicture(std::string("mapper_fixed_") + c.picture, fixed);
    savePicture(std::string("mapper_mapped_") + c.picture, mapped);
    for (float x : probes)
      for (float y : probes) {
        SCOPED_TRACE(::testing::Message() << "at " << x << ", " << y);
        EXPECT_TRUE(nearRGB(mapped.at(pixelOf(x), pixelOf(y)), fixed.at(pixelOf(x), pixelOf(y)), 6));
      }
  }
}

// A spot 3 above the plane looks down; a square at height 1 is drawn in the
// shadow pass only, so the camera (beside the light) sees its shadow: 0.25 of
// the light in the middle, 1.75 of it around.
TEST_F(NormalMapperGLTest, SpotLightShadowDarkensWhereTheSquareCastsIt) {
  LitScene scene;
  auto& spot = scene.addLight<SceneSpotLight>({0, 0, 3}, true);
  setFloat(spot, SceneSpotLight::kCutoff, 40);
  setInt(spot, SceneSpotLight::kCastShadow, 1);
  setInt(spot, SceneSpotLight::kShadowMapSize, 256);
  ProbeScene& occluder = scene.addProbe();
  occluder.onRender = [](SceneRenderContext& context) {
    if (context.pass != PassShadow) return;
    glBegin(GL_QUADS);
    glVertex3f(-0.3f, -0.3f, 1);
    glVertex3f(0.3f, -0.3f, 1);
    glVertex3f(0.3f, 0.3f, 1);
    glVertex3f(-0.3f, 0.3f, 1);
    glEnd();
  };
  MappedPlane plane(scene);
  drawScene(scene.root());
  const Image img = readWindow();
  savePicture("mapper_shadow", img);

  // Light straight down on the centre: 0.8 * 0.25 + ambient 0.04.
  const int centre = pixelOf(0);
  EXPECT_TRUE(nearRGB(img.at(centre, centre), grey(int(255 * 0.24f)), 6));
  // The shadow reaches 0.45 from the centre; around it the light is 1.75-fold.
  for (float x : {-0.8f, 0.8f}) {
    EXPECT_GT(img.at(pixelOf(x), centre).r, 240) << x;
    EXPECT_GT(img.at(centre, pixelOf(x)).r, 240) << x;
  }
  // Outside the cone (tan 40° * 3 = 2.5): not in view, so the plane's edge
  // is lit too; the shadow's border sits where the square's projection says.
  EXPECT_LT(img.at(pixelOf(0.35f), centre).r, 100);
  EXPECT_GT(img.at(pixelOf(0.55f), centre).r, 200);
}

// World x of the centre of window column `px` on the plane z = 0 (the
// inverse of pixelOf).
float worldOf(int px) { return (float(px) + 0.5f - 32) * 1.5f * std::sqrt(3.0f) / 32; }

// The base map is black but for its right quarter (u >= 0.75) on one quad
// over [-1.5, 1.5] with u = (x + 1.5) / 3; the normal map is flat with the
// height h in its alpha. The lookup moves by cam.xy * parallax * (h - 0.5),
// cam the direction to the camera in tangent space (here (-x, -y, 3)
// normalised): a high surface shows texels nearer the camera's foot, so on
// the right the edge moves outwards; a low one moves it inwards.
TEST_F(NormalMapperGLTest, ParallaxShiftsTheLookupAlongTheViewByTheHeight) {
  struct Case {
    const char* picture;
    float parallax;
    uint8_t height;
    int shift;  // sign of the edge's move from x = 0.75
  };
  const Case cases[] = {
      {"parallax_none", 0, 255, 0},
      {"parallax_high", 0.8f, 255, 1},
      {"parallax_low", 0.8f, 0, -1},
  };
  const int row = pixelOf(0);
  const float y = worldOf(row);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    LitScene scene;
    scene.addLight<PointLight>({0, 0, 2});
    MappedPlane plane(scene, 4, &scene.addGrid(1.5f, 1, 0, false));
    plane.base.fill(0, 0, 0);
    for (int j = 0; j < 2; ++j) plane.base.setPixel(3, j, 255, 255, 255);
    plane.normals.fill(128, 128, 255, c.height);
    setFloat(plane.mapper, SceneNormalMapper::kParallax, c.parallax);
    drawScene(scene.root());
    const Image img = readWindow();
    savePicture(std::string("mapper_") + c.picture, img);

    // The first lit column of the middle row, and where the formula puts it.
    int edge = -1;
    for (int px = pixelOf(0); px < pixelOf(1.5f) && edge < 0; ++px)
      if (img.at(px, row).r > 60) edge = px;
    const float offset = c.parallax * (c.height / 255.0f - 0.5f);
    int expected = -1;
    for (int px = pixelOf(0); px < pixelOf(1.5f) && expected < 0; ++px) {
      const float x = worldOf(px);
      const float u = (x + 1.5f) / 3 - x / std::sqrt(x * x + y * y + 9) * offset;
      if (u >= 0.75f) expected = px;
    }
    EXPECT_NEAR(edge, expected, 1);
    const int unshifted = pixelOf(0.75f);
    if (c.shift == 0) {
      EXPECT_NEAR(edge, unshifted, 1);
    } else if (c.shift > 0) {
      EXPECT_GE(edge, unshifted + 4);
    } else {
      EXPECT_LE(edge, unshifted - 2);
    }
  }
}

// The mapper lights with at most three lights. Without any, the scene's
// white emission shows the base map and GL light 0 is evaluated as it
// stands (directional along +z, white, disabled); a fourth light is counted
// but adds nothing, while fixed-function lighting of the same plane shows it.
TEST_F(NormalMapperGLTest, LightCountsBelowAndBeyondTheMappersThree) {
  auto dim = [](LitScene& s, Vec3 at) {
    auto& light = s.addLight<PointLight>(at);
    setColor(light, PointLight::kDiffuse, 60, 60, 60);
    setColor(light, PointLight::kAmbient, 0, 0, 0);
    setColor(light, PointLight::kSpecular, 0, 0, 0);
    setVec3(light, PointLight::kIntensity, 1, 1, 1);
    setVec3(light, PointLight::kAttenuation, 1, 0, 0);
    setInt(light, PointLight::kEnabled, 1);
  };
  auto threeDim = [&](LitScene& s) {
    dim(s, {-1.2f, -1.2f, 1});
    dim(s, {1.2f, -1.2f, 1});
    dim(s, {-1.2f, 1.2f, 1});
  };
  auto fourth = [](LitScene& s) {
    auto& light = s.addLight<PointLight>({1.2f, 1.2f, 0.5f});
    setColor(light, PointLight::kDiffuse, 255, 255, 255);
    setColor(light, PointLight::kAmbient, 0, 0, 0);
    setColor(light, PointLight::kSpecular, 0, 0, 0);
    setVec3(light, PointLight::kIntensity, 1, 1, 1);
    setVec3(light, PointLight::kAttenuation, 1, 0, 0);
    setInt(light, PointLight::kEnabled, 1);
  };
  // Draws the plane lit by `lights`, through the mapper with a base map of
  // grey `base` or, with `mapped` false, by GL's own lighting.
  auto draw = [this](const std::function<void(LitScene&)>& lights, bool mapped, uint8_t base) {
    LitScene scene;
    lights(scene);
    if (mapped) {
      MappedPlane plane(scene);
      plane.base.fill(base, base, base);
      drawScene(scene.root());
    } else {
      scene.addPlane();
      drawScene(scene.root());
    }
    return readWindow();
  };

  {
    SCOPED_TRACE("no lights");
    const Image img = draw([](LitScene&) {}, true, 128);
    savePicture("mapper_no_lights", img);
    // base * (emission 1 + diffuse 0.8 * light 0's n.L) + ambient 0.2 * 0.2,
    // with L towards (0, 0, 1) from the fragment in object space.
    for (float x : {0.0f, 0.5625f, 1.125f}) {
      const float nDotL = 1 / std::sqrt(x * x + 1);
      const int want = int(std::lround(255 * std::min(1.0f, 128 / 255.0f * (1 + 0.8f * nDotL) + 0.04f)));
      EXPECT_TRUE(nearRGB(img.at(pixelOf(x), pixelOf(0)), grey(want), 4)) << x;
    }
  }
  {
    SCOPED_TRACE("a fourth light");
    const Image three = draw(threeDim, true, 255);
    const Image four = draw(
        [&](LitScene& s) {
          threeDim(s);
          fourth(s);
        },
        true, 255);
    const Image fixedFour = draw(
        [&](LitScene& s) {
          threeDim(s);
          fourth(s);
        },
        false, 255);
    savePicture("mapper_four_lights", four);
    for (float x : {-1.125f, 0.0f, 1.125f})
      for (float y : {-1.125f, 0.0f, 1.125f})
        EXPECT_TRUE(nearRGB(four.at(pixelOf(x), pixelOf(y)), three.at(pixelOf(x), pixelOf(y)), 1)) << x << ", " << y;
    // Under the fourth light GL's own lighting is much brighter.
    EXPECT_GT(fixedFour.at(pixelOf(1.125f), pixelOf(1.125f)).r, four.at(pixelOf(1.125f), pixelOf(1.125f)).r + 80);
  }
}

}  // namespace
}  // namespace pelmar::testing

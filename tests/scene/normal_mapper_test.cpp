// The normal mapper: per-pixel lighting that agrees with GL's own where the
// normal map is flat, and shadows from a spot light's depth map.
#include <functional>

#include "lit_scene.h"
#include "render/render_sources.h"
#include "scene/lights.h"
#include "scene/normal_mapper.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

// The plane drawn through a normal mapper with a white base map and a flat
// normal map of height 0.5.
struct MappedPlane {
  explicit MappedPlane(LitScene& scene) {
    base.fill(255, 255, 255);
    normals.fill(128, 128, 255, 128);
    baseUpload.addInput(&base);
    normalUpload.addInput(&normals);
    setFloat(mapper, SceneNormalMapper::kParallax, 0);
    mapper.addInput(&scene.addPlane(false));
    mapper.addInput(&baseUpload);
    mapper.addInput(&normalUpload);
    scene.world().addInput(&mapper);
  }
  TestBitmap base{2, 2};
  TestBitmap normals{2, 2};
  BitmapToRender baseUpload;
  BitmapToRender normalUpload;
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
      {"point_above", [](LitScene& s) { s.addLight<PointLight>({0, 0, 1}); }},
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

}  // namespace
}  // namespace pelmar::testing

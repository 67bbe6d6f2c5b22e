// Point and spot lights: what they light, the slot rules, the depth map and
// its shadow pass.
#include "../render/plain_operators.h"
#include <functional>

#include "gpu/gl_state.h"
#include "lit_scene.h"
#include "render/render_layers.h"
#include "render/render_target.h"
#include "scene/lights.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

struct LightCase {
  const char* picture;
  const char* name;
  std::function<void(LitScene&)> build;
  // The image, and GL light 0's diffuse colour as the draw pass saw it.
  std::function<void(const Image&, const float diffuse[4])> check;
};

using LightsGLTest = RenderGLTest;

TEST_F(LightsGLTest, LightsLightThePlaneAsGLLightingSays) {
  const int centre = pixelOf(0);
  const LightCase cases[] = {
      {"point_above", "point light above the centre lights it fully and the far edge less",
       [](LitScene& s) {
         s.addLight<PointLight>({0, 0, 1});
       },
       [&](const Image& img, const float*) {
         EXPECT_TRUE(nearRGB(img.at(centre, centre), grey(litValue(1)), 4));
         // At x = 1.3 the light comes in at 52 degrees.
         EXPECT_LT(img.at(pixelOf(1.3f), centre).r, litValue(0.65f) + 4);
       }},
      {"point_side", "point light to one side: the near side is brighter than the far side",
       [](LitScene& s) {
         s.addLight<PointLight>({-1.5f, 0, 0.5f});
       },
       [&](const Image& img, const float*) {
         EXPECT_GT(img.at(pixelOf(-1), centre).r, img.at(pixelOf(1), centre).r + 60);
       }},
      {"attenuation_linear", "linear attenuation halves the light at distance 1",
       [](LitScene& s) {
         auto& light = s.addLight<PointLight>({0, 0, 1});
         setVec3(light, PointLight::kAttenuation, 1, 1, 0);
       },
       [&](const Image& img, const float*) { EXPECT_TRUE(nearRGB(img.at(centre, centre), grey(litValue(0.5f)), 4)); }},
      {"attenuation_quadratic", "quadratic attenuation darkens with distance",
       [](LitScene& s) {
         auto& light = s.addLight<PointLight>({0, 0, 2});
         setVec3(light, PointLight::kAttenuation, 0, 0, 1);
       },
       [&](const Image& img, const float*) { EXPECT_TRUE(nearRGB(img.at(centre, centre), grey(litValue(0.25f)), 4)); }},
      {"colour_intensity", "colour times intensity per component, alpha not scaled",
       [](LitScene& s) {
         auto& light = s.addLight<PointLight>({0, 0, 1});
         setColor(light, PointLight::kDiffuse, 255, 128, 0, 128);
         setColor(light, PointLight::kAmbient, 255, 255, 255, 255);
         setVec3(light, PointLight::kIntensity, 0.25f, 0.5f, 1);
       },
       [&](const Image& img, const float* diffuse) {
         // ambient 0.2 * 0.25 in every channel; diffuse 0.8 * 0.5 * (1, 128 / 255, 0)
         const int r = int(std::lround(255 * (0.04f + 0.05f + 0.4f)));
         const int g = int(std::lround(255 * (0.04f + 0.05f + 0.4f * 128 / 255)));
         EXPECT_TRUE(nearRGB(img.at(centre, centre), {r, g, int(std::lround(255 * 0.09f)), 255}, 4));
         EXPECT_FLOAT_EQ(diffuse[3], 128 / 255.0f);
       }},
      {"spot_cone", "spot cone: lit inside a 30 degree cutoff, dark outside",
       [](LitScene& s) {
         auto& spot = s.addLight<SceneSpotLight>({0, 0, 1}, true);
         setFloat(spot, SceneSpotLight::kCutoff, 30);
       },
       [&](const Image& img, const float*) {
         EXPECT_GT(img.at(pixelOf(0.2f), centre).r, litValue(0.9f) - 4);
         EXPECT_TRUE(nearRGB(img.at(pixelOf(1.2f), centre), grey(10), 2));
         EXPECT_TRUE(nearRGB(img.at(centre, pixelOf(-1.2f)), grey(10), 2));
       }},
      {"spot_away", "a spot looking away from the plane leaves it dark",
       [](LitScene& s) {
         s.addLight<SceneSpotLight>({0, 0, 1});
       },
       [&](const Image& img, const float*) { EXPECT_TRUE(nearRGB(img.at(centre, centre), grey(10), 2)); }},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    LitScene scene;
    c.build(scene);
    scene.addPlane();
    float diffuse[4] = {};
    scene.addProbe().onRender = [&](SceneRenderContext& context) {
      if (context.pass == PassDraw) glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    };
    drawScene(scene.root());
    const Image img = readWindow();
    savePicture(std::string("lights_") + c.picture, img);
    c.check(img, diffuse);
  }
}

// What the lights pass leaves for the draw pass, seen from inside it.
struct SlotRecord {
  int32_t lightCount = -1;
  bool glLight[kMaxSceneLights] = {};
  bool lighting = false;
  float diffuse[4] = {};
  int shadowPasses = 0;
};

TEST_F(LightsGLTest, LightsTakeSlotsInOrderAndTheFirstEightOnly) {
  struct SlotCase {
    const char* name;
    std::function<void(LitScene&)> build;
    std::function<void(const SlotRecord&)> check;
  };
  const SlotCase cases[] = {
      {"no lights: no slot, no GL light, no shadow pass; lighting is on for the white emission", [](LitScene&) {},
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 0);
         for (bool on : r.glLight) EXPECT_FALSE(on);
         EXPECT_TRUE(r.lighting);
         EXPECT_EQ(r.shadowPasses, 0);
       }},
      {"a disabled light takes a slot but no GL light; the next light takes GL light 0, so its "
       "slot's shadow pass finds GL light 1 off and skips",
       [](LitScene& s) {
         auto& off = s.addLight<PointLight>({0, 0, 1});
         setInt(off, PointLight::kEnabled, 0);
         auto& spot = s.addLight<SceneSpotLight>({0, 0, 2}, true);
         setInt(spot, SceneSpotLight::kCastShadow, 1);
         setInt(spot, SceneSpotLight::kShadowMapSize, 32);
       },
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 2);
         EXPECT_TRUE(r.glLight[0]);
         EXPECT_FALSE(r.glLight[1]);
         EXPECT_EQ(r.shadowPasses, 0);
       }},
      {"a shadow-casting spot in slot 0 gets its shadow pass",
       [](LitScene& s) {
         auto& spot = s.addLight<SceneSpotLight>({0, 0, 2}, true);
         setInt(spot, SceneSpotLight::kCastShadow, 1);
         setInt(spot, SceneSpotLight::kShadowMapSize, 32);
       },
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 1);
         EXPECT_EQ(r.shadowPasses, 1);
       }},
      {"three shadow-casting spots and a point light: three shadow passes",
       [](LitScene& s) {
         for (int i = 0; i < 3; ++i) {
           auto& spot = s.addLight<SceneSpotLight>({0.5f * float(i), 0, 2}, true);
           setInt(spot, SceneSpotLight::kCastShadow, 1);
           setInt(spot, SceneSpotLight::kShadowMapSize, 16);
         }
         s.addLight<PointLight>({0, 0, 1});
       },
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 4);
         EXPECT_EQ(r.shadowPasses, 3);
       }},
      {"a ninth light is ignored even when GL lights are free",
       [](LitScene& s) {
         for (int i = 0; i < 8; ++i) setInt(s.addLight<PointLight>({0, 0, 1}), PointLight::kEnabled, 0);
         s.addLight<PointLight>({0, 0, 1});
       },
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 8);
         for (bool on : r.glLight) EXPECT_FALSE(on);
       }},
      {"eight lights take the eight GL lights; the ninth finds none",
       [](LitScene& s) {
         for (int i = 0; i < 9; ++i) s.addLight<PointLight>({0, 0, 1});
       },
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 8);
         for (bool on : r.glLight) EXPECT_TRUE(on);
         EXPECT_TRUE(r.lighting);
       }},
      {"with all eight GL lights already on, a light sets nothing up but counts",
       [](LitScene& s) {
         auto& light = s.addLight<PointLight>({0, 0, 1});
         setColor(light, PointLight::kDiffuse, 0, 255, 0);
       },
       [](const SlotRecord& r) {
         EXPECT_EQ(r.lightCount, 1);
         EXPECT_EQ(r.diffuse[1], 1.0f);  // GL light 0 keeps its default white
         EXPECT_EQ(r.diffuse[0], 1.0f);
       }},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const SlotCase& c = cases[k];
    SCOPED_TRACE(c.name);
    LitScene scene;
    c.build(scene);
    scene.addPlane();
    ProbeScene& probe = scene.addProbe();
    SlotRecord record;
    probe.onRender = [&](SceneRenderContext& context) {
      if (context.pass == PassShadow) record.shadowPasses += 1;
      if (context.pass != PassDraw) return;
      record.lightCount = context.lightCount;
      for (int i = 0; i < kMaxSceneLights; ++i) record.glLight[i] = glIsEnabled(GL_LIGHT0 + i);
      record.lighting = glIsEnabled(GL_LIGHTING);
      glGetLightfv(GL_LIGHT0, GL_DIFFUSE, record.diffuse);
    };
    const bool allOn = k == std::size(cases) - 1;
    {
      // Mesa puts the light enables back with the lighting group only.
      gpu::AttribScope frame(GL_ENABLE_BIT | GL_LIGHTING_BIT);
      if (allOn)
        for (int i = 0; i < kMaxSceneLights; ++i) glEnable(GL_LIGHT0 + i);
      drawScene(scene.root());
    }
    c.check(record);
  }
}

// The depth of the shadow map at texel (x, y).
float shadowDepth(ShadowMap& map, int x, int y) {
  const RenderSize size = map.targetSize();
  std::vector<float> depth(size_t(size.width) * size.height);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, map.depthTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  return depth[size_t(y) * size.width + x];
}

// A spot 3 above the plane looking down, with a small square at height 1
// between them: the depth map sees the square nearer in its middle.
TEST_F(LightsGLTest, ShadowPassDrawsTheSceneFromTheLightIntoItsDepthMap) {
  LitScene scene;
  auto& spot = scene.addLight<SceneSpotLight>({0, 0, 3}, true);
  setFloat(spot, SceneSpotLight::kCutoff, 30);
  setInt(spot, SceneSpotLight::kCastShadow, 1);
  setInt(spot, SceneSpotLight::kShadowMapSize, 64);
  scene.addGrid(0.3f, 1, 1);
  scene.addPlane();
  ProbeScene& probe = scene.addProbe();
  Matrix4 shadowCameraToWorld = kIdentity;
  probe.onRender = [&](SceneRenderContext& context) {
    if (context.pass == PassShadow) shadowCameraToWorld = context.cameraToWorld;
  };
  const GLStateRecord before = captureGLState();
  drawScene(scene.root());
  const std::vector<std::string> changed = captureGLState().differences(before);
  EXPECT_TRUE(changed.empty()) << changed.front();

  // Lights pass, one shadow pass, draw pass.
  EXPECT_EQ(probe.count(PassLights), 1);
  EXPECT_EQ(probe.count(PassShadow), 1);
  EXPECT_EQ(probe.count(PassDraw), 1);
  // The light, seen as the camera during its pass, sits at (0, 0, 3).
  EXPECT_NEAR(shadowCameraToWorld.m[14], 3, 1e-4);

  ShadowMap* map = spot.shadowMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->targetSize(), (RenderSize{64, 64}));
  // Perspective depth of distance z with near 0.1, far 1000.
  auto depthAt = [](float z) { return (1000.1f - 200 / z) / 999.9f * 0.5f + 0.5f; };
  EXPECT_NEAR(shadowDepth(*map, 32, 32), depthAt(2), 2e-4);
  EXPECT_NEAR(shadowDepth(*map, 32, 8), depthAt(3), 2e-4);  // the plane, beside the square
  EXPECT_EQ(shadowDepth(*map, 1, 1), 1.0f);                 // beyond the plane: cleared
}

// A spot turned by 3.1416 / 2 about x looks (almost) straight down or up.
// Its depth map is drawn with gluLookAt(p, p + d, +y), as for any other spot:
// the light's camera during its pass has the sideways axis forward x +y and
// the up axis sideways x forward. Only where forward has no sideways part
// left (float pi / 2, whose tiny sideways part is lost in p + d) does the
// map take +z as up, and it still gets a proper frame.
TEST_F(LightsGLTest, ShadowMapOfASpotLookingDownUsesTheLookAtUpVectorY) {
  struct Case {
    const char* name;
    float angle;
    Vec3 position;
    Vec3 up;
  };
  const Case cases[] = {
      {"down, 3.1416 / 2", 3.1416f / 2, {0, 1.5f, 0}, {0, 1, 0}},
      {"up, -3.1416 / 2", -3.1416f / 2, {0, -1.5f, 0}, {0, 1, 0}},
      {"down, 3.1416 / 2, away from the origin", 3.1416f / 2, {0.7f, 1.5f, -0.4f}, {0, 1, 0}},
      {"down, float pi / 2 at z = 2: forward exactly along -y", 1.5707964f, {0, 1.5f, 2}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LitScene scene;
    auto& place = scene.make<SceneTransform>();
    setVec3(place, SceneTransform::kTranslation, c.position.x, c.position.y, c.position.z);
    setVec3(place, SceneTransform::kRotation, c.angle, 0, 0);
    auto& spot = scene.make<SceneSpotLight>();
    setFloat(spot, SceneSpotLight::kCutoff, 30);
    setInt(spot, SceneSpotLight::kCastShadow, 1);
    setInt(spot, SceneSpotLight::kShadowMapSize, 32);
    place.addInput(&spot);
    scene.world().addInput(&place);
    scene.addPlane();
    Matrix4 lightCamera = kIdentity;
    scene.addProbe().onRender = [&](SceneRenderContext& context) {
      if (context.pass == PassShadow) lightCamera = context.cameraToWorld;
    };
    drawScene(scene.root());

    // The light's camera: columns side, up, -forward, eye.
    auto column = [&](int i) { return Vec3{lightCamera.m[4 * i], lightCamera.m[4 * i + 1], lightCamera.m[4 * i + 2]}; };
    const Vec3 forward = scale(column(2), -1.0f);
    EXPECT_NEAR(forward.y, c.angle > 0 ? -1 : 1, 1e-5);
    EXPECT_NEAR(column(3).x, c.position.x, 1e-5);
    EXPECT_NEAR(column(3).y, c.position.y, 1e-5);
    EXPECT_NEAR(column(3).z, c.position.z, 1e-5);
    Vec3 side = cross(forward, c.up);
    normalize(side);
    const Vec3 up = cross(side, forward);
    auto nearVec = [](Vec3 got, Vec3 want) {
      return std::fabs(got.x - want.x) < 1e-4f && std::fabs(got.y - want.y) < 1e-4f &&
             std::fabs(got.z - want.z) < 1e-4f;
    };
    EXPECT_TRUE(nearVec(column(0), side)) << column(0).x << " " << column(0).y << " " << column(0).z;
    EXPECT_TRUE(nearVec(column(1), up)) << column(1).x << " " << column(1).y << " " << column(1).z;
    EXPECT_NEAR(length(column(0)), 1, 1e-4);
  }
}

TEST_F(LightsGLTest, DepthMapIsMadeAgainOnlyWhenItsSizeOrOffsetsChange) {
  LitScene scene;
  auto& spot = scene.addLight<SceneSpotLight>({0, 0, 3}, true);
  setInt(spot, SceneSpotLight::kEnabled, 0);
  setInt(spot, SceneSpotLight::kShadowMapSize, 32);
  scene.addPlane();
  auto frame = [&] { drawScene(scene.root()); };

  frame();
  EXPECT_EQ(spot.shadowMapsMade(), 0) << "made while the light was disabled";
  setInt(spot, SceneSpotLight::kEnabled, 1);
  frame();
  EXPECT_EQ(spot.shadowMapsMade(), 1);
  ASSERT_NE(spot.shadowMap(), nullptr);
  frame();
  EXPECT_EQ(spot.shadowMapsMade(), 1) << "made again without a change";

  struct Step {
    const char* name;
    std::function<void()> change;
    bool remade;
    RenderSize size;
  };
  const Step steps[] = {
      {"castShadow on", [&] { setInt(spot, SceneSpotLight::kCastShadow, 1); }, false, {32, 32}},
      {"castShadow off", [&] { setInt(spot, SceneSpotLight::kCastShadow, 0); }, false, {32, 32}},
      {"shadowMapSize 16", [&] { setInt(spot, SceneSpotLight::kShadowMapSize, 16); }, true, {16, 16}},
      {"offsetFactor", [&] { setFloat(spot, SceneSpotLight::kOffsetFactor, 4); }, true, {16, 16}},
      {"offsetUnits", [&] { setFloat(spot, SceneSpotLight::kOffsetUnits, 4); }, true, {16, 16}},
      {"shadowMapSize 0", [&] { setInt(spot, SceneSpotLight::kShadowMapSize, 0); }, true, {}},
      {"shadowMapSize 8", [&] { setInt(spot, SceneSpotLight::kShadowMapSize, 8); }, true, {8, 8}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int32_t made = spot.shadowMapsMade();
    step.change();
    frame();
    EXPECT_EQ(spot.shadowMapsMade(), made + (step.remade ? 1 : 0));
    const RenderSize size = spot.shadowMap() ? spot.shadowMap()->targetSize() : RenderSize{};
    EXPECT_EQ(size, step.size);
    // A shadow-casting light without a map draws no shadow pass and no error.
    setInt(spot, SceneSpotLight::kCastShadow, 1);
    frame();
    setInt(spot, SceneSpotLight::kCastShadow, 0);
  }
}

// A merge draws a red layer over the left half of its blue target, then a
// scene with a real shadow-casting spot. Coming back from the depth map must
// restore the target's binding and viewport and clear nothing.
TEST_F(LightsGLTest, LayerDrawnEarlierInTheMergeSurvivesTheShadowPass) {
  Plain<RenderTarget> target;
  setInt(target, RenderTarget::kMode, 1);
  setInt(target, RenderTarget::kWidth, 64);
  setInt(target, RenderTarget::kHeight, 64);
  setInt(target, RenderTarget::kClearFlags, 3);
  setColor(target, RenderTarget::kClearColor, 0, 0, 255);
  TestBitmap red(2, 2);
  red.fill(255, 0, 0);
  Plain<BitmapToRender> upload;
  upload.addInput(&red);
  Plain<Layer2D> layer;
  setInt(layer, Layer2D::kFitWidth, 1);
  setVec2(layer, Layer2D::kScale, 0.5f, 1);
  setVec2(layer, Layer2D::kPosition, -0.25f, 0);
  setColor(layer, Layer2D::kColor, 255, 255, 255);
  setInt(layer, Layer2D::kSrcRGB, GL_ONE);
  setInt(layer, Layer2D::kDstRGB, GL_ZERO);
  setInt(layer, Layer2D::kSrcAlpha, GL_ONE);
  setInt(layer, Layer2D::kDstAlpha, GL_ZERO);
  setInt(layer, Layer2D::kEquationRGB, GL_FUNC_ADD);
  setInt(layer, Layer2D::kEquationAlpha, GL_FUNC_ADD);
  layer.addInput(&upload);

  // The scene: a lit quad over the right half only, no clear.
  LitScene scene;
  setInt(scene.root(), Camera::kClearFlags, 0);
  auto& spot = scene.addLight<SceneSpotLight>({0.6f, 0, 2}, true);
  setInt(spot, SceneSpotLight::kCastShadow, 1);
  setInt(spot, SceneSpotLight::kShadowMapSize, 32);
  scene.addProbe();
  auto& mesh = scene.make<TestMesh>();
  const uint8_t white[4] = {255, 255, 255, 255};
  mesh.addQuad(0.3f, -1, 1.2f, 1, 0, white);
  auto& leaf = scene.make<MeshToScene>();
  leaf.addInput(&mesh);
  scene.world().addInput(&leaf);
  SceneToRender draw;
  draw.addInput(&scene.root());

  RenderMerge merge;
  merge.addInput(&target);
  merge.addInput(&layer);
  merge.addInput(&draw);
  const GLStateRecord before = captureGLState();
  merge.draw();
  checkGLErrors();
  const std::vector<std::string> changed = captureGLState().differences(before, {"clearColor"});
  EXPECT_TRUE(changed.empty()) << changed.front();
  EXPECT_EQ(ActiveTarget::instance().current(), nullptr);
  // The shadow pass did run: the spot made its depth map.
  EXPECT_GE(spot.shadowMapsMade(), 1);
  ASSERT_NE(spot.shadowMap(), nullptr);

  const Image img = readTexture(merge.colorTexture());
  EXPECT_TRUE(near(img.at(8, 32), {255, 0, 0, 255}, 0)) << "the layer was cleared away";
  EXPECT_TRUE(near(img.at(60, 4), {0, 0, 255, 255}, 0));
  EXPECT_GT(img.at(pixelOf(0.6f), 32).r, 150) << "the lit quad is missing";
}

// Values from the file that GL would refuse are not sent: GL keeps its value
// when it refuses one, so each row draws as the same scene with the value GL
// keeps, and leaves no GL error (drawScene and checkGLErrors fail on one).
TEST_F(LightsGLTest, ValuesGLRefusesAreNotSentAndDrawAsGLsRefusal) {
  struct Row {
    const char* name;
    // Draws with the refused value (true) or with the value GL keeps.
    std::function<Image(bool refused)> draw;
  };
  // A spot 1 above the plane looking down, cone 30, then one value changed.
  auto spotRow = [this](const char* name, std::function<void(SceneSpotLight&, bool)> set) {
    return Row{name, [this, set](bool refused) {
                 LitScene scene;
                 auto& spot = scene.addLight<SceneSpotLight>({0, 0, 1}, true);
                 setFloat(spot, SceneSpotLight::kCutoff, 30);
                 set(spot, refused);
                 scene.addPlane();
                 drawScene(scene.root());
                 return readWindow();
               }};
  };
  const float nan = std::nanf("");
  const Row rows[] = {
      // GL light 0's cone is 180 (none) when the light sets no other.
      spotRow("cutoff 100", [](SceneSpotLight& s, bool r) { setFloat(s, SceneSpotLight::kCutoff, r ? 100 : 180); }),
      spotRow("cutoff -5", [](SceneSpotLight& s, bool r) { setFloat(s, SceneSpotLight::kCutoff, r ? -5 : 180); }),
      spotRow("cutoff NaN", [=](SceneSpotLight& s, bool r) { setFloat(s, SceneSpotLight::kCutoff, r ? nan : 180); }),
      spotRow("exponent 200", [](SceneSpotLight& s, bool r) { setFloat(s, SceneSpotLight::kExponent, r ? 200 : 0); }),
      // Constant attenuation keeps GL's 1; the linear term still applies.
      spotRow("attenuation -1, 0.5, 0",
              [](SceneSpotLight& s, bool r) { setVec3(s, SceneSpotLight::kAttenuation, r ? -1 : 1, 0.5f, 0); }),
      {"Layer2D with blend equations 0",
       [this](bool refused) {
         Plain<RenderTarget> screen;
         setInt(screen, RenderTarget::kMode, 0);
         setColor(screen, RenderTarget::kClearColor, 0, 0, 255, 255);
         screen.draw();
         TestBitmap red(2, 2);
         red.fill(255, 0, 0);
         Plain<BitmapToRender> upload;
         upload.addInput(&red);
         Plain<Layer2D> layer;
         setColor(layer, Layer2D::kColor, 255, 255, 255, 128);
         setInt(layer, Layer2D::kEquationRGB, refused ? 0 : GL_FUNC_ADD);
         setInt(layer, Layer2D::kEquationAlpha, refused ? 0 : GL_FUNC_ADD);
         layer.addInput(&upload);
         layer.draw();
         checkGLErrors();
         return readWindow();
       }},
      {"BitmapToRender with filter 0",
       [this](bool refused) {
         Plain<RenderTarget> screen;
         setInt(screen, RenderTarget::kMode, 0);
         screen.draw();
         TestBitmap red(2, 2);
         red.fill(255, 0, 0);
         Plain<BitmapToRender> upload;
         setInt(upload, BitmapToRender::kMipmaps, 0);
         setInt(upload, BitmapToRender::kMagFilter, refused ? 0 : GL_LINEAR);
         upload.addInput(&red);
         upload.update();
         checkGLErrors();
         if (!refused) {
           // GL's refusal of both filters leaves a new texture's own: linear
           // magnification, a minification that wants the mipmaps it lacks.
           GLint previous = 0;
           glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
           glBindTexture(GL_TEXTURE_2D, upload.colorTexture());
           glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
           glBindTexture(GL_TEXTURE_2D, GLuint(previous));
         }
         Plain<Layer2D> layer;
         layer.addInput(&upload);
         layer.draw();
         checkGLErrors();
         return readWindow();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Image refused = row.draw(true);
    const Image kept = row.draw(false);
    int differing = 0;
    for (int y = 0; y < refused.height; ++y)
      for (int x = 0; x < refused.width; ++x) differing += !nearRGB(refused.at(x, y), kept.at(x, y), 0);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace pelmar::testing

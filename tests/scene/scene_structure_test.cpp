// Camera, transforms, grouping, selection and repetition of scene subtrees,
// and the frame protocol of SceneToRender.
#include "../render/plain_operators.h"
#include "../render/render_test_support.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "scene/camera.h"
#include "scene/scene_structure.h"

namespace pelmar::testing {
namespace {

using SceneStructureGLTest = RenderGLTest;

// The draw-pass matrices of a camera over a probe.
struct CameraView {
  Matrix4 projection, modelview;
};
CameraView viewThrough(Camera& camera) {
  ProbeScene probe;
  CameraView seen{};
  probe.onRender = [&](SceneRenderContext& c) {
    if (c.pass != PassDraw) return;
    seen.projection = readMatrix(GL_PROJECTION_MATRIX);
    seen.modelview = readMatrix(GL_MODELVIEW_MATRIX);
  };
  camera.inputs = {&probe};
  drawScene(camera);
  camera.inputs.clear();
  return seen;
}

// fieldOfView 45 at near 1: the half height is tan(45 deg) / 2 = 0.5 (the whole
// angle goes into the tangent), so the projection's y scale is 2 near / 1.
TEST_F(SceneStructureGLTest, CameraFrustumUsesTheWholeAngleAndShiftsByHalfWidths) {
  Plain<Camera> camera;
  setFloat(camera, Camera::kFieldOfView, 45);
  setFloat(camera, Camera::kNear, 1);
  setFloat(camera, Camera::kFar, 100);
  setFloat(camera, Camera::kAspect, 1);
  const FrustumBounds f = camera.frustum();
  EXPECT_NEAR(f.top, 0.5f, 1e-4f);
  EXPECT_NEAR(f.right, 0.5f, 1e-4f);
  CameraView v = viewThrough(camera);
  EXPECT_NEAR(v.projection.m[5], 2.0f, 1e-3f);
  EXPECT_NEAR(v.projection.m[0], 2.0f, 1e-3f);
  EXPECT_NEAR(v.projection.m[8], 0.0f, 1e-5f);

  // shift (1, 0): the left edge moves to the unshifted centre.
  setVec2(camera, Camera::kShift, 1, 0);
  EXPECT_NEAR(camera.frustum().left, 0.0f, 1e-6f);
  EXPECT_NEAR(camera.frustum().right, 1.0f, 1e-4f);
  v = viewThrough(camera);
  EXPECT_NEAR(v.projection.m[8], 1.0f, 1e-4f);  // (r + l) / (r - l)

  // zoom (2, 1) halves the width around the shifted centre.
  setVec2(camera, Camera::kZoom, 2, 1);
  EXPECT_NEAR(camera.frustum().left, 0.25f, 1e-4f);
  EXPECT_NEAR(camera.frustum().right, 0.75f, 1e-4f);

  // The camera leaves every matrix as it found it.
  EXPECT_TRUE(std::equal(std::begin(kIdentity.m), std::end(kIdentity.m), readMatrix(GL_PROJECTION_MATRIX).m));
  EXPECT_TRUE(std::equal(std::begin(kIdentity.m), std::end(kIdentity.m), readMatrix(GL_MODELVIEW_MATRIX).m));
}

TEST_F(SceneStructureGLTest, CameraLooksAtItsTargetRollsAndRegistersItsMatrices) {
  Plain<Camera> camera;
  setVec3(camera, Camera::kPosition, 0, 0, 3);
  setVec3(camera, Camera::kPositionOffset, 0, 0, 2);
  setVec3(camera, Camera::kTarget, 0, 0, 0);
  setFloat(camera, Camera::kRoll, PI / 2);
  const CameraView v = viewThrough(camera);
  // The eye at z = 5; a quarter roll turns world +x into view +y.
  const Vec3 origin = transformPoint(v.modelview, Vec3{0, 0, 0});
  EXPECT_NEAR(origin.z, -5.0f, 1e-4f);
  const Vec3 x = transformPoint(v.modelview, Vec3{1, 0, 0});
  EXPECT_NEAR(std::fabs(x.y), 1.0f, 1e-3f);
  EXPECT_NEAR(x.x, 0.0f, 1e-3f);

  Matrix4 first, second;
  DemoContext::instance().cameraMatrices(camera.registryId(), first, second);
  EXPECT_EQ(DemoContext::instance().currentCameraId(), camera.registryId());
  const Matrix4 pv = v.projection * v.modelview;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(first.m[i], pv.m[i], 1e-4f) << i;
  // The second matrix undoes the first.
  const Matrix4 round = second * first;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(round.m[i], kIdentity.m[i], 1e-3f) << i;
}

// A camera with two inputs renders nothing, not even its clear.
TEST_F(SceneStructureGLTest, CameraWithTwoInputsDrawsAndClearsNothing) {
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ProbeScene a, b;
  Plain<Camera> camera;
  setColor(camera, Camera::kClearColor, 255, 0, 0);
  camera.addInput(&a);
  camera.addInput(&b);
  drawScene(camera);
  EXPECT_TRUE(a.passes.empty());
  EXPECT_TRUE(near(readWindow().at(5, 5), {0, 255, 0, 255}, 0));
}

// Without lights: lights pass and draw pass only (no shadow pass), and the
// emission fallback is in effect while the scene draws; all restored after.
TEST_F(SceneStructureGLTest, SceneWithoutLightsRunsTwoPassesUnderTheEmissionFallback) {
  ProbeScene probe;
  bool lit = false, blended = false;
  float emission[4] = {};
  probe.onRender = [&](SceneRenderContext& c) {
    if (c.pass != PassDraw) return;
    lit = glIsEnabled(GL_LIGHTING);
    blended = glIsEnabled(GL_BLEND);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
  };
  drawScene(probe);
  EXPECT_EQ(probe.passes, (std::vector<int32_t>{PassLights, PassDraw}));
  EXPECT_TRUE(lit);
  EXPECT_TRUE(blended);
  EXPECT_EQ(emission[0], 1.0f);
  EXPECT_EQ(emission[3], 1.0f);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// A stand-in for a shadow-casting light: it enables GL light 0 and fills its
// slot in the lights pass, as the spot light does.
class ShadowLightStub : public SceneOperator {
 public:
  TypeId typeId() const override { return 0; }
  void drawPass(SceneRenderContext& c) override {
    if (c.pass == PassLights) {
      glEnable(GL_LIGHT0);
      const float position[4] = {0, 0, 0, 1};
      glLightfv(GL_LIGHT0, GL_POSITION, position);
      glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 30);
      c.lights[c.lightCount].shadowEnabled = true;
      c.lights[c.lightCount].shadowTarget = &shadowTarget;
      ++c.lightCount;
    }
    if (SceneOperator* in = sceneInput(0)) in->render(c);
  }
  Plain<RenderTarget> shadowTarget;
};

// One shadow-casting light: the root is rendered three times (lights, shadow,
// draw); the shadow pass draws from the light with a 60 degree frustum into
// the light's target and leaves the screen target active and bound.
TEST_F(SceneStructureGLTest, ShadowPassRendersTheSceneFromTheLightAndRestoresTheOutput) {
  Plain<RenderTarget> screen;
  setInt(screen, RenderTarget::kMode, 0);
  screen.draw();

  ShadowLightStub light;
  setInt(light.shadowTarget, RenderTarget::kWidth, 32);
  setInt(light.shadowTarget, RenderTarget::kHeight, 32);
  setInt(light.shadowTarget, RenderTarget::kClearFlags, 0);
  ProbeScene probe;
  Matrix4 shadowProjection{};
  GLint shadowFramebuffer = -1, shadowIndex = 99;
  probe.onRender = [&](SceneRenderContext& c) {
    if (c.pass != PassShadow) return;
    shadowProjection = readMatrix(GL_PROJECTION_MATRIX);
    shadowFramebuffer = boundFramebuffer();
    shadowIndex = c.shadowLightIndex;
  };
  light.addInput(&probe);
  drawScene(light);

  EXPECT_EQ(probe.passes, (std::vector<int32_t>{PassLights, PassShadow, PassDraw}));
  EXPECT_EQ(shadowIndex, 0);
  ASSERT_NE(light.shadowTarget.renderTexture(), nullptr);
  EXPECT_EQ(shadowFramebuffer, GLint(light.shadowTarget.renderTexture()->framebuffer));
  // gluPerspective(60, 1, ...): y scale = 1 / tan(30 deg).
  EXPECT_NEAR(shadowProjection.m[5], 1.0f / std::tan(30 * 3.14159265f / 180), 1e-3f);
  EXPECT_EQ(ActiveTarget::instance().current(), &screen);
  EXPECT_EQ(boundFramebuffer(), 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], width());
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

// translation (1, 0, 0), a quarter turn about z around pivot (1, 0, 0):
// (2, 0, 0) -> pivot-relative (1, 0, 0) -> (0, 1, 0) -> (1, 1, 0) -> (2, 1, 0).
TEST_F(SceneStructureGLTest, TransformRotatesAboutItsPivotAndScalesTheSubtree) {
  ProbeScene probe;
  Matrix4 seen{};
  Vec3 scaleSeen{};
  probe.onRender = [&](SceneRenderContext& c) {
    seen = readMatrix(GL_MODELVIEW_MATRIX);
    scaleSeen = c.accumulatedScale;
  };
  Plain<SceneTransform> transform;
  setVec3(transform, SceneTransform::kTranslation, 1, 0, 0);
  setVec3(transform, SceneTransform::kRotation, 0, 0, PI / 2);
  setVec3(transform, SceneTransform::kPivot, 1, 0, 0);
  setVec3(transform, SceneTransform::kScale, 2, 3, 4);
  transform.addInput(&probe);
  transform.update();
  SceneRenderContext context;
  context.accumulatedScale = {0.5f, 1, 1};
  transform.render(context);

  const Vec3 p = transformPoint(seen, Vec3{1.5f, 0, 0});  // pivot + 0.5 along x, scaled by 2
  EXPECT_NEAR(p.x, 2.0f, 1e-3f);
  EXPECT_NEAR(p.y, 1.0f, 1e-3f);
  EXPECT_NEAR(scaleSeen.x, 1.0f, 1e-6f);
  EXPECT_NEAR(scaleSeen.y, 3.0f, 1e-6f);
  EXPECT_EQ(context.accumulatedScale.x, 0.5f);
  EXPECT_EQ(readMatrix(GL_MODELVIEW_MATRIX).m[12], 0.0f);
}

TEST_F(SceneStructureGLTest, UvTransformOfBothUnitsChangesBothTextureMatricesAndRestoresThem) {
  ProbeScene probe;
  float seen[2] = {};
  probe.onRender = [&](SceneRenderContext&) {
    for (int u = 0; u < 2; ++u) {
      gl().glActiveTexture(GL_TEXTURE0 + u);
      seen[u] = readMatrix(GL_TEXTURE_MATRIX).m[12];
    }
  };
  struct Case {
    int32_t unit;
    float want0, want1;
  };
  for (const Case c : {Case{-1, 0.25f, 0.25f}, Case{1, 0, 0.25f}, Case{0, 0.25f, 0}}) {
    SCOPED_TRACE(c.unit);
    gl().glActiveTexture(GL_TEXTURE0);
    Plain<SceneTransformUV> uv;
    setInt(uv, SceneTransformUV::kUnit, c.unit);
    setVec3(uv, SceneTransformUV::kTranslation, 0.25f, 0, 0);
    uv.addInput(&probe);
    uv.update();
    SceneRenderContext context;
    uv.render(context);
    EXPECT_EQ(seen[0], c.want0);
    EXPECT_EQ(seen[1], c.want1);
    for (int u = 0; u < 2; ++u) {
      gl().glActiveTexture(GL_TEXTURE0 + u);
      EXPECT_EQ(readMatrix(GL_TEXTURE_MATRIX).m[12], 0.0f);
    }
    gl().glActiveTexture(GL_TEXTURE0);
  }
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// Three probes under a switch: which ones draw for each selector.
TEST_F(SceneStructureGLTest, SwitchDrawsAllTheLastOneOrNoneOfItsInputs) {
  struct Case {
    int32_t selector;
    std::vector<int> drawn;
  };
  const Case cases[] = {{-3, {0, 1, 2}}, {-2, {2}}, {0, {0}}, {1, {1}}, {3, {}}, {-1, {}}, {-4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    ProbeScene probes[3];
    SceneSwitch sw;
    for (ProbeScene& p : probes) sw.addInput(&p);
    setInt(sw, SceneSwitch::kSelector, c.selector);
    drawScene(sw);
    std::vector<int> drawn;
    for (int i = 0; i < 3; ++i)
      if (probes[i].count(PassDraw) == 1) drawn.push_back(i);
    EXPECT_EQ(drawn, c.drawn);
  }
}

// An extract with index 1 under a SceneAdd of three draws only the second;
// the SceneAdd itself never draws.
TEST_F(SceneStructureGLTest, ExtractDrawsOneInputOfItsInput) {
  for (int32_t index : {1, 3, -1}) {
    SCOPED_TRACE(index);
    ProbeScene probes[3];
    SceneAdd add;
    for (ProbeScene& p : probes) add.addInput(&p);
    SceneExtract extract;
    setInt(extract, SceneExtract::kIndex, index);
    extract.addInput(&add);
    drawScene(extract);
    EXPECT_EQ(probes[0].count(PassDraw), 0);
    EXPECT_EQ(probes[1].count(PassDraw), index == 1 ? 1 : 0);
    EXPECT_EQ(probes[2].count(PassDraw), 0);
  }
}

// count 4 with a step of (1, 0, 0): the input at x = 0, 1, 2, 3, each copy
// scaling the accumulated scale by the step once.
TEST_F(SceneStructureGLTest, MultiplyDrawsCopiesOneStepApart) {
  ProbeScene probe;
  std::vector<float> xs;
  std::vector<float> scales;
  probe.onRender = [&](SceneRenderContext& c) {
    if (c.pass != PassDraw) return;
    xs.push_back(readMatrix(GL_MODELVIEW_MATRIX).m[12]);
    scales.push_back(c.accumulatedScale.x);
  };
  Plain<SceneMultiply> multiply;
  setInt(multiply, SceneMultiply::kCount, 4);
  setVec3(multiply, SceneMultiply::kTranslationStep, 1, 0, 0);
  setVec3(multiply, SceneMultiply::kScaleStep, 1, 1, 1);
  multiply.addInput(&probe);
  drawScene(multiply);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3}));

  // A scale step of 2: copy i sits at x = 2^i - 1 but the accumulated scale
  // grows by one step only.
  xs.clear();
  scales.clear();
  setVec3(multiply, SceneMultiply::kScaleStep, 2, 2, 2);
  setInt(multiply, SceneMultiply::kCount, 3);
  drawScene(multiply);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 3}));
  EXPECT_EQ(scales, (std::vector<float>{2, 2, 2}));

  // A count of 0 keeps the copies but draws none.
  xs.clear();
  setInt(multiply, SceneMultiply::kCount, 0);
  drawScene(multiply);
  EXPECT_TRUE(xs.empty());
}

}  // namespace
}  // namespace pelmar::testing

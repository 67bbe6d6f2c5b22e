// The shadow pass comes back to the previous output without clearing it, and
// state operators nested deeper than GL's stacks restore every level.
#include "../render/plain_operators.h"
#include "../render/render_test_support.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "scene/mesh_to_scene.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

// Stands in for a shadow-casting spot light until the lights land: in the
// lights pass it enables GL light 0 at the current origin, looking down -z,
// and fills the next slot with its depth target; every pass then draws its
// inputs.
class StandInSpotLight : public SceneOperator {
 public:
  StandInSpotLight() {
    setInt(target_, RenderTarget::kMode, 1);
    setInt(target_, RenderTarget::kWidth, 32);
    setInt(target_, RenderTarget::kHeight, 32);
    setInt(target_, RenderTarget::kClearFlags, 0);
  }
  TypeId typeId() const override { return 0; }
  void update() override { markClean(); }
  void drawPass(SceneRenderContext& context) override {
    if (context.pass == PassLights && context.lightCount < kMaxSceneLights) {
      const float position[4] = {0, 0, 2, 1}, direction[4] = {0, 0, -1, 0};
      glLightfv(GL_LIGHT0, GL_POSITION, position);
      glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
      glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60);
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
      LightSlot& slot = context.lights[context.lightCount++];
      slot.shadowEnabled = true;
      slot.shadowTarget = &target_;
    }
    if (context.pass == PassShadow) ++shadowPasses;
    for (size_t i = 0; i < inputs.size(); ++i)
      if (SceneOperator* in = sceneInput(i)) in->render(context);
  }
  Plain<RenderTarget> target_;
  int shadowPasses = 0;
};

using OutputAndNestingGLTest = RenderGLTest;

// A merge draws a red layer over the left half of its blue target, then a
// scene with a shadow pass. The layer must survive: coming back from the
// shadow target restores the binding and viewport and clears nothing.
TEST_F(OutputAndNestingGLTest, LayerDrawnBeforeAShadowedSceneSurvivesTheShadowPass) {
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
  Plain<Layer2D> layer;  // the left half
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

  TestMesh mesh;  // a quad over the right half
  const uint8_t white[4] = {255, 255, 255, 255};
  mesh.addQuad(0.2f, -0.5f, 0.8f, 0.5f, 0, white);
  MeshToScene leaf;
  leaf.addInput(&mesh);
  StandInSpotLight light;
  light.addInput(&leaf);
  SceneToRender scene;
  scene.addInput(&light);

  RenderMerge merge;
  merge.addInput(&target);
  merge.addInput(&layer);
  merge.addInput(&scene);
  const GLStateRecord before = captureGLState();
  merge.draw();
  checkGLErrors();

  EXPECT_EQ(light.shadowPasses, 1);
  EXPECT_NE(light.target_.depthTexture(), 0u);
  EXPECT_EQ(ActiveTarget::instance().current(), nullptr);
  const std::vector<std::string> changed = captureGLState().differences(before, {"clearColor"});
  EXPECT_TRUE(changed.empty()) << changed.front();
  const Image img = readTexture(merge.colorTexture());
  EXPECT_TRUE(near(img.at(8, 32), {255, 0, 0, 255}, 0)) << "the layer was cleared away";
  EXPECT_TRUE(near(img.at(60, 60), {0, 0, 255, 255}, 0));
  EXPECT_FALSE(near(img.at(48, 32), {0, 0, 255, 255}, 0)) << "the scene was not drawn";
}

// Level k: a Material with its own emission over [level k + 1, a quad in
// strip k]. Each strip's quad is drawn after the deeper levels returned, so
// it shows level k's emission only when every deeper level restored the
// state it found, also beyond GL's 16 attribute levels (and despite Mesa
// letting a material set before a draw win over a later glPopAttrib).
TEST_F(OutputAndNestingGLTest, StateOperatorsNestedDeeperThanGLsStacksDrawCorrectly) {
  constexpr int kLevels = 40;
  useSize(4 * kLevels, 8);
  DemoContext::instance().setScreenSize(width(), height());
  std::vector<std::unique_ptr<TestMesh>> meshes;
  std::vector<std::unique_ptr<MeshToScene>> quads;
  std::vector<std::unique_ptr<SceneAdd>> adds;
  std::vector<std::unique_ptr<Material>> materials;
  auto color = [](int k) { return RGBA{6 * k, 255 - 6 * k, 100, 255}; };
  SceneOperator* inner = nullptr;
  for (int k = kLevels - 1; k >= 0; --k) {
    meshes.push_back(std::make_unique<TestMesh>());
    const float x0 = -1 + 2.0f * k / kLevels, x1 = -1 + 2.0f * (k + 1) / kLevels;
    const uint8_t white[4] = {255, 255, 255, 255};
    meshes.back()->addQuad(x0, -1, x1, 1, 0, white);
    quads.push_back(std::make_unique<MeshToScene>());
    quads.back()->addInput(meshes.back().get());
    adds.push_back(std::make_unique<SceneAdd>());
    if (inner) adds.back()->addInput(inner);
    adds.back()->addInput(quads.back().get());
    materials.push_back(std::make_unique<Plain<Material>>());
    Material& m = *materials.back();
    const RGBA c = color(k);
    setColor(m, Material::kAmbient, 0, 0, 0);
    setColor(m, Material::kDiffuse, 0, 0, 0);
    setColor(m, Material::kSpecular, 0, 0, 0);
    setColor(m, Material::kEmission, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
    setInt(m, Material::kBlend, 0);
    m.addInput(adds.back().get());
    inner = &m;
  }
  const GLStateRecord before = captureGLState();
  drawScene(*inner);
  const std::vector<std::string> changed = captureGLState().differences(before);
  EXPECT_TRUE(changed.empty()) << changed.front();
  const Image img = readWindow();
  for (int k = 0; k < kLevels; ++k) {
    SCOPED_TRACE(k);
    const RGBA got = img.at(4 * k + 2, 4);
    EXPECT_TRUE(near({got.r, got.g, got.b, 255}, color(k), 1));
  }
}

}  // namespace
}  // namespace pelmar::testing

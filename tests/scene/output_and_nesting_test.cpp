// State operators nested deeper than GL's stacks restore every level. (The
// shadow pass's return to the previous output is tests/scene/lights_test.cpp's
// LayerDrawnEarlierInTheMergeSurvivesTheShadowPass.)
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

using OutputAndNestingGLTest = RenderGLTest;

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

// Materials, textures, render state and mesh drawing. The scenes here have no
// camera: meshes are given in clip coordinates (identity matrices), so a quad
// from -1 to 1 covers the 64 x 64 window and z = 0.5 lands at depth 0.75.
#include "../render/plain_operators.h"
#include "../render/render_test_support.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "scene/camera.h"
#include "scene/mesh_to_scene.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"

namespace pelmar::testing {
namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

class SceneStateGLTest : public RenderGLTest {
 protected:
  // A MeshToScene over a full-window quad of one colour at depth z.
  MeshToScene& fullQuad(const uint8_t rgba[4], float z = 0) {
    auto mesh = std::make_unique<TestMesh>();
    mesh->addQuad(-1, -1, 1, 1, z, rgba);
    auto leaf = std::make_unique<MeshToScene>();
    leaf->addInput(mesh.get());
    meshes_.push_back(std::move(mesh));
    leaves_.push_back(std::move(leaf));
    return *leaves_.back();
  }
  std::vector<std::unique_ptr<TestMesh>> meshes_;
  std::vector<std::unique_ptr<MeshToScene>> leaves_;
};

// Without lights a surface shows at full brightness through the white
// emission, alpha-blended; a Material replaces the emission, the alpha (its
// diffuse alpha) and, with blend on, the blend factors.
TEST_F(SceneStateGLTest, MaterialSetsEmissionAndBlendingForItsSubtree) {
  struct Case {
    const char* name;
    bool material, blend;
    RGBA want;
  };
  const Case cases[] = {
      {"no material: emission fallback", false, false, {255, 255, 255, 255}},
      // Green emission at diffuse alpha 0.6 over the blue clear; alpha
      // 0.6 * 0.6 + 1 * 0.4.
      {"green emission, alpha blending", true, false, {0, 153, 102, 194}},
      // Green emission added onto the blue clear; the alpha factors are the
      // material's ONE and ZERO, so the alpha is the source's 0.6.
      {"green emission, additive", true, true, {0, 255, 255, 153}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    MeshToScene& quad = fullQuad(kWhite);
    Plain<Material> material;
    setColor(material, Material::kAmbient, 0, 0, 0);
    setColor(material, Material::kDiffuse, 0, 0, 0, 153);
    setColor(material, Material::kEmission, 0, 255, 0);
    setInt(material, Material::kBlend, c.blend ? 1 : 0);
    setInt(material, Material::kBlendSrcRGB, GL_ONE);
    setInt(material, Material::kBlendDstRGB, GL_ONE);
    material.addInput(&quad);
    if (c.material)
      drawScene(material);
    else
      drawScene(quad);
    EXPECT_TRUE(near(readWindow().at(32, 32), c.want, 2));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
}

// A two-colour texture (left half red, right half green) on unit 0 or 1, fed
// from uv0 (u = 0.25: red) or uv1 (u = 0.75: green).
TEST_F(SceneStateGLTest, SetTextureBindsOnEitherUnitWithEitherCoordinateSet) {
  TestBitmap bitmap(2, 1);
  bitmap.setPixel(0, 0, 255, 0, 0);
  bitmap.setPixel(1, 0, 0, 255, 0);
  Plain<BitmapToRender> upload;
  setInt(upload, BitmapToRender::kMipmaps, 0);
  setInt(upload, BitmapToRender::kMagFilter, GL_NEAREST);
  upload.addInput(&bitmap);

  for (int32_t unit : {0, 1}) {
    for (int32_t uvSet : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "unit " << unit << " uvSet " << uvSet);
      MeshToScene& quad = fullQuad(kWhite);
      meshes_.back()->setUv(0, 0.25f, 0.5f);
      meshes_.back()->setUv(1, 0.75f, 0.5f);
      ProbeScene probe;
      int enabledUnit = -1;
      // The probe sees the context the meshes see.
      probe.onRender = [&](SceneRenderContext& c) {
        if (c.pass == PassDraw) enabledUnit = c.textureUnits[0].enabled ? 0 : c.textureUnits[1].enabled ? 1 : -1;
      };
      SceneAdd both;
      both.addInput(&quad);
      both.addInput(&probe);
      Plain<SetTexture> texture;
      setInt(texture, SetTexture::kUnit, unit);
      setInt(texture, SetTexture::kUvSet, uvSet);
      texture.addInput(&both);
      texture.addInput(&upload);
      drawScene(texture);
      EXPECT_EQ(enabledUnit, unit);
      // The texel at full brightness.
      const RGBA want = uvSet == 0 ? RGBA{255, 0, 0, 255} : RGBA{0, 255, 0, 255};
      EXPECT_TRUE(near(readWindow().at(32, 32), want, 1));
    }
  }
}

// Called directly (without the frame's attribute bracket): in the draw pass
// the texture is bound for the subtree only; outside it nothing is bound.
TEST_F(SceneStateGLTest, SetTextureBracketsItsUnitAndBindsNothingOutsideTheDrawPass) {
  TestBitmap bitmap(1, 1);
  bitmap.fill(0, 255, 0);
  Plain<BitmapToRender> upload;
  upload.addInput(&bitmap);
  upload.update();
  glBindTexture(GL_TEXTURE_2D, 0);
  ProbeScene probe;
  GLint boundInside = -1;
  bool unitEnabled = false;
  probe.onRender = [&](SceneRenderContext& c) {
    gl().glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundInside);
    gl().glActiveTexture(GL_TEXTURE0);
    unitEnabled = c.textureUnits[1].enabled;
  };
  Plain<SetTexture> texture;
  setInt(texture, SetTexture::kUnit, 1);
  texture.addInput(&probe);
  texture.addInput(&upload);
  texture.update();

  for (int32_t pass : {PassLights, PassShadow, PassDraw}) {
    SCOPED_TRACE(pass);
    gl().glActiveTexture(GL_TEXTURE0);
    SceneRenderContext context;
    context.pass = pass;
    texture.render(context);
    EXPECT_EQ(boundInside, pass == PassDraw ? GLint(upload.colorTexture()) : 0);
    EXPECT_EQ(unitEnabled, pass == PassDraw);
    EXPECT_FALSE(context.textureUnits[1].enabled);
    GLint unit = 0, bound = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
    gl().glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    gl().glActiveTexture(GL_TEXTURE0);
  }
}

// One red quad at depth 0.75 drawn over a depth buffer cleared to 0.5.
TEST_F(SceneStateGLTest, ZBufferModesTestAndWriteDepthAsAsked) {
  struct Case {
    int32_t mode;
    GLenum func;
    bool drawn;
    float depth;
  };
  const Case cases[] = {
      {0, GL_LESS, false, 0.5f},     // tested, behind
      {0, GL_GREATER, true, 0.75f},  // tested, passes, written
      {1, GL_GREATER, true, 0.5f},   // tested, not written
      {2, GL_LESS, true, 0.5f},      // no test (and so no write)
      {7, GL_LESS, false, 0.5f},     // left as is: the test stays on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " func " << c.func);
    glClearColor(0, 0, 0, 1);
    glClearDepth(0.5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    MeshToScene& quad = fullQuad(kRed, 0.5f);
    Plain<Material> opaque;  // full alpha, red from the emission
    setColor(opaque, Material::kDiffuse, 0, 0, 0, 255);
    setColor(opaque, Material::kAmbient, 0, 0, 0, 255);
    setColor(opaque, Material::kEmission, 255, 0, 0);
    opaque.addInput(&quad);
    Plain<ZBuffer> z;
    setInt(z, ZBuffer::kDepthMode, c.mode);
    setInt(z, ZBuffer::kDepthFunc, int32_t(c.func));
    z.addInput(&opaque);
    drawScene(z);
    EXPECT_TRUE(near(readWindow().at(32, 32), c.drawn ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 255}, 1));
    EXPECT_NEAR(readDepth(32, 32), c.depth, 1e-3f);
    glDisable(GL_DEPTH_TEST);
  }
}

// Culling by cullMode, for a quad facing the viewer and one facing away.
TEST_F(SceneStateGLTest, DrawStyleCullsByMode) {
  struct Case {
    int32_t cullMode;
    bool backFacing;
    bool drawn;
  };
  const Case cases[] = {{0, false, true}, {0, true, false}, {1, false, false},
                        {1, true, true},  {2, true, true},  {5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cullMode " << c.cullMode << " back " << c.backFacing);
    glClear(GL_COLOR_BUFFER_BIT);
    TestMesh mesh;
    mesh.addQuad(-1, -1, 1, 1, 0, kGreen, c.backFacing);
    MeshToScene leaf;
    leaf.addInput(&mesh);
    Plain<DrawStyle> style;
    setInt(style, DrawStyle::kCullMode, c.cullMode);
    style.addInput(&leaf);
    drawScene(style);
    const RGBA got = readWindow().at(32, 32);
    EXPECT_EQ(got.g > 100, c.drawn) << got.g;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  }
}

// Points, lines, triangles and quads are drawn from their runs; only the
// triangles and the quad here cover pixels that the test looks at.
TEST_F(SceneStateGLTest, MeshRunsAreDrawnFromTheirOwnVertices) {
  TestMesh mesh;
  MeshData& m = mesh.mesh();
  // Two triangles forming the left half (red), one quad the right half (green).
  const Vec3 n{0, 0, 1};
  for (Vec3 p : {Vec3{-1, -1, 0}, Vec3{0, -1, 0}, Vec3{0, 1, 0}, Vec3{-1, -1, 0}, Vec3{0, 1, 0}, Vec3{-1, 1, 0}})
    m.vertices.emplace_back(p, n, kRed, 0, 0);
  m.triangleCount = 2;
  for (Vec3 p : {Vec3{0, -1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}})
    m.vertices.emplace_back(p, n, kGreen, 0, 0);
  m.quadCount = 1;

  MeshToScene leaf;
  leaf.addInput(&mesh);
  // Lighting off for the mesh, so the vertex colours show as they are.
  ProbeScene unlit;
  unlit.onRender = [](SceneRenderContext&) { glDisable(GL_LIGHTING); };
  SceneAdd scene;
  scene.addInput(&unlit);
  scene.addInput(&leaf);
  drawScene(scene);
  const Image img = readWindow();
  EXPECT_TRUE(near(img.at(16, 32), {255, 0, 0, 255}, 1));
  EXPECT_TRUE(near(img.at(48, 32), {0, 255, 0, 255}, 1));

  // Counts that do not fit the array draw nothing at all.
  glClear(GL_COLOR_BUFFER_BIT);
  m.quadCount = 5;
  mesh.invalidate();
  drawScene(scene);
  EXPECT_TRUE(near(readWindow().at(16, 32), {0, 0, 0, 0}, 0));
}

// Under a transform that scales by 0.25 and rotates, a billboarded quad of
// half-size 0.5 keeps the transform's translation but not its scale or turn.
TEST_F(SceneStateGLTest, BillboardKeepsThePositionAndDropsRotationAndScale) {
  TestMesh mesh;
  mesh.addQuad(-0.25f, -0.25f, 0.25f, 0.25f, 0, kWhite);
  MeshToScene leaf;
  setInt(leaf, MeshToScene::kBillboard, 1);
  leaf.addInput(&mesh);
  Plain<SceneTransform> transform;
  setVec3(transform, SceneTransform::kTranslation, 0.5f, 0.5f, 0);
  setVec3(transform, SceneTransform::kRotation, 0, 0, 0.7f);
  setVec3(transform, SceneTransform::kScale, 0.25f, 0.25f, 0.25f);
  transform.addInput(&leaf);
  transform.update();
  drawScene(transform);
  // Square from 0.25 to 0.75 in clip space: pixels 40 .. 55.
  const Image img = readWindow();
  EXPECT_GT(img.at(41, 41).r, 150);
  EXPECT_GT(img.at(54, 54).r, 150);
  EXPECT_EQ(img.at(38, 47).r, 0);
  EXPECT_EQ(img.at(57, 47).r, 0);
}

// Every state operator at once: after the frame the GL state and matrices
// are what they were before.
TEST_F(SceneStateGLTest, StateOperatorsRestoreEverythingTheyChange) {
  MeshToScene& quad = fullQuad(kWhite);
  ProbeScene probe;
  bool fogOn = false;
  probe.onRender = [&](SceneRenderContext& c) {
    if (c.pass == PassDraw) fogOn = glIsEnabled(GL_FOG);
  };
  SceneAdd leaves;
  leaves.addInput(&quad);
  leaves.addInput(&probe);
  Plain<Fog> fog;
  fog.addInput(&leaves);
  Plain<DrawStyle> style;
  setInt(style, DrawStyle::kAlphaTest, 1);
  setFloat(style, DrawStyle::kLineWidth, 3);
  style.addInput(&fog);
  Plain<Material> material;
  setInt(material, Material::kBlend, 1);
  material.addInput(&style);
  Plain<ZBuffer> z;
  setInt(z, ZBuffer::kDepthMode, 1);
  z.addInput(&material);
  TestBitmap bitmap(1, 1);
  Plain<BitmapToRender> upload;
  upload.addInput(&bitmap);
  Plain<SetTexture> texture;
  setInt(texture, SetTexture::kUnit, 1);
  texture.addInput(&z);
  texture.addInput(&upload);
  Plain<Camera> camera;
  camera.addInput(&texture);

  gl().glActiveTexture(GL_TEXTURE0);
  drawScene(camera);
  EXPECT_TRUE(fogOn);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
  GLfloat lineWidth = 0;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  EXPECT_EQ(lineWidth, 1.0f);
  GLint unit = 0, mode = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(unit, GL_TEXTURE0);
  EXPECT_EQ(mode, GL_MODELVIEW);
  for (GLenum which : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX}) {
    const Matrix4 m = readMatrix(which);
    EXPECT_TRUE(std::equal(std::begin(m.m), std::end(m.m), std::begin(kIdentity.m))) << which;
  }
}

}  // namespace
}  // namespace pelmar::testing

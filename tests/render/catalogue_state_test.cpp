// One row per built render and scene class: the class, made by the factory,
// with stand-in inputs, drawn (render classes) or rendered in each of the
// three passes (scene classes), must leave the GL state as it found it and
// raise no GL error. A RenderTarget changes the output by design (binding,
// viewport, clear colour); those entries are exempt for the rows that draw
// one. Lights enable GL lights for the rest of the frame by design (the
// scene's draw brackets the frame); those entries are exempt for their rows.
// A built class without a row fails the test, so a new class brings its row.
#include "plain_operators.h"
#include <functional>
#include <map>
#include <memory>

#include "graph/factory.h"
#include "support/param_setters.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "render_test_support.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/line_deformers.h"
#include "scene/mesh_to_scene.h"
#include "scene/normal_mapper.h"
#include "scene/particles.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"
#include "signal/spline.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

// Stand-ins kept alive for one row.
struct Stage {
  std::vector<std::unique_ptr<Operator>> owned;
  // With the starting values of plain_operators.h.
  template <class T>
  T& make() {
    // The object pushed is a Plain<T>, so viewing it as a T is valid; the returned reference stays
    // good for the whole row.
    owned.push_back(std::make_unique<Plain<T>>());
    return static_cast<T&>(*owned.back());
  }
  template <class T>
  T& makeBitmap() {
    // A 4x4 bitmap built directly, not through Plain, and filled with (200, 100, 50, 255) so every
    // texel has the same non-zero, opaque value.
    owned.push_back(std::make_unique<T>(4, 4));
    auto& b = static_cast<T&>(*owned.back());
    b.fill(200, 100, 50, 255);
    return b;
  }
  // A full-window quad in clip coordinates.
  MeshToScene& quad() {
    // Corners (-1, -1) and (1, 1) at z 0 span the whole of clip space, so the leaf covers the
    // window.
    auto& mesh = make<TestMesh>();
    const uint8_t white[4] = {255, 255, 255, 255};
    mesh.addQuad(-1, -1, 1, 1, 0, white);
    auto& leaf = make<MeshToScene>();
    leaf.addInput(&mesh);
    return leaf;
  }
  BitmapToRender& upload() {
    // Callers that need the texture id call update() on the result first, since the upload holds
    // only a bitmap input until then.
    auto& up = make<BitmapToRender>();
    up.addInput(&makeBitmap<TestBitmap>());
    return up;
  }
  RenderTarget& textureTarget() {
    auto& t = make<RenderTarget>();
    // The same mode, size and clear flags the effect-pass test uses to get a colour and a depth
    // texture from a target.
    setInt(t, RenderTarget::kMode, 1);
    setInt(t, RenderTarget::kWidth, 16);
    setInt(t, RenderTarget::kHeight, 16);
    setInt(t, RenderTarget::kClearFlags, 3);
    return t;
  }
};

// The catalogue entry for one class: how to wire it and which captured state it may change.
struct Row {
  // Wires the stand-ins into `op` (made by the factory); returns the texture
  // whose parameters must come back unchanged, or 0.
  std::function<GLuint(Operator& op, Stage& stage)> wire;
  // When true, the test ignores outputEntries for this row, since drawing a target changes the
  // framebuffer bindings, viewport and clear colour.
  bool drawsATarget = false;
  // State the class changes for the rest of the frame by design.
  std::vector<std::string> frameState = {};
};

// An effect over one uploaded bitmap (the texture whose parameters are checked).
GLuint oneInput(Operator& op, Stage& s) {
  // update() runs before colorTexture() so the id returned is that of an uploaded texture, whose
  // parameters the test captures before and after the draw.
  auto& up = s.upload();
  op.addInput(&up);
  up.update();
  return up.colorTexture();
}

// An effect over an image and a map; the map's parameters are checked.
GLuint twoInputs(Operator& op, Stage& s) {
  // The image goes in first and the map second, through oneInput, so the returned id is the map's.
  op.addInput(&s.upload());
  return oneInput(op, s);
}

// An effect over a drawn texture target, which has depth.
GLuint depthInputs(Operator& op, Stage& s) {
  // The target is left undrawn here; returning 0 names no texture for the parameter check.
  auto& target = s.textureTarget();
  op.addInput(&target);
  return GLuint(0);
}

// A target with depth, then an uploaded image (whose parameters are checked).
GLuint depthAndImage(Operator& op, Stage& s) {
  // Input order matters to the effect: the depth-bearing target first, then the image whose
  // texture is returned.
  op.addInput(&s.textureTarget());
  auto& up = s.upload();
  op.addInput(&up);
  up.update();
  return up.colorTexture();
}

const std::map<TypeId, Row>& rows() {
  // Built once on the first call and shared by every loop pass; keyed by TypeId so the test can
  // find a class's row or see it is missing.
  static const std::map<TypeId, Row> table = {
      // ---- render ----
      {TypeIds::RenderTarget,
       {[](Operator& op, Stage&) {
          // Here the class under test is itself the target, so its own settings are set and
          // drawsATarget is true.
          setInt(op, RenderTarget::kMode, 1);
          setInt(op, RenderTarget::kWidth, 16);
          setInt(op, RenderTarget::kHeight, 16);
          setInt(op, RenderTarget::kClearFlags, 3);
          return GLuint(0);
        },
        true}},
      {TypeIds::RenderMerge,
       {[](Operator& op, Stage& s) {
          // A merge draws into its first input, a texture target, hence the exemption from the
          // output entries.
          op.addInput(&s.textureTarget());
          auto& layer = s.make<Layer2D>();
          setVec2(layer, Layer2D::kScale, 1, 1);
          layer.addInput(&s.upload());
          op.addInput(&layer);
          return GLuint(0);
        },
        true}},
      {TypeIds::SceneToRender, {[](Operator& op, Stage& s) {
         // The scene reaches SceneToRender through a Material over the full-window quad.
         auto& material = s.make<Material>();
         material.addInput(&s.quad());
         op.addInput(&material);
         return GLuint(0);
       }}},
      {TypeIds::BitmapToRender, {[](Operator& op, Stage& s) {
         op.addInput(&s.makeBitmap<TestBitmap>());
         return GLuint(0);
       }}},
      {TypeIds::Layer2D, {[](Operator& op, Stage& s) {
         // Scale (1, 1) so the layer covers its output.
         setVec2(op, Layer2D::kScale, 1, 1);
         auto& up = s.upload();
         op.addInput(&up);
         up.update();
         return up.colorTexture();
       }}},
      {TypeIds::RenderTransform, {[](Operator& op, Stage& s) {
         // The uploaded texture is returned so any filter or wrap the transform sets on it must be
         // put back.
         auto& up = s.upload();
         op.addInput(&up);
         up.update();
         return up.colorTexture();
       }}},
      // ---- effects: one input, or an image and a map ----
      {TypeIds::fxPS2Blur, {oneInput}},
      {TypeIds::RenderDirectionalBlur, {oneInput}},
      {TypeIds::RenderRadialBlur, {oneInput}},
      {TypeIds::RenderHalfRadialBlur, {oneInput}},
      {TypeIds::fxResize, {oneInput}},
      {TypeIds::ChannelMixer, {oneInput}},
      {TypeIds::fxContrast, {oneInput}},
      {TypeIds::fxDisplace2D, {twoInputs}},
      {TypeIds::RenderDisplace2DHeight, {twoInputs}},
      {TypeIds::RenderDepthToColor, {depthInputs}},
      {TypeIds::RenderMotionBlur, {depthInputs}},
      {TypeIds::DepthOfField, {depthAndImage}},
      {TypeIds::RenderSSAO, {depthAndImage}},
      {TypeIds::RenderFloodFill, {[](Operator& op, Stage& s) {
         // Three uploads in all: this one, one from twoInputs and a last from oneInput, whose
         // texture is checked.
         op.addInput(&s.upload());
         return twoInputs(op, s);
       }}},
      // ---- scene ----
      {TypeIds::Camera, {[](Operator& op, Stage& s) {
         // The camera at z 3 looks at the quad at z 0, three units away and so between near 0.5
         // and far 10.
         setInt(op, Camera::kClearFlags, 3);
         setFloat(op, Camera::kNear, 0.5f);
         setFloat(op, Camera::kFar, 10);
         setFloat(op, Camera::kFieldOfView, 60);
         setFloat(op, Camera::kAspect, 1);
         setVec2(op, Camera::kZoom, 1, 1);
         setVec3(op, Camera::kPosition, 0, 0, 3);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SceneTransform, {[](Operator& op, Stage& s) {
         // Half size in x and y, so the transform actually changes the drawn quad.
         setVec3(op, SceneTransform::kScale, 0.5f, 0.5f, 1);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SceneTransformUV, {[](Operator& op, Stage& s) {
         setInt(op, SceneTransformUV::kUnit, -1);
         setVec3(op, SceneTransformUV::kTranslation, 0.5f, 0, 0);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SceneAdd, {[](Operator& op, Stage& s) {
         // Two separate quads, so SceneAdd renders two children.
         op.addInput(&s.quad());
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SceneSwitch, {[](Operator& op, Stage& s) {
         setInt(op, SceneSwitch::kSelector, SceneSwitch::kAll);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SceneExtract, {[](Operator& op, Stage& s) {
         // SceneExtract reads from a SceneAdd with one quad child.
         auto& add = s.make<SceneAdd>();
         add.addInput(&s.quad());
         op.addInput(&add);
         return GLuint(0);
       }}},
      {TypeIds::SceneMultiply, {[](Operator& op, Stage& s) {
         // Three copies, each moved 0.1 in x and scaled by 0.9.
         setInt(op, SceneMultiply::kCount, 3);
         setVec3(op, SceneMultiply::kTranslationStep, 0.1f, 0, 0);
         setVec3(op, SceneMultiply::kScaleStep, 0.9f, 0.9f, 1);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::Material, {[](Operator& op, Stage& s) {
         // Blending on with GL_ONE, GL_ONE, which differs from the default, so a blend state left
         // behind would show in the capture.
         setInt(op, Material::kBlend, 1);
         setInt(op, Material::kColorMaterial, 1);
         setInt(op, Material::kBlendSrcRGB, GL_ONE);
         setInt(op, Material::kBlendDstRGB, GL_ONE);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SetTexture, {[](Operator& op, Stage& s) {
         // Unit 1 and wraps that differ from a fresh texture's; the upload is returned so those
         // wraps must be undone on it.
         setInt(op, SetTexture::kUnit, 1);
         setInt(op, SetTexture::kWrapS, GL_MIRRORED_REPEAT);
         setInt(op, SetTexture::kWrapT, GL_CLAMP_TO_EDGE);
         op.addInput(&s.quad());
         auto& up = s.upload();
         op.addInput(&up);
         up.update();
         return up.colorTexture();
       }}},
      {TypeIds::DrawStyle, {[](Operator& op, Stage& s) {
         // Every value here differs from GL's default, so each one leaking would be caught.
         setInt(op, DrawStyle::kCullMode, 2);
         setInt(op, DrawStyle::kPolygonMode, 1);
         setInt(op, DrawStyle::kAlphaTest, 1);
         setInt(op, DrawStyle::kAlphaFunc, GL_GREATER);
         setFloat(op, DrawStyle::kLineWidth, 3);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::Fog, {[](Operator& op, Stage& s) {
         // Linear fog with colour (10, 20, 30), so a leaked fog mode or colour would show in the
         // capture.
         setInt(op, Fog::kMode, GL_LINEAR);
         setColor(op, Fog::kColor, 10, 20, 30);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::ZBuffer, {[](Operator& op, Stage& s) {
         setInt(op, ZBuffer::kDepthMode, 1);
         setInt(op, ZBuffer::kDepthFunc, GL_LEQUAL);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::PointLight,
       {[](Operator& op, Stage& s) {
          // Lights enable GL_LIGHTING and GL_LIGHT0 for the frame; those two names are passed as
          // frameState so differences() skips them.
          setVec3(op, PointLight::kAttenuation, 1, 0.5f, 0.1f);
          op.addInput(&s.quad());
          return GLuint(0);
        },
        false,
        {"GL_LIGHTING", "GL_LIGHT0"}}},
      {TypeIds::SceneSpotLight,
       {[](Operator& op, Stage& s) {
          // Shadow casting on with a 16-texel map, so the shadow pass does real work in this row.
          setInt(op, SceneSpotLight::kCastShadow, 1);
          setInt(op, SceneSpotLight::kShadowMapSize, 16);
          op.addInput(&s.quad());
          return GLuint(0);
        },
        false,
        {"GL_LIGHTING", "GL_LIGHT0"}}},
      {TypeIds::SceneNormalMapper, {[](Operator& op, Stage& s) {
         // Inputs are the quad, a base image and a second image; only the base is updated and
         // returned for the parameter check.
         setFloat(op, SceneNormalMapper::kParallax, 0.05f);
         setFloat(op, SceneNormalMapper::kVertexColorIntensity, 1);
         op.addInput(&s.quad());
         auto& base = s.upload();
         op.addInput(&base);
         op.addInput(&s.upload());
         base.update();
         return base.colorTexture();
       }}},
      {TypeIds::SceneDustParticles, {[](Operator& op, Stage& s) {
         setInt(op, SceneDustParticles::kCount, 50);
         setFloat(op, SceneDustParticles::kGridSize, 4);
         setVec2(op, SceneDustParticles::kSizeRange, 0.1f, 0.2f);
         setFloat(op, SceneDustParticles::kWaveThickness, 1);
         return oneInput(op, s);
       }}},
      {TypeIds::SceneParticleSphere, {[](Operator& op, Stage& s) {
         // Input order: one image, the distortion from oneInput, then two tables.
         setInt(op, SceneParticleSphere::kCount, 50);
         setFloat(op, SceneParticleSphere::kRadius, 1);
         setFloat(op, SceneParticleSphere::kSpeed, 1);
         setInt(op, SceneParticleSphere::kAttractorCount, 4);
         setInt(op, SceneParticleSphere::kLifetime, 100);
         setVec2(op, SceneParticleSphere::kSizeRange, 0.1f, 0.2f);
         setVec2(op, SceneParticleSphere::kDistortScale, 1, 1);
         op.addInput(&s.upload());
         // The distortion, whose wrap the draw changes for a while.
         const GLuint distortion = oneInput(op, s);
         // The lifetime and radius tables are 1D.
         for (int table = 0; table < 2; ++table) {
           auto& up = s.upload();
           // kIs2D set to 0 makes these uploads 1D, as the sphere's tables are.
           setInt(up, BitmapToRender::kIs2D, 0);
           op.addInput(&up);
         }
         return distortion;
       }}},
      {TypeIds::SceneTwistedLines, {[](Operator& op, Stage& s) {
         setFloat(op, SceneTwistedLines::kPointSizeScale, 1);
         setFloat(op, SceneTwistedLines::kPointSizeRangeMax, 100);
         op.addInput(&s.quad());
         return GLuint(0);
       }}},
      {TypeIds::SceneWireDeform, {[](Operator& op, Stage& s) {
         // Length along x, up along z, with a spiral spline as second input.
         setVec3(op, SceneWireDeform::kLengthAxis, 1, 0, 0);
         setVec3(op, SceneWireDeform::kUpAxis, 0, 0, 1);
         setInt(op, SceneWireDeform::kResolution, 16);
         setVec2(op, SceneWireDeform::kSplineValueRange, 0, 1);
         setFloat(op, SceneWireDeform::kTangentDelta, 0.01f);
         setFloat(op, SceneWireDeform::kScale, 1);
         setInt(op, SceneWireDeform::kGlossMap, 1);
         op.addInput(&s.quad());
         op.addInput(&s.make<SplineSpiral>());
         return GLuint(0);
       }}},
      {TypeIds::MeshToScene, {[](Operator& op, Stage& s) {
         // A red full-window quad given straight to MeshToScene.
         auto& mesh = s.make<TestMesh>();
         const uint8_t red[4] = {255, 0, 0, 255};
         mesh.addQuad(-1, -1, 1, 1, 0, red);
         op.addInput(&mesh);
         return GLuint(0);
       }}},
  };
  // The same static table is returned on every call.
  return table;
}

using CatalogueStateGLTest = RenderGLTest;

TEST_F(CatalogueStateGLTest, EveryRenderAndSceneClassLeavesTheGLStateAsItFoundIt) {
  const std::vector<std::string> outputEntries = {"drawFramebuffer", "readFramebuffer", "viewport", "clearColor"};
  // Every class id is visited; families other than Render and Scene are skipped.
  for (TypeId id = kFirstTypeId; id <= kLastTypeId; ++id) {
    const ClassInfo* info = classInfo(id);
    if (info->family != Family::Render && info->family != Family::Scene) continue;
    SCOPED_TRACE(info->name);
    auto row = rows().find(id);
    // A missing row records a failure and moves on, so one gap does not hide others.
    if (row == rows().end()) {
      ADD_FAILURE() << "no row for the built class " << info->name;
      continue;
    }
    // A window output is active, as during a show.
    Plain<RenderTarget> screen;
    // Mode 0 draws to the window, so the baseline state is that of a show with the screen target
    // active.
    setInt(screen, RenderTarget::kMode, 0);
    screen.draw();

    Stage stage;
    std::unique_ptr<Operator> op = create(id);
    ASSERT_NE(op, nullptr);
    // Defaults go on first so the row's settings, applied by wire(), override them.
    applyAuthoringDefaults(*op);  // each class as an author would leave it
    const GLuint input = row->second.wire(*op, stage);
    // Unit 0 is made active and pending errors are checked here, so the baseline and the later
    // error check cover only the draw.
    gl().glActiveTexture(GL_TEXTURE0);
    checkGLErrors();
    const GLStateRecord before = captureGLState();
    const GLStateRecord paramsBefore = captureTextureParams(input, "input");
    // Output entries are ignored only for rows that draw a target.
    const std::vector<std::string> ignored = row->second.drawsATarget ? outputEntries : std::vector<std::string>{};

    if (auto* render = dynamic_cast<RenderOperator*>(op.get())) {
      render->draw();
      checkGLErrors();
      const std::vector<std::string> changed = captureGLState().differences(before, ignored);
      // The streamed message is evaluated only on failure, when changed is non-empty, so front()
      // is valid.
      EXPECT_TRUE(changed.empty()) << changed.size() << " changes, first " << changed.front();
    } else {
      auto* scene = dynamic_cast<SceneOperator*>(op.get());
      ASSERT_NE(scene, nullptr);
      SceneRenderContext context;
      // Each pass is compared with the same baseline, so state left by any pass shows even after
      // later passes run.
      for (int32_t pass : {PassLights, PassShadow, PassDraw}) {
        SCOPED_TRACE(pass);
        context.pass = pass;
        scene->render(context);
        checkGLErrors();
        const std::vector<std::string> changed = captureGLState().differences(before, row->second.frameState);
        EXPECT_TRUE(changed.empty()) << changed.size() << " changes, first " << changed.front();
      }
    }
    // Parameters are compared once, after all drawing, against the values captured before it.
    const std::vector<std::string> params = captureTextureParams(input, "input").differences(paramsBefore);
    EXPECT_TRUE(params.empty()) << params.front();
    // What the frame's bracket undoes after a light.
    if (!row->second.frameState.empty()) {
      // Undoes the lights' frameState so the next row starts without lighting.
      glDisable(GL_LIGHTING);
      glDisable(GL_LIGHT0);
    }
    // Clears the active target so the next row's screen draw starts from none.
    ActiveTarget::instance().setActive(nullptr);
    // The stand-ins go before the operator that reads them.
    for (Operator* in : op->inputs) std::erase(in->dependents, op.get());
  }
}

}  // namespace
}  // namespace pelmar::testing

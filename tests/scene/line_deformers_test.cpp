// Twisted lines and the wire deformer: where the waves put the vertices,
// point sizes, how the spline is sampled and when it is sampled again, the
// band a straight spline gives, the program each deformer's own gloss
// setting picks, and the resolutions that draw nothing.
#include <cmath>
#include <functional>

#include <EGL/egl.h>
#include <gmock/gmock.h>

#include "lit_scene.h"
#include "render/render_sources.h"
#include "gpu/program.h"
#include "scene/lights.h"
#include "scene/line_deformers.h"
#include "scene/normal_mapper.h"
#include "scene/scene_state.h"
#include "signal/spline.h"

namespace pelmar::testing {
namespace {

using LineDeformersGLTest = RenderGLTest;

// Points at the given places (x, y, z); y is the twisted lines' variation.
class PointsMesh : public TestMesh {
 public:
  void addPoint(float x, float y, float z) {
    const uint8_t white[4] = {255, 255, 255, 255};
    mesh_.vertices.insert(mesh_.vertices.begin() + mesh_.pointCount,
                          MeshVertex(Vec3{x, y, z}, Vec3{0, 0, 1}, white, 0, 0));
    mesh_.pointCount += 1;
  }
};

// A spline that records every parameter it is asked for: (u, u * u, 0).
class RecordingSpline : public SplineOperator {
 public:
  TypeId typeId() const override { return 0; }
  Vec3& evaluate(Vec3& out, float u) override {
    calls.push_back(u);
    out = {u, u * u, 0};
    return out;
  }
  std::vector<float> calls;
};

// The straight line from (-1, 0, 0) at u = 0 to (1, 0, 0) at u = 1.
class StraightSpline : public SplineOperator {
 public:
  TypeId typeId() const override { return 0; }
  Vec3& evaluate(Vec3& out, float u) override {
    out = {2 * u - 1, 0, 0};
    return out;
  }
};

// Twisted lines with every wave and scatter off, white, small points.
void setQuietLines(SceneTwistedLines& lines) {
  for (ParamKey<ParamKind::Vector4Float> k :
       {SceneTwistedLines::kOffsetA, SceneTwistedLines::kScaleA, SceneTwistedLines::kPhaseA,
        SceneTwistedLines::kOffsetB, SceneTwistedLines::kScaleB, SceneTwistedLines::kPhaseB})
    lines.param(k)->set(0, 0, 0, 0);
  for (ParamKey<ParamKind::Vector4Float> k :
       {SceneTwistedLines::kFrequencyA, SceneTwistedLines::kFrequencyB, SceneTwistedLines::kScatterFrequency})
    lines.param(k)->set(1, 1, 1, 1);
  setColor(lines, SceneTwistedLines::kLineColor, 255, 255, 255, 255);
  setFloat(lines, SceneTwistedLines::kScatterStrength, 0);
  setFloat(lines, SceneTwistedLines::kPointSizeScale, 0.05f);
  setFloat(lines, SceneTwistedLines::kPointSizeRangeMin, 1);
  setFloat(lines, SceneTwistedLines::kPointSizeRangeMax, 1000);
  setFloat(lines, SceneTwistedLines::kPathShift, 0);
  setFloat(lines, SceneTwistedLines::kPathDelta, 0);
  setFloat(lines, SceneTwistedLines::kVariationOffset, 0);
  setFloat(lines, SceneTwistedLines::kVariationScale, 0);
}

bool lit(RGBA px) { return px.r + px.g + px.b > 60; }

// Lit pixels of row y between columns x0 and x1 (inclusive).
int litInRow(const Image& img, int y, int x0 = 0, int x1 = 63) {
  int n = 0;
  for (int x = x0; x <= x1; ++x) n += lit(img.at(x, y));
  return n;
}

// ---- twisted lines -----------------------------------------------------------

TEST_F(LineDeformersGLTest, TwistedLinesWithoutWavesPutEveryVertexAtTheOrigin) {
  struct Case {
    const char* picture;
    float scaleAX;  // 0: every wave off; 1: the first wave spreads x
    bool collapsed;
  };
  for (const Case& c : {Case{"twisted_collapsed", 0, true}, Case{"twisted_spread", 1, false}}) {
    SCOPED_TRACE(c.picture);
    LitScene scene;
    auto& mesh = scene.make<PointsMesh>();
    for (float x : {-1.2f, -0.6f, 0.6f, 1.2f})
      for (float y : {-1.0f, 0.0f, 1.0f}) mesh.addPoint(x, y, 0.5f);
    auto& leaf = scene.make<MeshToScene>();
    leaf.addInput(&mesh);
    auto& lines = scene.make<SceneTwistedLines>();
    setQuietLines(lines);
    lines.param(SceneTwistedLines::kScaleA)->set(c.scaleAX, 0, 0, 0);
    lines.addInput(&leaf);
    scene.world().addInput(&lines);
    drawScene(scene.root());
    const Image img = readWindow();
    savePicture(c.picture, img);
    int far = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) far += lit(img.at(x, y)) && std::abs(x - 31.5f) + std::abs(y - 31.5f) > 4;
    EXPECT_EQ(lit(img.at(31, 31)) || lit(img.at(32, 32)), c.collapsed);
    EXPECT_EQ(far == 0, c.collapsed) << far;
  }
}

// A vertex with variation 0 is a point of (40 * (1 - fadeDistant)^min + 1) *
// scale pixels; at the origin the clip z is 2.128 (camera 3 away, near 0.5,
// far 20).
TEST_F(LineDeformersGLTest, TwistedLinesPointSizeFadesWithDistance) {
  const float clipZ = (20.5f / 19.5f) * 3 - 20.0f / 19.5f;
  struct Case {
    float scale, rangeMin, rangeMax;
    int width;
  };
  for (const Case& c : {Case{0.25f, 1, 1e6f, 10}, Case{1, 2, 2 * clipZ, 11}, Case{0.5f, 1, 2 * clipZ, 10}}) {
    SCOPED_TRACE(::testing::Message() << c.scale << " " << c.rangeMin << " " << c.rangeMax);
    LitScene scene;
    auto& mesh = scene.make<PointsMesh>();
    mesh.addPoint(0, 0, 0);
    auto& leaf = scene.make<MeshToScene>();
    leaf.addInput(&mesh);
    auto& lines = scene.make<SceneTwistedLines>();
    setQuietLines(lines);
    setFloat(lines, SceneTwistedLines::kPointSizeScale, c.scale);
    setFloat(lines, SceneTwistedLines::kPointSizeRangeMin, c.rangeMin);
    setFloat(lines, SceneTwistedLines::kPointSizeRangeMax, c.rangeMax);
    lines.addInput(&leaf);
    scene.world().addInput(&lines);
    drawScene(scene.root());
    const Image img = readWindow();
    EXPECT_NEAR(litInRow(img, 32), c.width, 1);
  }
}

// ---- wire deformer -----------------------------------------------------------

// A strip 1 wide (x) and 1 long (y), drawn white through a SetTexture, laid
// along a spline by a wire deformer whose length axis is y.
struct Wire {
  explicit Wire(LitScene& scene, SplineOperator& spline, float y0 = 0, float y1 = 1) {
    white.fill(255, 255, 255);
    upload.addInput(&white);
    const uint8_t rgba[4] = {255, 255, 255, 255};
    strip.addQuad(-0.5f, y0, 0.5f, y1, 0, rgba);
    leaf.addInput(&strip);
    deform.addInput(&leaf);
    deform.addInput(&spline);
    setVec3(deform, SceneWireDeform::kLengthAxis, 0, 1, 0);
    setVec3(deform, SceneWireDeform::kUpAxis, 0, 0, 1);
    setFloat(deform, SceneWireDeform::kUStart, 0);
    setFloat(deform, SceneWireDeform::kULength, 1);
    setInt(deform, SceneWireDeform::kResolution, 64);
    setVec2(deform, SceneWireDeform::kSplineValueRange, 0, 1);
    setFloat(deform, SceneWireDeform::kTangentDelta, 0.01f);
    setFloat(deform, SceneWireDeform::kScale, 1);
    setFloat(deform, SceneWireDeform::kDeltaScale, 0);
    setFloat(deform, SceneWireDeform::kRotation, 0);
    setFloat(deform, SceneWireDeform::kDeltaRotation, 0);
    setFloat(deform, SceneWireDeform::kDeltaOrigin, 0);
    setInt(deform, SceneWireDeform::kGlossMap, 0);
    setInt(texture, SetTexture::kUnit, 0);
    setInt(texture, SetTexture::kUvSet, 0);
    setInt(texture, SetTexture::kWrapS, GL_REPEAT);
    setInt(texture, SetTexture::kWrapT, GL_REPEAT);
    texture.addInput(&deform);
    texture.addInput(&upload);
    scene.world().addInput(&texture);
  }
  ~Wire() {
    for (Operator* op : {static_cast<Operator*>(&texture), static_cast<Operator*>(&deform)})
      for (Operator* in : op->inputs) std::erase(in->dependents, op);
  }
  TestBitmap white{2, 2};
  Plain<BitmapToRender> upload;
  TestMesh strip;
  MeshToScene leaf;
  SceneWireDeform deform;
  SetTexture texture;
};

TEST_F(LineDeformersGLTest, WireSamplesTheSplineOncePerRowAndOnlyWhenItsStampsChange) {
  LitScene scene;
  RecordingSpline spline;
  Wire wire(scene, spline);
  drawScene(scene.root());
  // Row i: the position at i / 63, then the point tangentDelta ahead.
  ASSERT_EQ(spline.calls.size(), 128u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_FLOAT_EQ(spline.calls[2 * size_t(i)], float(i) / 63.0f) << i;
    EXPECT_FLOAT_EQ(spline.calls[2 * size_t(i) + 1], float(i) / 63.0f + 0.01f) << i;
  }
  // The texture: 4 x 64 RGB floats; position, unit tangent, no modulation.
  ASSERT_NE(wire.deform.splineTexture(), 0u);
  std::vector<float> texels(4 * 64 * 3);
  glBindTexture(GL_TEXTURE_2D, wire.deform.splineTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // The tangent is normalised as a product with the reciprocal length, to
  // the bit (a division rounds differently in some rows).
  for (int i = 0; i < 64; ++i) {
    SCOPED_TRACE(i);
    const float t = float(i) / 63.0f, ahead = t + 0.01f;
    const float* row = &texels[size_t(i) * 12];
    EXPECT_FLOAT_EQ(row[0], t);
    EXPECT_FLOAT_EQ(row[1], t * t);
    Vec3 tangent{ahead - t, ahead * ahead - t * t, 0};
    normalize(tangent);
    EXPECT_EQ(row[3], tangent.x);
    EXPECT_EQ(row[4], tangent.y);
    EXPECT_EQ(row[5], 0.0f);
    EXPECT_EQ(row[6], 0.0f);
    EXPECT_EQ(row[9], 0.0f);
  }
  EXPECT_EQ(wire.deform.uploadCount(), 1);

  struct Change {
    const char* name;
    std::function<void()> apply;
    bool uploads;
  };
  const Change changes[] = {
      {"scale", [&] { setFloat(wire.deform, SceneWireDeform::kScale, 2); }, false},
      {"rotation", [&] { setFloat(wire.deform, SceneWireDeform::kRotation, 30); }, false},
      {"tangentDelta", [&] { setFloat(wire.deform, SceneWireDeform::kTangentDelta, 0.02f); }, true},
      {"resolution", [&] { setInt(wire.deform, SceneWireDeform::kResolution, 32); }, true},
      {"spline", [&] { spline.invalidate(); }, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const int uploads = wire.deform.uploadCount();
    const size_t calls = spline.calls.size();
    c.apply();
    drawScene(scene.root());
    EXPECT_EQ(wire.deform.uploadCount(), uploads + (c.uploads ? 1 : 0));
    EXPECT_EQ(spline.calls.size() > calls, c.uploads);
  }
}

// The axis matrix: columns (normalize(l x u), l, that x l) inverted as a
// rigid matrix, to the bit; with unit axes it maps the length axis to +y.
TEST_F(LineDeformersGLTest, WireAxisMatrixIsTheInvertedFrameOfItsAxes) {
  struct Case {
    Vec3 length, up;
  };
  for (const Case& c : {Case{{0, 0, 1}, {1, 0, 0}}, Case{{0.3f, 1.1f, 0.2f}, {0.3f, 0.1f, 1.0f}}}) {
    SCOPED_TRACE(::testing::Message() << c.length.x << " " << c.up.x);
    LitScene scene;
    StraightSpline spline;
    Wire wire(scene, spline);
    setVec3(wire.deform, SceneWireDeform::kLengthAxis, c.length.x, c.length.y, c.length.z);
    setVec3(wire.deform, SceneWireDeform::kUpAxis, c.up.x, c.up.y, c.up.z);
    wire.deform.update();
    Vec3 x = cross(c.length, c.up);
    normalize(x);
    const Vec3 z = cross(x, c.length);
    Matrix4 expected = kIdentity;
    const Vec3 columns[3] = {x, c.length, z};
    for (int k = 0; k < 3; ++k) {
      expected.m[4 * k] = columns[k].x;
      expected.m[4 * k + 1] = columns[k].y;
      expected.m[4 * k + 2] = columns[k].z;
    }
    invertRigid(expected);
    const Matrix4& m = wire.deform.mapAxisTObject();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m.m[k], expected.m[k]) << k;
    if (c.length.z == 1) {
      // Object z (the length axis) goes to y, object x (the up axis) to z.
      const float zImage[3] = {m.m[8], m.m[9], m.m[10]}, xImage[3] = {m.m[0], m.m[1], m.m[2]};
      EXPECT_THAT(zImage, ::testing::ElementsAre(0, 1, 0));
      EXPECT_THAT(xImage, ::testing::ElementsAre(0, 0, 1));
    }
  }
}

// Along the straight spline from (-1, 0, 0) to (1, 0, 0), with up +z, the
// strip's width (x, 1 wide, scale 1) lies across y: a band |y| <= 0.5 from
// x = -1 to 1. A strip longer than the sampled range is held at its ends.
TEST_F(LineDeformersGLTest, WireAlongAStraightSplineIsAStraightBand) {
  for (const float overhang : {0.0f, 0.5f}) {
    SCOPED_TRACE(overhang);
    LitScene scene;
    StraightSpline spline;
    Wire wire(scene, spline, -overhang, 1 + overhang);
    drawScene(scene.root());
    const Image img = readWindow();
    savePicture(overhang > 0 ? "wire_straight_band_clamped" : "wire_straight_band", img);
    const int left = pixelOf(-0.9f), right = pixelOf(0.9f);
    for (float y : {-0.4f, -0.2f, 0.0f, 0.2f, 0.4f}) {
      SCOPED_TRACE(y);
      EXPECT_EQ(litInRow(img, pixelOf(y), left, right), right - left + 1);
      EXPECT_EQ(litInRow(img, pixelOf(y), 0, pixelOf(-1.1f)), 0);
      EXPECT_EQ(litInRow(img, pixelOf(y), pixelOf(1.1f), 63), 0);
    }
    for (float y : {-0.7f, 0.7f}) EXPECT_EQ(litInRow(img, pixelOf(y)), 0) << y;
    EXPECT_TRUE(nearRGB(img.at(pixelOf(0), pixelOf(0)), grey(255), 3));
  }
}

// Resolutions below 2 (the rows are 1 / (n - 1) apart) or above the bound
// give no texture and draw nothing.
TEST_F(LineDeformersGLTest, WireWithAResolutionOutOfBoundsDrawsNothing) {
  for (int32_t resolution : {-3, 0, 1, 2, kMaxSplineRows + 1}) {
    SCOPED_TRACE(resolution);
    LitScene scene;
    StraightSpline spline;
    Wire wire(scene, spline);
    setInt(wire.deform, SceneWireDeform::kResolution, resolution);
    drawScene(scene.root());
    const Image img = readWindow();
    const bool drawn = resolution == 2;
    EXPECT_EQ(wire.deform.splineTexture() != 0, drawn);
    EXPECT_EQ(litInRow(img, pixelOf(0)) > 0, drawn);
  }
}

// Each deformer's program follows its own glossMap: a change shows at once,
// and two deformers with different settings keep their programs.
TEST_F(LineDeformersGLTest, EachWireUsesTheProgramOfItsOwnGlossSetting) {
  LitScene scene;
  StraightSpline spline;
  Wire plain(scene, spline), glossy(scene, spline);
  setInt(glossy.deform, SceneWireDeform::kGlossMap, 1);
  drawScene(scene.root());
  const GLuint plainProgram = plain.deform.programInUse(), glossProgram = glossy.deform.programInUse();
  ASSERT_NE(plainProgram, 0u);
  ASSERT_NE(glossProgram, 0u);
  EXPECT_NE(plainProgram, glossProgram);
  for (int frame = 0; frame < 3; ++frame) {
    plain.deform.invalidate();
    glossy.deform.invalidate();
    drawScene(scene.root());
    EXPECT_EQ(plain.deform.programInUse(), plainProgram);
    EXPECT_EQ(glossy.deform.programInUse(), glossProgram);
    EXPECT_TRUE(gpu::isProgram(plainProgram));
    EXPECT_TRUE(gpu::isProgram(glossProgram));
  }
  // The single deformer whose setting changes takes the other program.
  setInt(plain.deform, SceneWireDeform::kGlossMap, 1);
  drawScene(scene.root());
  EXPECT_EQ(plain.deform.programInUse(), glossProgram);
}

// The band along a straight spline faces +z; lit by a point light above,
// the vertex lighting of lights 0 and 1 gives what GL's own lighting gives
// for a plain quad in the same place.
TEST_F(LineDeformersGLTest, WireIsLitLikeFixedFunctionLighting) {
  Image images[2];
  for (int wired = 0; wired < 2; ++wired) {
    LitScene scene;
    scene.addLight<PointLight>({0.3f, 0.2f, 1});
    StraightSpline spline;
    Wire wire(scene, spline);
    if (!wired) {
      auto& mesh = scene.make<TestMesh>();
      const uint8_t white[4] = {255, 255, 255, 255};
      mesh.addQuad(-1, -0.5f, 1, 0.5f, 0, white);
      std::erase(wire.texture.inputs, &wire.deform);
      auto& leaf = scene.make<MeshToScene>();
      leaf.addInput(&mesh);
      wire.texture.inputs.insert(wire.texture.inputs.begin(), &leaf);
    }
    drawScene(scene.root());
    images[wired] = readWindow();
    savePicture(wired ? "wire_lit" : "wire_lit_fixed", images[wired]);
  }
  for (float x : {-0.8f, 0.0f, 0.8f})
    for (float y : {-0.3f, 0.3f})
      EXPECT_TRUE(nearRGB(images[1].at(pixelOf(x), pixelOf(y)), images[0].at(pixelOf(x), pixelOf(y)), 8))
          << x << ", " << y;
}

// A Fog inside the wire's subtree (wire -> Fog -> mesh) fogs the band as a
// Fog above the wire does: the program decides fog at each draw, not once
// when the wire begins.
TEST_F(LineDeformersGLTest, FogInsideTheWireFogsItAsFogAboveItDoes) {
  enum Where { kNone, kAbove, kInside };
  Image images[3];
  for (Where where : {kNone, kAbove, kInside}) {
    LitScene scene;
    StraightSpline spline;
    Wire wire(scene, spline);
    auto& fog = scene.make<Fog>();
    setColor(fog, Fog::kColor, 255, 0, 0, 255);
    setFloat(fog, Fog::kStart, 0);
    setFloat(fog, Fog::kEnd, 4);
    if (where == kAbove) {
      std::erase(scene.world().inputs, &wire.texture);
      fog.addInput(&wire.texture);
      scene.world().addInput(&fog);
    } else if (where == kInside) {
      wire.deform.inputs[0] = &fog;
      fog.addInput(&wire.leaf);
    }
    drawScene(scene.root());
    images[where] = readWindow();
    savePicture(where == kNone    ? "wire_unfogged"
                : where == kAbove ? "wire_fog_above"
                                  : "wire_fog_inside",
                images[where]);
  }
  const int x = pixelOf(0.3f), y = pixelOf(0);
  // Fog above the wire turns the white band red (mostly: it is near the end).
  EXPECT_GT(images[kAbove].at(x, y).r, 250);
  EXPECT_LT(images[kAbove].at(x, y).g, 160);
  for (float px : {-0.8f, 0.0f, 0.8f})
    EXPECT_TRUE(nearRGB(images[kInside].at(pixelOf(px), y), images[kAbove].at(pixelOf(px), y), 1)) << px;
  EXPECT_TRUE(nearRGB(images[kNone].at(x, y), grey(255), 3));
}

// A wire inside a normal mapper draws with its own program: the mesh drawing
// must not feed it the mapper's tangent attributes and scale uniform, whose
// locations belong to the mapper's program (GL refuses a vec3 into the
// wire's float `scale`, or overwrites another of its uniforms).
TEST_F(LineDeformersGLTest, WireInsideANormalMapperKeepsItsOwnUniforms) {
  LitScene scene;
  StraightSpline spline;
  Wire wire(scene, spline);
  setFloat(wire.deform, SceneWireDeform::kScale, 0.75f);
  TestBitmap flat{2, 2};
  flat.fill(128, 128, 255, 128);
  Plain<BitmapToRender> maps;
  maps.addInput(&flat);
  SceneNormalMapper mapper;
  // SetTexture -> normal mapper -> wire -> mesh
  wire.texture.inputs[0] = &mapper;
  mapper.addInput(&wire.deform);
  mapper.addInput(&maps);
  mapper.addInput(&maps);
  drawScene(scene.root());  // fails on any GL error
  const GLuint program = wire.deform.programInUse();
  ASSERT_NE(program, 0u);
  const GLEntryPoints& g = gl();
  auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(eglGetProcAddress("glGetUniformfv"));
  ASSERT_NE(getUniform, nullptr);
  float scaleValue = 0, up[3] = {};
  getUniform(program, g.glGetUniformLocation(program, "scale"), &scaleValue);
  getUniform(program, g.glGetUniformLocation(program, "upAxis"), up);
  EXPECT_EQ(scaleValue, 0.75f);
  EXPECT_EQ(up[0], 0.0f);
  EXPECT_EQ(up[1], 0.0f);
  EXPECT_EQ(up[2], 1.0f);
  // The band is drawn as it is without the mapper.
  const Image img = readWindow();
  EXPECT_GT(litInRow(img, pixelOf(0), pixelOf(-0.9f), pixelOf(0.9f)), 0);
  for (Operator* in : mapper.inputs) std::erase(in->dependents, &mapper);
}

}  // namespace
}  // namespace pelmar::testing

// Tests of MeshSmoothNormals, MeshCalcTBNSpace and MeshWireDeform.
#include <cmath>

#include "mesh/detail/vector_ops.h"
#include "mesh/modifiers.h"
#include "mesh/primitives.h"
#include "mesh_test_util.h"
#include "signal/spline.h"

namespace pelmar {
namespace {

using testing::addPoint;
using testing::addQuad;
using testing::expectVec;
using testing::FixedMesh;
using testing::setFloat;
using testing::setInt;
using testing::setVec2f;
using testing::setVec2i;
using testing::setVec3f;
using testing::setVec3i;
using testing::vertexAt;

float sign(float v) { return v < 0 ? -1.0f : 1.0f; }

// ---------------------------------------------------------------------------
// MeshSmoothNormals

TEST(MeshSmoothNormals, CubeKeepsFlatNormalsBelowNinetyDegreesAndAveragesCornersAbove) {
  Cube cube;
  setVec3i(cube, "segments", 2, 2, 2);
  setVec3f(cube, "size", {2, 2, 2});
  MeshSmoothNormals smooth;
  smooth.addInput(&cube);

  setInt(smooth, "creaseAngle", 0);
  smooth.update();
  cube.update();
  ASSERT_EQ(smooth.mesh().vertexCount(), 24);
  for (int i = 0; i < 24; ++i) expectVec(smooth.mesh().vertices[i].normal, cube.mesh().vertices[i].normal, 0);

  setInt(smooth, "creaseAngle", 91);
  smooth.update();
  const float k = 1.0f / std::sqrt(3.0f);
  for (const MeshVertex& v : smooth.mesh().vertices) {
    const Vec3& p = v.position;
    expectVec(v.normal, {sign(p.x) * k, sign(p.y) * k, sign(p.z) * k}, 1e-6f);
  }
}

TEST(MeshSmoothNormals, CreaseAngleSeparatesFacesMeetingAtIt) {
  // Two quads sharing the edge x = 0, folded by 60 degrees.
  const float c = std::cos(PI / 3), s = std::sin(PI / 3);
  MeshData m;
  addQuad(m, vertexAt(-1, 0, 0), vertexAt(0, 0, 0), vertexAt(0, 1, 0), vertexAt(-1, 1, 0));
  addQuad(m, vertexAt(0, 0, 0), vertexAt(c, 0, s), vertexAt(c, 1, s), vertexAt(0, 1, 0));
  FixedMesh in;
  in.set(m);
  MeshSmoothNormals smooth;
  smooth.addInput(&in);
  for (auto [angle, shared] : {std::pair{59, false}, std::pair{61, true}}) {
    SCOPED_TRACE(angle);
    setInt(smooth, "creaseAngle", angle);
    smooth.update();
    const MeshData& out = smooth.mesh();
    // Vertex 1 (first quad) and vertex 4 (second quad) sit on the shared edge.
    const Vec3 n1 = out.vertices[1].normal, n4 = out.vertices[4].normal;
    EXPECT_EQ(std::fabs(n1.x - n4.x) < 1e-6f && std::fabs(n1.z - n4.z) < 1e-6f, shared);
    // Vertices off the edge keep their face normal.
    expectVec(out.vertices[0].normal, {0, 0, 1}, 1e-6f);
  }
}

TEST(MeshSmoothNormals, PointsAndLinesKeepTheirNormals) {
  MeshData m;
  MeshVertex p = vertexAt(0, 0, 0);
  p.normal = {0, 1, 0};
  addPoint(m, p);
  m.vertices.push_back(p);
  m.vertices.push_back(p);
  m.lineCount = 1;
  addQuad(m, vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(1, 1, 0), vertexAt(0, 1, 0));
  FixedMesh in;
  in.set(m);
  MeshSmoothNormals smooth;
  smooth.addInput(&in);
  smooth.update();
  for (int i = 0; i < 3; ++i) expectVec(smooth.mesh().vertices[i].normal, {0, 1, 0}, 0);
  expectVec(smooth.mesh().vertices[3].normal, {0, 0, 1}, 1e-6f);
}

// A mesh collapsed to one point (a scale through zero) puts every corner in
// one neighbourhood; it must neither take quadratic time nor produce NaN.
TEST(MeshSmoothNormals, MeshCollapsedToOnePointGetsFiniteNormalsQuickly) {
  MeshData m;
  for (int q = 0; q < 50000; ++q)
    addQuad(m, vertexAt(0, 0, 0), vertexAt(0, 0, 0), vertexAt(0, 0, 0), vertexAt(0, 0, 0));
  FixedMesh in;
  in.set(m);
  MeshSmoothNormals smooth;
  smooth.addInput(&in);
  setInt(smooth, "creaseAngle", 180);
  smooth.update();
  ASSERT_EQ(smooth.mesh().quadCount, 50000);
  EXPECT_TRUE(testing::allFinite(smooth.mesh()));
}

// ---------------------------------------------------------------------------
// MeshCalcTBNSpace

TEST(MeshCalcTBNSpace, PlaneTangentsFollowGrowingUAndBinormalsGrowingV) {
  Plane plane;
  setVec2i(plane, "gridPoints", 3, 3);
  setVec2f(plane, "size", 1, 1);
  MeshCalcTBNSpace tbn;
  tbn.addInput(&plane);
  tbn.update();
  ASSERT_EQ(tbn.mesh().vertexCount(), 16);
  // u falls from 0 to -1 as x falls, so it grows toward +x.
  for (const MeshVertex& v : tbn.mesh().vertices) {
    expectVec(v.tangent, {1, 0, 0}, 1e-6f);
    expectVec(v.binormal, {0, 1, 0}, 1e-6f);
  }
}

TEST(MeshCalcTBNSpace, TrianglesUseTheirCornersAndDegenerateTexturesGiveZero) {
  MeshData m;
  m.vertices = {vertexAt(0, 0, 0, 0, 0), vertexAt(0, 2, 0, 1, 0), vertexAt(0, 0, 2, 0, 1),
                vertexAt(0, 0, 0),       vertexAt(1, 0, 0),       vertexAt(1, 1, 0)};
  m.triangleCount = 2;
  FixedMesh in;
  in.set(m);
  MeshCalcTBNSpace tbn;
  tbn.addInput(&in);
  tbn.update();
  const MeshData& out = tbn.mesh();
  for (int i = 0; i < 3; ++i) {
    expectVec(out.vertices[i].tangent, {0, 1, 0}, 1e-6f);
    expectVec(out.vertices[i].binormal, {0, 0, 1}, 1e-6f);
  }
  // All corners share uv (0, 0): no direction, and no NaN.
  expectVec(out.vertices[4].tangent, {0, 0, 0}, 0);
  EXPECT_TRUE(testing::allFinite(out));
}

// ---------------------------------------------------------------------------
// MeshWireDeform

struct WireFixture {
  FixedMesh source;
  SplineRamp path;
  MeshWireDeform deform;

  // A vertical path (0, u, 0) and one point at (x, y, z) with normal +x.
  WireFixture(Vec3 point) {
    MeshData m;
    MeshVertex v = vertexAt(point.x, point.y, point.z);
    v.normal = {1, 0, 0};
    addPoint(m, v);
    source.set(m);
    setFloat(path, "startParam", -100);
    setVec3f(path, "startPoint", {0, -100, 0});
    setFloat(path, "endParam", 100);
    setVec3f(path, "endPoint", {0, 100, 0});
    // The mesh's y runs along the path, one unit per unit, width 1, no twist.
    setVec3f(deform, "axis", {0, 1, 0});
    setVec3f(deform, "side", {0, 0, 1});
    setFloat(deform, "uOffset", 0);
    setFloat(deform, "uPerUnit", 1);
    setFloat(deform, "tangentStep", 0.01f);
    setFloat(deform, "widthBase", 1);
    setFloat(deform, "widthPerUnit", 0);
    setFloat(deform, "twistStart", 0);
    setFloat(deform, "twistPerUnit", 0);
    deform.addInput(&source);
    deform.addInput(&path);
  }
  const MeshVertex& result() {
    deform.update();
    return deform.mesh().vertices.at(0);
  }
};

TEST(MeshWireDeform, StraightPathAlongTheAxisKeepsTheMesh) {
  WireFixture f({0.5f, 3, -0.25f});
  expectVec(f.result().position, {0.5f, 3, -0.25f}, 1e-4f);
  expectVec(f.result().normal, {1, 0, 0}, 1e-4f);
}

TEST(MeshWireDeform, WidthSplineScalesAndTwistTurnsTheCrossSection) {
  WireFixture f({1, 2, 0});
  SplineRamp widths;  // constant (1, 3, 0): x scaled by 1 + 1, z by 3 + 1
  setVec3f(widths, "startPoint", {1, 3, 0});
  setVec3f(widths, "endPoint", {1, 3, 0});
  f.deform.addInput(&widths);
  expectVec(f.result().position, {2, 2, 0}, 1e-4f);
  expectVec(f.result().normal, {2, 0, 0}, 1e-4f);

  // A quarter twist turns x toward -z about the path.
  setFloat(f.deform, "twistStart", 90);
  expectVec(f.result().position, {0, 2, -2}, 1e-4f);
}

TEST(MeshWireDeform, ParameterMappingMovesAlongTheCurve) {
  WireFixture f({0, 2, 0});
  setFloat(f.deform, "uPerUnit", 3);
  setFloat(f.deform, "uOffset", 1);
  expectVec(f.result().position, {0, 7, 0}, 1e-4f);
}

// The position is P + q.x X' + q.z Z', added left to right. The frame is
// rebuilt here from the same helpers, so only the order of the sums is under
// test; at least one of the points must tell the two orders apart.
TEST(MeshWireDeform, PositionSumsPathPointAndCrossSectionLeftToRight) {
  const struct {
    Vec3 point;
    float pathX, twist;
  } cases[] = {{{1.3f, 2, 0.123f}, 0.37f, 30},
               {{-2.71f, 2, 1.3f}, 0.37f, 30},
               {{0.123f, 2, -7.77f}, -1.9f, 113},
               {{5.5f, 2, 0.0301f}, 0.013f, -71}};
  bool toldApart = false;
  for (const auto& c : cases) {
    WireFixture f(c.point);
    setVec3f(f.path, "startPoint", {c.pathX, -100, 0});
    setVec3f(f.path, "endPoint", {c.pathX, 100, 0});
    setFloat(f.deform, "twistStart", c.twist);
    const Vec3 got = f.result().position;

    Vec3 P, ahead;
    f.path.evaluate(P, 2);
    f.path.evaluate(ahead, 2 + 0.01f);
    const Vec3 T = detail::normalizedOrZero(sub(ahead, P));
    const Vec3 X0 = detail::normalizedOrZero(cross(T, {0, 0, 1}));
    const Vec3 Z0 = cross(X0, T);
    const float phi = 0 * 2.0f + c.twist * PI / 180.0f;
    const Vec3 X = rotateAroundAxis(scale(X0, 1), T, phi), Z = rotateAroundAxis(scale(Z0, 1), T, phi);
    const Vec3 leftToRight = add(add(P, scale(X, c.point.x)), scale(Z, c.point.z));
    const Vec3 grouped = add(P, add(scale(X, c.point.x), scale(Z, c.point.z)));
    toldApart |= leftToRight.x != grouped.x || leftToRight.z != grouped.z;
    EXPECT_EQ(got.x, leftToRight.x) << c.twist;
    EXPECT_EQ(got.y, leftToRight.y) << c.twist;
    EXPECT_EQ(got.z, leftToRight.z) << c.twist;
  }
  EXPECT_TRUE(toldApart) << "no case tells the orders apart";
}

TEST(MeshWireDeform, WrongInputsGiveAnEmptyMeshAndAFlatPathStaysFinite) {
  WireFixture f({1, 2, 3});
  ASSERT_EQ(f.deform.mesh().vertexCount(), 0);
  f.result();
  FloatOperator notASpline;
  f.deform.inputs[1] = &notASpline;
  f.deform.invalidate();
  f.deform.update();
  EXPECT_EQ(f.deform.mesh().vertexCount(), 0);
  f.deform.inputs.resize(1);
  f.deform.invalidate();
  f.deform.update();
  EXPECT_EQ(f.deform.mesh().vertexCount(), 0);

  // A path that does not move has no tangent: every vertex lands on it.
  f.deform.inputs = {&f.source, &f.path};
  setVec3f(f.path, "endPoint", {0, -100, 0});
  f.deform.invalidate();
  const MeshVertex& v = f.result();
  EXPECT_TRUE(testing::allFinite(f.deform.mesh()));
  expectVec(v.position, {0, -100, 0}, 1e-4f);
}

}  // namespace
}  // namespace pelmar

// Tests of the mesh primitives: exact layouts, texture coordinates, normals,
// and the bounds on counts taken from parameters.
#include "mesh/primitives.h"

#include <climits>

#include "graph/factory.h"
#include "mesh/mesh_classes.h"
#include "mesh_test_util.h"

namespace pelmar {
namespace {

using testing::expectVec;
using testing::setFloat;
using testing::setInt;
using testing::setVec2f;
using testing::setVec2i;
using testing::setVec3f;
using testing::setVec3i;

// Expected position and first texture coordinate of one vertex.
struct Corner {
  Vec3 position;
  float u, v;
};

// Checks want.size() vertices from first: each shares one normal, has a uv1 u of zero and full
// alpha. A failing ASSERT_GE returns from this helper only, so the calling test carries on after a
// short mesh.
void expectCorners(const MeshData& m, size_t first, const std::vector<Corner>& want, Vec3 normal) {
  ASSERT_GE(m.vertices.size(), first + want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(first + i));
    const MeshVertex& v = m.vertices[first + i];
    expectVec(v.position, want[i].position);
    EXPECT_FLOAT_EQ(v.uv0[0], want[i].u);
    EXPECT_FLOAT_EQ(v.uv0[1], want[i].v);
    expectVec(v.normal, normal);
    EXPECT_EQ(v.uv1[0], 0.0f);
    EXPECT_EQ(v.color[3], 255);
  }
}

TEST(MeshPrimitives, PointIsOneDefaultVertex) {
  Point p;
  p.update();
  EXPECT_EQ(p.mesh().pointCount, 1);
  ASSERT_EQ(p.mesh().vertexCount(), 1);
  expectVec(p.mesh().vertices[0].position, {0, 0, 0});
  expectVec(p.mesh().vertices[0].normal, {0, 0, 1});
}

// 2×2 grid points of size 2 make one quad spanning ±1. Corners run (+x,+y), (−x,+y), (−x,−y),
// (+x,−y); u falls from 0 at x = 1 to −1 at x = −1 while v rises from 0 at y = −1 to 1 at y = 1.
TEST(MeshPrimitives, PlaneQuadHasCornersFromPlusXAndNegativeU) {
  Plane plane;
  setVec2i(plane, "gridPoints", 2, 2);
  setVec2f(plane, "size", 2, 2);
  plane.update();
  EXPECT_EQ(plane.mesh().quadCount, 1);
  EXPECT_EQ(plane.mesh().vertexCount(), 4);
  expectCorners(plane.mesh(), 0, {{{1, 1, 0}, 0, 1}, {{-1, 1, 0}, -1, 1}, {{-1, -1, 0}, -1, 0}, {{1, -1, 0}, 0, 0}},
                {0, 0, 1});
}

TEST(MeshPrimitives, PlaneGridRunsRowsOuterColumnsInner) {
  Plane plane;
  // 3×2 grid points give one row of two quads.
  setVec2i(plane, "gridPoints", 3, 2);
  setVec2f(plane, "size", 2, 2);
  plane.update();
  ASSERT_EQ(plane.mesh().quadCount, 2);
  // Second quad is column 1 of row 0: x from 0 to -1, u from -0.5 to -1.
  expectCorners(plane.mesh(), 4,
                {{{0, 1, 0}, -0.5f, 1}, {{-1, 1, 0}, -1, 1}, {{-1, -1, 0}, -1, 0}, {{0, -1, 0}, -0.5f, 0}}, {0, 0, 1});
}

TEST(MeshPrimitives, SphereSeamCopiesTakeUOne) {
  Sphere sphere;
  // With 2×2 grid points the only columns are column 0 and its seam copy, so u goes 0 to 1 while y
  // runs from the pole at −1 to +1.
  setVec2i(sphere, "gridPoints", 2, 2);
  setVec3f(sphere, "radii", {1, 1, 1});
  sphere.update();
  const MeshData& m = sphere.mesh();
  ASSERT_EQ(m.quadCount, 1);
  const float us[] = {0, 0, 1, 1}, vs[] = {0, 1, 1, 0}, ys[] = {-1, 1, 1, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[i].uv0[0], us[i]) << i;
    EXPECT_FLOAT_EQ(m.vertices[i].uv0[1], vs[i]) << i;
    EXPECT_NEAR(m.vertices[i].position.y, ys[i], 1e-5f) << i;
  }
  // The quad has no area (both columns are the same): zero normal, not NaN.
  EXPECT_TRUE(testing::allFinite(m));
}

TEST(MeshPrimitives, SphereUDividesByGridPointsAndOnlyTheSeamIsCopied) {
  Sphere sphere;
  setVec2i(sphere, "gridPoints", 3, 3);
  // Radii (1, 2, 3): radius 1 along x at the equator, 2 at the poles along y.
  setVec3f(sphere, "radii", {1, 2, 3});
  sphere.update();
  const MeshData& m = sphere.mesh();
  // 3×3 grid points: two quads per row, the second closing on the seam, times two rows of quads.
  ASSERT_EQ(m.quadCount, 4);
  // Quad 0: column 0 to 1 (u 0 .. 1/3); quad 1: column 1 to the seam (1/3 .. 1).
  const float u0[] = {0, 0, 1.0f / 3, 1.0f / 3}, u1[] = {1.0f / 3, 1.0f / 3, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[i].uv0[0], u0[i]) << i;
    EXPECT_FLOAT_EQ(m.vertices[4 + i].uv0[0], u1[i]) << i;
  }
  // Row 1 is the equator: radius rx along x at column 0, ry is the pole height.
  expectVec(m.vertices[1].position, {1, 0, 0}, 1e-4f);
  expectVec(m.vertices[0].position, {0, -2, 0}, 1e-4f);
  // The seam's closing vertices sit on column 0.
  expectVec(m.vertices[6].position, m.vertices[1].position);
}

TEST(MeshPrimitives, SphereBelowTwoByTwoKeepsItsMeshAndStaysDirty) {
  Sphere sphere;
  setVec2i(sphere, "gridPoints", 4, 3);
  sphere.update();
  // 4×3 grid points: (4 − 1) × (3 − 1) = 6 quads.
  const int32_t quads = sphere.mesh().quadCount;
  ASSERT_EQ(quads, 6);
  // A grid x of 1 is below the 2×2 minimum: update keeps the 6-quad mesh and leaves the operator
  // dirty, unlike oversized counts, which empty the mesh and clear the flag.
  setVec2i(sphere, "gridPoints", 1, 5);
  sphere.update();
  EXPECT_EQ(sphere.mesh().quadCount, quads);
  EXPECT_EQ(sphere.mesh().vertexCount(), 4 * quads);
  EXPECT_TRUE(sphere.isDirty());
}

TEST(MeshPrimitives, TorusTubeStartOfNinetyBeginsAtTheTopOfTheTube) {
  Torus torus;
  setVec2i(torus, "segments", 4, 4);
  setVec2f(torus, "radii", 2, 0.5f);
  // Angles are in degrees: full sweeps, with the tube starting at 90.
  setVec2f(torus, "sweep", 360, 360);
  setVec2f(torus, "start", 0, 90);
  torus.update();
  const MeshData& m = torus.mesh();
  // 4 ring × 4 tube segments = 16 quads.
  ASSERT_EQ(m.quadCount, 16);
  // First quad: ring angle 0..90, tube angle 0..90 degrees.
  const Vec3 want[] = {{0, 2, 0.5f}, {0, 2.5f, 0}, {2.5f, 0, 0}, {2, 0, 0.5f}};
  const float us[] = {0, 0, 0.25f, 0.25f}, vs[] = {0, -0.25f, -0.25f, 0};
  // Corners 0 and 3 sit 0.5 above the ring circle of radius 2, corners 1 and 2 on its outside at 2
  // + 0.5 = 2.5; the ring moves from +y to +x. u follows the ring, a quarter turn being 0.25, and
  // v runs negative along the tube.
  for (int i = 0; i < 4; ++i) {
    expectVec(m.vertices[i].position, want[i], 1e-4f);
    EXPECT_FLOAT_EQ(m.vertices[i].uv0[0], us[i]);
    EXPECT_FLOAT_EQ(m.vertices[i].uv0[1], vs[i]);
  }
}

TEST(MeshPrimitives, CubeHasSixFacesInFrontBackSidesBottomTopOrder) {
  Cube cube;
  setVec3i(cube, "segments", 2, 2, 2);
  // Size (2, 4, 6) puts the faces at x = ±1, y = ±2 and z = ±3; 2 segments per axis give one quad
  // per face.
  setVec3f(cube, "size", {2, 4, 6});
  cube.update();
  const MeshData& m = cube.mesh();
  ASSERT_EQ(m.quadCount, 6);
  ASSERT_EQ(m.vertexCount(), 24);
  // EXPECT_FLOAT_EQ allows only four ULPs, so the bands must come out as 0.33333f and twice that,
  // not as 1/3 and 2/3.
  const float lo = 0.33333f, hi = 0.33333f * 2, h = 0.33333f;
  // The four side faces share the strip between lo and hi: front u 0 to 0.25, +x 0.25 to 0.5, back
  // 0.5 to 0.75, −x 0.75 to 1. Bottom takes v 0 to h and top 1 − h to 1, both at u 0 to 0.25.
  expectCorners(m, 0, {{{-1, -2, 3}, 0, lo}, {{1, -2, 3}, 0.25f, lo}, {{1, 2, 3}, 0.25f, hi}, {{-1, 2, 3}, 0, hi}},
                {0, 0, 1});
  expectCorners(m, 4,
                {{{1, -2, -3}, 0.5f, lo}, {{-1, -2, -3}, 0.75f, lo}, {{-1, 2, -3}, 0.75f, hi}, {{1, 2, -3}, 0.5f, hi}},
                {0, 0, -1});
  expectCorners(m, 8, {{{-1, -2, 3}, 1, lo}, {{-1, 2, 3}, 1, hi}, {{-1, 2, -3}, 0.75f, hi}, {{-1, -2, -3}, 0.75f, lo}},
                {-1, 0, 0});
  expectCorners(m, 12,
                {{{1, -2, 3}, 0.25f, lo}, {{1, -2, -3}, 0.5f, lo}, {{1, 2, -3}, 0.5f, hi}, {{1, 2, 3}, 0.25f, hi}},
                {1, 0, 0});
  expectCorners(m, 16, {{{1, -2, 3}, 0.25f, h}, {{-1, -2, 3}, 0, h}, {{-1, -2, -3}, 0, 0}, {{1, -2, -3}, 0.25f, 0}},
                {0, -1, 0});
  expectCorners(m, 20, {{{-1, 2, 3}, 0, 1 - h}, {{1, 2, 3}, 0.25f, 1 - h}, {{1, 2, -3}, 0.25f, 1}, {{-1, 2, -3}, 0, 1}},
                {0, 1, 0});
}

TEST(MeshPrimitives, CubeSegmentsMultiplyFaceQuads) {
  Cube cube;
  setVec3i(cube, "segments", 3, 2, 4);  // 2 × 1 front/back, 3 × 1 sides, 3 × 2 bottom/top
  cube.update();
  // 2·2 + 2·3 + 2·6 = 22 quads.
  EXPECT_EQ(cube.mesh().quadCount, 2 * 2 + 2 * 3 + 2 * 6);
}

TEST(MeshPrimitives, LineRunsAlongXWithInterpolatedTextureAndIgnoresLaterChanges) {
  Line line;
  setInt(line, "segments", 1);
  setFloat(line, "length", 2);
  setVec2f(line, "uvStart", 0, 0);
  setVec2f(line, "uvEnd", 1, 0);
  line.update();
  const MeshData& m = line.mesh();
  ASSERT_EQ(m.lineCount, 1);
  ASSERT_EQ(m.vertexCount(), 2);
  // One segment of length 2 centred on the origin runs from x −1 to 1, with u interpolated from
  // uvStart to uvEnd.
  expectVec(m.vertices[0].position, {-1, 0, 0});
  expectVec(m.vertices[1].position, {1, 0, 0});
  EXPECT_FLOAT_EQ(m.vertices[0].uv0[0], 0);
  EXPECT_FLOAT_EQ(m.vertices[1].uv0[0], 1);
  expectVec(m.vertices[1].normal, {0, 0, 1});

  // Its parameters do not invalidate it: the first mesh stays.
  setInt(line, "segments", 5);
  EXPECT_FALSE(line.isDirty());
  line.update();
  // Still the first, one-segment line.
  EXPECT_EQ(line.mesh().lineCount, 1);
}

// Counts that ask for more than 2^24 vertices, or overflow 32 bits, give an
// empty mesh at once (without trying to allocate it).
TEST(MeshPrimitives, OversizedOrNegativeCountsGiveAnEmptyMesh) {
  struct Case {
    const char* what;
    std::unique_ptr<MeshOperator> op;
  };
  std::vector<Case> cases;
  // Each raw operator is owned by a unique_ptr as soon as it is added.
  auto add = [&](const char* what, MeshOperator* op) { cases.push_back({what, std::unique_ptr<MeshOperator>(op)}); };
  {
    auto* p = new Plane;
    // 4097 grid points a side give 4096 × 4096 = 2^24 quads, 2^26 vertices.
    setVec2i(*p, "gridPoints", 4097, 4097);
    add("plane above 2^24 vertices", p);
    p = new Plane;
    setVec2i(*p, "gridPoints", INT_MAX, INT_MAX);
    add("plane overflowing int32", p);
    p = new Plane;
    setVec2i(*p, "gridPoints", -5, 3);
    add("plane with negative grid", p);
    auto* t = new Torus;
    setVec2i(*t, "segments", INT_MAX, 2);
    add("torus overflowing int32", t);
    t = new Torus;
    setVec2i(*t, "segments", 0, 5);
    add("torus with no ring segments", t);
    auto* c = new Cube;
    setVec3i(*c, "segments", INT_MAX, INT_MAX, INT_MAX);
    add("cube overflowing int32", c);
    c = new Cube;
    setVec3i(*c, "segments", INT_MIN, INT_MIN, INT_MIN);
    add("cube with the most negative segments", c);
    auto* s = new Sphere;
    setVec2i(*s, "gridPoints", 70000, 70000);
    add("sphere above 2^24 vertices", s);
    auto* l = new Line;
    // (1 << 23) + 1 segments of two vertices each is 2^24 + 2 vertices.
    setInt(*l, "segments", (1 << 23) + 1);
    add("line above 2^24 vertices", l);
    l = new Line;
    setInt(*l, "segments", -3);
    add("line with negative segments", l);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.op->update();
    EXPECT_EQ(c.op->mesh().vertexCount(), 0);
    EXPECT_EQ(c.op->mesh().pointCount + c.op->mesh().lineCount + c.op->mesh().triangleCount + c.op->mesh().quadCount,
              0);
    // Rejected counts still finish the update, leaving the operator clean.
    EXPECT_FALSE(c.op->isDirty());
  }
}

TEST(MeshPrimitives, ZeroSizeGivesFiniteZeroNormals) {
  Plane plane;
  setVec2i(plane, "gridPoints", 3, 3);
  // Size 0 collapses every quad to a point; normals come out zero, not NaN.
  setVec2f(plane, "size", 0, 0);
  plane.update();
  ASSERT_EQ(plane.mesh().quadCount, 4);
  EXPECT_TRUE(testing::allFinite(plane.mesh()));
  expectVec(plane.mesh().vertices[0].normal, {0, 0, 0});
}

TEST(MeshPrimitives, FactoryCreatesEveryMeshClass) {
  for (TypeId id :
       {TypeIds::Cube, TypeIds::Plane, TypeIds::Sphere, TypeIds::Torus, TypeIds::Line, TypeIds::Point,
        TypeIds::ExternalMesh, TypeIds::MeshAdd, TypeIds::MeshTransform, TypeIds::MeshMultiply,
        TypeIds::MeshMultiplyRandom, TypeIds::MeshSmoothNormals, TypeIds::MeshCalcTBNSpace, TypeIds::MeshWireDeform}) {
    // Each created operator must report the id it was made from and be a MeshOperator.
    auto op = create(id);
    ASSERT_NE(op, nullptr) << id;
    EXPECT_EQ(op->typeId(), id);
    EXPECT_NE(dynamic_cast<MeshOperator*>(op.get()), nullptr) << id;
  }
}

}  // namespace
}  // namespace pelmar

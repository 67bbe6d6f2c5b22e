// Tests of MeshAdd, MeshTransform, MeshMultiply and MeshMultiplyRandom.
#include "mesh/modifiers.h"

#include <climits>
#include <cstring>

#include "mesh/primitives.h"
#include "mesh_test_util.h"
#include "support/row_names.h"

namespace pelmar {
namespace {

using testing::addPoint;
using testing::addQuad;
using testing::expectVec;
using testing::FixedMesh;
using testing::rowName;
using testing::rowNames;
using testing::setInt;
using testing::setVec2f;
using testing::setVec3f;
using testing::setVec3i;
using testing::vertexAt;

// Counts plus a memcmp of the vertex arrays: bitwise, so 0.0 and -0.0 differ and padding inside
// MeshVertex must match too; meshTag is not compared.
bool sameBytes(const MeshData& a, const MeshData& b) {
  return a.pointCount == b.pointCount && a.lineCount == b.lineCount && a.triangleCount == b.triangleCount &&
         a.quadCount == b.quadCount && a.vertices.size() == b.vertices.size() &&
         std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)) == 0;
}

// A point at the origin with u 0.25, then a line from (0,1,0) to (0,2,0); the line count is set by
// hand, as there is no line helper.
MeshData pointAndLine() {
  MeshData m;
  addPoint(m, vertexAt(0, 0, 0, 0.25f, 0));
  m.vertices.push_back(vertexAt(0, 1, 0));
  m.vertices.push_back(vertexAt(0, 2, 0));
  m.lineCount = 1;
  return m;
}

// ---------------------------------------------------------------------------
// MeshAdd

TEST(MeshAdd, LaterInputsComeFirstWithinEachRun) {
  FixedMesh a, b;
  MeshData ma, mb;
  addPoint(ma, vertexAt(1, 0, 0));
  addQuad(ma, vertexAt(10, 0, 0), vertexAt(11, 0, 0), vertexAt(12, 0, 0), vertexAt(13, 0, 0));
  ma.meshTag = 2;
  addPoint(mb, vertexAt(2, 0, 0));
  mb.vertices.push_back(vertexAt(5, 0, 0));
  mb.vertices.push_back(vertexAt(6, 0, 0));
  mb.lineCount = 1;
  addQuad(mb, vertexAt(20, 0, 0), vertexAt(21, 0, 0), vertexAt(22, 0, 0), vertexAt(23, 0, 0));
  a.set(ma);
  b.set(mb);

  MeshAdd add;
  add.addInput(&a);
  add.addInput(&b);
  add.update();
  const MeshData& m = add.mesh();
  EXPECT_EQ(m.pointCount, 2);
  EXPECT_EQ(m.lineCount, 1);
  EXPECT_EQ(m.quadCount, 2);
  EXPECT_EQ(m.meshTag, 2);
  const float xs[] = {2, 1, 5, 6, 20, 21, 22, 23, 10, 11, 12, 13};
  ASSERT_EQ(m.vertexCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.vertices[i].position.x, xs[i]) << i;

  // The tag only grows.
  ma.meshTag = 0;
  // Lowering a's tag to 0 and recomputing still leaves 2.
  a.set(ma);
  add.update();
  EXPECT_EQ(add.mesh().meshTag, 2);
}

TEST(MeshAdd, NoMeshInputsGiveAnEmptyMesh) {
  MeshAdd add;
  add.update();
  EXPECT_EQ(add.mesh().vertexCount(), 0);
  // Inputs that give no mesh are skipped; only the Point's single vertex arrives.
  FloatOperator notAMesh;
  Point point;
  add.addInput(&notAMesh);
  add.addInput(&point);
  // Invalidated by hand so the second update recomputes with the two new inputs.
  add.invalidate();
  add.update();
  EXPECT_EQ(add.mesh().pointCount, 1);
  EXPECT_EQ(add.mesh().vertexCount(), 1);
}

// ---------------------------------------------------------------------------
// MeshTransform

struct TransformCase {
  const char* what;
  // The test body sets these as translation, rotation, scale and pivot; rotation is in radians, as
  // the quarter turn of PI / 2 shows.
  Vec3 t, e, s, c;
  Vec3 point, wantPoint;
  Vec3 normal, wantNormal;
};

constexpr float kQuarterTurn = PI / 2;
// With no scale or rotation the pivot cancels. Scale acts on normals as on positions, so (0.6,
// 0.8, 0) becomes (1.2, 0.8, 0), length about 1.44. Scale 2 about (1,1,1) takes (2,1,1) to (1,1,1)
// + 2·(1,0,0) = (3,1,1). In the turn, (2,0,0) is (1,0,0) from the pivot, turns to (0,1,0), lands
// on (1,1,0), then moves 10 up z.
const TransformCase kTransformCases[] = {
    {"identity with a pivot",
     {0, 0, 0},
     {0, 0, 0},
     {1, 1, 1},
     {5, -3, 7},
     {1.5f, 2.5f, -3.5f},
     {1.5f, 2.5f, -3.5f},
     {0, 0, 1},
     {0, 0, 1}},
    {"scale doubles normal x without renormalising",
     {0, 0, 0},
     {0, 0, 0},
     {2, 1, 1},
     {0, 0, 0},
     {1, 1, 1},
     {2, 1, 1},
     {0.6f, 0.8f, 0},
     {1.2f, 0.8f, 0}},
    {"scale about a pivot", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {0, 0, 1}, {0, 0, 2}},
    {"quarter turn about z around a pivot, then a translation",
     {0, 0, 10},
     {0, 0, kQuarterTurn},
     {1, 1, 1},
     {1, 0, 0},
     {2, 0, 0},
     {1, 1, 10},
     {1, 0, 0},
     {0, 1, 0}},
};

class MeshTransformRows : public ::testing::TestWithParam<TransformCase> {};

TEST_P(MeshTransformRows, ScalesAndRotatesAboutThePivotThenTranslates) {
  const TransformCase& c = GetParam();
  SCOPED_TRACE(c.what);
  FixedMesh in;
  MeshData m;
  MeshVertex v = vertexAt(c.point.x, c.point.y, c.point.z);
  v.normal = c.normal;
  addPoint(m, v);
  in.set(m);
  MeshTransform op;
  op.addInput(&in);
  setVec3f(op, "translation", c.t);
  setVec3f(op, "rotation", c.e);
  setVec3f(op, "scale", c.s);
  setVec3f(op, "pivot", c.c);
  op.update();
  ASSERT_EQ(op.mesh().vertexCount(), 1);
  // Looser tolerance absorbs rounding in the quarter-turn trigonometry.
  expectVec(op.mesh().vertices[0].position, c.wantPoint, 1e-4f);
  expectVec(op.mesh().vertices[0].normal, c.wantNormal, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(MeshTransform, MeshTransformRows, ::testing::ValuesIn(kTransformCases),
                         rowNames([](const TransformCase& c) { return rowName(c.what); }));

TEST(MeshTransform, KeepsOtherAttributesUntilTheVertexCountChanges) {
  FixedMesh in;
  MeshData m;
  // Four points at x 0..3; the first gets colour 7.
  for (int i = 0; i < 4; ++i) addPoint(m, vertexAt(float(i), 0, 0));
  m.vertices[0].color[0] = 7;
  in.set(m);
  MeshTransform op;
  op.addInput(&in);
  setVec3f(op, "translation", {0, 1, 0});
  setVec3f(op, "scale", {1, 1, 1});
  op.update();
  EXPECT_EQ(op.mesh().vertices[0].color[0], 7);

  // Same vertex count: positions follow the input, the colour does not.
  m.vertices[0].color[0] = 99;
  m.vertices[0].position.x = 50;
  in.set(m);
  op.update();
  EXPECT_EQ(op.mesh().vertices[0].color[0], 7);
  expectVec(op.mesh().vertices[0].position, {50, 1, 0});

  // The same four vertices regrouped as a quad are drawn as a quad.
  m.pointCount = 0;
  // Only the counts change; the four vertices stay the same, so the regrouped counts carry through
  // to the output.
  m.quadCount = 1;
  in.set(m);
  op.update();
  EXPECT_EQ(op.mesh().pointCount, 0);
  EXPECT_EQ(op.mesh().quadCount, 1);

  // Another vertex count: a full copy.
  addPoint(m, vertexAt(0, 0, 0));
  in.set(m);
  op.update();
  EXPECT_EQ(op.mesh().vertexCount(), 5);
  EXPECT_EQ(op.mesh().vertices[0].color[0], 99);
}

TEST(MeshTransform, NoInputGivesAnEmptyMesh) {
  FixedMesh in;
  MeshData m;
  addPoint(m, vertexAt(1, 2, 3));
  in.set(m);
  MeshTransform op;
  op.addInput(&in);
  op.update();
  ASSERT_EQ(op.mesh().vertexCount(), 1);
  // Pushed straight into inputs to get a second input; with more than one input the result is
  // empty.
  op.inputs.push_back(&in);  // two inputs
  op.invalidate();
  op.update();
  EXPECT_EQ(op.mesh().vertexCount(), 0);
  EXPECT_EQ(op.mesh().pointCount, 0);
}

// ---------------------------------------------------------------------------
// MeshMultiply

TEST(MeshMultiply, CopiesStepAlongTheTransformAndShiftTextures) {
  FixedMesh in;
  in.set(pointAndLine());
  MeshMultiply op;
  op.addInput(&in);
  // Three copies of each run; copy k is moved k along x and its u shifted by 0.5·k.
  setInt(op, "copies", 3);
  setVec3f(op, "translationStep", {1, 0, 0});
  setVec3f(op, "scaleStep", {1, 1, 1});
  setVec2f(op, "textureShift", 0.5f, 0);
  op.update();
  const MeshData& m = op.mesh();
  EXPECT_EQ(m.pointCount, 3);
  EXPECT_EQ(m.lineCount, 3);
  ASSERT_EQ(m.vertexCount(), 9);
  // Points: the three copies of the point run, then the three copies of the line.
  const float xs[] = {0, 1, 2, 0, 0, 1, 1, 2, 2};
  const float ys[] = {0, 0, 0, 1, 2, 1, 2, 1, 2};
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[i].position.x, xs[i]) << i;
    EXPECT_FLOAT_EQ(m.vertices[i].position.y, ys[i]) << i;
  }
  EXPECT_FLOAT_EQ(m.vertices[0].uv0[0], 0.25f);
  EXPECT_FLOAT_EQ(m.vertices[1].uv0[0], 0.75f);
  EXPECT_FLOAT_EQ(m.vertices[2].uv0[0], 1.25f);
  // Vertex 8 is the end of copy 2's line: base u 0 plus 2 × 0.5 = 1.
  EXPECT_FLOAT_EQ(m.vertices[8].uv0[0], 1.0f);
}

TEST(MeshMultiply, NormalsFollowTheStepWithoutTranslationOrRenormalising) {
  FixedMesh in;
  MeshData m;
  MeshVertex v = vertexAt(1, 0, 0);
  v.normal = {1, 0, 0};
  addPoint(m, v);
  in.set(m);
  MeshMultiply op;
  op.addInput(&in);
  setInt(op, "copies", 3);
  setVec3f(op, "translationStep", {0, 0, 5});
  setVec3f(op, "rotationStep", {0, 0, PI / 2});
  setVec3f(op, "scaleStep", {2, 2, 2});
  op.update();
  ASSERT_EQ(op.mesh().vertexCount(), 3);
  // Copy 1: the normal (1,0,0) turns a quarter about z to (0,1,0) and doubles; the z step of 5
  // never reaches normals.
  expectVec(op.mesh().vertices[1].normal, {0, 2, 0}, 1e-4f);
  expectVec(op.mesh().vertices[2].normal, {-4, 0, 0}, 1e-4f);
  // Copy 2 = D·D: scale 4, half turn, translation 5 + (D's 3x3 × (0,0,5)) = 15.
  expectVec(op.mesh().vertices[2].position, {-4, 0, 15}, 1e-4f);
}

TEST(MeshMultiply, NonPositiveOrOversizedCopyCountsGiveAnEmptyMesh) {
  FixedMesh in;
  in.set(pointAndLine());  // 3 vertices
  MeshMultiply op;
  op.addInput(&in);
  // (1 << 24) / 3 + 1 = 5592406 copies of 3 vertices is 16777218, just over 2^24, while 5592405
  // copies would give 16777215.
  for (int32_t n : {0, -1, INT_MIN, (1 << 24) / 3 + 1, INT_MAX}) {
    SCOPED_TRACE(n);
    setInt(op, "copies", n);
    op.update();
    EXPECT_EQ(op.mesh().vertexCount(), 0);
    EXPECT_EQ(op.mesh().pointCount + op.mesh().lineCount, 0);
  }
}

// ---------------------------------------------------------------------------
// MeshMultiplyRandom

TEST(MeshMultiplyRandom, GeneratorFollowsTheLinearCongruentialSequence) {
  // Seeding sets the generator's shared state, so the five draws after seed 1 are fixed.
  meshRandomSeed(1);
  const int32_t want[] = {41, 18467, 6334, 26500, 19169};
  for (int32_t w : want) EXPECT_EQ(meshRandomNext(), w);
}

TEST(MeshMultiplyRandom, JitterComesFromTheSeededDrawsInOrder) {
  FixedMesh in;
  MeshData m;
  addPoint(m, vertexAt(0, 0, 0));
  in.set(m);
  MeshMultiplyRandom op;
  op.addInput(&in);
  setInt(op, "copies", 1);
  setInt(op, "seed", 1);
  setVec3f(op, "translationStep", {0, 0, 0});
  setVec3f(op, "randomTranslation", {2, 4, 8});
  op.update();
  // Draws 41, 18467, 6334 give g1 = 0.041, g2 = 0.467, g3 = 0.334;
  // the offset is (g3, g2, g1) × range / 2.
  expectVec(op.mesh().vertices[0].position, {0.334f, 0.934f, 0.164f}, 1e-5f);
}

TEST(MeshMultiplyRandom, SameSeedGivesTheSameMeshAndZeroRangesMatchMeshMultiply) {
  // One 2×2×2 cube feeds both operators, which get the same copy count and steps.
  Cube cube;
  setVec3i(cube, "segments", 2, 2, 2);
  setVec3f(cube, "size", {1, 1, 1});
  MeshMultiplyRandom random;
  random.addInput(&cube);
  setInt(random, "copies", 5);
  setInt(random, "seed", 1234);
  setVec3f(random, "translationStep", {1, 0.5f, 0});
  setVec3f(random, "rotationStep", {0.1f, 0.2f, 0.3f});
  setVec3f(random, "scaleStep", {1.1f, 0.9f, 1});
  MeshMultiply plain;
  plain.addInput(&cube);
  setInt(plain, "copies", 5);
  setVec3f(plain, "translationStep", {1, 0.5f, 0});
  setVec3f(plain, "rotationStep", {0.1f, 0.2f, 0.3f});
  setVec3f(plain, "scaleStep", {1.1f, 0.9f, 1});
  random.update();
  plain.update();
  // With no random range set yet, the random operator matches plain MeshMultiply byte for byte.
  EXPECT_TRUE(sameBytes(random.mesh(), plain.mesh()));

  setVec3f(random, "randomTranslation", {1, 2, 3});
  setVec3f(random, "randomRotation", {1, 1, 1});
  setVec3f(random, "randomScale", {0.5f, 0.5f, 0.5f});
  random.update();
  const MeshData first = random.mesh();
  EXPECT_FALSE(sameBytes(first, plain.mesh()));
  // Seven draws from the shared generator between updates leave the result unchanged, so each
  // recomputation starts again from the operator's own seed.
  for (int i = 0; i < 7; ++i) meshRandomNext();  // another user of the generator
  // Invalidated so update recomputes with unchanged parameters.
  random.invalidate();
  random.update();
  EXPECT_TRUE(sameBytes(random.mesh(), first));

  setInt(random, "seed", 1235);
  random.update();
  // A seed one step away gives a different mesh.
  EXPECT_FALSE(sameBytes(random.mesh(), first));
}

}  // namespace
}  // namespace pelmar

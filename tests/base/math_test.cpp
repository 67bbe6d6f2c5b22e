// Tests of the vector, matrix and noise math.
#include "base/math.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "support/row_names.h"

namespace pelmar {
namespace {

using testing::rowName;
using testing::rowNames;

// The types are handed to GL and copied as raw bytes.
static_assert(std::is_trivial_v<Vec3> && std::is_standard_layout_v<Vec3> && sizeof(Vec3) == 12);
// The size checks also rule out padding or added members: Matrix4's 64 bytes are exactly the
// sixteen floats that m indexes.
static_assert(std::is_trivial_v<Vec4> && sizeof(Vec4) == 16);
static_assert(std::is_trivial_v<Matrix4> && sizeof(Matrix4) == 64);

// Each component is compared separately against an absolute tolerance, so a failure names the
// component that drifted. Callers pass 1e-4 where the result goes through sin and cos of multiples
// of PI.
void expectVecNear(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Elements are checked in storage order, so the streamed index is the column-major slot 4 * c + r,
// not a row-major position.
void expectMatrixNear(const Matrix4& got, const Matrix4& want, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tol) << "element " << i;
}

// Row r, column c.
float& at(Matrix4& m, int r, int c) { return m.m[4 * c + r]; }

// A gluLookAt modelview matrix.
Matrix4 lookAt(const Vec3& eye, const Vec3& center, const Vec3& up) {
  Vec3 f = sub(center, eye);
  normalize(f);
  Vec3 s = cross(f, up);
  normalize(s);
  // u is rebuilt from s and f instead of using up directly, so the three rows stay orthonormal
  // even when up is not perpendicular to the view direction.
  const Vec3 u = cross(s, f);
  Matrix4 m = kIdentity;
  // The rows of the rotation are s, u and -f. They go through at() so they land in their
  // column-major slots; f is negated because the view looks down -z.
  at(m, 0, 0) = s.x;
  at(m, 0, 1) = s.y;
  at(m, 0, 2) = s.z;
  at(m, 1, 0) = u.x;
  at(m, 1, 1) = u.y;
  at(m, 1, 2) = u.z;
  at(m, 2, 0) = -f.x;
  at(m, 2, 1) = -f.y;
  at(m, 2, 2) = -f.z;
  // The right operand acts first, as the multiply test shows, so the eye is moved to the origin
  // before the rotation.
  return m * translation({-eye.x, -eye.y, -eye.z});
}

// A gluPerspective projection matrix.
Matrix4 perspective(float fovyDegrees, float aspect, float zNear, float zFar) {
  // f is the cotangent of half the vertical field of view; degrees * PI / 360 is that half angle
  // in radians. For 60 degrees, f = 1 / tan(30°) ≈ 1.732.
  const float f = 1.0f / std::tan(fovyDegrees * PI / 360.0f);
  // Value-initialised, so every element not written below is zero, m[15] included.
  Matrix4 m{};
  m.m[0] = f / aspect;
  m.m[5] = f;
  m.m[10] = (zFar + zNear) / (zNear - zFar);
  // Slot 11 is row 3, column 2, so clip w becomes -z of the eye-space point, the value the
  // perspective divide uses later.
  m.m[11] = -1.0f;
  m.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
  return m;
}

// ---- Vec3 -------------------------------------------------------------------

TEST(Vec3Math, BasicOperationsWorkPerComponent) {
  // The 3-4-12 triple has length exactly 13, so the squared length and the length compare exactly
  // and need no tolerance.
  Vec3 v;
  set(v, 3, 4, 12);
  EXPECT_EQ(lengthSquared(v), 169.0f);
  EXPECT_EQ(length(v), 13.0f);
  normalize(v);
  expectVecNear(v, {3.0f / 13, 4.0f / 13, 12.0f / 13});

  const Vec3 a{1, 2, 3}, b{4, -5, 6};
  expectVecNear(add(a, b), {5, -3, 9});
  expectVecNear(sub(a, b), {-3, 7, -3});
  expectVecNear(scale(a, 2), {2, 4, 6});
  EXPECT_EQ(dot(a, b), 4.0f - 10.0f + 18.0f);
  // Written out, the cross product is (12 + 15, 12 - 6, -5 - 8) = (27, 6, -13).
  expectVecNear(cross(a, b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
  expectVecNear(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  // c becomes a + b = (5, -3, 9), then halved to (2.5, -1.5, 4.5).
  Vec3 c = a;
  c += b;
  c *= 0.5f;
  expectVecNear(c, {2.5f, -1.5f, 4.5f});
}

// The ends of the lerp rows below.
constexpr Vec3 kLerpA{0.1f, -3.3f, 7.7f}, kLerpB{1.9f, 2.2f, -0.3f};

struct LerpCase {
  float t;
  Vec3 expected;
};

// The rows with t below 0 and above 1 expect the nearer end bit for bit. The 0.25 row spells out a
// + (b - a) * t in float, so lerp must compute it in that same order to pass EXPECT_EQ.
const LerpCase kLerpCases[] = {
    {-0.5f, kLerpA},
    {0.0f, kLerpA},
    {1.0f, kLerpB},
    {1.5f, kLerpB},
    {0.25f,
     {kLerpA.x + (kLerpB.x - kLerpA.x) * 0.25f, kLerpA.y + (kLerpB.y - kLerpA.y) * 0.25f,
      kLerpA.z + (kLerpB.z - kLerpA.z) * 0.25f}},
};

class Vec3Lerp : public ::testing::TestWithParam<LerpCase> {};

TEST_P(Vec3Lerp, LerpReturnsTheEndpointsExactlyOutsideZeroToOne) {
  const LerpCase& c = GetParam();
  const Vec3 r = lerp(kLerpA, kLerpB, c.t);
  EXPECT_EQ(r.x, c.expected.x) << c.t;
  EXPECT_EQ(r.y, c.expected.y) << c.t;
  EXPECT_EQ(r.z, c.expected.z) << c.t;
}

INSTANTIATE_TEST_SUITE_P(Vec3Math, Vec3Lerp, ::testing::ValuesIn(kLerpCases),
                         rowNames([](const LerpCase& c) { return rowName("t", c.t); }));

// Offsets of 0.0009 pass and offsets of 0.0011 fail on either side, so the per-component bound
// lies between the two.
TEST(Vec3Math, NearlyEqualUsesAStrictEpsilonPerComponent) {
  const Vec3 a{1, 2, 3};
  EXPECT_TRUE(nearlyEqual(a, {1.0009f, 2, 3}));
  EXPECT_TRUE(nearlyEqual(a, {1, 1.9991f, 3}));
  EXPECT_FALSE(nearlyEqual(a, {1, 2, 3.0011f}));
  EXPECT_FALSE(nearlyEqual(a, {0.9989f, 2, 3}));
  EXPECT_TRUE(notNearlyEqual(a, {1, 2, 3.0011f}));
  EXPECT_FALSE(notNearlyEqual(a, a));
}

TEST(Vec3Math, RotateAroundAxisTurnsRightHandedAndLeavesPointsOnTheAxis) {
  // A quarter turn about +z takes +x to +y, which is counterclockwise seen from +z. The next row
  // shows that the component along the axis (z = 5) is kept.
  expectVecNear(rotateAroundAxis({1, 0, 0}, {0, 0, 1}, PI / 2), {0, 1, 0}, 1e-4f);
  expectVecNear(rotateAroundAxis({1, 0, 5}, {0, 0, 1}, PI), {-1, 0, 5}, 1e-4f);
  expectVecNear(rotateAroundAxis({0, 2, 0}, {1, 0, 0}, PI / 2), {0, 0, 2}, 1e-4f);
  // Same result as the Euler rotation about a coordinate axis.
  const Vec3 p{0.3f, -1.2f, 2.0f};
  // With only a y angle, the Euler matrix is a plain rotation about y, so both paths must agree.
  expectVecNear(rotateAroundAxis(p, {0, 1, 0}, 0.7f), transformPoint(rotationFromEuler({0, 0.7f, 0}), p), 1e-5f);

  // These points lie on the axis or within 0.001 of it. Each one must come back with identical
  // bits at every angle, so near-axis points are returned unchanged.
  const Vec3 onAxis[] = {{0, 0, 4}, {0, 0, -2}, {0.0009f, 0, 3}, {0, -0.0007f, 1}};
  for (const Vec3& q : onAxis) {
    for (float angle : {0.5f, PI, -2.0f}) {
      const Vec3 r = rotateAroundAxis(q, {0, 0, 1}, angle);
      EXPECT_EQ(r.x, q.x);
      EXPECT_EQ(r.y, q.y);
      EXPECT_EQ(r.z, q.z);
    }
  }
}

// The steps divide by |axis| and by r; multiplying by reciprocals instead is
// off by an ulp, and then a turn by 0 no longer gives the point back.
TEST(Vec3Math, RotateAroundAxisDividesAsWrittenSoATurnBy0IsExact) {
  // A turn by 0 of a point off the axis must give back its exact coordinates.
  const Vec3 back = rotateAroundAxis({1, 11, 0}, {0, 0, 1}, 0);
  EXPECT_EQ(back.x, 1.0f);
  EXPECT_EQ(back.y, 11.0f);
  EXPECT_EQ(back.z, 0.0f);

  // The axes are left unnormalised, with lengths 3, 3 and about 0.316, so the division by the axis
  // length takes part in every case.
  const struct {
    Vec3 p, axis;
    float angle;
  } cases[] = {
      {{1, 11, 0}, {0, 0, 3}, 0.3f}, {{0.7f, -2.3f, 5.1f}, {1, 2, 2}, 1.1f}, {{3, 1, -7}, {0.1f, 0, 0.3f}, -2.5f}};
  for (const auto& c : cases) {
    // The reference repeats the rotation step by step in float. Because the comparison is exact,
    // its operation order has to match rotateAroundAxis.
    const float len = std::sqrt(c.axis.x * c.axis.x + c.axis.y * c.axis.y + c.axis.z * c.axis.z);
    const Vec3 n{c.axis.x / len, c.axis.y / len, c.axis.z / len};
    const float d = c.p.x * c.axis.x + c.p.y * c.axis.y + c.p.z * c.axis.z;
    const Vec3 proj{n.x * d, n.y * d, n.z * d};
    const Vec3 perp{c.p.x - proj.x, c.p.y - proj.y, c.p.z - proj.z};
    const float r = std::sqrt(perp.x * perp.x + perp.y * perp.y + perp.z * perp.z);
    Vec3 k{c.axis.y * perp.z - c.axis.z * perp.y, c.axis.z * perp.x - c.axis.x * perp.z,
           c.axis.x * perp.y - c.axis.y * perp.x};
    const float inv = 1.0f / std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
    k = {k.x * inv, k.y * inv, k.z * inv};
    const float rc = r * std::cos(c.angle), rs = r * std::sin(c.angle);
    const Vec3 expected{proj.x + perp.x / r * rc + k.x * rs, proj.y + perp.y / r * rc + k.y * rs,
                        proj.z + perp.z / r * rc + k.z * rs};
    const Vec3 got = rotateAroundAxis(c.p, c.axis, c.angle);
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.z, expected.z);
  }
}

// ---- Matrix4 ----------------------------------------------------------------

TEST(Matrix4Math, IdentityAndScaleDiagonal) {
  // The identity reads the same in row-major and column-major order.
  const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix4 m;
  // Every element is filled with 9 first, so identity() must overwrite all sixteen, not just the
  // diagonal.
  for (float& e : m.m) e = 9.0f;
  identity(m);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m.m[i], unit[i]);
    EXPECT_EQ(Matrix4::identityMatrix().m[i], unit[i]);
  }
  // identityMatrix() returns a reference to kIdentity itself, not a copy.
  EXPECT_EQ(&Matrix4::identityMatrix(), &kIdentity);
  EXPECT_EQ(lengthSquared(kZeroVec3), 0.0f);

  for (float& e : m.m) e = 9.0f;
  setScaleDiagonal(m, {2, 3, 4});
  for (int i = 0; i < 16; ++i) {
    // Only slots 0, 5 and 10 are written; every other element keeps its 9, m[15] included.
    const float want = i == 0 ? 2.0f : i == 5 ? 3.0f : i == 10 ? 4.0f : 9.0f;
    EXPECT_EQ(m.m[i], want) << i;
  }
}

TEST(Matrix4Math, MultiplyAppliesTheRightOperandFirstAndAllowsAliasing) {
  const Matrix4 s = scaling({2, 2, 2});
  const Matrix4 t = translation({1, 0, 0});
  // s * t: translate, then scale.
  expectVecNear(transformPoint(s * t, {1, 1, 1}), {4, 2, 2});
  // t * s scales first: (1,1,1) becomes (2,2,2), then (3,2,2).
  expectVecNear(transformPoint(t * s, {1, 1, 1}), {3, 2, 2});

  Matrix4 a = t;
  // The output aliases the right operand here and the left operand in the next case. The product
  // must still equal s * t, so no operand may be overwritten before it has been fully read.
  multiply(a, s, a);
  expectMatrixNear(a, s * t);
  Matrix4 b = s;
  multiply(b, b, t);
  expectMatrixNear(b, s * t);

  // The product in the column-major layout, element by element.
  Matrix4 p, q;
  // p holds 1 to 16 and q holds small integers from -3 to 3 (i = 1 gives 2, i = 2 gives 0). Every
  // sum is an exact small integer in float, so EXPECT_EQ can be used.
  for (int i = 0; i < 16; ++i) {
    p.m[i] = static_cast<float>(i + 1);
    q.m[i] = static_cast<float>((i * 5) % 7 - 3);
  }
  const Matrix4 pq = p * q;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(p, r, k) * at(q, k, c);
      EXPECT_EQ(pq.m[4 * c + r], sum) << r << "," << c;
    }
  }
}

TEST(Matrix4Math, TransformPointIgnoresWAndTransformUsesIt) {
  Matrix4 m = translation({1, 2, 3});
  // Slot 3 is row 3, column 0.
  m.m[3] = 5.0f;  // a bottom row that would change w
  // transformPoint treats the point as w = 1 and returns only xyz, so the changed bottom row has
  // no effect: (1,1,1) + (1,2,3).
  expectVecNear(transformPoint(m, {1, 1, 1}), {2, 3, 4});
  // With w = 2 the translation counts twice, giving x = 1 + 2 = 3, y = 5, z = 7. The bottom row
  // [5, 0, 0, 1] gives w = 5 + 2 = 7.
  const Vec4 q = transform(m, {1, 1, 1, 2});
  EXPECT_FLOAT_EQ(q.x, 3);
  EXPECT_FLOAT_EQ(q.y, 5);
  EXPECT_FLOAT_EQ(q.z, 7);
  EXPECT_FLOAT_EQ(q.w, 7);
}

TEST(Matrix4Math, TransposeSwapsRowsAndColumns) {
  Matrix4 m;
  // Every element is distinct, so any swap that lands in the wrong slot shows up.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
  Matrix4 t = m;
  transpose(t);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at(t, r, c), at(m, c, r));
}

TEST(Matrix4Math, ElementwiseSumAndScale) {
  Matrix4 a, b;
  for (int i = 0; i < 16; ++i) {
    a.m[i] = static_cast<float>(i);
    b.m[i] = 1.0f;
  }
  a += b;
  scaleAll(a, 0.5f);
  // Each a[i] becomes i + 1 and is then halved.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], (i + 1) * 0.5f);
}

TEST(Matrix4Math, EulerRotationTurnsAboutXThenYThenZ) {
  const struct {
    Vec3 angles, point, expected;
  } cases[] = {
      {{0, 0, PI / 2}, {1, 0, 0}, {0, 1, 0}},
      {{PI / 2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, PI / 2, 0}, {0, 0, 1}, {1, 0, 0}},
      // X first: (0,1,0) -> (0,0,1), which Z leaves alone. Z first would give (-1,0,0).
      {{PI / 2, 0, PI / 2}, {0, 1, 0}, {0, 0, 1}},
      // X first: (0,0,1) -> (0,-1,0); Y leaves it; Z turns it to (1,0,0).
      {{PI / 2, PI / 2, PI / 2}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
    expectVecNear(transformPoint(rotationFromEuler(c.angles), c.point), c.expected, 1e-4f);
  }
  const Vec3 angles{0.3f, -1.1f, 2.4f};
  // rotationFromEuler equals Rz * Ry * Rx, and with the right operand acting first, X turns first.
  expectMatrixNear(rotationFromEuler(angles), rotationZ(angles.z) * rotationY(angles.y) * rotationX(angles.x));
}

TEST(Matrix4Math, ComposeTRSScalesThenRotatesThenTranslates) {
  // The arguments are translation, Euler angles and scale, in that order.
  const Matrix4 m = composeTRS({10, 0, 0}, {0, 0, PI / 2}, {2, 1, 1});
  // (1,0,0) -> scale (2,0,0) -> rotate (0,2,0) -> translate (10,2,0)
  expectVecNear(transformPoint(m, {1, 0, 0}), {10, 2, 0}, 1e-4f);
  // (0,1,0) -> scale (0,1,0) -> rotate (-1,0,0) -> translate (9,0,0)
  expectVecNear(transformPoint(m, {0, 1, 0}), {9, 0, 0}, 1e-4f);
  // The translation sits in column 3 (slots 12 to 14) and is stored exactly; the bottom-right
  // element stays 1.
  EXPECT_EQ(m.m[12], 10.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Matrix4Math, InvertRigidOfALookAtGivesTheEyePosition) {
  const Vec3 eye{3, 4, 10};
  Matrix4 view = lookAt(eye, {0, 1, -2}, {0, 1, 0});
  Matrix4 inverse = view;
  // Inverting the view matrix gives the camera-to-world transform, whose translation column must
  // hold the eye position.
  invertRigid(inverse);
  EXPECT_NEAR(inverse.m[12], eye.x, 1e-4f);
  EXPECT_NEAR(inverse.m[13], eye.y, 1e-4f);
  EXPECT_NEAR(inverse.m[14], eye.z, 1e-4f);
  // Both products must be the identity, which holds only because lookAt built an orthonormal
  // rotation.
  expectMatrixNear(inverse * view, kIdentity, 1e-5f);
  expectMatrixNear(view * inverse, kIdentity, 1e-5f);

  // Elements 3, 7, 11 and 15 are not touched.
  Matrix4 odd = view;
  // These are the bottom-row slots; invertRigid must leave them exactly as they were.
  odd.m[3] = 0.25f;
  odd.m[7] = 0.5f;
  odd.m[11] = 0.75f;
  odd.m[15] = 2.0f;
  invertRigid(odd);
  EXPECT_EQ(odd.m[3], 0.25f);
  EXPECT_EQ(odd.m[7], 0.5f);
  EXPECT_EQ(odd.m[11], 0.75f);
  EXPECT_EQ(odd.m[15], 2.0f);
}

TEST(Matrix4Math, InvertPerspectiveUndoesAPerspectiveProjection) {
  const Matrix4 projection = perspective(60.0f, 1.5f, 0.1f, 100.0f);
  Matrix4 inverse = projection;
  // Both orders of the product must give the identity, so this is a true inverse for these
  // parameters.
  invertPerspective(inverse);
  expectMatrixNear(inverse * projection, kIdentity, 1e-5f);
  expectMatrixNear(projection * inverse, kIdentity, 1e-5f);

  // A clip-space point goes back to its eye-space position after the divide by w.
  const Vec4 eyePoint{0.5f, -0.25f, -7.0f, 1.0f};
  // The eye-space z of -7 makes clip w equal to 7.
  const Vec4 clip = transform(projection, eyePoint);
  const Vec4 back = transform(inverse, clip);
  // The inverse gives back a homogeneous point, so each coordinate is divided by its w before
  // comparing.
  EXPECT_NEAR(back.x / back.w, eyePoint.x, 1e-4f);
  EXPECT_NEAR(back.y / back.w, eyePoint.y, 1e-4f);
  EXPECT_NEAR(back.z / back.w, eyePoint.z, 1e-4f);
}

// ---- scalars ----------------------------------------------------------------

TEST(ScalarMath, ClampsKeepValuesInRange) {
  const struct {
    int32_t in, out;
  } bytes[] = {{-3, 0}, {300, 255}, {0, 0}, {255, 255}, {128, 128}, {INT32_MIN, 0}, {INT32_MAX, 255}};
  for (const auto& c : bytes) {
    int32_t v = c.in;
    clampByte(v);
    EXPECT_EQ(v, c.out) << c.in;
  }
  int32_t i = 12;
  // 12 falls above the upper bound 10 and -12 below the lower bound -5, so each is set to the
  // bound it crossed.
  clampInt(i, -5, 10);
  EXPECT_EQ(i, 10);
  i = -12;
  clampInt(i, -5, 10);
  EXPECT_EQ(i, -5);
  float f = 0.5f;
  clampFloat(f, 0.0f, 1.0f);
  EXPECT_EQ(f, 0.5f);
  f = -0.1f;
  clampFloat(f, 0.0f, 1.0f);
  EXPECT_EQ(f, 0.0f);
  f = 1.1f;
  clampFloat(f, 0.0f, 1.0f);
  EXPECT_EQ(f, 1.0f);
}

struct PowerOfTwoCase {
  uint32_t n;
  bool expected;
};

// Zero counts as a power of two here. 0x80000000u is the top single bit, and 0xffffffffu and 513
// have several bits set.
const PowerOfTwoCase kPowerOfTwoCases[] = {{0, true},   {1, true},  {64, true},           {0x80000000u, true},
                                           {96, false}, {3, false}, {0xffffffffu, false}, {513, false}};

class ScalarIsPowerOfTwo : public ::testing::TestWithParam<PowerOfTwoCase> {};

TEST_P(ScalarIsPowerOfTwo, IsPowerOfTwoIsTrueForZeroAndSingleBits) {
  const PowerOfTwoCase& c = GetParam();
  EXPECT_EQ(isPowerOfTwo(c.n), c.expected) << c.n;
}

INSTANTIATE_TEST_SUITE_P(ScalarMath, ScalarIsPowerOfTwo, ::testing::ValuesIn(kPowerOfTwoCases),
                         rowNames([](const PowerOfTwoCase& c) { return rowName(c.n); }));

// ---- noise ------------------------------------------------------------------

// The hash in 64-bit arithmetic, reduced to 32 bits after every step.
double referenceNoise(int64_t start) {
  const uint64_t mask = 0xffffffffull;
  // The 64-bit start is cut to its low 32 bits, so a negative or overflowing seed-and-coordinate
  // sum wraps exactly as 32-bit arithmetic would.
  uint64_t n = static_cast<uint64_t>(start) & mask;
  n = (n ^ (n << 13)) & mask;
  const uint64_t inner = ((n * n & mask) * 15731 + 789221) & mask;
  // The subtraction may go below zero in uint64. Keeping only the low 31 bits gives m in [0,
  // 2^31), so dividing by 2^30 and subtracting from 1 yields a value in (-1, 1].
  const uint64_t m = ((n * inner & mask) - 771171059) & 0x7fffffffull;
  return 1.0 - static_cast<double>(m) / 1073741824.0;
}

TEST(HashNoise, SeedZeroAtZeroGivesTheKnownValue) {
  // With n = 0, inner is irrelevant because n * inner is 0. m is the subtracted constant wrapped
  // into 31 bits, 2^31 - 771171059 = 1376312589, which gives about -0.2818.
  EXPECT_EQ(hashNoise(0, 0), static_cast<float>(1.0 - 1376312589.0 / 1073741824.0));
  EXPECT_NEAR(hashNoise(0, 0), -0.28180f, 1e-5f);
}

TEST(HashNoise, MatchesTheWrappingHashForExtremeArguments) {
  const int32_t values[] = {0, 1, -1, 57, 137, 65535, -77777, INT32_MAX, INT32_MIN};
  for (int32_t seed : values) {
    for (int32_t x : values) {
      // n is formed in 64 bits, so the reference sees the exact sum before masking. hashNoise must
      // therefore wrap seed * 137 + x the same way.
      const int64_t n = static_cast<int64_t>(seed) * 137 + x;
      EXPECT_EQ(hashNoise(seed, x), static_cast<float>(referenceNoise(n))) << seed << " " << x;
      for (int32_t y : {0, 3, INT32_MIN}) {
        // The y coordinate adds y * 57 to the same sum.
        const int64_t n2 = n + static_cast<int64_t>(y) * 57;
        EXPECT_EQ(hashNoise2(seed, x, y), static_cast<float>(referenceNoise(n2))) << seed << " " << x << " " << y;
      }
    }
  }
}

TEST(HashNoise, ValuesLieInMinusOneToOneAndNeighboursDiffer) {
  float lo = 1, hi = -1, sum = 0;
  // Seed 42 over 10000 consecutive x must stay in (-1, 1], with the limits checked by ASSERT so
  // the loop stops at the first stray value.
  for (int32_t x = 0; x < 10000; ++x) {
    const float v = hashNoise(42, x);
    ASSERT_GT(v, -1.0f);
    ASSERT_LE(v, 1.0f);
    EXPECT_NE(v, hashNoise(42, x + 1));
    // A repeated call with the same arguments gives the same value, so the hash keeps no state
    // between calls.
    EXPECT_EQ(v, hashNoise(42, x));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  // The samples reach close to both ends, and their mean stays within 0.05 of zero.
  EXPECT_LT(lo, -0.99f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_NEAR(sum / 10000, 0.0f, 0.05f);
  EXPECT_EQ(hashNoise2(5, 9, 0), hashNoise(5, 9));
  // Since y adds 57 per step, y = 1 at x = 0 lands on the same sum as x = 57 at y = 0.
  EXPECT_EQ(hashNoise2(0, 0, 1), hashNoise(0, 57));
}

struct NextSeedCase {
  int32_t n, next;
};

const NextSeedCase kNextSeedCases[] = {
    {0, 0}, {1, 1122441}, {-1, 1122167}, {12345, 969535105}, {INT32_MAX, -2146361481}, {INT32_MIN, INT32_MIN}};

class HashNoiseNextSeed : public ::testing::TestWithParam<NextSeedCase> {};

TEST_P(HashNoiseNextSeed, NextSeedWrapsAroundAt32Bits) {
  const NextSeedCase& c = GetParam();
  EXPECT_EQ(nextSeed(c.n), c.next) << c.n;
}

INSTANTIATE_TEST_SUITE_P(HashNoise, HashNoiseNextSeed, ::testing::ValuesIn(kNextSeedCases),
                         rowNames([](const NextSeedCase& c) { return rowName(c.n); }));

}  // namespace
}  // namespace pelmar

// Tests of the spline operators' evaluate.
#include "signal/spline.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "graph/params.h"
#include "signal/array.h"
#include "support/param_setters.h"
#include "support/row_names.h"

namespace pelmar {
namespace {

// Compares component by component with one tolerance for all three axes.
void expectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

void setRamp(SplineRamp& r, float u0, Vec3 p0, float u1, Vec3 p1) {
  testing::setFloat(r, "startParam", u0);
  testing::setVec3f(r, "startPoint", p0);
  testing::setFloat(r, "endParam", u1);
  testing::setVec3f(r, "endPoint", p1);
}

TEST(SplineRamp, ClampsOutsideItsKeysInEitherOrder) {
  SplineRamp ramp;
  struct Case {
    float u;
    Vec3 want;
  };
  // On a ramp from x = 0 at u = 0 to x = 10 at u = 10, -1 clamps to the start and 20 to the end;
  // swapping the keys gives the same points.
  const Case cases[] = {{-1, {0, 0, 0}}, {5, {5, 0, 0}}, {20, {10, 0, 0}}, {2.5f, {2.5f, 0, 0}}};
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    if (swapped)
      setRamp(ramp, 10, {10, 0, 0}, 0, {0, 0, 0});
    else
      setRamp(ramp, 0, {0, 0, 0}, 10, {10, 0, 0});
    for (const Case& c : cases) {
      Vec3 out;
      // evaluate writes into out and returns a reference to that same object.
      EXPECT_EQ(&ramp.evaluate(out, c.u), &out);
      expectVec(out, c.want);
    }
  }
}

TEST(SplineRamp, EqualKeysStepFromTheFirstPointToTheSecond) {
  SplineRamp ramp;
  setRamp(ramp, 3, {1, 1, 1}, 3, {2, 2, 2});
  // With both keys at 3, any u up to 3 gives the first point and any larger u the second.
  expectVec(ramp.pointAt(3), {1, 1, 1});
  expectVec(ramp.pointAt(2), {1, 1, 1});
  expectVec(ramp.pointAt(3.001f), {2, 2, 2});
}

TEST(SplineSpiral, IsAUnitHelixAroundY) {
  SplineSpiral spiral;
  // The spiral is (sin u, u, cos u): u = 0 gives (0, 0, 1) and u = π/2 gives (1, π/2, 0).
  expectVec(spiral.pointAt(0), {0, 0, 1});
  expectVec(spiral.pointAt(PI / 2), {1, PI / 2, 0}, 1e-4f);
  expectVec(spiral.pointAt(-PI), {0, -PI, -1}, 1e-4f);
}

struct ArrayTriple {
  ArrayConstant x, y, z;
  SplineFromArray spline;
  // x[k] = k, y[k] = 10 k, z[k] = -k, with counts 4, 5 and 6.
  ArrayTriple() {
    // Parameter 0 sets the count; each array is updated before fill so it already holds 4, 5 and 6
    // elements to write into.
    int32_t count = 4;
    for (ArrayConstant* a : {&x, &y, &z}) {
      a->paramAs<IntOperator>(0)->setValue(count++);
      a->update();
      spline.addInput(a);
    }
    fill();
  }
  void fill() {
    for (int k = 0; k < x.elementCount(); ++k) x.floatArray().values[k] = float(k);
    for (int k = 0; k < y.elementCount(); ++k) y.floatArray().values[k] = 10.0f * float(k);
    for (int k = 0; k < z.elementCount(); ++k) z.floatArray().values[k] = -float(k);
  }
};

struct ByIndexCase {
  float u;
  Vec3 want;
};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The shortest array, x, has four elements, so u clamps to [0, 3]: 2.5 gives (2.5, 25, -2.5), 10
// and 1e30 give index 3, and negative u or NaN give index 0.
const ByIndexCase kByIndexCases[] = {
    {2.5f, {2.5f, 25, -2.5f}}, {10, {3, 30, -3}}, {-0.5f, {0, 0, 0}}, {-7, {0, 0, 0}},
    {1e30f, {3, 30, -3}},      {kNaN, {0, 0, 0}}, {3, {3, 30, -3}},   {0.25f, {0.25f, 2.5f, -0.25f}}};

class SplineFromArrayByIndex : public ::testing::TestWithParam<ByIndexCase> {};

TEST_P(SplineFromArrayByIndex, InterpolatesByIndexOverTheShortestArray) {
  const ByIndexCase& c = GetParam();
  ArrayTriple t;
  SCOPED_TRACE(c.u);
  expectVec(t.spline.pointAt(c.u), c.want);
}

INSTANTIATE_TEST_SUITE_P(SplineFromArray, SplineFromArrayByIndex, ::testing::ValuesIn(kByIndexCases),
                         testing::rowNames([](const ByIndexCase& c) { return testing::rowName("u", c.u); }));

TEST(SplineFromArray, MissingOrEmptyArraysGiveTheOrigin) {
  ArrayTriple t;
  // With x emptied, the spline gives the origin even though y and z still hold values.
  t.x.paramAs<IntOperator>(0)->setValue(0);
  expectVec(t.spline.pointAt(1), {0, 0, 0});
  SplineFromArray two;
  two.addInput(&t.y);
  two.addInput(&t.z);
  expectVec(two.pointAt(1), {0, 0, 0});
  // A spline added as a third input is not an array, so the result stays at the origin.
  SplineSpiral notAnArray;
  two.addInput(&notAnArray);
  expectVec(two.pointAt(1), {0, 0, 0});
}

TEST(SplineTransform, IdentityPassesTheCurveThrough) {
  SplineSpiral spiral;
  SplineTransform tr;
  // The fourth scale component is set to 1 as well, so the parameter is not remapped either.
  testing::setVec4f(tr, "scale", 1, 1, 1, 1);
  tr.addInput(&spiral);
  for (float u : {-2.0f, 0.0f, 0.7f, 5.0f}) expectVec(tr.pointAt(u), spiral.pointAt(u));
}

TEST(SplineTransform, RemapsTheParameterThenScalesRotatesAndTranslates) {
  SplineSpiral spiral;
  SplineTransform tr;
  tr.addInput(&spiral);
  testing::setVec4f(tr, "translation", 1, 2, 3, 0.5f);
  testing::setVec3f(tr, "rotation", {0, 0, PI / 2});
  testing::setVec4f(tr, "scale", 2, 2, 2, 3);
  // u = 1 reads the spiral at 3.5, scales by 2, turns a quarter about z.
  const Vec3 p = spiral.pointAt(3.5f);
  expectVec(tr.pointAt(1), {-2 * p.y + 1, 2 * p.x + 2, 2 * p.z + 3}, 1e-4f);

  // A changed parameter is picked up on the next evaluate.
  testing::setVec3f(tr, "rotation", {0, 0, 0});
  expectVec(tr.pointAt(1), {2 * p.x + 1, 2 * p.y + 2, 2 * p.z + 3}, 1e-4f);
}

TEST(SplineTransform, WithoutExactlyOneSplineInputGivesTheOrigin) {
  SplineTransform tr;
  expectVec(tr.pointAt(1), {0, 0, 0});
  SplineSpiral a, b;
  tr.addInput(&a);
  tr.addInput(&b);
  // Both no input and two spline inputs give the origin.
  expectVec(tr.pointAt(1), {0, 0, 0});
}

}  // namespace
}  // namespace pelmar

// Animation curves: out-of-range mappers, interpolation kinds, tangents and
// change-only invalidation.
#include <gtest/gtest.h>

#include <cmath>

#include "graph/animation.h"
#include "graph/float_ops.h"
#include "graph_fixture.h"
#include "support/show_bytes.h"

namespace pelmar::testing {
namespace {

std::unique_ptr<AnimationOperator> curve(int32_t before, int32_t after, const std::vector<ShowBytes::Key>& keys) {
  ShowBytes b;
  b.curve(before, after, keys);
  Reader r(b.bytes.data(), b.bytes.size());
  auto a = std::make_unique<AnimationOperator>();
  a->load(r);
  EXPECT_FALSE(r.failed()) << r.error();
  EXPECT_EQ(r.cursor(), b.bytes.size());
  return a;
}

struct EvalCase {
  const char* name;
  int32_t kind;  // both mappers
  float t;
  float expected;
};

TEST_F(GraphTest, MappersHoldCycleOffsetAndOscillateOutsideTheKeys) {
  const EvalCase cases[] = {
      {"hold before", 0, -5, 0},
      {"inside", 0, 0.25f, 2.5f},
      {"hold after", 0, 7, 10},
      {"cycle", 1, 1.25f, 2.5f},
      {"cycle before", 1, -0.75f, 2.5f},
      {"cycle offset", 2, 1.25f, 12.5f},
      {"cycle offset before", 2, -0.75f, -7.5f},
      {"cycle offset two periods", 2, 2.25f, 22.5f},
      {"oscillate", 3, 1.25f, 7.5f},
      {"oscillate back", 3, 2.25f, 2.5f},
      {"oscillate before", 3, -0.25f, 2.5f},
      {"unknown kind holds", 7, 1.25f, 10},
  };
  for (const EvalCase& c : cases) {
    auto a = curve(c.kind, c.kind, {{0, 0, 0}, {1, 10, 0}});
    EXPECT_NEAR(a->evaluate(c.t), c.expected, 1e-5f) << c.name;
  }
}

// Keys (0, 0) and (0.1, 10): the period 0.1 is not exact in binary, so at and
// near whole periods a period count taken from a rounded quotient can differ
// from the exact remainder by one. Cycling with offset then continues the
// line 100 t on both sides, and oscillating gives the triangle wave that
// rises over [0, 0.1] and falls over [0.1, 0.2]; both are continuous, so a
// wrong count shows as a jump of a whole period's value change.
TEST_F(GraphTest, PeriodCountAgreesWithTheRemainderAtAndNearWholePeriods) {
  const float times[] = {0.2f,  0.3f,  0.6f,  0.7f,  1.0f,  1.0001f,  0.9999f,  2.0f,  3.3f,  10.0f,
                         -0.1f, -0.3f, -0.6f, -0.9f, -1.0f, -0.8999f, -0.9001f, -2.0f, -3.3f, -10.0f};
  auto offset = curve(2, 2, {{0, 0, 0}, {0.1f, 10, 0}});
  auto oscillate = curve(3, 3, {{0, 0, 0}, {0.1f, 10, 0}});
  for (float t : times) {
    const double line = 100.0 * double(t);
    const double phase = std::fmod(std::fabs(double(t)), 0.2);
    const double triangle = 10.0 - 100.0 * std::fabs(phase - 0.1);
    EXPECT_NEAR(offset->evaluate(t), line, 2e-3) << "cycle with offset at " << t;
    EXPECT_NEAR(oscillate->evaluate(t), triangle, 2e-3) << "oscillate at " << t;
  }
}

TEST_F(GraphTest, StepHoldsAndMixedKindsBlendTowardTheOtherKind) {
  auto step = curve(0, 0, {{0, 4, 2}, {1, 10, 0}});
  EXPECT_FLOAT_EQ(step->evaluate(0.99f), 4);
  // Linear key followed by a step key: blend from the linear value toward 0.
  auto mixed = curve(0, 0, {{0, 0, 0}, {1, 10, 2}});
  float u = 0.5f, linear = 5;
  EXPECT_FLOAT_EQ(mixed->evaluate(0.5f), u * (0 - linear) + linear);
}

TEST_F(GraphTest, SmoothCurveUsesTcbTangentsAndFlatKeysHaveZeroSlope) {
  auto smooth = curve(0, 0, {{0, 0, 1}, {1, 10, 1}, {2, 0, 1}});
  // Three keys: the middle key's tangents are averages of its neighbours'
  // slopes, which are opposite here, so the curve peaks at the key.
  EXPECT_NEAR(smooth->evaluate(1.0f), 10, 1e-5f);
  EXPECT_LT(smooth->evaluate(0.99f), 10);
  EXPECT_GT(smooth->evaluate(0.5f), 5);  // smooth rises faster than linear here
  auto flat = curve(0, 0, {{0, 0, 3}, {1, 10, 3}});
  // Flat tangents on both sides: 3u^2 - 2u^3 scaled by 10.
  float u = 0.25f;
  EXPECT_NEAR(flat->evaluate(u), 10 * (3 * u * u - 2 * u * u * u), 1e-5f);
}

TEST_F(GraphTest, SingleKeyAndEmptyCurvesAreConstant) {
  for (int32_t kind : {0, 1, 2, 3}) {
    auto one = curve(kind, kind, {{2, 7, 1}});
    for (float t : {-3.0f, 2.0f, 9.0f}) EXPECT_FLOAT_EQ(one->evaluate(t), 7) << kind << " " << t;
  }
  auto none = curve(0, 0, {});
  EXPECT_FLOAT_EQ(none->evaluate(1), 0);
}

TEST_F(GraphTest, KeyCountBeyondTheDataIsALoadError) {
  ShowBytes b;
  b.i32(0).i32(0).i32(1000);
  Reader r(b.bytes.data(), b.bytes.size());
  AnimationOperator a;
  a.load(r);
  EXPECT_TRUE(r.failed());
  EXPECT_NE(r.error().find("key count 1000"), std::string::npos) << r.error();
}

TEST_F(GraphTest, SameTimeTwiceInvalidatesDownstreamOnce) {
  FloatOperator time(0);
  auto a = curve(0, 0, {{0, 0, 0}, {1, 10, 0}});
  Probe sink;
  a->addInput(&time);
  sink.addInput(a.get());
  time.setValue(0.5f);
  EXPECT_EQ(sink.revision(), 2);
  time.setValue(0.5f);
  EXPECT_EQ(sink.revision(), 2);
  time.setValue(5);  // holds at 10: changes once
  time.setValue(6);  // still 10: no change
  EXPECT_EQ(sink.revision(), 3);
  EXPECT_FLOAT_EQ(a->getValue(), 10);
}

TEST_F(GraphTest, AnimationWithoutTimeInputReadsTheShowTime) {
  auto a = curve(0, 0, {{0, 0, 0}, {1, 10, 0}});
  DemoContext::instance().setTime(0.3f);
  a->invalidate();
  EXPECT_NEAR(a->getValue(), 3, 1e-5f);
}

}  // namespace
}  // namespace pelmar::testing

// Float, time and math operators: input-count rules and the arithmetic of
// each class.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/math.h"
#include "graph/float_ops.h"
#include "graph_fixture.h"

namespace pelmar::testing {
namespace {

// Owns constant inputs for one operator under test.
struct Inputs {
  std::vector<std::unique_ptr<FloatOperator>> values;
  void feed(Operator& op, std::initializer_list<float> vs) {
    for (float v : vs) {
      values.push_back(std::make_unique<FloatOperator>(v));
      op.addInput(values.back().get());
    }
  }
};

struct ArithmeticCase {
  const char* name;
  std::unique_ptr<FloatOperator> (*make)();
  std::vector<float> inputs;
  float initial;  // value before the update (shows "left unchanged")
  float expected;
};

template <class T>
std::unique_ptr<FloatOperator> make() {
  return std::make_unique<T>();
}

TEST_F(GraphTest, ArithmeticFollowsItsInputCountRules) {
  const ArithmeticCase cases[] = {
      {"add none", make<Add>, {}, 9, 0},
      {"add three", make<Add>, {1, 2, 3}, 0, 6},
      {"sub two", make<Sub>, {5, 2}, 9, 3},
      {"sub one", make<Sub>, {5}, 9, 0},
      {"multiply one keeps value", make<Multiply>, {5}, 9, 9},
      {"multiply three", make<Multiply>, {2, 3, 4}, 0, 24},
      {"div", make<Div>, {6, 4}, 0, 1.5f},
      {"div by zero returns numerator", make<Div>, {6, 0}, 0, 6},
      {"div one input", make<Div>, {6}, 9, 0},
  };
  for (const ArithmeticCase& c : cases) {
    auto op = c.make();
    op->initValue(c.initial);
    Inputs in;
    for (float v : c.inputs) in.feed(*op, {v});
    EXPECT_FLOAT_EQ(op->getValue(), c.expected) << c.name;
  }
}

TEST_F(GraphTest, ClampTestsTheMinimumFirst) {
  Clamp c;
  c.param<FloatOperator>(0)->setValue(5);
  c.param<FloatOperator>(1)->setValue(1);
  Inputs in;
  in.feed(c, {3});
  EXPECT_FLOAT_EQ(c.getValue(), 5);
  Clamp noInput;  // minimum 0, maximum 1
  EXPECT_FLOAT_EQ(noInput.getValue(), 0);
}

TEST_F(GraphTest, ThresholdAndSwitchSelectByTheirParameters) {
  Threshold t;  // threshold 0.5
  Inputs ti;
  ti.feed(t, {0.75f});
  EXPECT_FLOAT_EQ(t.getValue(), 1);
  for (int32_t selector : {7, -1, 2}) {
    SwitchFloat s;
    s.param<IntOperator>(0)->setValue(selector);
    Inputs si;
    si.feed(s, {10, 20, 30});
    EXPECT_FLOAT_EQ(s.getValue(), 30) << selector;
  }
  SwitchFloat empty;
  empty.initValue(4);
  EXPECT_FLOAT_EQ(empty.getValue(), 4);
}

TEST_F(GraphTest, NoiseMapsTheHashOntoTheRange) {
  Noise n;
  n.param<Vector2FloatOperator>(0)->set(10, 20);
  n.param<IntOperator>(1)->setValue(3);
  Inputs in;
  in.feed(n, {5.9f});  // truncated to 5
  float h = hashNoise(3, 5);
  EXPECT_FLOAT_EQ(n.getValue(), 10 + 10 * (h * 0.5f + 0.5f));
}

TEST_F(GraphTest, PerlinNoise1DWithoutOctavesIsTheMidpoint) {
  PerlinNoise1D p;
  p.param<IntOperator>(1)->setValue(0);
  p.param<FloatOperator>(4)->setValue(2);
  p.param<FloatOperator>(5)->setValue(6);
  Inputs in;
  in.feed(p, {1.3f});
  EXPECT_FLOAT_EQ(p.getValue(), 4);
}

TEST_F(GraphTest, PerlinNoise1DInterpolatesLinearlyBetweenLatticeValues) {
  PerlinNoise1D p;  // persistence 128, 4 octaves by default; use one octave
  p.param<IntOperator>(1)->setValue(1);
  p.param<IntOperator>(2)->setValue(11);
  Inputs in;
  in.feed(p, {-1.0f});  // c = -1: i = -2, t = 1, so D = g = hash(seed, -1)
  float expected = 0 + (hashNoise(11, -1) + 1) * 1 * 0.5f;
  EXPECT_FLOAT_EQ(p.getValue(), expected);
  // A huge octave count is bounded and still gives a finite value.
  p.param<IntOperator>(1)->setValue(2000000000);
  EXPECT_TRUE(std::isfinite(p.getValue()));
}

TEST_F(GraphTest, PidStepsOnlyWhenItsTimeInputMoves) {
  Pid pid;  // kP 1, kI 0, kD 0
  FloatOperator target(10), time(1);
  pid.addInput(&target);
  pid.addInput(&time);
  EXPECT_FLOAT_EQ(pid.getValue(), 10);  // dt = 1: value += 1 * (10 - 0)
  target.setValue(20);                  // same time: nothing changes
  EXPECT_FLOAT_EQ(pid.getValue(), 10);
  time.setValue(2);
  EXPECT_FLOAT_EQ(pid.getValue(), 20);
}

TEST_F(GraphTest, SumClampsItsRangeToTheArray) {
  struct TenOnes : ArrayOperator {
    TenOnes() {
      array_.resize(10);
      for (int i = 0; i < 10; ++i) array_.values[i] = float(i + 1);
    }
    TypeId typeId() const override { return 998; }
    void adaptSize() override {}
    void update() override { markClean(); }
  } array;
  Sum s;
  s.param<Vector2IntOperator>(0)->set(-3, 100);
  s.addInput(&array);
  EXPECT_FLOAT_EQ(s.getValue(), 55);
  s.param<Vector2IntOperator>(0)->set(2, 4);
  EXPECT_FLOAT_EQ(s.getValue(), 3 + 4);
}

TEST_F(GraphTest, AdapterComponentsReadTheOwnersInputsOrZero) {
  Float2Adapter a;
  Inputs in;
  in.feed(a, {7});
  EXPECT_FLOAT_EQ(a.component(0)->getValue(), 7);
  EXPECT_FLOAT_EQ(a.component(1)->getValue(), 0);
}

TEST_F(GraphTest, TimeOperatorsRegisterAndLeaveTheContext) {
  auto& ctx = DemoContext::instance();
  {
    GlobalTime g;
    LocalTime l;
    EXPECT_EQ(ctx.globalTimeOperators().size(), 1u);
    EXPECT_EQ(ctx.localTimeOperators().size(), 1u);
    ctx.setTime(3.5f);
    EXPECT_FLOAT_EQ(g.getValue(), 3.5f);
    EXPECT_FLOAT_EQ(l.getValue(), 3.5f);
  }
  EXPECT_TRUE(ctx.globalTimeOperators().empty());
  EXPECT_TRUE(ctx.localTimeOperators().empty());
}

TEST_F(GraphTest, SystemTimeCountsSecondsSinceTheDate) {
  SystemTime s;  // 2000-01-01
  float v = s.getValue();
  EXPECT_GT(v, 26.0f * 365 * 86400);  // well past 2026
}

TEST_F(GraphTest, InputsOfAnotherFamilyReadAsMissing) {
  Add a;
  Probe notAFloat;
  a.addInput(&notAFloat);
  EXPECT_FLOAT_EQ(a.getValue(), 0);
}

}  // namespace
}  // namespace pelmar::testing

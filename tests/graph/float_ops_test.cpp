// Float, time and math operators: input-count rules and the arithmetic of
// each class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/math.h"
#include "graph/float_ops.h"
#include "graph_fixture.h"

namespace pelmar::testing {
namespace {

// Owns constant inputs for one operator under test.
struct Inputs {
  // Each value lives in its own heap object, so the raw pointers handed to addInput stay valid as
  // the vector grows.
  std::vector<std::unique_ptr<FloatOperator>> values;
  // Each value becomes a new constant FloatOperator appended as the next input, so input order
  // follows the list order.
  void feed(Operator& op, std::initializer_list<float> vs) {
    for (float v : vs) {
      values.push_back(std::make_unique<FloatOperator>(v));
      op.addInput(values.back().get());
    }
  }
};

struct ArithmeticCase {
  const char* name;
  // A factory pointer lets one table mix operator classes while every case is built fresh.
  std::unique_ptr<FloatOperator> (*make)();
  std::vector<float> inputs;
  float initial;  // value before the update (shows "left unchanged")
  float expected;
};

template <class T>
std::unique_ptr<FloatOperator> make() {
  return std::make_unique<T>();
}

// The table pins the edge cases: Add with no inputs gives 0 even from 9, Multiply with one input
// keeps its 9, Sub or Div with one input gives 0, and Div by zero returns the numerator 6.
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
    // Inputs are fed one at a time, which gives the same order as feeding the whole list at once.
    for (float v : c.inputs) in.feed(*op, {v});
    EXPECT_FLOAT_EQ(op->getValue(), c.expected) << c.name;
  }
}

// Parameter 0 is the minimum (5) and parameter 1 the maximum (1); with min above max the input 3
// falls below 5 first and yields 5, not 1.
TEST_F(GraphTest, ClampTestsTheMinimumFirst) {
  Clamp c;
  c.paramAs<FloatOperator>(0)->setValue(5);
  c.paramAs<FloatOperator>(1)->setValue(1);
  Inputs in;
  in.feed(c, {3});
  EXPECT_FLOAT_EQ(c.getValue(), 5);
  // Without an input the value reads as 0.
  Clamp noInput;  // minimum 0, maximum 1
  EXPECT_FLOAT_EQ(noInput.getValue(), 0);
}

TEST_F(GraphTest, ThresholdAndSwitchSelectByTheirParameters) {
  Threshold t;  // threshold 0.5
  Inputs ti;
  ti.feed(t, {0.75f});
  EXPECT_FLOAT_EQ(t.getValue(), 1);
  // Selectors past either end (7, and -1) give the same result as 2, the last input.
  for (int32_t selector : {7, -1, 2}) {
    SwitchFloat s;
    s.paramAs<IntOperator>(0)->setValue(selector);
    Inputs si;
    si.feed(s, {10, 20, 30});
    EXPECT_FLOAT_EQ(s.getValue(), 30) << selector;
  }
  // With no inputs the switch leaves the initial value 4 untouched.
  SwitchFloat empty;
  empty.initValue(4);
  EXPECT_FLOAT_EQ(empty.getValue(), 4);
}

// Parameter 0 is the output range and 1 the seed; by the formula below, h = -1 maps to 10 and h =
// 1 to 20.
TEST_F(GraphTest, NoiseMapsTheHashOntoTheRange) {
  Noise n;
  n.paramAs<Vector2FloatOperator>(0)->set(10, 20);
  n.paramAs<IntOperator>(1)->setValue(3);
  Inputs in;
  in.feed(n, {5.9f});  // truncated to 5
  float h = hashNoise(3, 5);
  EXPECT_FLOAT_EQ(n.getValue(), 10 + 10 * (h * 0.5f + 0.5f));
}

// With zero octaves D stays 0, so the value is 2 + (0 + 1) * (6 - 2) * 0.5 = 4.
TEST_F(GraphTest, PerlinNoise1DWithoutOctavesIsTheMidpoint) {
  PerlinNoise1D p;
  p.paramAs<IntOperator>(1)->setValue(0);
  p.paramAs<FloatOperator>(4)->setValue(2);
  p.paramAs<FloatOperator>(5)->setValue(6);
  Inputs in;
  in.feed(p, {1.3f});
  EXPECT_FLOAT_EQ(p.getValue(), 4);
}

TEST_F(GraphTest, PerlinNoise1DInterpolatesLinearlyBetweenLatticeValues) {
  // Parameters are persistence, octaves, seed, frequency, minimum, maximum, in that order.
  PerlinNoise1D p;  // one octave of persistence 128, frequency 1, range 0..1
  p.paramAs<IntOperator>(0)->setValue(128);
  p.paramAs<IntOperator>(1)->setValue(1);
  p.paramAs<IntOperator>(2)->setValue(11);
  p.paramAs<FloatOperator>(3)->setValue(1);
  p.paramAs<FloatOperator>(4)->setValue(0);
  p.paramAs<FloatOperator>(5)->setValue(1);
  Inputs in;
  in.feed(p, {-1.0f});  // c = -1: i = -2, t = 1, so D = g = hash(seed, -1)
  float expected = 0 + (hashNoise(11, -1) + 1) * 1 * 0.5f;
  EXPECT_FLOAT_EQ(p.getValue(), expected);
  // A huge octave count is bounded and still gives a finite value.
  p.paramAs<IntOperator>(1)->setValue(2000000000);
  EXPECT_TRUE(std::isfinite(p.getValue()));
}

// PerlinNoise1D written out with the lattice index in 64 bits and wrapped to
// 32 at the end, to check the operator's own 32-bit wrap-around.
float wrappedPerlinReference(int32_t persistence, int32_t octaves, int32_t seed, float input) {
  const float p = float(persistence) / 255.0f;
  float S = 0, w = 1;
  // S sums the octave weights, so a = 1 / S makes the amplitudes total 1; with two octaves they
  // are 1/(1+p) and p/(1+p).
  for (int32_t k = 0; k < octaves; ++k) S += w, w *= p;
  float a = 1.0f / S, D = 0, f = 1;
  const float x = input * 1.0f;
  for (int32_t k = 0; k < octaves; ++k) {
    const float c = f * x;
    // The processor's conversion: INT32_MIN outside the int32 range.
    int64_t cell = c >= -2147483648.0f && c < 2147483648.0f ? int64_t(c) : INT32_MIN;
    // The cell is the truncation minus one for any negative c, even a whole one: c = -1 gives cell
    // -2 and t = 1.
    if (c < 0) cell -= 1;
    // Only the low 32 bits are kept, so the 64-bit cell wraps the same way a 32-bit index would.
    const int32_t i = int32_t(uint32_t(uint64_t(cell) & 0xFFFFFFFFu));
    const int32_t next = int32_t(uint32_t(uint64_t(cell + 1) & 0xFFFFFFFFu));
    // t is measured from the wrapped index, so after a wrap it can be huge and push the value far
    // outside the range.
    const float t = std::fabs(c - float(i));
    const float e = hashNoise(seed, i), g = hashNoise(seed, next);
    D += a * (e + (g - e) * t);
    // At 32 octaves the last c is -2^31, whose cell -2^31 - 1 wraps to INT32_MAX; a 33rd octave
    // reaches -2^32, which is out of range.
    f *= 2;
    a *= p;
  }
  return 0 + (D + 1) * (1 - 0) * 0.5f;
}

TEST_F(GraphTest, PerlinNoise1DLatticeIndexWrapsAroundIn32Bits) {
  const struct {
    int32_t octaves;
    float input;
  } cases[] = {{32, -1.0f}, {33, -1.0f}, {40, -1.0f}, {1, -3e9f}, {1, 3e9f}, {32, 1.0f}};
  for (const auto& c : cases) {
    PerlinNoise1D op;
    op.paramAs<IntOperator>(0)->setValue(128);
    op.paramAs<IntOperator>(1)->setValue(c.octaves);
    op.paramAs<IntOperator>(2)->setValue(11);
    op.paramAs<FloatOperator>(3)->setValue(1);
    op.paramAs<FloatOperator>(4)->setValue(0);
    op.paramAs<FloatOperator>(5)->setValue(1);
    Inputs in;
    in.feed(op, {c.input});
    const float expected = wrappedPerlinReference(128, c.octaves, 11, c.input);
    // Exact equality holds only if the operator performs the same float steps in the same order as
    // the reference.
    EXPECT_EQ(op.getValue(), expected) << c.octaves << " octaves at " << c.input;
  }
  // The index below INT32_MIN is INT32_MAX, and the one after it INT32_MIN.
  PerlinNoise1D op;
  op.paramAs<IntOperator>(0)->setValue(0);
  op.paramAs<IntOperator>(1)->setValue(1);
  op.paramAs<IntOperator>(2)->setValue(5);
  op.paramAs<FloatOperator>(3)->setValue(1);
  op.paramAs<FloatOperator>(4)->setValue(0);
  op.paramAs<FloatOperator>(5)->setValue(2);
  Inputs in;
  in.feed(op, {-3e9f});
  // float(INT32_MAX) rounds to 2^31, so t is about 5.1e9.
  const float t = std::fabs(-3e9f - float(INT32_MAX));
  const float e = hashNoise(5, INT32_MAX), g = hashNoise(5, INT32_MIN);
  EXPECT_EQ(op.getValue(), (e + (g - e) * t + 1) * 2 * 0.5f);
}

// A float becomes an int by one rule everywhere: plus 0.5 and truncation,
// with INT32_MIN for NaN and values outside the int32 range.
TEST_F(GraphTest, IntParameterReadsALinkedFloatByTheOneConversionRule) {
  const struct {
    float in;
    int32_t expected;
  } cases[] = {{2.5f, 3},
               {-2.5f, -2},
               {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
               {3e9f, INT32_MIN},
               {-3e9f, INT32_MIN}};
  // The linked float is read through the IntOperator: 2.5 + 0.5 truncates to 3, while -2.5 + 0.5
  // is -2.0 and gives -2.
  for (const auto& c : cases) {
    FloatOperator source(c.in);
    IntOperator target;
    target.addInput(&source);
    EXPECT_EQ(target.getValue(), c.expected) << c.in;
  }
  // A selector linked to NaN converts to INT32_MIN, which as an unsigned
  // index is past the end and picks the last input.
  SwitchFloat s;
  FloatOperator nan(std::numeric_limits<float>::quiet_NaN());
  s.paramAs<IntOperator>(0)->addInput(&nan);
  Inputs si;
  si.feed(s, {10, 20, 30});
  EXPECT_FLOAT_EQ(s.getValue(), 30);
}

// Sub reads (and so updates) input 0 before input 1.
TEST_F(GraphTest, SubReadsInput0BeforeInput1) {
  struct Logged : FloatOperator {
    Logged(float v, int id, std::vector<int>& log) : FloatOperator(v), id(id), log(log) {}
    void update() override {
      // Only a dirty read is logged, so the log records the order in which the inputs actually
      // recompute.
      if (isDirty()) log.push_back(id);
      FloatOperator::update();
    }
    int id;
    std::vector<int>& log;
  };
  std::vector<int> log;
  Logged a(5, 0, log), b(2, 1, log);
  Sub sub;
  sub.addInput(&a);
  sub.addInput(&b);
  EXPECT_FLOAT_EQ(sub.getValue(), 3);
  EXPECT_EQ(log, (std::vector<int>{0, 1}));
}

TEST_F(GraphTest, PidStepsOnlyWhenItsTimeInputMoves) {
  Pid pid;
  pid.paramAs<FloatOperator>(0)->setValue(1);  // kP; kI and kD stay 0
  FloatOperator target(10), time(1);
  pid.addInput(&target);
  pid.addInput(&time);
  EXPECT_FLOAT_EQ(pid.getValue(), 10);  // dt = 1: value += 1 * (10 - 0)
  // The target changes while the time stays at 1, so no step is taken and the value keeps 10.
  target.setValue(20);                  // same time: nothing changes
  EXPECT_FLOAT_EQ(pid.getValue(), 10);
  time.setValue(2);
  // Time 2 gives dt = 1 again and the error 20 - 10 lifts the value to 20.
  EXPECT_FLOAT_EQ(pid.getValue(), 20);
}

TEST_F(GraphTest, SumClampsItsRangeToTheArray) {
  // The values are 1 to 10; the empty adaptSize keeps the size at 10, and update only marks the
  // array clean.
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
  // The range is clamped to the whole array, giving 1 + ... + 10 = 55.
  s.paramAs<Vector2IntOperator>(0)->set(-3, 100);
  s.addInput(&array);
  EXPECT_FLOAT_EQ(s.getValue(), 55);
  s.paramAs<Vector2IntOperator>(0)->set(2, 4);
  // The range covers indices 2 and 3 (values 3 and 4), so the end index is excluded.
  EXPECT_FLOAT_EQ(s.getValue(), 3 + 4);
}

TEST_F(GraphTest, AdapterComponentsReadTheOwnersInputsOrZero) {
  Float2Adapter a;
  Inputs in;
  in.feed(a, {7});
  EXPECT_FLOAT_EQ(a.component(0)->getValue(), 7);
  // Component 1 has no owner input to read and gives 0.
  EXPECT_FLOAT_EQ(a.component(1)->getValue(), 0);
}

// Construction registers each time operator with the context and destruction removes it, so both
// lists empty when the scope closes.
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
  // 26 * 365 * 86400 is 819,936,000 seconds.
  EXPECT_GT(v, 26.0f * 365 * 86400);  // well past 2026
}

TEST_F(GraphTest, InputsOfAnotherFamilyReadAsMissing) {
  Add a;
  Probe notAFloat;
  a.addInput(&notAFloat);
  // Probe is not a float operator, so Add sums no inputs and gives 0.
  EXPECT_FLOAT_EQ(a.getValue(), 0);
}

}  // namespace
}  // namespace pelmar::testing

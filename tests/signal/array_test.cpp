// Tests of the array operators: the spectrum against an independent DFT,
// the sample-source hand-over, FIFO modes, spline sampling, constants and
// the bounds on counts.
#include "signal/array.h"

#include <climits>
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "graph/factory.h"
#include "graph/float_ops.h"
#include "graph/params.h"
#include "signal/spline.h"
#include "support/param_setters.h"

namespace pelmar {
namespace {

using testing::setFloat;
using testing::setInt;

// Copies the array as it stands without updating the operator, so callers update first.
std::vector<float> values(ArrayOperator& op) {
  const FloatArray& a = op.floatArray();
  return std::vector<float>(a.values, a.values + a.count);
}

// Fills a sample-source array the way the audio hand-over does.
void handOver(ArrayOperator& source, const std::vector<float>& samples) {
  // The sample count must already match the array's element count; the values are written in
  // place.
  FloatArray& a = source.floatArray();
  ASSERT_EQ(size_t(a.count), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) a.values[i] = samples[i];
  // invalidate makes dependents such as the FFT dirty, and markClean then stops the source's own
  // update from overwriting the handed-over samples.
  source.invalidate();
  source.markClean();
}

// |DFT| of the sin²-windowed samples, computed directly in double.
std::vector<double> directSpectrum(const std::vector<float>& x) {
  // Builds n / 2 magnitudes, one per bin below the Nyquist bin.
  const size_t n = x.size();
  std::vector<double> out(n / 2);
  for (size_t k = 0; k < n / 2; ++k) {
    std::complex<double> sum = 0;
    for (size_t j = 0; j < n; ++j) {
      const double s = std::sin(double(j) * 3.1416 / double(n));
      // Reducing j * k modulo n keeps the angle within one turn, so large products do not lose
      // precision in double.
      const double angle = -2.0 * M_PI * double(j * k % n) / double(n);
      sum += double(x[j]) * s * s * std::polar(1.0, angle);
    }
    out[k] = std::abs(sum);
  }
  return out;
}

// The source is updated once so it already holds n elements when samples are handed over; it is
// the FFT's only input.
struct SpectrumRig {
  ArrayConstant source;
  ArrayFFT fft;
  SpectrumRig(int32_t n) {
    setInt(source, "count", n);
    source.update();
    fft.addInput(&source);
  }
};

// ---------------------------------------------------------------------------
// ArrayFFT

TEST(ArrayFFT, MatchesADirectTransformOfTheWindowedSamples) {
  SpectrumRig rig(512);
  std::vector<float> x(512);
  uint32_t seed = 7;
  for (size_t j = 0; j < x.size(); ++j) {
    // A linear congruential step gives the same noise on every run; seed >> 8 over 2^24 lies in
    // [0, 1), so the noise term lies in [-0.5, 0.5).
    seed = seed * 1664525u + 1013904223u;
    x[j] =
        0.8f * std::sin(0.3f * float(j)) + 0.3f * std::cos(1.7f * float(j)) + float(seed >> 8) / float(1 << 24) - 0.5f;
  }
  handOver(rig.source, x);
  ASSERT_TRUE(rig.fft.isDirty());
  rig.fft.update();
  const std::vector<float> got = values(rig.fft);
  const std::vector<double> want = directSpectrum(x);
  // 512 samples give 256 bins.
  ASSERT_EQ(got.size(), 256u);
  double scale = 0;
  // The sum of |x| bounds the magnitude of any bin, so the tolerance scales with the signal's
  // size.
  for (float v : x) scale += std::fabs(v);
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-5 * scale) << "bin " << k;
  // The hand-over left the source clean: its own update keeps the samples.
  rig.source.update();
  EXPECT_EQ(values(rig.source), x);
}

TEST(ArrayFFT, ConstantInputShowsTheWindowSpectrum) {
  SpectrumRig rig(256);
  handOver(rig.source, std::vector<float>(256, 2.0f));
  rig.fft.update();
  const std::vector<float> got = values(rig.fft);
  ASSERT_EQ(got.size(), 128u);
  // The sin² window equals 1/2 − cos(2πj/n)/2, so a constant c gives c·n/2 in bin 0 (2 × 256 / 2 =
  // 256) and c·n/4 in bin 1 (128), with nothing above.
  EXPECT_NEAR(got[0], 2.0f * 256 / 2, 0.01f);
  EXPECT_NEAR(got[1], 2.0f * 256 / 4, 0.01f);
  for (size_t k = 2; k < got.size(); ++k) EXPECT_NEAR(got[k], 0, 0.01f) << k;
}

TEST(ArrayFFT, LengthNotAPowerOfTwoKeepsThePreviousSpectrum) {
  SpectrumRig rig(512);
  handOver(rig.source, std::vector<float>(512, 1.0f));
  rig.fft.update();
  const std::vector<float> before = values(rig.fft);
  // 500 is no power of two, so the FFT keeps its last spectrum while the source does take the new
  // count; count 0 instead empties the output.
  setInt(rig.source, "count", 500);
  rig.fft.update();
  EXPECT_EQ(rig.source.elementCount(), 500);
  EXPECT_EQ(values(rig.fft), before);

  setInt(rig.source, "count", 0);
  rig.fft.update();
  EXPECT_EQ(rig.fft.elementCount(), 0);
}

// The cap: kMaxFFTSize samples are transformed (ones give c x n / 2 in bin
// 0); twice as many, or more, keep the previous spectrum.
TEST(ArrayFFT, LengthAboveTheCapKeepsThePreviousSpectrum) {
  SpectrumRig rig(kMaxFFTSize);
  handOver(rig.source, std::vector<float>(size_t(kMaxFFTSize), 1.0f));
  rig.fft.update();
  const std::vector<float> atCap = values(rig.fft);
  ASSERT_EQ(atCap.size(), size_t(kMaxFFTSize / 2));
  EXPECT_NEAR(atCap[0], float(kMaxFFTSize) / 2, 0.5f);
  // Both twice the cap and 1 << 20 exceed it and leave the spectrum from the capped run.
  for (int32_t n : {2 * kMaxFFTSize, 1 << 20}) {
    setInt(rig.source, "count", n);
    rig.fft.update();
    EXPECT_EQ(rig.source.elementCount(), n);
    EXPECT_EQ(values(rig.fft), atCap) << n;
  }
}

TEST(ArrayFFT, WrongInputsLeaveTheOutputAlone) {
  ArrayFFT fft;
  fft.update();
  // With no input, update leaves the 512 elements the FFT was built with.
  EXPECT_EQ(fft.elementCount(), 512);  // as constructed
  FloatOperator notAnArray;
  fft.addInput(&notAnArray);
  fft.invalidate();
  fft.update();
  EXPECT_EQ(fft.elementCount(), 512);
}

// ---------------------------------------------------------------------------
// ArrayFIFO

TEST(ArrayFIFO, ShiftModeKeepsTheNewestValueLast) {
  FloatOperator in;
  ArrayFIFO fifo;
  fifo.addInput(&in);
  setInt(fifo, "count", 4);
  for (float v : {1.0f, 2.0f, 3.0f}) {
    in.setValue(v);
    fifo.update();
  }
  // Shift mode starts from zeros and moves every value one place toward the front each update:
  // three updates into four slots give {0, 1, 2, 3}.
  EXPECT_EQ(values(fifo), (std::vector<float>{0, 1, 2, 3}));

  setInt(fifo, "count", 3);  // a new count clears the history
  in.setValue(9);
  fifo.update();
  // After the count change the three slots restart at zero, so the single update gives {0, 0, 9}.
  EXPECT_EQ(values(fifo), (std::vector<float>{0, 0, 9}));
}

TEST(ArrayFIFO, RingModeWritesAtTheCounterSharedByAllRings) {
  // The counter is shared by every ring FIFO, so it is reset to keep the expected positions
  // independent of earlier tests.
  fifoCounter() = 0;
  FloatOperator in;
  ArrayFIFO a, b;
  for (ArrayFIFO* f : {&a, &b}) {
    f->addInput(&in);
    setInt(*f, "count", 4);
    setInt(*f, "mode", 1);
  }
  in.setValue(5);
  a.update();  // counter 1
  b.update();  // counter 2
  in.setValue(7);
  a.update();  // counter 3
  // Each update advances the shared counter and writes at that position: a writes 5 at 1 and 7 at
  // 3, while b's update took position 2.
  EXPECT_EQ(values(a), (std::vector<float>{0, 5, 0, 7}));
  EXPECT_EQ(values(b), (std::vector<float>{0, 0, 5, 0}));
}

// With count 0 a FIFO still runs its steps: the input is updated and a ring
// FIFO advances the shared counter, so its neighbour steps as it would
// beside a FIFO with elements.
TEST(ArrayFIFO, EmptyRingStillAdvancesTheSharedCounterAndUpdatesItsInput) {
  for (int32_t emptyCount : {0, 2}) {
    SCOPED_TRACE(emptyCount);
    fifoCounter() = 0;
    FloatOperator in;
    ArrayFIFO other, full;
    other.addInput(&in);
    full.addInput(&in);
    setInt(other, "count", emptyCount);
    setInt(full, "count", 4);
    setInt(other, "mode", 1);
    setInt(full, "mode", 1);
    in.setValue(5);
    other.update();  // counter 1
    full.update();   // counter 2
    // A clean input shows it was updated even though this FIFO stores nothing.
    EXPECT_FALSE(in.isDirty());
    // full writes at 2 only because other advanced the counter first, whether it has no elements
    // or two.
    EXPECT_EQ(values(full), (std::vector<float>{0, 0, 5, 0}));
    EXPECT_EQ(other.elementCount(), emptyCount);
  }
  FloatOperator in;
  ArrayFIFO shift;  // mode 0
  shift.addInput(&in);
  setInt(shift, "count", 0);
  in.setValue(3);
  shift.update();
  EXPECT_FALSE(in.isDirty());
  EXPECT_EQ(shift.elementCount(), 0);
}

TEST(ArrayFIFO, OtherModesAndBadCountsStoreNothing) {
  FloatOperator in;
  in.setValue(4);
  ArrayFIFO fifo;
  fifo.addInput(&in);
  setInt(fifo, "count", 3);
  setInt(fifo, "mode", 2);
  fifo.update();
  // Mode 2 leaves the three slots at zero.
  EXPECT_EQ(values(fifo), (std::vector<float>{0, 0, 0}));
  for (int32_t n : {-5, INT_MAX, 0}) {
    SCOPED_TRACE(n);
    setInt(fifo, "count", n);
    setInt(fifo, "mode", 1);
    // Negative, huge and zero counts all end with no elements, in ring mode as well.
    fifo.update();
    EXPECT_EQ(fifo.elementCount(), 0);
  }
}

// ---------------------------------------------------------------------------
// ArrayFromSpline, ArrayConstant, Sum

TEST(ArrayFromSpline, SamplesFromStartWithoutTheEndValue) {
  SplineSpiral spiral;  // (sin u, u, cos u)
  ArrayFromSpline op;
  op.addInput(&spiral);
  // Ten samples over length 1 step by 0.1 from start 0, giving u = 0 to 0.9 with the end value 1
  // left out.
  setInt(op, "count", 10);
  setFloat(op, "start", 0);
  setFloat(op, "length", 1);
  struct Case {
    int32_t component;
    float (*f)(float);
  };
  const Case cases[] = {{1, [](float u) { return u; }},
                        {0, [](float u) { return std::sin(u); }},
                        {2, [](float u) { return std::cos(u); }},
                        {7, [](float u) { return std::cos(u); }},    // clamped to z
                        {-1, [](float u) { return std::sin(u); }}};  // clamped to x
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    // Components outside 0 to 2 are clamped to the nearest axis, as the cases for 7 and -1 show.
    setInt(op, "component", c.component);
    op.update();
    const std::vector<float> got = values(op);
    ASSERT_EQ(got.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(got[size_t(i)], c.f(0.1f * float(i)), 1e-6f) << i;
  }
  setInt(op, "count", -2);
  op.update();
  EXPECT_EQ(op.elementCount(), 0);
}

TEST(ArrayConstant, FillsCountCopiesAndRejectsBadCounts) {
  ArrayConstant op;
  setInt(op, "count", 3);
  setFloat(op, "value", 2.5f);
  op.update();
  EXPECT_EQ(values(op), (std::vector<float>{2.5f, 2.5f, 2.5f}));
  // INT_MIN and one past kMaxArrayCount are rejected like -1, leaving no elements.
  for (int32_t n : {-1, INT_MIN, kMaxArrayCount + 1}) {
    SCOPED_TRACE(n);
    setInt(op, "count", n);
    op.update();
    EXPECT_EQ(op.elementCount(), 0);
  }
}

TEST(ArrayConstant, SumReadsItsElementsInRange) {
  ArrayConstant array;
  setInt(array, "count", 10);
  setFloat(array, "value", 1.5f);
  Sum sum;
  sum.addInput(&array);
  sum.paramAs<Vector2IntOperator>(0)->set(-3, 100);
  // The range -3 to 100 covers all ten elements: 10 × 1.5 = 15.
  EXPECT_FLOAT_EQ(sum.getValue(), 15.0f);
  sum.paramAs<Vector2IntOperator>(0)->set(2, 5);
  // The range 2 to 5 sums three elements, 3 × 1.5 = 4.5, so the end index is excluded.
  EXPECT_FLOAT_EQ(sum.getValue(), 4.5f);
}

TEST(ArrayOperators, FactoryCreatesEveryArrayAndSplineClass) {
  for (TypeId id : {TypeIds::ArrayFFT, TypeIds::ArrayConstant, TypeIds::ArrayFIFO, TypeIds::ArrayFromSpline}) {
    auto op = create(id);
    // create returns an owning pointer; the dynamic_cast checks that each id builds an operator of
    // the right family.
    ASSERT_NE(op, nullptr) << id;
    EXPECT_NE(dynamic_cast<ArrayOperator*>(op.get()), nullptr) << id;
  }
  for (TypeId id : {TypeIds::SplineRamp, TypeIds::SplineSpiral, TypeIds::SplineFromArray, TypeIds::SplineTransform}) {
    auto op = create(id);
    ASSERT_NE(op, nullptr) << id;
    EXPECT_NE(dynamic_cast<SplineOperator*>(op.get()), nullptr) << id;
  }
}

}  // namespace
}  // namespace pelmar

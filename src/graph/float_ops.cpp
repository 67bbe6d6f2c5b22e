// Float, time and math operators.
#include "graph/float_ops.h"

#include <cmath>
#include <ctime>

#include "base/convert.h"
#include "base/math.h"
#include "graph/demo_context.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// Time operators register themselves for the demo context's time.

GlobalTime::GlobalTime() { DemoContext::instance().globalTimeOperators().push_back(this); }
// Unregistering on destruction keeps the demo context's lists free of dead pointers. An operator
// that was never registered, for example one made before a reset, is simply not found.
GlobalTime::~GlobalTime() { DemoContext::instance().removeTimeOperator(this); }
LocalTime::LocalTime() { DemoContext::instance().localTimeOperators().push_back(this); }
LocalTime::~LocalTime() { DemoContext::instance().removeTimeOperator(this); }

// ---------------------------------------------------------------------------
// Arithmetic

void SwitchFloat::update() {
  if (!beginUpdate()) return;
  if (inputs.empty()) return;
  uint32_t k = static_cast<uint32_t>(param(kSelector)->getValue());
  // The selector is truncated toward zero, and values past the last input select the last input.
  // For example, 5.7 with 3 inputs reads input 2. With no inputs the previous value stays.
  if (k >= inputs.size()) k = uint32_t(inputs.size() - 1);
  value_ = floatInput(this, k);
}

void Add::update() {
  if (!beginUpdate()) return;
  float v = 0;
  // With no inputs the sum is 0.
  for (size_t i = 0; i < inputs.size(); ++i) v += floatInput(this, i);
  value_ = v;
}

void Sub::update() {
  if (!beginUpdate()) return;
  value_ = 0;
  if (inputs.size() == 2) {
    // Input 0 is read (and so updated) before input 1.
    const float a = floatInput(this, 0);
    const float b = floatInput(this, 1);
    value_ = a - b;
  }
}

void Multiply::update() {
  if (!beginUpdate()) return;
  // With fewer than two inputs the previous value is kept, unlike Sub and Div, which reset to 0.
  if (inputs.size() >= 2) {
    float v = 1;
    for (size_t i = 0; i < inputs.size(); ++i) v *= floatInput(this, i);
    value_ = v;
  }
}

void Div::update() {
  if (!beginUpdate()) return;
  value_ = 0;
  if (inputs.size() == 2) {
    float n = floatInput(this, 0);
    float d = floatInput(this, 1);
    // A zero divisor yields the numerator unchanged, so 6 / 0 gives 6.
    value_ = d != 0 ? n / d : n / 1.0f;
  }
}

void Clamp::update() {
  if (!beginUpdate()) return;
  float lo = param(kMinimum)->getValue();
  float hi = param(kMaximum)->getValue();
  // Without exactly one input, the result is the minimum passed through the clamp.
  value_ = lo;
  if (inputs.size() == 1) value_ = floatInput(this, 0);
  clampFloat(value_, lo, hi);
}

void Threshold::update() {
  if (!beginUpdate()) return;
  // The result is 1 only when the input is strictly above the threshold, so equal gives 0. Any
  // other input count keeps the previous value.
  if (inputs.size() == 1) value_ = param(kThreshold)->getValue() < floatInput(this, 0) ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------
// Noise

void Noise::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 1) {
    float range[2];
    param(kRange)->get(range);
    int32_t seed = param(kSeed)->getValue();
    int32_t x = truncToInt32(floatInput(this, 0));
    float n = hashNoise(seed, x);
    // The input is truncated to a lattice point. n = -1 gives range[0], n = 0 gives the midpoint
    // and n = 1 gives range[1].
    value_ = range[0] + (range[1] - range[0]) * (n * 0.5f + 0.5f);
  }
}

void PerlinNoise1D::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 1) {
    int32_t persistence = param(kPersistence)->getValue();
    int32_t octaves = param(kOctaves)->getValue();
    int32_t seed = param(kSeed)->getValue();
    float frequency = param(kFrequency)->getValue();
    float low = param(kLow)->getValue();
    float high = param(kHigh)->getValue();
    if (octaves > kMaxNoiseOctaves) octaves = kMaxNoiseOctaves;

    // Octave weights form the series 1, p, p², and so on. Dividing by their sum S makes them add
    // to 1. For persistence 128 and 2 octaves, p ≈ 0.502, S ≈ 1.502 and the weights are ≈ 0.666
    // and 0.334. With 0 or fewer octaves, D stays 0 and the result is (low + high) / 2.
    float p = float(persistence) / 255.0f;
    float S = 0, w = 1;
    for (int32_t i = 0; i < octaves; ++i) {
      S += w;
      w *= p;
    }
    float a = 1.0f / S;
    float x = floatInput(this, 0) * frequency;
    float D = 0, f = 1;
    for (int32_t o = 0; o < octaves; ++o) {
      float c = f * x;
      // The lattice index wraps around in 32 bits: a coordinate that
      // converts to INT32_MIN steps to INT32_MAX, and INT32_MAX + 1 is
      // INT32_MIN again.
      uint32_t cell = uint32_t(truncToInt32(c));
      // Truncation rounds negatives toward zero, so one is subtracted to get the cell below. For c
      // = -1.5, cell becomes -2 and t = 0.5. For c = -2.0, cell becomes -3 and t = 1, which still
      // lands on the value at -2.
      if (c < 0) cell -= 1u;
      const int32_t i = int32_t(cell);
      float t = std::fabs(c - float(i));
      float e = hashNoise(seed, i);
      float g = hashNoise(seed, int32_t(cell + 1u));
      D += a * (e + (g - e) * t);
      f *= 2;
      a *= p;
    }
    // D = -1 gives low, D = 0 gives the midpoint and D = 1 gives high.
    value_ = low + (D + 1) * (high - low) * 0.5f;
  }
}

// ---------------------------------------------------------------------------
// Pid

void Pid::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 2) {
    float in0 = floatInput(this, 0);
    float in1 = floatInput(this, 1);
    // The time step is the change in input 1 since the last update. A zero step, such as the same
    // time twice, leaves the output and error history untouched.
    float dt = float(in1 - previousIn1_);
    previousIn1_ = in1;
    if (dt != 0) {
      float kP = param(kGainP)->getValue();
      float kI = param(kGainI)->getValue();
      float kD = param(kGainD)->getValue();
      float e = in0 - value_;
      value_ = value_ + kP * e + kI * e * dt + kD * (e - 2 * e1_ + e2_) / dt;
      e2_ = e1_;
      e1_ = e;
    }
  } else {
    // Any input count other than two resets the output and the controller's state.
    value_ = previousIn1_ = e1_ = e2_ = 0;
  }
}

// ---------------------------------------------------------------------------
// Sum over an array range

void Sum::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 1) return;
  auto* array = dynamic_cast<ArrayOperator*>(inputs[0]);
  if (!array) return;
  // A dirty array is updated first, so the sum reads this frame's values.
  if (array->isDirty()) pullUpdate(array);
  int32_t range[2];
  param(kRange)->get(range);
  const FloatArray& a = array->floatArray();
  int32_t first = range[0] > 0 ? range[0] : 0;
  // The range is clipped to [0, count). For example, {-3, 10} over 4 elements sums elements 0..3,
  // and first >= end sums nothing.
  int32_t end = range[1] < a.count ? range[1] : a.count;
  float v = 0;
  for (int32_t i = first; i < end; ++i) v += a.values[i];
  value_ = v;
}

// ---------------------------------------------------------------------------
// SystemTime: seconds from local midnight at the start of a date to now.

void SystemTime::update() {
  // No beginUpdate check here, so every call recomputes the value. mktime also normalises
  // out-of-range fields, so month 13 becomes January of the next year.
  int32_t year = param(kYear)->getValue();
  int32_t month = param(kMonth)->getValue();
  int32_t day = param(kDay)->getValue();
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_isdst = 0;
  std::time_t then = std::mktime(&date);
  std::time_t now = std::time(nullptr);
  value_ = float(std::difftime(now, then));
  markClean();
}

// ---------------------------------------------------------------------------
// Adapters

Float2Adapter::Float2Adapter() {
  // Each component keeps this adapter as its owner and reads the owner's inputs on every getValue.
  for (int k = 0; k < 2; ++k) components_[k] = std::make_unique<FloatAdapter>(this, k);
}

void Float2Adapter::update() {
  for (auto& c : components_) c->update();
  markClean();
}

void Float2Adapter::invalidate() {
  // Invalidating the adapter also invalidates its components, so parameters linked to a component
  // see the change.
  revision_ += 1;
  dirty_ = true;
  for (auto& c : components_) c->invalidate();
}

Float3Adapter::Float3Adapter() {
  for (int k = 0; k < 3; ++k) components_[k] = std::make_unique<FloatAdapter>(this, k);
}

void Float3Adapter::update() {
  for (auto& c : components_) c->update();
  markClean();
}

void Float3Adapter::invalidate() {
  revision_ += 1;
  dirty_ = true;
  for (auto& c : components_) c->invalidate();
}

// ---------------------------------------------------------------------------
// ArrayOperator base

void ArrayOperator::adaptSize() {
  int32_t n = 512;
  if (!inputs.empty())
    if (auto* in = dynamic_cast<ArrayOperator*>(inputs[0])) n = in->elementCount();
  array_.resize(n);
}

void ArrayOperator::update() {
  if (!beginUpdate()) return;
  adaptSize();
  // The base update produces an array of zeros at the adapted size.
  for (int32_t i = 0; i < array_.count; ++i) array_.values[i] = 0;
}

}  // namespace pelmar

// Array operators: ArrayConstant, ArrayFIFO, ArrayFromSpline, ArrayFFT, and
// the state they share (the FIFO write counter).
#include "signal/array.h"

#include <cmath>

#include "graph/params.h"
#include "signal/spline.h"

namespace pelmar {

namespace {

// A count from a parameter: negative or oversized counts give no elements.
int32_t sanitizedCount(int32_t n) { return n >= 0 && n <= kMaxArrayCount ? n : 0; }

// In-place radix-2 complex FFT of n points held as (re, im) pairs; forward
// direction (e^(-2πi jk/n)), no normalisation. Bit-reversal reordering, then
// Danielson–Lanczos butterflies with the twiddle factors advanced by a
// trigonometric recurrence. π is the engine's 3.1416.
void fourier(float* data, int32_t n) {
  float* d = data - 1;  // 1-based indexing of the interleaved array
  const int32_t nn = 2 * n;
  int32_t j = 1;
  for (int32_t i = 1; i < nn; i += 2) {
    if (j > i) {
      std::swap(d[j], d[i]);
      std::swap(d[j + 1], d[i + 1]);
    }
    int32_t m = n;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  for (int32_t mmax = 2; nn > mmax;) {
    const int32_t step = mmax << 1;
    const double theta = -2.0 * double(PI) / double(mmax);
    const double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int32_t m = 1; m < mmax; m += 2) {
      for (int32_t i = m; i <= nn; i += step) {
        const int32_t k = i + mmax;
        const float tempr = float(wr * d[k] - wi * d[k + 1]);
        const float tempi = float(wr * d[k + 1] + wi * d[k]);
        d[k] = d[i] - tempr;
        d[k + 1] = d[i + 1] - tempi;
        d[i] += tempr;
        d[i + 1] += tempi;
      }
      const double wOld = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wOld * wpi + wi;
    }
    mmax = step;
  }
}

}  // namespace

uint32_t& fifoCounter() {
  static uint32_t counter = 0;
  return counter;
}

// ---------------------------------------------------------------------------
// ArrayConstant

void ArrayConstant::update() {
  if (!beginUpdate()) return;
  const int32_t n = sanitizedCount(param(kCount)->getValue());
  const float value = param(kValue)->getValue();
  array_.resize(n);
  for (int32_t i = 0; i < n; ++i) array_.values[i] = value;
}

// ---------------------------------------------------------------------------
// ArrayFIFO: a history of the input's value, newest last (shift) or at the
// shared ring position (ring).

void ArrayFIFO::update() {
  if (!beginUpdate()) return;
  const int32_t n = sanitizedCount(param(kCount)->getValue());
  if (n != array_.count) {
    array_.resize(n);
    for (int32_t i = 0; i < n; ++i) array_.values[i] = 0;
  }
  if (inputs.size() != 1) return;
  auto* in = inputAs<FloatOperator>(this, 0);
  if (!in) return;
  if (in->isDirty()) pullUpdate(in);
  // With count 0 the steps still run (the input is updated and a ring FIFO
  // still advances the shared counter); only the store has no element to
  // go to. Two ring FIFOs sharing the counter then step alike whether one of
  // them is empty or not.
  const int32_t mode = param(kMode)->getValue();
  if (mode == 0) {
    if (n == 0) return;
    for (int32_t i = 0; i + 1 < n; ++i) array_.values[i] = array_.values[i + 1];
    array_.values[n - 1] = in->getValue();
  } else if (mode == 1) {
    uint32_t& counter = fifoCounter();
    ++counter;
    if (n == 0) return;
    array_.values[counter % uint32_t(n)] = in->getValue();
  }
}

// ---------------------------------------------------------------------------
// ArrayFromSpline: count samples from start, length / count apart (the end
// of the range is not sampled).

void ArrayFromSpline::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 1) return;
  auto* spline = inputAs<SplineOperator>(this, 0);
  if (!spline) return;
  if (spline->isDirty()) pullUpdate(spline);
  int32_t component = param(kComponent)->getValue();
  const float start = param(kStart)->getValue();
  const float length = param(kLength)->getValue();
  const int32_t n = sanitizedCount(param(kCount)->getValue());
  // A component outside x, y, z takes the nearest one.
  clampInt(component, 0, 2);
  array_.resize(n);
  if (n < 1) return;
  const float step = length / float(n);
  float t = start;
  for (int32_t i = 0; i < n; ++i) {
    Vec3 p;
    spline->evaluate(p, t);
    array_.values[i] = component == 0 ? p.x : component == 1 ? p.y : p.z;
    t += step;
  }
}

// ---------------------------------------------------------------------------
// ArrayFFT: magnitudes of the first n/2 bins of the sin²-windowed input.
// Lengths that are not a power of two, or above kMaxFFTSize, keep the
// previous spectrum.

void ArrayFFT::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 1) return;
  auto* source = inputAs<ArrayOperator>(this, 0);
  if (!source) return;
  if (source->isDirty()) pullUpdate(source);
  const FloatArray& x = source->floatArray();
  const int32_t n = x.count;
  if (n < 0 || n > kMaxFFTSize || !isPowerOfTwo(uint32_t(n))) return;

  if (window_.count != n) {
    window_.resize(n);
    for (int32_t i = 0; i < n; ++i) {
      const float s = std::sin(float(i) * PI / float(n));
      window_.values[i] = s * s;
    }
  }
  // Scratch for this transform only, so nothing stays charged between frames.
  FloatArray buffer(0);
  buffer.resize(2 * n);
  for (int32_t i = 0; i < n; ++i) {
    buffer.values[2 * i] = window_.values[i] * x.values[i];
    buffer.values[2 * i + 1] = 0;
  }
  if (n > 0) fourier(buffer.values, n);
  array_.resize(n / 2);
  for (int32_t k = 0; k < n / 2; ++k) {
    const float re = buffer.values[2 * k], im = buffer.values[2 * k + 1];
    array_.values[k] = std::sqrt(re * re + im * im);
  }
}

}  // namespace pelmar

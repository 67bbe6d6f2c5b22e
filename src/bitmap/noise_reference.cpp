// The noise formulas evaluated literally, one pixel at a time: lattice
// values, bilinear interpolation, the octave sum and the seamless blend.
// Slow; it defines the bytes that noiseSamples must reproduce.
#include "base/convert.h"
#include "base/math.h"
#include "bitmap/noise.h"

namespace pelmar {

// Sums octaves + 1 terms, one more than octaveSum uses; for p = 0.5 and octaves = 2 the total is
// 1.75, so a0 = 1 / 3.5 ≈ 0.286.
float noiseFirstAmplitude(const NoiseSettings& s) {
  float total = 0.0f, term = 1.0f;
  for (int32_t k = 0; k <= s.octaves; ++k) {
    total += term;
    term *= s.persistence;
  }
  return 1.0f / (2.0f * total);
}

namespace {

float interpolated(int32_t seed, float x, float y) {
  // For x = -0.3, truncation gives 0, so ix becomes -1 and fx = 0.7.
  const int32_t ix = truncToInt32(x) - (x < 0.0f ? 1 : 0);
  const int32_t iy = truncToInt32(y) - (y < 0.0f ? 1 : 0);
  const float fx = x - float(ix);
  const float fy = y - float(iy);
  const float a = hashNoise2(seed, ix, iy);
  const float b = hashNoise2(seed, ix + 1, iy);
  const float c = hashNoise2(seed, ix, iy + 1);
  const float d = hashNoise2(seed, ix + 1, iy + 1);
  // Blends along x on rows iy and iy + 1, then blends those two results along y.
  return (1.0f - fy) * (fx * b + (1.0f - fx) * a) + fy * (fx * d + (1.0f - fx) * c);
}

float octaveSum(const NoiseSettings& s, float a0, float x, float y) {
  float f = 1.0f, a = a0, sum = 0.0f;
  // Octave k samples at frequency 2^k with amplitude a0 p^k; the final + 0.5 shifts the sum.
  for (int32_t k = 0; k < s.octaves; ++k) {
    sum += interpolated(s.seed, f * x, f * y) * a;
    f *= 2.0f;
    a *= s.persistence;
  }
  return sum + 0.5f;
}

}  // namespace

float noiseValue(const NoiseSettings& s, float a0, float x, float y) {
  if (!s.seamless) return octaveSum(s, a0, x, y);
  // The four weights sum to 1, so at x = 0 only the unshifted sums count; each octaveSum runs
  // every octave, so seamless costs four times as much.
  return (1.0f - x) * (1.0f - y) * octaveSum(s, a0, x, y) + x * (1.0f - y) * octaveSum(s, a0, x - 1.0f, y) +
         (1.0f - x) * y * octaveSum(s, a0, x, y - 1.0f) + x * y * octaveSum(s, a0, x - 1.0f, y - 1.0f);
}

void noiseSamplesReference(const NoiseSettings& s, int32_t width, int32_t height, float* out) {
  const float a0 = noiseFirstAmplitude(s);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      // The coordinates stay in [0, 1), since i never reaches width.
      const float x = float(i) / float(width);
      const float y = float(j) / float(height);
      // The product is taken in size_t so j * width cannot overflow int32.
      out[size_t(j) * size_t(width) + size_t(i)] = noiseValue(s, a0, x, y);
    }
  }
}

}  // namespace pelmar

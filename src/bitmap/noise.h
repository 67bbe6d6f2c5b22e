// Value-noise sampling behind PerlinNoise.
//
//   NoiseSettings          - persistence, octave count, seed, seamless flag
//   noiseSamples           - the fast evaluator used by the operator
//   noiseSamplesReference  - the formulas evaluated pixel by pixel, kept as
//                            the oracle the fast evaluator must match bit for bit
#pragma once
#include <cstdint>

namespace pelmar {

// Octave counts are limited to this: beyond it the lattice frequency of the
// last octave leaves the int32 coordinate range.
inline constexpr int32_t kMaxNoiseOctaves = 31;

struct NoiseSettings {
  float persistence = 0.5f;  // amplitude factor from one octave to the next
  int32_t octaves = 0;       // 0..kMaxNoiseOctaves
  int32_t seed = 0;
  bool seamless = false;
};

// Amplitude of the first octave: 1 / (2 (1 + p + ... + p^octaves)).
float noiseFirstAmplitude(const NoiseSettings& s);

// Writes width x height samples (row by row) for the coordinates
// x = column / width, y = row / height.
// The sample at one point (x, y), given a0 = noiseFirstAmplitude(s).
float noiseValue(const NoiseSettings& s, float a0, float x, float y);

void noiseSamples(const NoiseSettings& s, int32_t width, int32_t height, float* out);
void noiseSamplesReference(const NoiseSettings& s, int32_t width, int32_t height, float* out);

}  // namespace pelmar

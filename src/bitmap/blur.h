// The separable blur behind the Blur operator.
//
//   blurKernel          - box, triangle or Gaussian weights for a radius
//   BlurPassSettings    - kernel, wrap, intensity and direction of one pass
//   blurPass            - the fast pass (four channels per vector, row bands
//                         on two threads)
//   blurPassReference   - the pass as literal per-pixel sums, kept as the
//                         oracle the fast pass must match bit for bit
//
// A pass sums weight x channel over the taps in order from the lowest
// coordinate to the highest, sums the weights used the same way, scales by
// (1 / weight sum) * intensity / 16 and stores min(255, value) truncated.
// Without wrap the taps outside the image are dropped (the weight sum is then
// smaller); with wrap they wrap around.
#pragma once
#include <cstdint>
#include <vector>

#include "bitmap/bitmap_operator.h"

namespace pelmar {

// Radii are limited to this many pixels; a larger blur would only cost time.
inline constexpr int32_t kMaxBlurRadius = 1024;

// 2r + 1 weights for type 0 (box), 1 (triangle) or 2 (Gaussian, sigma r / 3).
// Other types get the box. Radius 0 is a single tap of weight 1.
std::vector<float> blurKernel(int32_t type, int32_t radius);

struct BlurPassSettings {
  const float* kernel = nullptr;  // 2 * radius + 1 weights
  int32_t radius = 0;
  bool wrap = false;
  int32_t intensity = 16;
  bool vertical = false;
};

// src and dst must have the same size and be distinct.
void blurPass(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s);
void blurPassReference(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s);

}  // namespace pelmar

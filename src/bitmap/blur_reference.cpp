// Blur kernels, and the blur pass as literal per-pixel, per-channel sums.
// Slow; it defines the bytes that blurPass must reproduce.
#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/blur.h"

namespace pelmar {

std::vector<float> blurKernel(int32_t type, int32_t radius) {
  // Radius is clamped to 0..kMaxBlurRadius, giving 2r+1 weights; r = 0 yields the single weight 1,
  // and a type other than 1 or 2 keeps every weight 1.
  const int32_t r = std::clamp(radius, 0, kMaxBlurRadius);
  std::vector<float> k(size_t(2 * r + 1), 1.0f);
  if (r == 0) return k;
  if (type == 1) {
    // Triangle weights rising to r + 1 at the centre, e.g. r = 2 gives 1, 2, 3, 2, 1.
    for (int32_t i = 0; i <= 2 * r; ++i) k[size_t(i)] = float(i < r ? i + 1 : (i == r ? r + 1 : 2 * r - i + 1));
  } else if (type == 2) {
    // Sigma r/3 puts the window edge at three sigmas.
    const float sigma = float(r) / 3.0f;
    for (int32_t i = 0; i <= 2 * r; ++i) {
      const float x = float(i - r);
      k[size_t(i)] = std::exp(-(x * x) / (2.0f * sigma * sigma)) / (sigma * std::sqrt(2.0f * PI));
    }
  }
  return k;
}

void blurPassReference(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s) {
  const int32_t w = src.width, h = src.height, r = s.radius;
  const int32_t n = s.vertical ? h : w;  // length of the blurred line
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t pos = s.vertical ? y : x;
      float sum[4] = {0, 0, 0, 0};
      float weights = 0.0f;
      // Without wrap the window is cut at the line ends, and weights sums only the taps kept, so
      // edge pixels are averaged over fewer samples.
      const int32_t lo = s.wrap ? pos - r : std::max(0, pos - r);
      const int32_t hi = s.wrap ? pos + r : std::min(n - 1, pos + r);
      for (int32_t t = lo; t <= hi; ++t) {
        const int32_t at = s.wrap ? wrapCoord(t, n) : t;
        const uint32_t p = s.vertical ? src.at(x, at) : src.at(at, y);
        // t runs pos-r..pos+r before wrapping, so this index stays within 0..2r.
        const float wt = s.kernel[t - pos + r];
        for (int c = 0; c < 4; ++c) sum[c] += wt * float(channel(p, c));
        weights += wt;
      }
      // Intensity 16 gives the plain weighted average; 32 doubles it, capped at 255 below.
      const float scale = 1.0f / weights * float(s.intensity) * 0.0625f;
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= (uint32_t(truncToInt32(std::min(255.0f, sum[c] * scale))) & 255u) << (8 * c);
      dst.at(x, y) = out;
    }
}

}  // namespace pelmar

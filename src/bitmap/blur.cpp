// The fast blur pass: the same sums as blurPassReference, in the same order,
// with the four channels of a pixel in one SSE vector.
//
// Horizontal: each row is widened to floats once, padded with wrapped pixels
// (wrap) or zeros (no wrap: a zero tap adds exactly +0, so the padded sum
// equals the cut one), and four output pixels run side by side.
// Vertical: output rows accumulate whole float rows, tap by tap; widened
// source rows are kept in a ring while the window slides, in column strips so
// the ring stays small.
// The weight sums and scales depend only on the position along the line and
// are computed once per pass, in tap order like the reference.
#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "bitmap/blur.h"
#include "bitmap/parallel.h"

namespace pelmar {
namespace {

constexpr int32_t kStripPixels = 256;

inline __m128 widen(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_cvtsi32_si128(int32_t(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero));
}

// min(255, v * scale) truncated, low 8 bits of each channel, as one pixel.
inline uint32_t narrow(__m128 sum, __m128 scale) {
  const __m128 v = _mm_min_ps(_mm_mul_ps(sum, scale), _mm_set1_ps(255.0f));
  __m128i i = _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(255));
  i = _mm_packs_epi32(i, i);
  i = _mm_packus_epi16(i, i);
  return uint32_t(_mm_cvtsi128_si32(i));
}

// Scale of every position along a line of length n.
std::vector<float> lineScales(const BlurPassSettings& s, int32_t n) {
  const int32_t r = s.radius;
  std::vector<float> scales(static_cast<size_t>(n));
  float full = 0.0f;
  for (int32_t k = 0; k <= 2 * r; ++k) full += s.kernel[k];
  for (int32_t pos = 0; pos < n; ++pos) {
    float weights = full;
    if (!s.wrap && (pos - r < 0 || pos + r > n - 1)) {
      weights = 0.0f;
      for (int32_t t = std::max(0, pos - r); t <= std::min(n - 1, pos + r); ++t) weights += s.kernel[t - pos + r];
    }
    scales[size_t(pos)] = 1.0f / weights * float(s.intensity) * 0.0625f;
  }
  return scales;
}

void horizontalRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                    const std::vector<float>& scales, int32_t y0, int32_t y1) {
  const int32_t w = src.width, r = s.radius, taps = 2 * r + 1;
  std::vector<float> extStore(size_t(w + 2 * r) * 4);
  float* ext = extStore.data();
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* in = src.row(y);
    for (int32_t i = 0; i < w + 2 * r; ++i) {
      const int32_t t = i - r;
      if (s.wrap)
        _mm_storeu_ps(ext + 4 * i, widen(in[wrapCoord(t, w)]));
      else
        _mm_storeu_ps(ext + 4 * i, t >= 0 && t < w ? widen(in[t]) : _mm_setzero_ps());
    }
    uint32_t* out = dst.row(y);
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
      const float* e = ext + 4 * x;
      for (int32_t k = 0; k < taps; ++k, e += 4) {
        const __m128 wt = _mm_set1_ps(s.kernel[k]);
        a0 = _mm_add_ps(a0, _mm_mul_ps(wt, _mm_loadu_ps(e)));
        a1 = _mm_add_ps(a1, _mm_mul_ps(wt, _mm_loadu_ps(e + 4)));
        a2 = _mm_add_ps(a2, _mm_mul_ps(wt, _mm_loadu_ps(e + 8)));
        a3 = _mm_add_ps(a3, _mm_mul_ps(wt, _mm_loadu_ps(e + 12)));
      }
      out[x] = narrow(a0, _mm_set1_ps(scales[size_t(x)]));
      out[x + 1] = narrow(a1, _mm_set1_ps(scales[size_t(x + 1)]));
      out[x + 2] = narrow(a2, _mm_set1_ps(scales[size_t(x + 2)]));
      out[x + 3] = narrow(a3, _mm_set1_ps(scales[size_t(x + 3)]));
    }
    for (; x < w; ++x) {
      __m128 a = _mm_setzero_ps();
      for (int32_t k = 0; k < taps; ++k)
        a = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(s.kernel[k]), _mm_loadu_ps(ext + 4 * (x + k))));
      out[x] = narrow(a, _mm_set1_ps(scales[size_t(x)]));
    }
  }
}

void verticalRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                  const std::vector<float>& scales, int32_t y0, int32_t y1) {
  const int32_t w = src.width, h = src.height, r = s.radius, taps = 2 * r + 1;
  const int32_t ringSize = taps;
  std::vector<float> ring;
  std::vector<int64_t> slotRow(static_cast<size_t>(ringSize));
  std::vector<float> acc;
  for (int32_t x0 = 0; x0 < w; x0 += kStripPixels) {
    const int32_t sw = std::min(kStripPixels, w - x0);
    ring.assign(size_t(ringSize) * size_t(sw) * 4, 0.0f);
    acc.resize(size_t(sw) * 4);
    std::fill(slotRow.begin(), slotRow.end(), INT64_MIN);
    for (int32_t y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      float* a = acc.data();
      for (int32_t k = 0; k < taps; ++k) {
        const int64_t t = int64_t(y) - r + k;
        if (!s.wrap && (t < 0 || t >= h)) continue;  // dropped tap (adds +0 in the reference's terms)
        const size_t slot = size_t(((t % ringSize) + ringSize) % ringSize);
        float* row = &ring[slot * size_t(sw) * 4];
        if (slotRow[slot] != t) {
          slotRow[slot] = t;
          const uint32_t* in = src.row(s.wrap ? wrapCoord(int32_t(t % h), h) : int32_t(t)) + x0;
          for (int32_t i = 0; i < sw; ++i) _mm_storeu_ps(row + 4 * i, widen(in[i]));
        }
        const __m128 wt = _mm_set1_ps(s.kernel[k]);
        for (int32_t i = 0; i < 4 * sw; i += 4)
          _mm_storeu_ps(a + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_mul_ps(wt, _mm_loadu_ps(row + i))));
      }
      const __m128 scale = _mm_set1_ps(scales[size_t(y)]);
      uint32_t* out = dst.row(y) + x0;
      for (int32_t i = 0; i < sw; ++i) out[i] = narrow(_mm_loadu_ps(a + 4 * i), scale);
    }
  }
}

}  // namespace

void blurPass(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s) {
  const int32_t w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return;
  const std::vector<float> scales = lineScales(s, s.vertical ? h : w);
  const size_t work = size_t(w) * size_t(2 * s.radius + 1);
  forEachBand(h, work, [&](int32_t y0, int32_t y1) {
    if (s.vertical)
      verticalRows(src, dst, s, scales, y0, y1);
    else
      horizontalRows(src, dst, s, scales, y0, y1);
  });
}

}  // namespace pelmar

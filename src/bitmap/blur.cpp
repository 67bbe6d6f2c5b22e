// The fast blur pass: the same sums as blurPassReference, in the same order.
//
//   [float]     widening, narrowing and the per-position scales
//   [avx2]      sixteen-pixel sums of the vertical and horizontal passes
//   [rows]      the SSE2 rows and their AVX2 prefix
//   blurPass    picks the box form (detail/blur_box.h, blur_box.cpp) or the
//               float form, row bands on two threads
//
// Horizontal: each row is widened to floats once, padded with wrapped pixels
// (wrap) or zeros (no wrap: a zero tap adds exactly +0, so the padded sum
// equals the cut one). SSE2: the four channels of a pixel in one vector,
// four output pixels side by side. AVX2: the padded row split into one float
// row per channel, eight outputs of one channel per vector, sixteen pixels a
// step.
// Vertical: output rows accumulate whole float rows, tap by tap; widened
// source rows are kept in a ring while the window slides, in column strips so
// the ring stays small. AVX2 keeps the sums of sixteen pixels in registers
// over all taps.
// Box kernels (all weights 1) with AVX2 use running integer sums instead
// (blur_box.cpp); they are exact, so they give the same bytes. When the sums fit
// 16 bits and the scales have a checked fixed-point form, the sums are 16-bit
// and the scaling a multiply-high.
// The weight sums and scales depend only on the position along the line and
// are computed once per pass, in tap order like the reference.
#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "bitmap/blur.h"
#include "bitmap/detail/blur_box.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {
namespace {

constexpr int32_t kStripPixels = 256;

// ---------------------------------------------------------------------------
// [float]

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

// ---------------------------------------------------------------------------
// [avx2]

// min(255, sum * scale) truncated, low 8 bits, for eight float lanes.
PELMAR_AVX2 inline __m256i narrow8(__m256 sum, __m256 scale) {
  const __m256 v = _mm256_min_ps(_mm256_mul_ps(sum, scale), _mm256_set1_ps(255.0f));
  return _mm256_and_si256(_mm256_cvttps_epi32(v), _mm256_set1_epi32(255));
}

// Four narrowed pixels' worth of lanes each (two pixels per vector, in
// order) packed into eight pixels. The packs work within 128-bit halves
// (pixels 0 2 4 6 1 3 5 7), hence the reordering.
PELMAR_AVX2 inline __m256i packPixels8(__m256i p01, __m256i p23, __m256i p45, __m256i p67) {
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(p01, p23), _mm256_packus_epi32(p45, p67));
  return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// One output row of a vertical pass for pixels 0 .. n - n % 16, sixteen a
// step with their 64 sums in registers (eight independent chains of
// additions keep both adders busy): per sum the same products and additions,
// tap by tap from +0, as the reference. Returns how many pixels it wrote.
PELMAR_AVX2 int32_t verticalSumsAVX2(const float* const* tapRows, const float* kernel, int32_t taps, int32_t n,
                                     float scale, uint32_t* out) {
  const __m256 vscale = _mm256_set1_ps(scale);
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    __m256 a[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) a[j] = _mm256_setzero_ps();
    for (int32_t k = 0; k < taps; ++k) {
      const float* row = tapRows[k];
      if (!row) continue;
      const __m256 wt = _mm256_set1_ps(kernel[k]);
      row += 4 * x;
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) a[j] = _mm256_add_ps(a[j], _mm256_mul_ps(wt, _mm256_loadu_ps(row + 8 * j)));
    }
    __m256i v[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) v[j] = narrow8(a[j], vscale);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packPixels8(v[0], v[1], v[2], v[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), packPixels8(v[4], v[5], v[6], v[7]));
  }
  return x;
}

// One output row of a horizontal pass for pixels 0 .. w - w % 16. planes[c]
// holds channel c of the padded row (pixel i - r at i, as floats), so eight
// neighbouring outputs of one channel share a vector and each tap is one
// product and one addition for them, in the reference's order.
PELMAR_AVX2 int32_t horizontalSumsAVX2(const float* const planes[4], const float* kernel, int32_t taps, int32_t w,
                                       const float* scales, uint32_t* out) {
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    __m256 a[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) a[j] = _mm256_setzero_ps();
    for (int32_t k = 0; k < taps; ++k) {
      const __m256 wt = _mm256_set1_ps(kernel[k]);
#pragma GCC unroll 8
      for (int c = 0; c < 4; ++c) {
        a[c] = _mm256_add_ps(a[c], _mm256_mul_ps(wt, _mm256_loadu_ps(planes[c] + x + k)));
        a[c + 4] = _mm256_add_ps(a[c + 4], _mm256_mul_ps(wt, _mm256_loadu_ps(planes[c] + x + 8 + k)));
      }
    }
#pragma GCC unroll 8
    for (int half = 0; half < 2; ++half) {
      const __m256 scale = _mm256_loadu_ps(scales + x + 8 * half);
      const __m256* sums = a + 4 * half;
      __m256i p = narrow8(sums[0], scale);
#pragma GCC unroll 8
      for (int c = 1; c < 4; ++c) p = _mm256_or_si256(p, _mm256_slli_epi32(narrow8(sums[c], scale), 8 * c));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8 * half), p);
    }
  }
  return x;
}

// Channel c of pixels 0 .. n - 1 as floats at planes + c * n.
PELMAR_AVX2 void splitChannels(const uint32_t* pixels, int32_t n, float* planes) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
      _mm256_storeu_ps(planes + size_t(c) * size_t(n) + i,
                       _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8 * c), _mm256_set1_epi32(255))));
  }
  for (; i < n; ++i)
    for (int c = 0; c < 4; ++c) planes[size_t(c) * size_t(n) + size_t(i)] = float((pixels[i] >> (8 * c)) & 255u);
}

// ---------------------------------------------------------------------------
// [rows]

void horizontalRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                    const std::vector<float>& scales, int32_t y0, int32_t y1) {
  const int32_t w = src.width, r = s.radius, taps = 2 * r + 1, n = w + 2 * r;
  // The row widened to four floats a pixel, padded with r wrapped or zero
  // pixels either side (a zero tap adds exactly +0).
  std::vector<float> extStore(size_t(n) * 4);
  float* ext = extStore.data();
  // With AVX2: the padded row, and its channels as separate float rows.
  const bool avx2 = avx2Loops() && w >= 16;
  std::vector<uint32_t> padded(avx2 ? size_t(n) : 0);
  std::vector<float> planeStore(avx2 ? 4 * size_t(n) : 0);
  // (Without AVX2 the store is empty: no offsets into its null data.)
  const float* planes[4] = {};
  if (avx2)
    for (int c = 0; c < 4; ++c) planes[c] = planeStore.data() + size_t(c) * size_t(n);
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* in = src.row(y);
    uint32_t* out = dst.row(y);
    int32_t x = 0;
    if (avx2) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t t = i - r;
        padded[size_t(i)] = s.wrap ? in[wrapCoord(t, w)] : (t >= 0 && t < w ? in[t] : 0u);
      }
      splitChannels(padded.data(), n, planeStore.data());
      x = horizontalSumsAVX2(planes, s.kernel, taps, w, scales.data(), out);
      if (x == w) continue;
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t t = i - r;
      if (s.wrap)
        _mm_storeu_ps(ext + 4 * i, widen(in[wrapCoord(t, w)]));
      else
        _mm_storeu_ps(ext + 4 * i, t >= 0 && t < w ? widen(in[t]) : _mm_setzero_ps());
    }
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

void verticalRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s, const std::vector<float>& scales,
                  int32_t y0, int32_t y1) {
  const int32_t w = src.width, h = src.height, r = s.radius, taps = 2 * r + 1;
  const int32_t ringSize = taps;
  std::vector<float> ring;
  std::vector<int64_t> slotRow(static_cast<size_t>(ringSize));
  std::vector<float> acc;
  std::vector<const float*> tapRows(static_cast<size_t>(taps));
  for (int32_t x0 = 0; x0 < w; x0 += kStripPixels) {
    const int32_t sw = std::min(kStripPixels, w - x0);
    ring.assign(size_t(ringSize) * size_t(sw) * 4, 0.0f);
    acc.resize(size_t(sw) * 4);
    std::fill(slotRow.begin(), slotRow.end(), INT64_MIN);
    for (int32_t y = y0; y < y1; ++y) {
      // The widened source row of every tap, null where the tap is dropped
      // (it adds +0 in the reference's terms).
      for (int32_t k = 0; k < taps; ++k) {
        const int64_t t = int64_t(y) - r + k;
        tapRows[size_t(k)] = nullptr;
        if (!s.wrap && (t < 0 || t >= h)) continue;
        const size_t slot = size_t(((t % ringSize) + ringSize) % ringSize);
        float* row = &ring[slot * size_t(sw) * 4];
        if (slotRow[slot] != t) {
          slotRow[slot] = t;
          const uint32_t* in = src.row(s.wrap ? wrapCoord(int32_t(t % h), h) : int32_t(t)) + x0;
          for (int32_t i = 0; i < sw; ++i) _mm_storeu_ps(row + 4 * i, widen(in[i]));
        }
        tapRows[size_t(k)] = row;
      }
      uint32_t* out = dst.row(y) + x0;
      const int32_t done =
          avx2Loops() ? verticalSumsAVX2(tapRows.data(), s.kernel, taps, sw, scales[size_t(y)], out) : 0;
      std::fill(acc.begin(), acc.end(), 0.0f);
      float* a = acc.data();
      for (int32_t k = 0; k < taps; ++k) {
        const float* row = tapRows[size_t(k)];
        if (!row) continue;
        const __m128 wt = _mm_set1_ps(s.kernel[k]);
        for (int32_t i = 4 * done; i < 4 * sw; i += 4)
          _mm_storeu_ps(a + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_mul_ps(wt, _mm_loadu_ps(row + i))));
      }
      const __m128 scale = _mm_set1_ps(scales[size_t(y)]);
      for (int32_t i = done; i < sw; ++i) out[i] = narrow(_mm_loadu_ps(a + 4 * i), scale);
    }
  }
}

}  // namespace

void blurPass(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s) {
  const int32_t w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return;
  const std::vector<float> scales = lineScales(s, s.vertical ? h : w);
  const size_t work = size_t(w) * size_t(2 * s.radius + 1);
  const detail::BoxPassPlan plan = detail::planBoxPass(s, scales);
  forEachBand(h, work, [&](int32_t y0, int32_t y1) {
    if (plan.box)
      detail::boxPassRows(src, dst, s, scales, plan, y0, y1);
    else if (s.vertical)
      verticalRows(src, dst, s, scales, y0, y1);
    else
      horizontalRows(src, dst, s, scales, y0, y1);
  });
}

}  // namespace pelmar

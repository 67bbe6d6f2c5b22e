// Transform2D and PolarCoords: every output pixel fetched through a mapping
// of its position.
//
//   [sampling]     the scalar rule and the AVX2 rows of Transform2D
//   [PolarCoords]  cached source index per output pixel
//   [Transform2D]  16.16 inverse mapping, bilinear with wrap
#include "bitmap/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/detail/transform_lanes.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {

namespace {
using namespace detail;

// ---------------------------------------------------------------------------
// [sampling]

// ---- Transform2D, eight pixels a step ------------------------------------------

struct TransformFrame {
  const uint32_t* pixels;  // source, w x h like the output
  int32_t w, h;
  bool maskW, maskH;
  float ca, sa, kx, ky;
  int32_t cx, cy;
  uint32_t baseU, baseV, wrapU, wrapV;
};

// The sampling rule of Transform2D for one 16.16 position; the blend in
// float lanes (bilinear4) gives the same bytes as the scalar bilinear().
uint32_t samplePixel(const TransformFrame& t, uint32_t U, uint32_t V, bool vectorBlend = false) {
  if (int32_t(U) < 0) U += t.wrapU;
  if (int32_t(V) < 0) V += t.wrapV;
  const int32_t i = t.maskW ? (int32_t(U) >> 16) & (t.w - 1) : wrapCoord(int32_t(U) >> 16, t.w);
  const int32_t j = t.maskH ? (int32_t(V) >> 16) & (t.h - 1) : wrapCoord(int32_t(V) >> 16, t.h);
  const uint32_t fx = i == t.w - 1 ? 0 : (U & 0xFFFFu);
  const uint32_t fy = j == t.h - 1 ? 0 : (V & 0xFFFFu);
  const int32_t i1 = i + 1 == t.w ? 0 : i + 1, j1 = j + 1 == t.h ? 0 : j + 1;
  const uint32_t* r0 = t.pixels + size_t(j) * size_t(t.w);
  const uint32_t* r1 = t.pixels + size_t(j1) * size_t(t.w);
  return vectorBlend ? bilinear4(r0[i], r0[i1], r1[i], r1[i1], fx, fy) : bilinear(r0[i], r0[i1], r1[i], r1[i1], fx, fy);
}

// Output pixel x of the row at dy = y - cy, its source position computed by
// the scalar expression.
uint32_t sampleAt(const TransformFrame& t, int32_t x, float dy, bool vectorBlend = false) {
  const float dxs = float(x - t.cx);
  return samplePixel(t, t.baseU + uint32_t(truncToInt32((dxs * t.ca - dy * t.sa) * t.kx * 65536.0f)),
                     t.baseV + uint32_t(truncToInt32((dxs * t.sa + dy * t.ca) * t.ky * 65536.0f)), vectorBlend);
}

// Row y from x = 0 in steps of eight; returns where it stopped. The source
// positions use the float operations of the scalar expression, lane by lane.
// The right neighbour comes from the pair load at (i, j): where i is the last
// column, fx is 0 and the neighbour's value does not matter, so reading the
// next row's first pixel instead of column 0 is harmless; only the very last
// pixel of the buffer has no successor, and a step that would read past it
// is done by the scalar rule.
// The work goes in two passes over chunks of a row: the first computes the
// source indices and fractions, the second loads and blends. Apart, each
// pass has short dependency chains, so the processor overlaps many steps;
// in one loop the chain from position to blended pixel is too long for that.
template <bool MaskW, bool MaskH>
PELMAR_AVX2 int32_t transformRowAvx2(const TransformFrame& t, int32_t y, uint32_t* out) {
  constexpr int32_t kChunk = 64;
  // Locals, so that the stores to out need not reload them.
  const uint32_t* pixels = t.pixels;
  const int32_t w = t.w;
  const AxisLanes ax = axisLanes(t.w, t.wrapU), ay = axisLanes(t.h, t.wrapV);
  const float dy = float(y - t.cy);
  const __m256 dySa = _mm256_set1_ps(dy * t.sa), dyCa = _mm256_set1_ps(dy * t.ca);
  const __m256 ca = _mm256_set1_ps(t.ca), sa = _mm256_set1_ps(t.sa);
  const __m256 kx = _mm256_set1_ps(t.kx), ky = _mm256_set1_ps(t.ky), k65536 = _mm256_set1_ps(65536.0f);
  const __m256i baseU = _mm256_set1_epi32(int32_t(t.baseU)), baseV = _mm256_set1_epi32(int32_t(t.baseV));
  const __m256i last = _mm256_set1_epi32(t.w * t.h - 1);
  // Row starts: j << log2(w) for a power-of-two width, j w otherwise.
  const __m256i widthShift = _mm256_set1_epi32(MaskW && w > 0 ? __builtin_ctz(uint32_t(w)) : 0);
  __m256i dxi = _mm256_sub_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(t.cx));
  alignas(32) uint32_t top[kChunk], bottom[kChunk], fxs[kChunk], fys[kChunk];
  int32_t x = 0;
  while (x + 8 <= w) {
    const int32_t n = std::min(kChunk, (w - x) & ~7);
    __m256i atLast = _mm256_setzero_si256();
    for (int32_t g = 0; g < n; g += 8) {
      const __m256 dx = _mm256_cvtepi32_ps(dxi);
      dxi = _mm256_add_epi32(dxi, _mm256_set1_epi32(8));
      const __m256i U = _mm256_add_epi32(
          _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(dx, ca), dySa), kx), k65536)),
          baseU);
      const __m256i V = _mm256_add_epi32(
          _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(dx, sa), dyCa), ky), k65536)),
          baseV);
      __m256i i, i1, fx, j, j1, fy;
      sampleAxis<MaskW>(U, ax, i, i1, fx);
      sampleAxis<MaskH>(V, ay, j, j1, fy);
      const __m256i k0 = _mm256_add_epi32(MaskW ? _mm256_sllv_epi32(j, widthShift) : _mm256_mullo_epi32(j, ax.n), i);
      // With both sides powers of two, k0 + w masked by w h - 1 is row j + 1,
      // or row 0 after the last, at column i.
      const __m256i k1 =
          MaskW && MaskH
              ? _mm256_and_si256(_mm256_add_epi32(k0, ax.n), last)
              : _mm256_add_epi32(MaskW ? _mm256_sllv_epi32(j1, widthShift) : _mm256_mullo_epi32(j1, ax.n), i);
      _mm256_store_si256(reinterpret_cast<__m256i*>(top + g), k0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(bottom + g), k1);
      _mm256_store_si256(reinterpret_cast<__m256i*>(fxs + g), fx);
      _mm256_store_si256(reinterpret_cast<__m256i*>(fys + g), fy);
      atLast = _mm256_or_si256(atLast, _mm256_cmpeq_epi32(_mm256_max_epu32(k0, k1), last));
    }
    const bool checkLast = !_mm256_testz_si256(atLast, atLast);
    for (int32_t g = 0; g < n; g += 8) {
      if (checkLast) {
        const __m256i k0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(top + g));
        const __m256i k1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(bottom + g));
        const __m256i hit = _mm256_cmpeq_epi32(_mm256_max_epu32(k0, k1), last);
        if (!_mm256_testz_si256(hit, hit)) {
          // The scalar rule, with the positions computed as the scalar loop does.
          for (int32_t k = x + g; k < x + g + 8; ++k) out[k] = sampleAt(t, k, dy);
          continue;
        }
      }
      const uint32_t* k0 = top + g;
      const uint32_t* k1 = bottom + g;
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(out + x + g),
          bilinearPairs(pairsAt(pixels, k0[0], k0[1], k0[4], k0[5]), pairsAt(pixels, k0[2], k0[3], k0[6], k0[7]),
                        pairsAt(pixels, k1[0], k1[1], k1[4], k1[5]), pairsAt(pixels, k1[2], k1[3], k1[6], k1[7]),
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(fxs + g)),
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(fys + g))));
    }
    x += n;
  }
  return x;
}

int32_t transformRowAvx2(const TransformFrame& t, int32_t y, uint32_t* out) {
  if (t.maskW) return t.maskH ? transformRowAvx2<true, true>(t, y, out) : transformRowAvx2<true, false>(t, y, out);
  return t.maskH ? transformRowAvx2<false, true>(t, y, out) : transformRowAvx2<false, false>(t, y, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// [PolarCoords]

void PolarCoords::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  const int32_t w = buffer_.width, h = buffer_.height;
  if (w != indexWidth_ || h != indexHeight_) {
    // Sized first: a refused index leaves the old size recorded as unbuilt.
    indexWidth_ = indexHeight_ = -1;
    sourceIndex_.resize(buffer_.count());
    indexWidth_ = w;
    indexHeight_ = h;
    const float radius = float(h / 2);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t gx = x - w / 2, gy = h / 2 - y;
        const float d = std::sqrt(float(int64_t(gx) * gx + int64_t(gy) * gy));
        int32_t& index = sourceIndex_[size_t(y) * size_t(w) + size_t(x)];
        if (d > radius) {
          index = -1;
          continue;
        }
        float t;
        if (gy == 0) {
          t = gx < 0 ? PI / 2.0f : (gx == 0 ? 0.0f : 1.5f * PI);
        } else {
          const float a = std::atan(float(gx) / float(gy));
          if (gx <= 0)
            t = gy > 0 ? -a : PI - a;
          else
            t = gy < 0 ? PI - a : 2.0f * PI - a;
        }
        const int32_t u = wrapCoord(truncToInt32(t * 0.5f / PI * float(w)), w);
        const int32_t v = wrapCoord(truncToInt32(d * 2.0f), h);
        index = v * w + u;
      }
  }
  const int32_t* index = sourceIndex_.data();
  const uint32_t* in = src->pixels;
  uint32_t* out = buffer_.pixels;
  for (size_t i = 0, n = buffer_.count(); i < n; ++i) out[i] = index[i] < 0 ? 0u : in[index[i]];
  markClean();
}

// ---------------------------------------------------------------------------
// [Transform2D]

void Transform2D::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  int32_t offset[2], zoom[2], centre[2];
  getVec2(kOffset, offset);
  const int32_t angle = getInt(kAngle);
  getVec2(kZoom, zoom);
  getVec2(kCenter, centre);
  const int32_t w = buffer_.width, h = buffer_.height;
  const float a = float(angle) * (2.0f * PI) / 255.0f;
  const float ca = std::cos(a), sa = std::sin(a);
  const float kx = std::exp2((1.0f - float(zoom[0]) / 512.0f) * 10.0f - 5.0f);
  const float ky = std::exp2((1.0f - float(zoom[1]) / 512.0f) * 10.0f - 5.0f);
  const int32_t cx = toPixels(centre[0], w), cy = toPixels(centre[1], h);
  const int32_t ox = toPixels(offset[0], w), oy = toPixels(offset[1], h);
  // 16.16 positions in wrapping 32-bit arithmetic.
  const uint32_t baseU = uint32_t(int64_t(cx) + ox) << 16, baseV = uint32_t(int64_t(cy) + oy) << 16;
  const uint32_t wrapU = uint32_t(w) << 16, wrapV = uint32_t(h) << 16;
  const bool maskW = (w & (w - 1)) == 0, maskH = (h & (h - 1)) == 0;
  const bool vector = vectorLoops();
  const bool avx2 = avx2Loops();
  const TransformFrame frame{src->pixels, w, h, maskW, maskH, ca, sa, kx, ky, cx, cy, baseU, baseV, wrapU, wrapV};
  forEachBand(h, size_t(w) * 6, [&](int32_t y0, int32_t y1) {
    const __m128 vca = _mm_set1_ps(ca), vsa = _mm_set1_ps(sa), vkx = _mm_set1_ps(kx), vky = _mm_set1_ps(ky);
    const __m128 k65536 = _mm_set1_ps(65536.0f);
    for (int32_t y = y0; y < y1; ++y) {
      const float dy = float(y - cy);
      const __m128 vdy = _mm_set1_ps(dy);
      uint32_t* out = buffer_.row(y);
      int32_t x = avx2 ? transformRowAvx2(frame, y, out) : 0;
      // Source positions four at a time, in the float operations of the
      // scalar expression; the samples themselves one by one.
      for (; vector && x + 4 <= w; x += 4) {
        const __m128 dx = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_setr_epi32(x, x + 1, x + 2, x + 3), _mm_set1_epi32(cx)));
        const __m128i tu = _mm_cvttps_epi32(
            _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(dx, vca), _mm_mul_ps(vdy, vsa)), vkx), k65536));
        const __m128i tv = _mm_cvttps_epi32(
            _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(dx, vsa), _mm_mul_ps(vdy, vca)), vky), k65536));
        alignas(16) uint32_t U[4], V[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(U), _mm_add_epi32(tu, _mm_set1_epi32(int32_t(baseU))));
        _mm_store_si128(reinterpret_cast<__m128i*>(V), _mm_add_epi32(tv, _mm_set1_epi32(int32_t(baseV))));
        for (int k = 0; k < 4; ++k) out[x + k] = samplePixel(frame, U[k], V[k], true);
      }
      for (; x < w; ++x) out[x] = sampleAt(frame, x, dy, vector);
    }
  });
  markClean();
}

}  // namespace pelmar

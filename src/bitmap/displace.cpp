// Displace: pixels moved by offsets read from a map.
//
//   [vector]    the offset and slope rows, eight pixels a step (AVX2)
//   [Displace]  offset and slope maps, wrapped or clamped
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

// v wrapped (edge mode 1) or clamped into 0..n-1; v may be far outside.
inline int32_t edgeCoord(int64_t v, int32_t n, bool wrap) {
  if (wrap) return wrapCoord(int32_t(v % n), n);
  return int32_t(std::clamp<int64_t>(v, 0, n - 1));
}

// ---------------------------------------------------------------------------
// [vector]

// ---- Displace, eight pixels a step ----------------------------------------------
//
// The vector loops run when the strengths are at most 2^16 in magnitude: then
// every product of a strength and a map byte (or byte difference) fits 32
// bits and converts to the same float as the 64-bit product, and every
// target coordinate stays below 2^24 in magnitude, where the floored modulo
// through the float quotient is exact (see sampleAxis).
constexpr int64_t kDisplaceVectorStrength = int64_t(1) << 16;

struct DisplaceFrame {
  const uint32_t* src;  // w x h, like the map rows read here
  const uint32_t* map;  // read with its own row length
  size_t mapStride;
  int32_t w, h;
  int32_t sx, sy;
  bool wrap, maskW, maskH;
};

// placeX / placeY of Displace::update for eight coordinates.
PELMAR_AVX2 inline __m256i placeLanes(__m256i v, bool wrap, bool mask, const AxisLanes& a) {
  if (!wrap) return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), a.last);
  if (mask) return _mm256_and_si256(v, a.last);
  const __m256 q =
      _mm256_round_ps(_mm256_div_ps(_mm256_cvtepi32_ps(v), a.nf), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  return _mm256_sub_epi32(v, _mm256_mullo_epi32(_mm256_cvttps_epi32(q), a.n));
}

// Source pixels at the eight indices k into out.
PELMAR_AVX2 inline void copyIndexed(const uint32_t* src, __m256i k, uint32_t* out) {
  const __m128i lo = _mm256_castsi256_si128(k), hi = _mm256_extracti128_si256(k, 1);
  const uint64_t k01 = uint64_t(_mm_cvtsi128_si64(lo)), k23 = uint64_t(_mm_extract_epi64(lo, 1));
  const uint64_t k45 = uint64_t(_mm_cvtsi128_si64(hi)), k67 = uint64_t(_mm_extract_epi64(hi, 1));
  // Assembled in a register and stored once: eight scalar stores would
  // outnumber what the store port takes per step.
  auto at = [src](uint64_t k) { return _mm_cvtsi32_si128(int32_t(src[k])); };
  const __m128i p0123 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(uint32_t(k01)), at(k01 >> 32)),
                                           _mm_unpacklo_epi32(at(uint32_t(k23)), at(k23 >> 32)));
  const __m128i p4567 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(uint32_t(k45)), at(k45 >> 32)),
                                           _mm_unpacklo_epi32(at(uint32_t(k67)), at(k67 >> 32)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_inserti128_si256(_mm256_castsi128_si256(p0123), p4567, 1));
}

// Products of 32-bit lanes whose factors fit 16 signed bits: with the upper
// halves of a and b zero, madd gives a b in one step where mullo_epi32 takes
// two (and a long latency).
PELMAR_AVX2 inline __m256i mulSmall(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }

// Offset map: tx = ((sx (R - 128)) >> 7) + x, ty = ((sy (G - 128)) >> 7) + y.
// Row y from x = 0; returns where it stopped.
// Small: strengths, width and height all below 2^15, so that the map terms
// and row starts can use mulSmall.
template <bool Small>
PELMAR_AVX2 int32_t displaceOffsetRowAvx2(const DisplaceFrame& f, int32_t y, uint32_t* out) {
  const AxisLanes ax = axisLanes(f.w, 0), ay = axisLanes(f.h, 0);
  const __m256i sx = _mm256_set1_epi32(Small ? f.sx & 0xFFFF : f.sx),
                sy = _mm256_set1_epi32(Small ? f.sy & 0xFFFF : f.sy);
  const __m256i k128 = _mm256_set1_epi32(128), k255 = _mm256_set1_epi32(255);
  const __m256i yv = _mm256_set1_epi32(y);
  const uint32_t* mapRow = f.map + size_t(y) * f.mapStride;
  const uint32_t* src = f.src;
  const int32_t w = f.w;
  const bool wrap = f.wrap, maskW = f.maskW, maskH = f.maskH;
  // The last step may overlap the one before it, which writes the same
  // values again.
  if (w < 8) return 0;
  for (int32_t x = 0;; x += 8) {
    if (x + 8 > w) x = w - 8;
    const __m256i xv = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mapRow + x));
    __m256i r, g, tx, ty;
    if constexpr (Small) {
      // byte - 128 in the low 16 bits of each lane, the upper 16 bits zero.
      r = _mm256_sub_epi16(_mm256_and_si256(m, k255), k128);
      g = _mm256_sub_epi16(_mm256_and_si256(_mm256_srli_epi32(m, 8), k255), k128);
      tx = _mm256_add_epi32(_mm256_srai_epi32(mulSmall(sx, r), 7), xv);
      ty = _mm256_add_epi32(_mm256_srai_epi32(mulSmall(sy, g), 7), yv);
    } else {
      r = _mm256_sub_epi32(_mm256_and_si256(m, k255), k128);
      g = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(m, 8), k255), k128);
      tx = _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(sx, r), 7), xv);
      ty = _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(sy, g), 7), yv);
    }
    // The placed row lies in 0..h-1, so its upper 16 bits are zero.
    const __m256i row = placeLanes(ty, wrap, maskH, ay);
    const __m256i k =
        _mm256_add_epi32(Small ? mulSmall(row, ax.n) : _mm256_mullo_epi32(row, ax.n), placeLanes(tx, wrap, maskW, ax));
    copyIndexed(src, k, out + x);
    if (x + 8 == w) return w;
  }
}

PELMAR_AVX2 int32_t displaceOffsetRowAvx2(const DisplaceFrame& f, int32_t y, uint32_t* out) {
  const bool small = std::abs(f.sx) < 32768 && std::abs(f.sy) < 32768 && f.w < 32768 && f.h < 32768;
  return small ? displaceOffsetRowAvx2<true>(f, y, out) : displaceOffsetRowAvx2<false>(f, y, out);
}

// Red bytes of eight map pixels.
PELMAR_AVX2 inline __m256i redLanes(const uint32_t* p) {
  return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi32(255));
}

// Slope map over the columns 1..w-2, whose neighbours x - 1 and x + 1 need no
// edge rule: tx = trunc(x - float(sx dR) 0.1), ty = y - trunc(float(sy dG) 0.1)
// with the red differences dR along the row and dG down the column (rows yu
// and yd). Returns where it stopped.
template <bool Small>
PELMAR_AVX2 int32_t displaceSlopeRowAvx2(const DisplaceFrame& f, int32_t y, int32_t yu, int32_t yd, uint32_t* out) {
  const AxisLanes ax = axisLanes(f.w, 0), ay = axisLanes(f.h, 0);
  const __m256i sx = _mm256_set1_epi32(Small ? f.sx & 0xFFFF : f.sx),
                sy = _mm256_set1_epi32(Small ? f.sy & 0xFFFF : f.sy);
  const __m256 tenth = _mm256_set1_ps(0.1f);
  const __m256i yv = _mm256_set1_epi32(y);
  const uint32_t* row = f.map + size_t(y) * f.mapStride;
  const uint32_t* up = f.map + size_t(yu) * f.mapStride;
  const uint32_t* down = f.map + size_t(yd) * f.mapStride;
  const uint32_t* src = f.src;
  const int32_t w = f.w;
  const bool wrap = f.wrap, maskW = f.maskW, maskH = f.maskH;
  // Columns 1..w-2; the last step may overlap the one before it, which
  // writes the same values again.
  const int32_t end = w - 1;
  if (end - 1 < 8) return 1;
  for (int32_t x = 1;; x += 8) {
    if (x + 8 > end) x = end - 8;
    const __m256i xv = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    __m256i sdR, sdG;
    if constexpr (Small) {
      // The differences in the low 16 bits of each lane, the upper 16 bits zero.
      sdR = mulSmall(sx, _mm256_sub_epi16(redLanes(row + x - 1), redLanes(row + x + 1)));
      sdG = mulSmall(sy, _mm256_sub_epi16(redLanes(up + x), redLanes(down + x)));
    } else {
      sdR = _mm256_mullo_epi32(sx, _mm256_sub_epi32(redLanes(row + x - 1), redLanes(row + x + 1)));
      sdG = _mm256_mullo_epi32(sy, _mm256_sub_epi32(redLanes(up + x), redLanes(down + x)));
    }
    const __m256 slopeX = _mm256_mul_ps(_mm256_cvtepi32_ps(sdR), tenth);
    const __m256i tx = _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_cvtepi32_ps(xv), slopeX));
    const __m256i ty = _mm256_sub_epi32(yv, _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sdG), tenth)));
    const __m256i placedRow = placeLanes(ty, wrap, maskH, ay);
    const __m256i k = _mm256_add_epi32(Small ? mulSmall(placedRow, ax.n) : _mm256_mullo_epi32(placedRow, ax.n),
                                       placeLanes(tx, wrap, maskW, ax));
    copyIndexed(src, k, out + x);
    if (x + 8 == end) return end;
  }
}

PELMAR_AVX2 int32_t displaceSlopeRowAvx2(const DisplaceFrame& f, int32_t y, int32_t yu, int32_t yd, uint32_t* out) {
  const bool small = std::abs(f.sx) < 32768 && std::abs(f.sy) < 32768 && f.w < 32768 && f.h < 32768;
  return small ? displaceSlopeRowAvx2<true>(f, y, yu, yd, out) : displaceSlopeRowAvx2<false>(f, y, yu, yd, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// [Displace]

void Displace::update() {
  PixelBuffer* src = pullInput(0);
  PixelBuffer* map = pullInput(1);
  if (!src || !map || map->count() == 0) {
    baseUpdate();
    return;
  }
  adaptSize();
  int32_t strength[2];
  getVec2(kStrength, strength);
  const int32_t mode = getInt(kMode);
  const bool wrap = getInt(kEdge) == 1;
  const int64_t sx = strength[0], sy = strength[1];
  const int32_t w = buffer_.width, h = buffer_.height;
  // A map smaller than the image is read with its coordinates clamped, so
  // its last row and column extend over the rest.
  const bool mapCovers = map->width >= w && map->height >= h;
  auto mapAt = [&](int32_t x, int32_t y) {
    return mapCovers ? map->at(x, y) : map->at(std::min(x, map->width - 1), std::min(y, map->height - 1));
  };
  auto red = [&](int32_t x, int32_t y) { return int32_t(mapAt(x, y) & 255); };
  // The offsets depend on one map byte (offset mode) or on the difference of
  // two (slope mode): tables of them, computed as the rule does.
  int64_t offX[256], offY[256];
  float slopeX[511];
  int64_t slopeY[511];
  if (mode == 0) {
    for (int32_t v = 0; v < 256; ++v) offX[v] = (sx * (v - 128)) >> 7, offY[v] = (sy * (v - 128)) >> 7;
  } else {
    for (int32_t d = -255; d <= 255; ++d) {
      slopeX[d + 255] = float(sx * d) * 0.1f;
      slopeY[d + 255] = truncToInt32(float(sy * d) * 0.1f);
    }
  }
  const bool maskW = (w & (w - 1)) == 0, maskH = (h & (h - 1)) == 0;
  auto placeX = [&](int64_t v) -> int32_t {
    if (!wrap) return int32_t(std::clamp<int64_t>(v, 0, w - 1));
    return maskW ? int32_t(v & (w - 1)) : edgeCoord(v, w, true);
  };
  auto placeY = [&](int64_t v) -> int32_t {
    if (!wrap) return int32_t(std::clamp<int64_t>(v, 0, h - 1));
    return maskH ? int32_t(v & (h - 1)) : edgeCoord(v, h, true);
  };
  // The vector loops read the map rows without clamping the coordinates.
  const bool avx2 =
      avx2Loops() && mapCovers && std::abs(sx) <= kDisplaceVectorStrength && std::abs(sy) <= kDisplaceVectorStrength;
  const DisplaceFrame frame{src->pixels, map->pixels, size_t(map->width), w, h, int32_t(sx), int32_t(sy), wrap,
                            maskW,       maskH};
  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* out = buffer_.row(y);
      if (mode == 0) {
        for (int32_t x = avx2 ? displaceOffsetRowAvx2(frame, y, out) : 0; x < w; ++x) {
          const uint32_t m = mapAt(x, y);
          out[x] = src->at(placeX(offX[m & 255] + x), placeY(offY[(m >> 8) & 255] + y));
        }
      } else {
        const int32_t yu = edgeCoord(y - 1, h, wrap), yd = edgeCoord(y + 1, h, wrap);
        auto slopePixel = [&](int32_t x) {
          const int32_t xl = x > 0 ? x - 1 : edgeCoord(x - 1, w, wrap);
          const int32_t xr = x + 1 < w ? x + 1 : edgeCoord(x + 1, w, wrap);
          const int64_t tx = truncToInt32(float(x) - slopeX[red(xl, y) - red(xr, y) + 255]);
          const int64_t ty = int64_t(y) - slopeY[red(x, yu) - red(x, yd) + 255];
          out[x] = src->at(placeX(tx), placeY(ty));
        };
        int32_t x = 0;
        if (avx2 && w > 0) {
          slopePixel(0);
          x = displaceSlopeRowAvx2(frame, y, yu, yd, out);
        }
        for (; x < w; ++x) slopePixel(x);
      }
    }
  });
  markClean();
}

}  // namespace pelmar

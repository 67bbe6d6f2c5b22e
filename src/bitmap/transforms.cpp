// Bitmap geometric transforms.
//
//   [Displace]     offset and slope maps
//   [PolarCoords]  cached source index per output pixel
//   [Transform2D]  16.16 inverse mapping, bilinear with wrap
//   [CanvasSize]   tile, or fill and copy an anchored block
//   [ImageSize]    nearest or bilinear resampling with 16.16 steps
#include "bitmap/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {

namespace {
// v wrapped (edge mode 1) or clamped into 0..n-1; v may be far outside.
inline int32_t edgeCoord(int64_t v, int32_t n, bool wrap) {
  if (wrap) return wrapCoord(int32_t(v % n), n);
  return int32_t(std::clamp<int64_t>(v, 0, n - 1));
}

// ---- integer bilinear blend in 16-bit lanes ----------------------------------
//
// One step of bilinear(): (a (65536 - f) + b f) >> 16 for bytes a, b and a
// fraction f in 0..65535. The sum is a 65536 + (b - a) f, so the step is
// a + floor((b - a) f / 65536). With f held as a signed 16-bit lane f16
// (f - 65536 when f >= 32768) mulhi gives floor((b - a) f16 / 65536); where
// f16 = f - 65536 the true product is larger by (b - a) 65536, so the result
// by b - a, which the mask (all ones where f16 < 0) adds back. Every value
// stays within 16 bits (|b - a| <= 255), so this is the scalar rule exactly.

inline __m128i lerpLanes(__m128i a, __m128i b, __m128i f, __m128i fNegative) {
  const __m128i d = _mm_sub_epi16(b, a);
  return _mm_add_epi16(a, _mm_add_epi16(_mm_mulhi_epi16(d, f), _mm_and_si128(d, fNegative)));
}

PELMAR_AVX2 inline __m256i lerpLanes(__m256i a, __m256i b, __m256i f, __m256i fNegative) {
  const __m256i d = _mm256_sub_epi16(b, a);
  return _mm256_add_epi16(a, _mm256_add_epi16(_mm256_mulhi_epi16(d, f), _mm256_and_si256(d, fNegative)));
}

// Per byte lerp of four pixels a, b with per-pixel fractions f (32-bit lanes).
inline __m128i lerpPixels(__m128i a, __m128i b, __m128i f) {
  const __m128i zero = _mm_setzero_si128();
  __m128i flo, fhi;
  spreadToChannels(f, flo, fhi);
  const __m128i lo = lerpLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), flo, _mm_srai_epi16(flo, 15));
  const __m128i hi = lerpLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), fhi, _mm_srai_epi16(fhi, 15));
  return _mm_packus_epi16(lo, hi);
}
PELMAR_AVX2 inline __m256i lerpPixels(__m256i a, __m256i b, __m256i f) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i flo, fhi;
  spreadToChannels(f, flo, fhi);
  const __m256i lo =
      lerpLanes(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), flo, _mm256_srai_epi16(flo, 15));
  const __m256i hi =
      lerpLanes(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), fhi, _mm256_srai_epi16(fhi, 15));
  return _mm256_packus_epi16(lo, hi);
}

// bilinear() of eight pixels from their pairs as pairsAt() loads them: top01
// holds the pairs (p[k], p[k + 1]) of the top row for pixels 0, 1 | 4, 5,
// top23 those of pixels 2, 3 | 6, 7, bottom01 and bottom23 likewise; the
// fractions are in 32-bit lanes. One byte shuffle takes the left (or right)
// pixels of a register's pairs to 16-bit lanes, in the order unpacklo /
// unpackhi of bytes give for pixels 0..7, so the packed result is in order.
PELMAR_AVX2 inline __m256i bilinearPairs(__m256 top01, __m256 top23, __m256 bottom01, __m256 bottom23, __m256i fx,
                                         __m256i fy) {
  const __m256i left = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1, 0, -1, 1, -1, 2, -1,
                                        3, -1, 8, -1, 9, -1, 10, -1, 11, -1);
  const __m256i right = _mm256_setr_epi8(4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1, 4, -1, 5, -1, 6,
                                         -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1);
  auto lerpX = [&](__m256 pairs, __m256i f, __m256i fNegative) PELMAR_AVX2 {
    const __m256i p = _mm256_castps_si256(pairs);
    return lerpLanes(_mm256_shuffle_epi8(p, left), _mm256_shuffle_epi8(p, right), f, fNegative);
  };
  __m256i fxLo, fxHi, fyLo, fyHi;
  spreadToChannels(fx, fxLo, fxHi);
  spreadToChannels(fy, fyLo, fyHi);
  const __m256i nxLo = _mm256_srai_epi16(fxLo, 15), nxHi = _mm256_srai_epi16(fxHi, 15);
  const __m256i topLo = lerpX(top01, fxLo, nxLo), topHi = lerpX(top23, fxHi, nxHi);
  const __m256i botLo = lerpX(bottom01, fxLo, nxLo), botHi = lerpX(bottom23, fxHi, nxHi);
  return _mm256_packus_epi16(lerpLanes(topLo, botLo, fyLo, _mm256_srai_epi16(fyLo, 15)),
                             lerpLanes(topHi, botHi, fyHi, _mm256_srai_epi16(fyHi, 15)));
}

// ---- Transform2D, eight pixels a step ------------------------------------------

struct TransformFrame {
  const uint32_t* pixels;  // source, w x h like the output
  int32_t w, h;
  bool maskW, maskH;
  float ca, sa, kx, ky;
  int32_t cx, cy;
  uint32_t baseU, baseV, wrapU, wrapV;
};

// One axis of the sampling rule for eight 16.16 positions P along a side of n
// pixels: P < 0 gains the wrap, i = (P >> 16) wrapped into 0..n-1, the
// fraction (0 at the last pixel) and the neighbour i' (0 after the last).
// Without a power-of-two size the wrap is a floored modulo through the float
// quotient v / n: for integers |v| < 2^24 and 0 < n < 2^16 (here |v| < 2^15)
// both convert exactly, a quotient that is not an integer lies at least 1/n
// from the next integer while the rounding error is below |v| / n 2^-24 < 1/n,
// so its floor is the exact floored quotient.
struct AxisLanes {
  __m256i n, last, wrap;  // n, n - 1 and n << 16 in every lane
  __m256 nf;              // n as a float
};

PELMAR_AVX2 inline AxisLanes axisLanes(int32_t n, uint32_t wrap) {
  return {_mm256_set1_epi32(n), _mm256_set1_epi32(n - 1), _mm256_set1_epi32(int32_t(wrap)), _mm256_set1_ps(float(n))};
}

// With a power-of-two n the wrap is left out: it adds n to P >> 16 (P + wrap
// does not overflow for P < 0) and leaves the low 16 bits alone, and the mask
// removes the n again; likewise i' = (i + 1) AND (n - 1).
template <bool Mask>
PELMAR_AVX2 inline void sampleAxis(__m256i P, const AxisLanes& a, __m256i& i, __m256i& i1, __m256i& f) {
  if constexpr (Mask) {
    i = _mm256_and_si256(_mm256_srai_epi32(P, 16), a.last);
    i1 = _mm256_and_si256(_mm256_sub_epi32(i, _mm256_set1_epi32(-1)), a.last);
  } else {
    P = _mm256_add_epi32(P, _mm256_and_si256(_mm256_srai_epi32(P, 31), a.wrap));
    const __m256i v = _mm256_srai_epi32(P, 16);
    const __m256 q =
        _mm256_round_ps(_mm256_div_ps(_mm256_cvtepi32_ps(v), a.nf), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    i = _mm256_sub_epi32(v, _mm256_mullo_epi32(_mm256_cvttps_epi32(q), a.n));
    i1 = _mm256_sub_epi32(i, _mm256_set1_epi32(-1));
    i1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(i1, a.n), i1);
  }
  f = _mm256_andnot_si256(_mm256_cmpeq_epi32(i, a.last), _mm256_and_si256(P, _mm256_set1_epi32(0xFFFF)));
}

// Gathers are slow on the processors we run on (tens of cycles each), so the
// vector paths load neighbours as pairs: one 64-bit load at index k gives
// p[k] and p[k + 1]. The pairs of 4 (SSE2) or 8 (AVX2) indices are split
// into lanes a = p[k] and b = p[k + 1]. Callers make sure k + 1 is inside
// the buffer. A pair is only 4-byte aligned, so it is loaded as unaligned
// integer data, never through a `double*` (a misaligned double is undefined
// behaviour, even where the processor tolerates it).
inline __m128i loadPair(const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loadPairHigh(__m128i lo, const uint32_t* p) { return _mm_unpacklo_epi64(lo, loadPair(p)); }
inline void loadPairs(const uint32_t* p, const int32_t* k, __m128i& a, __m128i& b) {
  const __m128 x = _mm_castsi128_ps(loadPairHigh(loadPair(p + k[0]), p + k[1]));
  const __m128 y = _mm_castsi128_ps(loadPairHigh(loadPair(p + k[2]), p + k[3]));
  a = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
  b = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
}
// Here each pair is broadcast straight from memory (a load without a shuffle)
// and the pairs are blended into place, which keeps the shuffle port free.
PELMAR_AVX2 inline __m256i broadcastPair(const uint32_t* p) {
  uint64_t pair;
  std::memcpy(&pair, p, sizeof pair);  // compiles to one broadcast load
  return _mm256_set1_epi64x(int64_t(pair));
}
PELMAR_AVX2 inline __m256 pairsAt(const uint32_t* p, uint32_t k0, uint32_t k1, uint32_t k4, uint32_t k5) {
  const __m256i low = _mm256_blend_epi32(broadcastPair(p + k0), broadcastPair(p + k1), 0x0C);
  const __m256i high = _mm256_blend_epi32(broadcastPair(p + k4), broadcastPair(p + k5), 0xC0);
  return _mm256_castsi256_ps(_mm256_blend_epi32(low, high, 0xF0));
}
PELMAR_AVX2 inline void loadPairs(const uint32_t* p, const uint32_t* k, __m256i& a, __m256i& b) {
  const __m256 x = pairsAt(p, k[0], k[1], k[4], k[5]);
  const __m256 y = pairsAt(p, k[2], k[3], k[6], k[7]);
  a = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
  b = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
}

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
      const __m256i k1 = MaskW && MaskH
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
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + g),
                          bilinearPairs(pairsAt(pixels, k0[0], k0[1], k0[4], k0[5]),
                                        pairsAt(pixels, k0[2], k0[3], k0[6], k0[7]),
                                        pairsAt(pixels, k1[0], k1[1], k1[4], k1[5]),
                                        pairsAt(pixels, k1[2], k1[3], k1[6], k1[7]),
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

// ---- ImageSize bilinear by rows --------------------------------------------------
//
// bilinear() blends horizontally first: the top and bottom values of an
// output pixel are the horizontal blend of source rows j and j' at its
// column, the same for every output row that reads those rows. The vector
// path therefore blends each source row once into a row of bytes (exactly
// the top / bottom values) and then blends two such rows vertically.

struct ResampleColumns {
  const int32_t* col0;
  const int32_t* col1;
  const uint32_t* frac;
  int32_t n;
  int32_t pairs;  // leading columns whose col1 is col0 + 1 (pair loads)
};

inline uint32_t lerpScalar(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= ((channel(a, c) * (65536 - f) + channel(b, c) * f) >> 16) << (8 * c);
  return out;
}

PELMAR_AVX2 int32_t blendColumnsAvx2(const uint32_t* in, const ResampleColumns& c, uint32_t* out) {
  const uint32_t* col0 = reinterpret_cast<const uint32_t*>(c.col0);
  int32_t x = 0;
  for (; x + 8 <= c.pairs; x += 8) {
    __m256i a, b;
    loadPairs(in, col0 + x, a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        lerpPixels(a, b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.frac + x))));
  }
  return x;
}

// A source row blended horizontally at every output column.
void blendColumns(const uint32_t* in, const ResampleColumns& c, uint32_t* out) {
  int32_t x = avx2Loops() ? blendColumnsAvx2(in, c, out) : 0;
  for (; x + 4 <= c.pairs; x += 4) {
    __m128i a, b;
    loadPairs(in, c.col0 + x, a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     lerpPixels(a, b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.frac + x))));
  }
  for (; x < c.n; ++x) out[x] = lerpScalar(in[c.col0[x]], in[c.col1[x]], c.frac[x]);
}

PELMAR_AVX2 int32_t blendRowsAvx2(const uint32_t* top, const uint32_t* bottom, uint32_t fy, int32_t n, uint32_t* out) {
  const __m256i f = _mm256_set1_epi32(int32_t(fy));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        lerpPixels(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x)), f));
  return x;
}

// out = the vertical blend of two horizontally blended rows with fraction fy.
void blendRows(const uint32_t* top, const uint32_t* bottom, uint32_t fy, int32_t n, uint32_t* out) {
  int32_t x = avx2Loops() ? blendRowsAvx2(top, bottom, fy, n, out) : 0;
  const __m128i f = _mm_set1_epi32(int32_t(fy));
  for (; x + 4 <= n; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     lerpPixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x)), f));
  for (; x < n; ++x) out[x] = lerpScalar(top[x], bottom[x], fy);
}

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
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_inserti128_si256(_mm256_castsi128_si256(p0123), p4567, 1));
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
  const __m256i sx = _mm256_set1_epi32(Small ? f.sx & 0xFFFF : f.sx), sy = _mm256_set1_epi32(Small ? f.sy & 0xFFFF : f.sy);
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
    const __m256i k = _mm256_add_epi32(Small ? mulSmall(row, ax.n) : _mm256_mullo_epi32(row, ax.n),
                                       placeLanes(tx, wrap, maskW, ax));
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
  const __m256i sx = _mm256_set1_epi32(Small ? f.sx & 0xFFFF : f.sx), sy = _mm256_set1_epi32(Small ? f.sy & 0xFFFF : f.sy);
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
  getVec2(0, strength);
  const int32_t mode = getInt(1);
  const bool wrap = getInt(2) == 1;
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
  const bool avx2 = avx2Loops() && mapCovers && std::abs(sx) <= kDisplaceVectorStrength &&
                    std::abs(sy) <= kDisplaceVectorStrength;
  const DisplaceFrame frame{src->pixels, map->pixels, size_t(map->width), w, h, int32_t(sx), int32_t(sy), wrap, maskW, maskH};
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
    indexWidth_ = w;
    indexHeight_ = h;
    sourceIndex_.resize(buffer_.count());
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
  getVec2(0, offset);
  const int32_t angle = getInt(1);
  getVec2(2, zoom);
  getVec2(3, centre);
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

// ---------------------------------------------------------------------------
// [CanvasSize]

void CanvasSize::load(Reader& reader) {
  BitmapSize size;
  if (!readSizeRecord(reader, "CanvasSize", size)) return;
  buffer_.resize(size);
  Operator::load(reader);
}

void CanvasSize::update() {
  PixelBuffer* src = pullInput(0);
  if (!src || src->count() == 0) {
    baseUpdate();
    return;
  }
  // An empty output (a side of 0 in the size record) has nothing to write.
  if (buffer_.count() == 0) {
    markClean();
    return;
  }
  const int32_t anchorX = getInt(0), anchorY = getInt(1), tile = getInt(2);
  const uint32_t fill = getColor(3);
  const int32_t iw = src->width, ih = src->height, ow = buffer_.width, oh = buffer_.height;
  if (tile != 0) {
    auto start = [](int32_t anchor, int32_t in, int32_t out) {
      return anchor == 0 ? 0 : (anchor == 1 ? in / 2 : out % in);
    };
    const int32_t ax = start(anchorX, iw, ow), ay = start(anchorY, ih, oh);
    // Every output pixel is written once, also when the output is narrower
    // than the input.
    std::vector<int32_t> column(static_cast<size_t>(ow));
    for (int32_t x = 0; x < ow; ++x) column[size_t(x)] = wrapCoord(int32_t((int64_t(x) + ax) % iw), iw);
    for (int32_t y = 0; y < oh; ++y) {
      const uint32_t* in = src->row(wrapCoord(int32_t((int64_t(y) + ay) % ih), ih));
      uint32_t* out = buffer_.row(y);
      for (int32_t x = 0; x < ow; ++x) out[x] = in[column[size_t(x)]];
    }
    markClean();
    return;
  }
  buffer_.fill(fill);
  // Anchors beyond 0..2 count as the nearest of them.
  auto place = [](int32_t anchor, int32_t in, int32_t out, int32_t& from, int32_t& to) {
    anchor = std::clamp(anchor, 0, 2);
    from = to = 0;
    if (in < out)
      to = anchor == 0 ? out - in : (anchor == 1 ? (out - in) / 2 : 0);
    else
      from = anchor == 0 ? 0 : (anchor == 1 ? (in - out) / 2 : in - out);
  };
  int32_t fromX, toX, fromY, toY;
  place(anchorX, iw, ow, fromX, toX);
  place(anchorY, ih, oh, fromY, toY);
  const int32_t bw = std::min(iw, ow), bh = std::min(ih, oh);
  for (int32_t y = 0; y < bh; ++y)
    std::memcpy(buffer_.row(toY + y) + toX, src->row(fromY + y) + fromX, size_t(bw) * 4);
  markClean();
}

// ---------------------------------------------------------------------------
// [ImageSize]

void ImageSize::load(Reader& reader) {
  BitmapSize size;
  if (!readSizeRecord(reader, "ImageSize", size)) return;
  buffer_.resize(size);
  Operator::load(reader);
}

void ImageSize::update() {
  PixelBuffer* src = pullInput(0);
  if (!src || src->count() == 0) {
    baseUpdate();
    return;
  }
  // An empty output (a side of 0 in the size record) has nothing to write.
  if (buffer_.count() == 0) {
    markClean();
    return;
  }
  const int32_t filter = getInt(0);
  const int32_t iw = src->width, ih = src->height, ow = buffer_.width, oh = buffer_.height;
  const uint32_t stepX = uint32_t((int64_t(iw) << 16) / ow), stepY = uint32_t((int64_t(ih) << 16) / oh);
  if (filter == 0) {
    for (int32_t y = 0; y < oh; ++y) {
      const uint32_t* in = src->row(int32_t((uint32_t(y) * stepY) >> 16));
      uint32_t* out = buffer_.row(y);
      uint32_t X = 0;
      for (int32_t x = 0; x < ow; ++x, X += stepX) out[x] = in[X >> 16];
    }
  } else if (filter == 1) {
    // Columns' source pixels and fractions, computed once.
    std::vector<int32_t> col0(static_cast<size_t>(ow)), col1(static_cast<size_t>(ow));
    std::vector<uint32_t> colF(static_cast<size_t>(ow));
    uint32_t X = 0;
    for (int32_t x = 0; x < ow; ++x, X += stepX) {
      col0[size_t(x)] = int32_t(X >> 16);
      col1[size_t(x)] = col0[size_t(x)] + 1 < iw ? col0[size_t(x)] + 1 : col0[size_t(x)];
      colF[size_t(x)] = X & 0xFFFFu;
    }
    if (vectorLoops()) {
      int32_t pairs = 0;
      while (pairs < ow && col1[size_t(pairs)] == col0[size_t(pairs)] + 1) ++pairs;
      const ResampleColumns columns{col0.data(), col1.data(), colF.data(), ow, pairs};
      forEachBand(oh, size_t(ow) * 2, [&](int32_t y0, int32_t y1) {
        // The two most recent horizontally blended source rows.
        std::vector<uint32_t> blended[2] = {std::vector<uint32_t>(size_t(ow)), std::vector<uint32_t>(size_t(ow))};
        int32_t blendedRow[2] = {-1, -1};
        // Slot holding source row j, filled unless it is there; `keep` is a
        // slot not to overwrite.
        auto rowSlot = [&](int32_t j, int keep) {
          for (int k = 0; k < 2; ++k)
            if (blendedRow[k] == j) return k;
          const int k = keep == 0 ? 1 : 0;
          blendColumns(src->row(j), columns, blended[k].data());
          blendedRow[k] = j;
          return k;
        };
        for (int32_t y = y0; y < y1; ++y) {
          const uint32_t Y = uint32_t(y) * stepY;
          const int32_t j = int32_t(Y >> 16), j1 = j + 1 < ih ? j + 1 : j;
          const int top = rowSlot(j, -1);
          const int bottom = rowSlot(j1, top);
          blendRows(blended[top].data(), blended[bottom].data(), Y & 0xFFFFu, ow, buffer_.row(y));
        }
      });
    } else {
      forEachBand(oh, size_t(ow) * 4, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
          const uint32_t Y = uint32_t(y) * stepY;
          const int32_t j = int32_t(Y >> 16), j1 = j + 1 < ih ? j + 1 : j;
          const uint32_t fy = Y & 0xFFFFu;
          const uint32_t* r0 = src->row(j);
          const uint32_t* r1 = src->row(j1);
          uint32_t* out = buffer_.row(y);
          for (int32_t x = 0; x < ow; ++x) {
            const int32_t i = col0[size_t(x)], i1 = col1[size_t(x)];
            out[x] = bilinear(r0[i], r0[i1], r1[i], r1[i1], colF[size_t(x)], fy);
          }
        }
      });
    }
  }
  // Other filter values leave the output as it was.
  markClean();
}

}  // namespace pelmar

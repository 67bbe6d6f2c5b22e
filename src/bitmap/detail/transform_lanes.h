// Vector lanes shared by the bitmap transforms (Transform2D, Displace,
// ImageSize): the integer bilinear blend in 16-bit lanes, the wrapped
// sampling axis, and the loads of neighbouring pixel pairs.
//
//   lerpLanes, lerpPixels  one step of bilinear() for 8 or 16 channel lanes
//   bilinearPairs          bilinear() of eight pixels from pair loads
//   AxisLanes, sampleAxis  the sampling rule along one axis, eight positions
//   loadPair(s), pairsAt   unaligned 64-bit loads of (p[k], p[k + 1])
#pragma once
#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "bitmap/simd.h"

namespace pelmar::detail {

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

}  // namespace pelmar::detail

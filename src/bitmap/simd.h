// SSE2 helpers shared by the bitmap operators' inner loops. Every helper
// computes exactly what the scalar rule it replaces computes.
//
//   div255       - x / 255 for 16-bit lanes (exact for x < 65536)
//   select, min32, max32, mirrored4 - 32-bit lane helpers
//   overRow      - compositeOver (table form) along a row, four pixels a step
//   bilinear4    - the 16.16 bilinear blend of four pixels in float lanes
#pragma once
#include <emmintrin.h>
#include <immintrin.h>

#include <atomic>
#include <cstdint>

#include "bitmap/bitmap_operator.h"

namespace pelmar {

// Which vector loops run. The widest the processor supports is the default;
// tests lower it to compare every level with the scalar code it stands for.
// AVX2 loops live in functions marked PELMAR_AVX2 (compiled for AVX2 whatever
// the rest of the build targets) and run only when avx2Loops() says so.
enum class VectorLevel : int { Scalar = 0, SSE2 = 1, AVX2 = 2 };
#define PELMAR_AVX2 __attribute__((target("avx2")))

// The widest level this processor runs.
VectorLevel supportedVectorLevel();
// Sets the level, limited to what the processor supports.
void setVectorLevel(VectorLevel level);
// On: the widest supported level; off: scalar code only.
void setVectorLoops(bool enabled);

namespace detail {
extern std::atomic<int> gVectorLevel;
}
inline VectorLevel vectorLevel() { return VectorLevel(detail::gVectorLevel.load(std::memory_order_relaxed)); }
inline bool vectorLoops() { return vectorLevel() >= VectorLevel::SSE2; }
inline bool avx2Loops() { return vectorLevel() >= VectorLevel::AVX2; }

// Lanes of a where mask is set, of b elsewhere.
inline __m128i select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i min32(__m128i a, __m128i b) { return select(_mm_cmplt_epi32(a, b), a, b); }
inline __m128i max32(__m128i a, __m128i b) { return select(_mm_cmpgt_epi32(a, b), a, b); }

// Mirrored repeat of ramp indices: (k & 256) ? 255 - (k & 255) : k & 255.
inline __m128i mirrored4(__m128i k) {
  const __m128i low = _mm_and_si128(k, _mm_set1_epi32(255));
  const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(k, _mm_set1_epi32(256)), _mm_set1_epi32(256));
  return select(odd, _mm_sub_epi32(_mm_set1_epi32(255), low), low);
}

// x / 255, truncated, for every 16-bit lane: (x * 0x8081) >> 23.
inline __m128i div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7); }

// The four bytes of a pixel as float lanes.
inline __m128 widenPixel(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_cvtsi32_si128(int32_t(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero));
}

// The bilinear blend of transforms.h (bilinear()) with the channels in float
// lanes. Every product and sum stays below 2^24, so float holds them exactly,
// and the scaling by 2^-16 followed by truncation is the integer >> 16.
inline uint32_t bilinear4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  const __m128 gx = _mm_set1_ps(float(65536 - fx)), fxv = _mm_set1_ps(float(fx));
  const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
  const __m128 top = _mm_cvtepi32_ps(_mm_cvttps_epi32(
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(widenPixel(p00), gx), _mm_mul_ps(widenPixel(p10), fxv)), scale)));
  const __m128 bottom = _mm_cvtepi32_ps(_mm_cvttps_epi32(
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(widenPixel(p01), gx), _mm_mul_ps(widenPixel(p11), fxv)), scale)));
  const __m128 gy = _mm_set1_ps(float(65536 - fy)), fyv = _mm_set1_ps(float(fy));
  __m128i v = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(top, gy), _mm_mul_ps(bottom, fyv)), scale));
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  return uint32_t(_mm_cvtsi128_si32(v));
}

// dst[i] = compositeOver(colour[i], src[i], w) for i < n. dst may alias src.
inline void overRow(const uint32_t* colour, const uint32_t* src, uint32_t* dst, int32_t n, const OverWeights& w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; vectorLoops() && i + 4 <= n; i += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // E and output alpha of the four pixels, gathered into registers.
    auto packedAt = [&](int k) {
      return _mm_cvtsi32_si128(int32_t(w.packed[(colour[i + k] >> 24) << 8 | src[i + k] >> 24]));
    };
    const __m128i ea = _mm_unpacklo_epi64(_mm_unpacklo_epi32(packedAt(0), packedAt(1)),
                                          _mm_unpacklo_epi32(packedAt(2), packedAt(3)));
    const __m128i e = _mm_and_si128(ea, _mm_set1_epi32(0xFF));
    const __m128i e2 = _mm_or_si128(e, _mm_slli_epi32(e, 16));  // E in both 16-bit halves
    const __m128i e01 = _mm_unpacklo_epi32(e2, e2);
    const __m128i e23 = _mm_unpackhi_epi32(e2, e2);
    const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), e01)),
                                     div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_sub_epi16(k255, e01))));
    const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), e23)),
                                     div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_sub_epi16(k255, e23))));
    const __m128i rgb = _mm_and_si128(_mm_packus_epi16(lo, hi), rgbMask);
    const __m128i alpha = _mm_andnot_si128(rgbMask, ea);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(rgb, alpha));
  }
  for (; i < n; ++i) dst[i] = compositeOver(colour[i], src[i], w);
}

}  // namespace pelmar
